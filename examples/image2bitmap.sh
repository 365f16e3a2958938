#!/bin/sh
# SPDX-License-Identifier: MIT
# Turns an image into a bitmap file for vornix, with netpbm:
#   image2bitmap.sh <image> <bitmap file>
# The image may be a PNG, GIF, BMP or netpbm (PBM, PGM, PPM) file, or in any
# other format that netpbm's anytopnm recognises. It is made black and white (pixels darker than half grey
# become black), and stored as one bit per pixel, 1 for black, most
# significant bit first, each row padded to whole bytes: the raster of a raw
# PBM (P4) file. The header holds the width and the height, big-endian, and
# twelve zero bytes, which vornix does not look at.
set -eu
if [ $# -ne 2 ]; then
  echo "usage: $0 <image> <bitmap file>" >&2
  exit 1
fi
image=$1
bitmap=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

case $image in
  *.png | *.PNG) to_pnm=pngtopnm ;;
  *.gif | *.GIF) to_pnm=giftopnm ;;
  *.bmp | *.BMP) to_pnm=bmptopnm ;;
  *.pbm | *.pgm | *.ppm | *.pnm | *.pam) to_pnm=pamtopnm ;;
  *) to_pnm=anytopnm ;;
esac
"$to_pnm" "$image" | ppmtopgm | pamditherbw -threshold | pamtopnm > "$tmp/image.pbm"
read -r width height <<END
$(pamfile -size "$tmp/image.pbm")
END
if [ "$width" -gt 65535 ] || [ "$height" -gt 65535 ]; then
  echo "$image: ${width}x$height is larger than a bitmap file can say" >&2
  exit 1
fi
raster=$((height * ((width + 7) / 8)))
if [ "$raster" -gt 32768 ]; then
  echo "$image: warning: $raster bytes of pixels, vornix uses the first 32768" >&2
fi

# Each header byte as an octal escape for printf.
octal() { printf '\\%03o' $(($1 / 256)) $(($1 % 256)); }
{
  # shellcheck disable=SC2059
  printf "$(octal "$width")$(octal "$height")"
  head -c 12 /dev/zero
  tail -c "$raster" "$tmp/image.pbm"
} > "$tmp/bitmap"
mv "$tmp/bitmap" "$bitmap"
