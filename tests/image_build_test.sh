#!/bin/sh
# SPDX-License-Identifier: MIT
# Images in the builds: vornix_add_bitmaps() (tests/image_build), the make
# recipe (examples/make) and a Meson custom target convert PNG and GIF files
# among the bitmaps into the bitmap.inc that vornix-image and vornix give
# for the same files and options, name them by their file names, convert
# again when an image or the layout changes, and stop, naming the file, on a
# broken image and on an image under a bitmap file's name.
#   image_build_test.sh <cmake> <vornix> <vornix-image> <meson or ""> <source dir>
set -eu
cmake=$1
vornix=$2
vornix_image=$3
meson=$4
source=$5
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

# icon.png (soft alpha), logo.GIF (an upper-case name) and the example
# smiley.bin; misnamed.bin is a PNG under a bitmap file's name; broken.png is
# cut short.
images=$tmp/images
mkdir "$images"
make_icon() {  # seed
  /usr/bin/python3 - "$images" "$1" <<'PY'
import sys
from PIL import Image
out, seed = sys.argv[1], int(sys.argv[2])
icon = Image.new("RGBA", (12, 10))
icon.putdata([((x * 40 + seed) % 256, (y * 25) % 256, 90, (x * y * 9 + seed) % 256)
              for y in range(10) for x in range(12)])
icon.save(out + "/icon.png")
logo = Image.new("RGB", (9, 9))
logo.putdata([((x * y * 7) % 256, 200, (x + y) * 14) for y in range(9) for x in range(9)])
logo.quantize(8).save(out + "/logo.GIF", transparency=1)
PY
}
make_icon 0
printf '000000\n#ffffff\n3366cc80\n' > "$images/palette.txt"
cp "$images/icon.png" "$images/misnamed.bin"
head -c 60 "$images/icon.png" > "$images/broken.png"
cp "$source/examples/smiley.bin" "$images/"

# The bitmap.inc vornix-image and vornix give for icon.png, logo.GIF and
# smiley.bin in `layout`, with more options of vornix-image if given.
reference() {  # layout [option...]
  mkdir -p "$tmp/reference"
  (cd "$tmp/reference" &&
    "$vornix_image" --format "$@" "$images/icon.png" icon.bin &&
    "$vornix_image" --format "$@" "$images/logo.GIF" logo.bin &&
    "$vornix" icon.bin logo.bin "$images/smiley.bin" > /dev/null)
  echo "$tmp/reference/bitmap.inc"
}
# check_raw_sizes <header> <layout> [option...]: <name>_raw_size of each
# image is its data unpacked, as vornix-image gives it uncompressed; of the
# bitmap file, its size.
check_raw_sizes() {
  header=$1
  shift
  for name in icon.png logo.GIF; do
    "$vornix_image" --format "$@" "$images/$name" "$tmp/raw.bin"
    expected=$(($(wc -c < "$tmp/raw.bin") - 16))
    grep -Eq "^#define ${name%.*}_raw_size +$expected\$" "$header" ||
      { cat "$header"; fail "$header: ${name%.*}_raw_size is not $expected"; }
  done
  expected=$(($(wc -c < "$images/smiley.bin") - 16))
  grep -Eq "^#define smiley_raw_size +$expected\$" "$header" ||
    { cat "$header"; fail "$header: smiley_raw_size is not $expected"; }
}
check_names() {  # bitmap_names.h
  for name in icon logo smiley; do
    grep -q "^#define ${name}_bitmap " "$1" || { cat "$1"; fail "no $name in $1"; }
  done
}

echo "-- vornix-bitmaps refuses bad image options, writing nothing"
step=$(dirname "$vornix")/vornix-bitmaps
for case in "--format rgb555|unknown layout rgb555" \
            "--threshold 300|the threshold is a whole number from 0 to 256, not 300" \
            "--background 12345|the background is RRGGBB in hexadecimal, not 12345" \
            "--dither sideways|unknown dither mode sideways" \
            "--format rgb888 --dither atkinson|--dither is for the layouts with fewer than 8 bits a channel, not rgb888" \
            "--format index1 --palette $images/palette.txt|$images/palette.txt: 3 palette entries, more than the 2 an index1 palette holds" \
            "--format index4|$images/icon.png: 42 colours, more than the 16 an index4 palette holds (give --quantize median-cut or --palette FILE)" \
            "--compress zip|unknown compression zip" \
            "--compress-always|--compress-always needs --compress" \
            "--format bgra8888 --compress rle|$images/icon.png: 480 bytes of pixel data in bgra8888 are 493 bytes compressed with rle, more than raw (--compress-always stores them so)" \
            "--fit cover|--fit is for --resize, which is not given" \
            "--crop 2,0,11,10|$images/icon.png: the crop 2,0,11,10 does not lie within its 12 x 10 pixels" \
            "--tile 5x5|$images/icon.png: 12 x 10 pixels are not a whole number of 5 x 5 cells" \
            "--tile 4x5 --tile-first 6|$images/icon.png: cells 6 to 6 asked for, but the sheet has 6 (0 to 5)" \
            "--tile 4x5 --name icon_parts $images/smiley.bin|the name 'icon_parts' of $images/smiley.bin is a macro of bitmap_names.h, defined for the parts of $images/icon.png; rename the file, or give the bitmap another name (RENAME or NAMES in CMake, --rename or --name for vornix-bitmaps)" \
            "--tile 4x5 --rename icon_0=x|--rename icon_0=x: no bitmap has the name 'icon_0'; the parts of an image are renamed with it, by the image's name" \
            "--tile 4x5 --name icon_3 $images/smiley.bin|$images/smiley.bin and $images/icon.png (part 3) both have the name 'icon_3'; rename the file, or give the bitmap another name (RENAME or NAMES in CMake, --rename or --name for vornix-bitmaps)"; do
  # shellcheck disable=SC2086
  if "$step" -o "$tmp" ${case%%|*} "$images/icon.png" > "$tmp/log" 2>&1; then
    fail "vornix-bitmaps took ${case%%|*}"
  fi
  head -n 1 "$tmp/log" | grep -qxF "vornix-bitmaps: ${case#*|}" ||
    { cat "$tmp/log"; fail "no message for ${case%%|*}"; }
  [ ! -e "$tmp/bitmap.inc" ] || fail "bitmap.inc written after ${case%%|*}"
done

echo "-- vornix-bitmaps transforms images as vornix-image does"
transforms="--orient --rotate 90 --flip vertical --crop 1,1,8,8 --resize 8x6 --fit contain"
mkdir "$tmp/turned"
# shellcheck disable=SC2086
"$step" -o "$tmp/turned" --format rgb565 $transforms "$images/icon.png" "$images/logo.GIF" \
  "$images/smiley.bin" > "$tmp/log" 2>&1 || { cat "$tmp/log"; fail "vornix-bitmaps $transforms"; }
# shellcheck disable=SC2086
cmp "$tmp/turned/bitmap.inc" "$(reference rgb565 $transforms)" ||
  fail "vornix-bitmaps $transforms: another bitmap.inc than vornix-image and vornix give"

echo "-- vornix-bitmaps takes options for the files after them, and cuts images into parts"
# sheet.png: 4 x 2 cells of 4 x 4; tall.png: 200 x 200, three strips in
# rgb565; anim.gif: three frames of 100, 200 and 300 ms.
/usr/bin/python3 - "$images" <<'PY'
import sys
from PIL import Image
out = sys.argv[1]
sheet = Image.new("L", (16, 8))
sheet.putdata([255 if (x * 3 + y * 5) % 7 < 3 else 0 for y in range(8) for x in range(16)])
sheet.save(out + "/sheet.png")
tall = Image.new("RGB", (200, 200))
tall.putdata([(x, y, (x * y) % 256) for y in range(200) for x in range(200)])
tall.save(out + "/tall.png")
frames = [Image.new("P", (6, 5), i) for i in range(3)]
for i, frame in enumerate(frames):
    frame.putpalette([0, 0, 0, 255, 255, 255, 90, 90, 90] + [0] * 759)
    frame.putpixel((i, i), 1)
frames[0].save(out + "/anim.gif", save_all=True, append_images=frames[1:],
               duration=[100, 200, 300], disposal=1)
PY
cp "$images/icon.png" "$images/my icon.png"
printf '%s\n' '--format gray4' 'my icon.png' '--reset' '--name font' '--tile 4x4' sheet.png \
  > "$images/icons.list"
# Each case: the step's arguments (in $images); the vornix-image runs, ','
# between them, whose files vornix takes in order (a run's parts in theirs);
# lines bitmap_names.h holds, ';' between them.
while IFS='|' read -r arguments runs lines; do
  rm -rf "$tmp/per" && mkdir -p "$tmp/per/ref"
  # shellcheck disable=SC2086
  (cd "$images" && "$step" -o "$tmp/per" $arguments) > "$tmp/log" 2>&1 ||
    { cat "$tmp/log"; fail "vornix-bitmaps $arguments"; }
  set --
  run=0
  old_ifs=$IFS; IFS=,
  for options in $runs; do
    IFS=$old_ifs
    run=$((run + 1))
    case $options in
      *.bin) set -- "$@" "$images/$options" ;;
      *)
        # shellcheck disable=SC2086
        (cd "$images" && "$vornix_image" $options "$tmp/per/ref/$run.bin") > /dev/null ||
          fail "vornix-image $options"
        if [ -e "$tmp/per/ref/$run.bin" ]; then
          set -- "$@" "$tmp/per/ref/$run.bin"
        else
          for part in $(cd "$tmp/per/ref" && ls -v "$run"-*.bin); do set -- "$@" "$tmp/per/ref/$part"; done
        fi ;;
    esac
  done
  IFS=$old_ifs
  (cd "$tmp/per/ref" && "$vornix" "$@" > /dev/null)
  cmp "$tmp/per/bitmap.inc" "$tmp/per/ref/bitmap.inc" ||
    fail "vornix-bitmaps $arguments: another bitmap.inc than vornix-image and vornix give"
  IFS=';'
  for line in $lines; do
    IFS=$old_ifs
    grep -Eqx "$line" "$tmp/per/bitmap_names.h" ||
      { cat "$tmp/per/bitmap_names.h"; fail "vornix-bitmaps $arguments: no line $line"; }
  done
  IFS=$old_ifs
done <<CASES
--format rgb565 icon.png --format mono logo.GIF smiley.bin|--format rgb565 icon.png,logo.GIF,smiley.bin|#define icon_layout +VORNIX_LAYOUT_RGB565;#define logo_layout +VORNIX_LAYOUT_MONO;#define VORNIX_LAYOUT_MONO 1
--threshold 256 logo.GIF --invert --name dark logo.GIF|--threshold 256 logo.GIF,--threshold 256 --invert logo.GIF|  X\(dark, bitmap01, bitmap01Width, bitmap01Height, bitmap01Size\)
--tile 4x4 --tile-first 2 sheet.png --reset icon.png|--tile 4x4 --tile-first 2 sheet.png,icon.png|#define sheet_part_count 6;#define sheet_parts\(X\) \\\\;  X\(sheet_2, 2\) \\\\;  X\(sheet_7, 7\);#define sheet_7_bitmap +bitmap05;#define icon_bitmap +bitmap06
--format rgb565 --strips tall.png|--format rgb565 --strips tall.png|#define tall_part_count 3;  X\(tall_1, 81\) \\\\;  X\(tall_2, 162\);#define tall_2_height +bitmap02Height
--frames --format gray2 anim.gif --reset --compress rle icon.png|--frames --format gray2 anim.gif,--compress rle icon.png|  X\(anim_0, 100\) \\\\;  X\(anim_2, 300\);#define anim_0_raw_size +10;#define anim_0_layout +VORNIX_LAYOUT_GRAY2
--rename sheet=glyph --tile 4x4 --tile-count 2 sheet.png|--tile 4x4 --tile-count 2 sheet.png|#define glyph_part_count 2;  X\(glyph_1, 1\)
--list icons.list|--format gray4 icon.png,--tile 4x4 sheet.png|#define my_icon_layout +VORNIX_LAYOUT_GRAY4;#define font_part_count 8;#define font_0_layout +VORNIX_LAYOUT_MONO
CASES

echo "-- vornix-bitmaps warns of an EXIF orientation it does not apply"
/usr/bin/python3 - "$images/turned.jpg" <<'PY'
import sys
from PIL import Image
photo = Image.new("RGB", (16, 8), (250, 250, 250))
photo.paste((0, 0, 0), (0, 0, 8, 8))
exif = Image.Exif()
exif[0x0112] = 6
photo.save(sys.argv[1], quality=95, exif=exif.tobytes())
PY
mkdir "$tmp/oriented" "$tmp/stored"
"$step" -o "$tmp/stored" "$images/turned.jpg" > "$tmp/log" 2>&1 || { cat "$tmp/log"; fail "turned.jpg"; }
[ "$(cat "$tmp/log")" = "vornix-bitmaps: $images/turned.jpg: warning: its EXIF orientation (6) is not applied; --orient applies it" ] ||
  { cat "$tmp/log"; fail "no warning of turned.jpg's orientation"; }
"$step" -o "$tmp/oriented" --orient "$images/turned.jpg" > "$tmp/log" 2>&1 && [ ! -s "$tmp/log" ] ||
  { cat "$tmp/log"; fail "--orient turned.jpg"; }
grep -q '^#define bitmap00Width  *8$' "$tmp/oriented/bitmap.inc" &&
  grep -q '^#define bitmap00Width  *16$' "$tmp/stored/bitmap.inc" ||
  { grep define "$tmp"/*/bitmap.inc; fail "--orient did not turn turned.jpg"; }

echo "-- vornix-bitmaps --preview draws what vornix-image --preview draws"
mkdir "$tmp/look" "$tmp/look565" "$tmp/drawn"
"$step" -o "$tmp/look" --preview "$tmp/look" "$images/icon.png" "$images/smiley.bin" \
  > "$tmp/log" 2>&1 && [ ! -s "$tmp/log" ] || { cat "$tmp/log"; fail "--preview in mono"; }
"$step" -o "$tmp/look565" --format rgb565 --preview "$tmp/look565" "$images/icon.png" \
  "$images/smiley.bin" > "$tmp/log" 2>&1 || { cat "$tmp/log"; fail "--preview in rgb565"; }
[ "$(cat "$tmp/log")" = "vornix-bitmaps: $images/smiley.bin: warning: 32 bytes are not 16 x 16 pixels in rgb565: no preview" ] ||
  { cat "$tmp/log"; fail "no warning of smiley.bin's size in rgb565"; }
"$vornix_image" --preview "$tmp/drawn/icon" "$images/icon.png" > /dev/null 2>&1
"$vornix_image" --format rgb565 --preview "$tmp/drawn/icon.png" "$images/icon.png"
for picture in look/icon-mono-12x10.png look/smiley-mono-16x16.png look565/icon-rgb565-12x10.png; do
  [ -s "$tmp/$picture" ] || { ls "$tmp/look" "$tmp/look565"; fail "no $picture"; }
done
[ ! -e "$tmp/look565/smiley-rgb565-16x16.png" ] || fail "a preview of smiley.bin in rgb565"
cmp "$tmp/look/icon-mono-12x10.png" "$tmp/drawn/icon-mono-12x10.png" &&
  cmp "$tmp/look565/icon-rgb565-12x10.png" "$tmp/drawn/icon-rgb565-12x10.png" ||
  fail "vornix-bitmaps --preview drew icon.png otherwise than vornix-image --preview"
# A compressed image is read back through the shipped decoders: the same
# picture as uncompressed.
for method in rle lz4; do
  mkdir "$tmp/look_$method"
  "$step" -o "$tmp/look_$method" --format rgb565 --compress "$method" --compress-always \
    --preview "$tmp/look_$method" "$images/icon.png" > "$tmp/log" 2>&1 && [ ! -s "$tmp/log" ] ||
    { cat "$tmp/log"; fail "--preview with --compress $method"; }
  cmp "$tmp/look_$method/icon-rgb565-12x10.png" "$tmp/look565/icon-rgb565-12x10.png" ||
    fail "--preview of icon.png compressed with $method is not its raw picture"
done
/usr/bin/python3 - "$tmp/look/smiley-mono-16x16.png" "$images/smiley.bin" <<'PY' ||
import sys
from PIL import Image
picture = Image.open(sys.argv[1]).convert("RGB")
data = open(sys.argv[2], "rb").read()[16:]
assert picture.size == (128, 128), picture.size
for y in range(128):
    for x in range(128):
        ink = data[(y // 8) * 2 + (x // 8) // 8] >> (7 - (x // 8) % 8) & 1
        assert picture.getpixel((x, y)) == ((0, 0, 0) if ink else (128, 128, 128)), (x, y)
PY
  fail "smiley.bin's preview is not its bits, 8 times, black on grey"

echo "-- CMake"
build=$tmp/cmake
configure() {  # layout images [keywords]
  "$cmake" -S "$source/tests/image_build" -B "$build" -DVORNIX_SOURCE="$source" \
    -DVORNIX_EXECUTABLE="$vornix" -DFORMAT="$1" -DIMAGES="$2" -DEXTRA="${3:-}" \
    > "$tmp/log" 2>&1
}
all="$images/icon.png;$images/logo.GIF;$images/smiley.bin"
configure rgb565 "$all" || { cat "$tmp/log"; fail "configuring failed"; }
"$cmake" --build "$build" > "$tmp/log" 2>&1 || { cat "$tmp/log"; fail "the build failed"; }
inc=$build/vornix_bitmaps/icons/bitmap.inc
cmp "$inc" "$(reference rgb565)" || fail "CMake: bitmap.inc differs in rgb565"
check_names "$build/vornix_bitmaps/icons/bitmap_names.h"
# An edited image, then another layout, convert again.
make_icon 77
"$cmake" --build "$build" > "$tmp/log" 2>&1 || { cat "$tmp/log"; fail "the rebuild failed"; }
cmp "$inc" "$(reference rgb565)" || fail "CMake: the edited icon.png was not converted again"
configure mono-pages "$all" || { cat "$tmp/log"; fail "configuring failed"; }
"$cmake" --build "$build" > "$tmp/log" 2>&1 || { cat "$tmp/log"; fail "the rebuild failed"; }
cmp "$inc" "$(reference mono-pages)" || fail "CMake: FORMAT mono-pages was not taken"
configure mono "$all" "THRESHOLD;200;INVERT;BACKGROUND;#000000" ||
  { cat "$tmp/log"; fail "configuring failed"; }
"$cmake" --build "$build" > "$tmp/log" 2>&1 || { cat "$tmp/log"; fail "the rebuild failed"; }
cmp "$inc" "$(reference mono --threshold 200 --invert --background '#000000')" ||
  fail "CMake: THRESHOLD, INVERT and BACKGROUND were not taken"
# The new layouts and options, in plain and COMPILE modes; an edited
# palette file converts again.
configure index4 "$all" "DITHER;floyd-steinberg;QUANTIZE;median-cut;PALETTE_FORMAT;rgb565" ||
  { cat "$tmp/log"; fail "configuring failed"; }
"$cmake" --build "$build" > "$tmp/log" 2>&1 || { cat "$tmp/log"; fail "the rebuild failed"; }
cmp "$inc" "$(reference index4 --dither floyd-steinberg --quantize median-cut \
               --palette-format rgb565)" ||
  fail "CMake: DITHER, QUANTIZE and PALETTE_FORMAT were not taken"
# Compressed, the raw sizes in the names header; an uncompressed run has
# none.
configure rgb565 "$all" "COMPRESS;lz4;COMPRESS_ALWAYS" || { cat "$tmp/log"; fail "configuring failed"; }
"$cmake" --build "$build" > "$tmp/log" 2>&1 || { cat "$tmp/log"; fail "the rebuild failed"; }
cmp "$inc" "$(reference rgb565 --compress lz4 --compress-always)" ||
  fail "CMake: COMPRESS and COMPRESS_ALWAYS were not taken"
check_raw_sizes "$build/vornix_bitmaps/icons/bitmap_names.h" rgb565
configure rgb565 "$all" || { cat "$tmp/log"; fail "configuring failed"; }
"$cmake" --build "$build" > "$tmp/log" 2>&1 || { cat "$tmp/log"; fail "the rebuild failed"; }
if grep -q _raw_size "$build/vornix_bitmaps/icons/bitmap_names.h"; then
  fail "CMake: raw sizes without COMPRESS"
fi
# TARGETS: the headers for display libraries, as the step writes them.
# direct <dir> <option...>: the step's outputs for icon.png and logo.GIF.
direct() {
  rm -rf "$1" && mkdir "$1"
  out=$1
  shift
  "$step" -o "$out" "$@" "$images/icon.png" "$images/logo.GIF" > "$tmp/log" 2>&1 ||
    { cat "$tmp/log"; fail "vornix-bitmaps $* failed"; }
}
configure rgb565 "$images/icon.png;$images/logo.GIF" "TARGETS;lvgl;words;table" ||
  { cat "$tmp/log"; fail "configuring failed"; }
"$cmake" --build "$build" > "$tmp/log" 2>&1 || { cat "$tmp/log"; fail "the TARGETS build failed"; }
direct "$tmp/direct" --set icons --format rgb565 --target lvgl --target words --target table
for header in lvgl words table; do
  cmp "$tmp/direct/bitmap_$header.h" "$build/vornix_bitmaps/icons/bitmap_$header.h" ||
    fail "CMake: TARGETS gave another bitmap_$header.h"
done
# What the arrays of COMPILE hold: each bitmap file's header and data.
arrays() {  # layout [option...]
  reference "$@" > /dev/null
  /usr/bin/python3 - "$tmp/reference" "$images/smiley.bin" <<'PY'
import sys
for name, path in (("icon", sys.argv[1] + "/icon.bin"), ("logo", sys.argv[1] + "/logo.bin"),
                   ("smiley", sys.argv[2])):
    data = open(path, "rb").read()
    print(name, data[0] << 8 | data[1], data[2] << 8 | data[3],
          " ".join("%02x" % b for b in data[16:]))
PY
}
configure rgb565a8 "$all" "COMPILE;DITHER;bayer8" || { cat "$tmp/log"; fail "configuring failed"; }
"$cmake" --build "$build" > "$tmp/log" 2>&1 || { cat "$tmp/log"; fail "the COMPILE build failed"; }
"$build/icons" > "$tmp/arrays"
arrays rgb565a8 --dither bayer8 | cmp - "$tmp/arrays" || fail "CMake: COMPILE arrays differ in rgb565a8"
configure index4 "$all" "COMPILE;QUANTIZE;median-cut;COMPRESS;rle;COMPRESS_ALWAYS" ||
  { cat "$tmp/log"; fail "configuring failed"; }
"$cmake" --build "$build" > "$tmp/log" 2>&1 || { cat "$tmp/log"; fail "the COMPILE build failed"; }
"$build/icons" > "$tmp/arrays"
arrays index4 --quantize median-cut --compress rle --compress-always | cmp - "$tmp/arrays" ||
  fail "CMake: COMPILE arrays differ compressed"
check_raw_sizes "$build/vornix_bitmaps/icons/bitmap_arrays.h" index4 --quantize median-cut
configure index2 "$all" "COMPILE;PALETTE;$images/palette.txt" ||
  { cat "$tmp/log"; fail "configuring failed"; }
"$cmake" --build "$build" > "$tmp/log" 2>&1 || { cat "$tmp/log"; fail "the COMPILE build failed"; }
"$build/icons" > "$tmp/arrays"
arrays index2 --palette "$images/palette.txt" | cmp - "$tmp/arrays" ||
  fail "CMake: COMPILE arrays differ in index2 with a palette"
printf 'ff0000\n00ff00\n' > "$images/palette.txt"
"$cmake" --build "$build" > "$tmp/log" 2>&1 || { cat "$tmp/log"; fail "the COMPILE build failed"; }
"$build/icons" > "$tmp/arrays"
arrays index2 --palette "$images/palette.txt" | cmp - "$tmp/arrays" ||
  fail "CMake: the edited palette file was not taken"
printf '000000\n#ffffff\n3366cc80\n' > "$images/palette.txt"
# A bad value fails the build step, which names it.
for case in "rgb555||vornix-bitmaps: unknown layout rgb555" \
            "rgb888|DITHER;bayer4|vornix-bitmaps: --dither is for the layouts with fewer than 8 bits a channel, not rgb888" \
            "index4|PALETTE_FORMAT;rgb555|vornix-bitmaps: unknown palette format rgb555"; do
  layout=${case%%|*}
  rest=${case#*|}
  configure "$layout" "$all" "${rest%%|*}" || { cat "$tmp/log"; fail "configuring failed"; }
  "$cmake" --build "$build" > "$tmp/log" 2>&1 && fail "the build took $layout ${rest%%|*}"
  grep -qxF "${rest#*|}" "$tmp/log" || { cat "$tmp/log"; fail "no '${rest#*|}'"; }
done
# COMPILE cuts by the data written, not by the files: 40 small PNGs of
# 181 x 181 grey pixels (32761 bytes each in gray8, about 300 bytes of
# file) fill five pieces of about 256 KiB, not one.
mkdir "$images/flat"
/usr/bin/python3 - "$images/flat" <<'PY'
import sys
from PIL import Image
for i in range(40):
    Image.new("L", (181, 181), i * 6).save("%s/flat%02d.png" % (sys.argv[1], i))
PY
configure gray8 "$(ls "$images"/flat/*.png | tr '\n' ';')" COMPILE ||
  { cat "$tmp/log"; fail "configuring failed"; }
"$cmake" --build "$build" --target icons_vornix_bitmaps > "$tmp/log" 2>&1 ||
  { cat "$tmp/log"; fail "the step failed"; }
filled=$(find "$build/vornix_bitmaps/icons" -name 'piece*.inc' -size +0 | wc -l)
[ "$filled" -eq 5 ] || fail "CMake: 40 images of 32761 bytes filled $filled pieces, not 5"

# Refused when building, naming the file.
for case in "misnamed.bin|misnamed.bin: looks like a PNG image, not a bitmap file" \
            "broken.png|broken.png: truncated PNG file: it ends before its IEND chunk"; do
  file=${case%%|*}
  message=${case#*|}
  configure mono "$images/$file" || { cat "$tmp/log"; fail "configuring failed"; }
  "$cmake" --build "$build" > "$tmp/log" 2>&1 && fail "the build took $file"
  grep -qF "$images/$message" "$tmp/log" || { cat "$tmp/log"; fail "no '$message'"; }
done

echo "-- CMake: GROUP gives files options of their own within one call"
rm -rf "$build"
configure rgb565 "$images/icon.png" \
  "GROUP;FORMAT;mono;THRESHOLD;256;FILES;$images/logo.GIF;GROUP;TILE;4x4;NAMES;font;FILES;$images/sheet.png" ||
  { cat "$tmp/log"; fail "configuring the groups failed"; }
"$cmake" --build "$build" > "$tmp/log" 2>&1 || { cat "$tmp/log"; fail "the build of the groups failed"; }
mkdir "$tmp/groups"
"$step" -o "$tmp/groups" --format rgb565 "$images/icon.png" --reset --format rgb565 --format mono \
  --threshold 256 "$images/logo.GIF" --reset --format rgb565 --tile 4x4 --name font "$images/sheet.png" \
  --set icons
cmp "$build/vornix_bitmaps/icons/bitmap.inc" "$tmp/groups/bitmap.inc" &&
  cmp "$build/vornix_bitmaps/icons/bitmap_names.h" "$tmp/groups/bitmap_names.h" ||
  fail "GROUP: another bitmap.inc or bitmap_names.h than vornix-bitmaps gives for the options per file"
grep -q '^#define font_part_count 8$' "$tmp/groups/bitmap_names.h" || fail "GROUP: no parts of font"

echo "-- make"
mkdir "$tmp/make"
(cd "$tmp/make" && make -f "$source/examples/make/Makefile" VORNIX="$vornix" \
   BITMAPS="$images/icon.png $images/logo.GIF $images/smiley.bin" FORMAT=gray8 \
   > "$tmp/log" 2>&1) || { cat "$tmp/log"; fail "make failed"; }
cmp "$tmp/make/bitmap.inc" "$(reference gray8)" || fail "make: bitmap.inc differs in gray8"
check_names "$tmp/make/bitmap_names.h"
(cd "$tmp/make" && make -f "$source/examples/make/Makefile" VORNIX="$vornix" \
   BITMAPS="$images/icon.png $images/logo.GIF $images/smiley.bin" FORMAT=rgb888 \
   > "$tmp/log" 2>&1) || { cat "$tmp/log"; fail "make failed"; }
cmp "$tmp/make/bitmap.inc" "$(reference rgb888)" || fail "make: FORMAT=rgb888 was not taken"
(cd "$tmp/make" && make -f "$source/examples/make/Makefile" VORNIX="$vornix" \
   BITMAPS="$images/icon.png $images/logo.GIF $images/smiley.bin" FORMAT=rgb888 \
   COMPRESS=rle COMPRESS_ALWAYS=1 > "$tmp/log" 2>&1) || { cat "$tmp/log"; fail "make failed"; }
cmp "$tmp/make/bitmap.inc" "$(reference rgb888 --compress rle --compress-always)" ||
  fail "make: COMPRESS and COMPRESS_ALWAYS were not taken"
check_raw_sizes "$tmp/make/bitmap_names.h" rgb888
(cd "$tmp/make" && make -f "$source/examples/make/Makefile" VORNIX="$vornix" \
   BITMAPS="$images/icon.png $images/logo.GIF" FORMAT=rgb565 TARGETS="lvgl words-swapped" \
   > "$tmp/log" 2>&1) || { cat "$tmp/log"; fail "make failed"; }
direct "$tmp/direct" --set show --format rgb565 --target lvgl --target words-swapped
for header in lvgl words; do
  cmp "$tmp/direct/bitmap_$header.h" "$tmp/make/bitmap_$header.h" ||
    fail "make: TARGETS gave another bitmap_$header.h"
done
(cd "$tmp/make" && make -f "$source/examples/make/Makefile" VORNIX="$vornix" \
   BITMAPS="$images/icon.png $images/logo.GIF $images/smiley.bin" FORMAT=index4 \
   DITHER=atkinson QUANTIZE=median-cut PALETTE_FORMAT=rgb888 > "$tmp/log" 2>&1) ||
  { cat "$tmp/log"; fail "make failed"; }
cmp "$tmp/make/bitmap.inc" "$(reference index4 --dither atkinson --quantize median-cut \
                               --palette-format rgb888)" ||
  fail "make: DITHER, QUANTIZE and PALETTE_FORMAT were not taken"
(cd "$tmp/make" && make -f "$source/examples/make/Makefile" VORNIX="$vornix" \
   BITMAPS="$images/icon.png $images/logo.GIF $images/smiley.bin" FORMAT=index2 \
   PALETTE="$images/palette.txt" > "$tmp/log" 2>&1) || { cat "$tmp/log"; fail "make failed"; }
cmp "$tmp/make/bitmap.inc" "$(reference index2 --palette "$images/palette.txt")" ||
  fail "make: PALETTE was not taken"
printf 'ff0000\n00ff00\n' > "$images/palette.txt"
(cd "$tmp/make" && make -f "$source/examples/make/Makefile" VORNIX="$vornix" \
   BITMAPS="$images/icon.png $images/logo.GIF $images/smiley.bin" FORMAT=index2 \
   PALETTE="$images/palette.txt" > "$tmp/log" 2>&1) || { cat "$tmp/log"; fail "make failed"; }
cmp "$tmp/make/bitmap.inc" "$(reference index2 --palette "$images/palette.txt")" ||
  fail "make: the edited palette file was not converted again"

echo "-- make: <set>_GROUPS give files options of their own within one set"
(cd "$tmp/make" && make -f "$source/examples/make/Makefile" VORNIX="$vornix" \
   BITMAPS="$images/icon.png" FORMAT=rgb565 show_GROUPS="dark font" \
   show_dark_BITMAPS="$images/logo.GIF" show_dark_FORMAT=mono show_dark_THRESHOLD=256 \
   show_font_BITMAPS="$images/sheet.png" show_font_TILE=4x4 show_font_NAMES=glyph \
   > "$tmp/log" 2>&1) || { cat "$tmp/log"; fail "make with groups failed"; }
rm -rf "$tmp/groups" && mkdir "$tmp/groups"
"$step" -o "$tmp/groups" --set show --format rgb565 "$images/icon.png" --reset --format rgb565 \
  --format mono --threshold 256 "$images/logo.GIF" --reset --format rgb565 --tile 4x4 \
  --name glyph "$images/sheet.png"
cmp "$tmp/make/bitmap.inc" "$tmp/groups/bitmap.inc" &&
  cmp "$tmp/make/bitmap_names.h" "$tmp/groups/bitmap_names.h" ||
  fail "make: the groups gave another bitmap.inc or bitmap_names.h than the options per file"
grep -q '^#define glyph_part_count 8$' "$tmp/make/bitmap_names.h" || fail "make: no parts of glyph"
# The table and the layouts serve C as the manual page shows them.
cat > "$tmp/groups/parts.c" <<'C'
#include <stdio.h>
#define BYTE static const unsigned char
#include "bitmap.inc"
#include "bitmap_names.h"
struct part { const unsigned char *data; int cell; };
#define PART(name, cell) { name##_bitmap, cell },
static const struct part glyphs[] = { glyph_parts(PART) };
typedef char whole_table[sizeof glyphs / sizeof glyphs[0] == glyph_part_count ? 1 : -1];
#if icon_layout != VORNIX_LAYOUT_RGB565 || logo_layout != VORNIX_LAYOUT_MONO
#error "the layouts"
#endif
int main(void) {
  printf("%d %d %d\n", glyph_part_count, glyphs[7].cell, glyphs[7].data == glyph_7_bitmap);
  return 0;
}
C
gcc -std=c99 -Wall -Wextra -Wpedantic -Werror -Wno-unused -I"$tmp/groups" -o "$tmp/groups/parts" \
  "$tmp/groups/parts.c" || fail "the parts table and the layouts do not compile"
[ "$("$tmp/groups/parts")" = "8 7 1" ] || fail "the parts table gave $("$tmp/groups/parts")"

[ -n "$meson" ] || exit 0
echo "-- Meson"
project=$tmp/meson
mkdir "$project"
cat > "$project/meson.build" <<MESON
project('images', 'c')
vornix_bitmaps = find_program('vornix-bitmaps', native: true)
bitmaps = custom_target('bitmaps',
  input: files('$images/icon.png', '$images/logo.GIF', '$images/smiley.bin'),
  output: ['bitmap.inc', 'bitmap_names.h', 'bitmap_table.h'],
  command: [vornix_bitmaps, '-o', '@OUTDIR@', '--format', 'index4-lsb', '--dither',
            'bayer4', '--quantize', 'median-cut', '--compress', 'lz4', '--compress-always',
            '--target', 'table', '@INPUT@'])
executable('show_bitmaps', '$source/examples/show_bitmaps.c', bitmaps)
MESON
PATH="$(dirname "$vornix"):$PATH" "$meson" setup "$tmp/meson-build" "$project" > "$tmp/log" 2>&1 ||
  { cat "$tmp/log"; fail "meson setup failed"; }
PATH="$(dirname "$vornix"):$PATH" "$meson" compile -C "$tmp/meson-build" > "$tmp/log" 2>&1 ||
  { cat "$tmp/log"; fail "meson compile failed"; }
cmp "$tmp/meson-build/bitmap.inc" "$(reference index4-lsb --dither bayer4 --quantize median-cut --compress lz4 --compress-always)" || fail "Meson: bitmap.inc differs"
check_raw_sizes "$tmp/meson-build/bitmap_names.h" index4-lsb --quantize median-cut
rm -rf "$tmp/direct" && mkdir "$tmp/direct"
"$step" -o "$tmp/direct" --format index4-lsb --dither bayer4 --quantize median-cut --compress lz4 \
  --compress-always --target table "$images/icon.png" "$images/logo.GIF" "$images/smiley.bin"
cmp "$tmp/direct/bitmap_table.h" "$tmp/meson-build/bitmap_table.h" ||
  fail "Meson: --target table gave another bitmap_table.h"
make_icon 5
PATH="$(dirname "$vornix"):$PATH" "$meson" compile -C "$tmp/meson-build" > "$tmp/log" 2>&1 ||
  { cat "$tmp/log"; fail "meson compile failed"; }
cmp "$tmp/meson-build/bitmap.inc" "$(reference index4-lsb --dither bayer4 --quantize median-cut --compress lz4 --compress-always)" ||
  fail "Meson: the edited icon.png was not converted again"
echo "-- Meson: options before each @INPUTn@ give files options of their own"
project=$tmp/meson-groups
mkdir "$project"
cat > "$project/meson.build" <<MESON
project('groups', 'c')
vornix_bitmaps = find_program('vornix-bitmaps', native: true)
bitmaps = custom_target('bitmaps',
  input: files('$images/icon.png', '$images/logo.GIF', '$images/sheet.png'),
  output: ['bitmap.inc', 'bitmap_names.h'],
  command: [vornix_bitmaps, '-o', '@OUTDIR@', '--format', 'rgb565', '@INPUT0@',
            '--reset', '--format', 'mono', '--threshold', '256', '@INPUT1@',
            '--reset', '--tile', '4x4', '--name', 'glyph', '@INPUT2@'])
executable('show_bitmaps', '$source/examples/show_bitmaps.c', bitmaps)
MESON
PATH="$(dirname "$vornix"):$PATH" "$meson" setup "$tmp/meson-groups-build" "$project" > "$tmp/log" 2>&1 ||
  { cat "$tmp/log"; fail "meson setup of the groups failed"; }
PATH="$(dirname "$vornix"):$PATH" "$meson" compile -C "$tmp/meson-groups-build" > "$tmp/log" 2>&1 ||
  { cat "$tmp/log"; fail "meson compile of the groups failed"; }
rm -rf "$tmp/groups" && mkdir "$tmp/groups"
"$step" -o "$tmp/groups" --format rgb565 "$images/icon.png" --reset --format mono --threshold 256 \
  "$images/logo.GIF" --reset --tile 4x4 --name glyph "$images/sheet.png"
cmp "$tmp/meson-groups-build/bitmap.inc" "$tmp/groups/bitmap.inc" &&
  cmp "$tmp/meson-groups-build/bitmap_names.h" "$tmp/groups/bitmap_names.h" ||
  fail "Meson: the options per file gave another bitmap.inc or bitmap_names.h"
echo "images convert in every build"
