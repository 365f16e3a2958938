#!/bin/sh
# SPDX-License-Identifier: MIT
# From an image to bitmap.inc end to end: vornix-image turns the PNG in
# examples/images/ into a bitmap file, vornix converts it, and bitmap.inc is
# compared byte for byte with the expected text. A wide image checks that
# both bytes of the width reach the header.
#   image_recipe_test.sh <vornix> <vornix-image> <source dir>
. "$(dirname "$0")/lib.sh"
vornix=$1
vornix_image=$2
source=$3
cd "$tmp"
mkdir -p examples/images
cp "$source/examples/images/heart.png" examples/images/

# The README's commands, as they stand there.
"$vornix_image" examples/images/heart.png heart.bin
"$vornix" heart.bin > stdout
printf '\n' | cmp - stdout
cmp bitmap.inc "$source/tests/data/heart.inc"
rm bitmap.inc heart.bin

# The manual page's example: heart.png in mono and in rgb565 over black.
"$vornix_image" examples/images/heart.png heart.bin
"$vornix_image" --format rgb565 --background 000000 examples/images/heart.png heart565.bin
"$vornix" heart.bin heart565.bin > stdout
printf '\n' | cmp - stdout
grep -q '^#define bitmap01Size  *180$' bitmap.inc ||
  { echo "heart565.bin: not 10 x 9 x 2 bytes"; grep define bitmap.inc; exit 1; }
rm bitmap.inc heart.bin heart565.bin
"$vornix_image" --format index2 --quantize median-cut --dither floyd-steinberg --palette-format rgb565 examples/images/heart.png heart4.bin
"$vornix" heart4.bin > stdout
printf '\n' | cmp - stdout
# 4 entries of 2 bytes, then 10 x 9 pixels of 2 bits in rows of 3 bytes.
grep -q '^#define bitmap00Size  *35$' bitmap.inc ||
  { echo "heart4.bin: not 8 + 3 x 9 bytes"; grep define bitmap.inc; exit 1; }
rm bitmap.inc heart4.bin

# The manual page's examples, verbatim, with the programs on PATH: the
# last block makes an 18 x 20 bitmap of the 10 x 9 heart turned, two cells and
# their pictures.
mkdir pages
cp -R examples pages/
sed -n '/^\.SH EXAMPLES/,/^\.SH SEE ALSO/p' "$source/doc/vornix-image.1" |
  sed -n '/^\.nf/,/^\.fi/p' | grep -v '^\.[nf][fi]$' | sed 's/\\-/-/g' > pages/examples.sh
grep -q -- '--tile 5x9' pages/examples.sh || { cat pages/examples.sh; exit 1; }
(cd pages && PATH="$(dirname "$vornix_image"):$(dirname "$vornix"):$PATH" sh -e examples.sh > /dev/null)
for file in big.bin half-0.bin half-1.bin halves-0-mono-5x9.png halves-1-mono-5x9.png; do
  [ -s "pages/$file" ] || { echo "the manual page's examples made no $file"; exit 1; }
done
[ "$(head -c 4 pages/big.bin | od -An -tx1 | tr -d ' \n')" = 00120014 ] ||
  { echo "big.bin is not 18 x 20"; exit 1; }
grep -q '^#define bitmap02Height  *9$' pages/bitmap.inc ||
  { echo "the manual page's half-1.bin is not 9 rows"; exit 1; }

# 300 x 2 black pixels: 38 bytes a row, the last one half padding.
check_wide() {  # bitmap file
  [ "$(head -c 4 "$1" | od -An -tx1 | tr -d ' \n')" = 012c0002 ] ||
    { echo "wrong header for 300 x 2:"; od -An -tx1 "$1" | head -n 2; exit 1; }
  [ "$(wc -c < "$1")" -eq $((16 + 2 * 38)) ] ||
    { echo "wrong size for 300 x 2: $(wc -c < "$1")"; exit 1; }
}
printf 'P4\n300 2\n' > wide.pbm
head -c 76 /dev/zero | tr '\0' '\377' >> wide.pbm
"$vornix_image" wide.pbm wide.bin
check_wide wide.bin
