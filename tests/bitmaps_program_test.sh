#!/bin/sh
# SPDX-License-Identifier: MIT
# vornix-bitmaps end to end, in a temporary directory, against the vornix
# beside it:
#   - bitmap.inc byte for byte vornix's, for the examples and for 257 files
#     (empty, short, up to 32768 data bytes, index 100 in three digits),
#     through -o, the current directory, --list and --names-header;
#   - unchanged outputs keep their time stamps, changed ones are replaced;
#   - each option: --list (blanks, empty lines, a missing list), --name
#     (and too few), --no-shadow, --stamp, --, an unknown option, a missing
#     argument,
#     --help, no bitmaps;
#   - a missing file, a directory, a read error and 32769 data bytes fail
#     the run, each named, and leave both outputs as they were;
#   - --opt=value, empty paths, outputs that name one file, CRLF lists,
#     --set, bad piece options;
#   - files in other formats (TIFF, WebP, ICO, XBM, XPM, TGA, PAM, PCX,
#     SVG, XML and C text) refused by name and format, taken with --raw;
#   - blank and solid mono images warned of; a pipe read once, with pieces
#     too; pieces planned from the data written;
#   - --no-shadow-list up to the output directory, --check-shadow;
#   - mixed files of two runs that do not compile (gcc, clang, C, C++);
#   - an output directory the user may not write to fails, naming the file;
#   - the manual page's set check and examples, verbatim;
#   - a set of bitmap files and an image compiled by tcc and sdcc, where
#     they are installed.
#   bitmaps_program_test.sh <vornix-bitmaps> <vornix> <source dir>
set -eu
step=$1
vornix=$2
source=$3
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "$*"; exit 1; }
cd "$tmp"

# The examples: -o and the current directory give vornix's bytes.
cp "$source/examples/checker.bin" "$source/examples/smiley.bin" "$source/examples/arrow.bin" .
"$vornix" checker.bin smiley.bin arrow.bin > /dev/null
mv bitmap.inc expected.inc
mkdir out
"$step" -o out checker.bin smiley.bin arrow.bin
cmp expected.inc out/bitmap.inc
grep -q "X(arrow, bitmap02" out/bitmap_names.h || fail "no names header in out"
mkdir here && (cd here && "$step" ../checker.bin ../smiley.bin ../arrow.bin)
cmp expected.inc here/bitmap.inc
cmp out/bitmap_names.h here/bitmap_names.h

# Bitmap files whose first bytes an image could start with too: widths of
# 16973 ("BM") and 20533 ("P5"), and a height of 2560 after "P5" (white
# space); they convert as vornix converts them. A real BMP or PGM header
# under a bitmap's name is refused, naming the file.
mkdir signatures
printf 'BM\000\010\000\000\000\000\000\000\000\000\000\000\000\000\377\377' > signatures/bm.bin
printf 'P5\012\000\000\000\000\000\000\000\000\000\000\000\000\000\001' > signatures/p5.bin
(cd signatures && "$vornix" bm.bin p5.bin > /dev/null && mv bitmap.inc expected.inc)
"$step" -o signatures signatures/bm.bin signatures/p5.bin 2> log ||
  { cat log; fail "bitmap files that start as BM and P5 do were refused"; }
cmp signatures/expected.inc signatures/bitmap.inc
printf 'BM\000\010\000\000\000\000\000\000\066\000\000\000\050\000\000\000' > signatures/real.bin
printf 'P5\0121 1\012255\012\000' > signatures/gray.bin
for case in "real.bin|BMP" "gray.bin|PNM"; do
  file=signatures/${case%%|*}
  "$step" -o signatures "$file" 2> log && fail "$file was taken for a bitmap file"
  grep -qF "$file: looks like a ${case#*|} image" log || { cat log; fail "$file: no message"; }
  cmp signatures/expected.inc signatures/bitmap.inc || fail "$file changed bitmap.inc"
done

# 257 files of every kind of size, through a list with blanks in its names.
mkdir "many files"
i=0
: > many.list
while [ $i -lt 257 ]; do
  case $((i % 5)) in
    0) size=0 ;; 1) size=7 ;; 2) size=$((16 + i)) ;; 3) size=$((16 + 32768)) ;; 4) size=16 ;;
  esac
  head -c "$size" /dev/urandom > "many files/f $i.bin"
  printf 'many files/f %s.bin\n\n' $i >> many.list
  i=$((i + 1))
done
set --
i=0
while [ $i -lt 257 ]; do set -- "$@" "many files/f $i.bin"; i=$((i + 1)); done
"$vornix" "$@" > /dev/null
mv bitmap.inc expected.inc
grep -q "^#define bitmap100Width" expected.inc || fail "vornix gave no index 100"
"$step" -o out --list many.list --names-header "$tmp/many names.h" --name-check-off 2> log &&
  fail "an unknown option was taken"
grep -qF "unknown option --name-check-off" log || { cat log; fail "the unknown option was not named"; }
# The names of "f 0" and so on are f_0 ...
"$step" -o out --list many.list --names-header "$tmp/many names.h"
cmp expected.inc out/bitmap.inc
grep -q "X(f_256, bitmap100, bitmap100Width" "many names.h" || fail "--names-header was not written"
cmp out/bitmap_names.h here/bitmap_names.h || fail "--names-header wrote bitmap_names.h too"

# Unchanged outputs keep their time stamps; a changed one is replaced.
touch -d '2001-01-01' out/bitmap.inc "many names.h"
"$step" -o out --list many.list --names-header "$tmp/many names.h"
[ "$(stat -c %Y out/bitmap.inc)" = "$(date -d 2001-01-01 +%s)" ] ||
  fail "an unchanged bitmap.inc was replaced"
[ "$(stat -c %Y "many names.h")" = "$(date -d 2001-01-01 +%s)" ] ||
  fail "an unchanged names header was replaced"
printf 'x' >> "many files/f 2.bin"
"$step" -o out --list many.list --names-header "$tmp/many names.h"
[ "$(stat -c %Y out/bitmap.inc)" != "$(date -d 2001-01-01 +%s)" ] ||
  fail "a changed bitmap.inc was not replaced"

# The pieces of --array-form incbin hold the bitmaps' data as read. One
# whose data changes in its last byte alone is written anew, whole (and its
# source, which carries a number of the data); the others keep their time
# stamps.
mkdir pieces
for i in 0 1 2; do { printf '\0\10\0\3'; head -c 12 /dev/zero; head -c 2 /dev/urandom; printf '\0'; } > "p$i.bin"; done
"$step" -o pieces --piece-size 1 --array-form incbin p0.bin p1.bin p2.bin
for i in 0 1 2; do
  tail -c 3 "p$i.bin" | cmp - "pieces/piece$i.inc" || fail "piece$i.inc does not hold p$i.bin's data"
done
touch -d 2001-01-01 pieces/*
{ head -c 18 p1.bin; printf '\377'; } > p1.new && mv p1.new p1.bin
"$step" -o pieces --piece-size 1 --array-form incbin p0.bin p1.bin p2.bin
tail -c 3 p1.bin | cmp - pieces/piece1.inc || fail "piece1.inc was not written anew"
for file in piece0.inc piece2.inc piece0.c piece2.c bitmap_arrays.h; do
  [ "$(stat -c %Y "pieces/$file")" = "$(date -d 2001-01-01 +%s)" ] ||
    fail "the unchanged $file was replaced"
done

# --name, and one given after the last bitmap.
"$step" -o out --name ring --name face --name pointer checker.bin smiley.bin arrow.bin
{ grep -q "X(ring, bitmap00" out/bitmap_names.h && grep -q "X(pointer, bitmap02" out/bitmap_names.h; } ||
  { cat out/bitmap_names.h; fail "--name did not name the bitmaps"; }

# Each usage error: the message, the usage, status 1, nothing written.
# The lists: option lines that a list does not take.
printf 'checker.bin\n\n--set ui\n' > run-option.list
printf -- '--invert yes\nchecker.bin\n' > flag-value.list
printf -- '--colour red\nchecker.bin\n' > unknown.list
printf -- '--format\nchecker.bin\n' > no-value.list
cp out/bitmap.inc before.inc
cp out/bitmap_names.h before.h
# A link to a file not there yet stands for that file.
ln -s out/stamp-new to-stamp.h
while IFS='|' read -r arguments message; do
  # shellcheck disable=SC2086
  if "$step" -o out $arguments > stdout 2> log; then fail "$arguments: status 0"; fi
  grep -qF -- "$message" log || { cat log; fail "$arguments: no '$message'"; }
  { cmp before.inc out/bitmap.inc && cmp before.h out/bitmap_names.h; } ||
    fail "$arguments: the outputs changed"
done <<CASES
checker.bin --name ring|vornix-bitmaps: --name is given after the last bitmap, so it holds for none; give the options of the files before the files
--threshold 9 checker.bin --invert|vornix-bitmaps: --invert is given after the last bitmap, so it holds for none
--list run-option.list|vornix-bitmaps: run-option.list: line 3: --set holds for the whole run: give it on the command line; a list takes --name, --raw, --reset and the image options
--name= checker.bin|vornix-bitmaps: --name: the name is empty; give the file's name, or leave --name out for the name its file gives
--list flag-value.list|vornix-bitmaps: flag-value.list: line 1: --invert takes no value
--list unknown.list|vornix-bitmaps: unknown.list: line 1: unknown option --colour; a file whose name starts with "--" is written ./--colour red
--list no-value.list|vornix-bitmaps: no-value.list: line 1: --format needs a value after a blank
--list|vornix-bitmaps: --list needs an argument
--list nothere.list|vornix-bitmaps: nothere.list: cannot open the list: No such file or directory
--no-shadow|vornix-bitmaps: --no-shadow needs an argument
-x.bin|vornix-bitmaps: unknown option -x.bin; a bitmap whose name starts with '-' goes after --
--bogus checker.bin|usage: vornix-bitmaps [-o DIR]
|vornix-bitmaps: no bitmaps given
-o= checker.bin|vornix-bitmaps: -o: the path is empty
--names-header= checker.bin|vornix-bitmaps: --names-header: the path is empty
--stamp= checker.bin|vornix-bitmaps: --stamp: the path is empty
--list=|vornix-bitmaps: --list: the path is empty
--no-shadow= checker.bin|vornix-bitmaps: --no-shadow: the path is empty
--no-shadow-list= checker.bin|vornix-bitmaps: --no-shadow-list: the path is empty
--invert=yes checker.bin|vornix-bitmaps: --invert takes no value
--names-header out/bitmap.inc checker.bin|vornix-bitmaps: out/bitmap.inc would be both bitmap.inc and the names header; give each output a file of its own
--names-header=out/./bitmap.inc checker.bin|vornix-bitmaps: out/./bitmap.inc would be both bitmap.inc and the names header
--stamp $tmp/out/bitmap_names.h checker.bin|vornix-bitmaps: $tmp/out/bitmap_names.h would be both the names header and the stamp
--names-header to-stamp.h --stamp out/stamp-new checker.bin|vornix-bitmaps: out/stamp-new would be both the names header and the stamp
--piece-bytes 100 --names-header out//piece0.inc checker.bin|vornix-bitmaps: out/piece0.inc would be both the arrays header and a piece's .inc
--piece-size 1 --piece-suffix .inc checker.bin|vornix-bitmaps: --piece-suffix: the suffix '.inc' gives no source of its own beside the piece's .inc; give one such as .c or .cpp
--piece-size 1 --piece-suffix=sub/.c checker.bin|vornix-bitmaps: --piece-suffix: the suffix 'sub/.c' gives no source
--piece-size 1 --piece-bytes 100 checker.bin|vornix-bitmaps: --piece-size and --piece-bytes: give one of the two
--pieces 2 checker.bin|vornix-bitmaps: --pieces, --prefix, --piece-suffix, --array-form, --align, --section and --array-attribute go with --piece-size or --piece-bytes
--piece-bytes 0 checker.bin|vornix-bitmaps: --piece-bytes 0: give the number of data bytes in a piece, 1 or more
--piece-size=2 --pieces=1 checker.bin smiley.bin arrow.bin|vornix-bitmaps: the list holds 3 bitmaps, more than 1 pieces of 2 hold
--set my-set checker.bin|vornix-bitmaps: --set my-set: the set's name is no C identifier
--set=_oled checker.bin|vornix-bitmaps: --set _oled: the set's name is reserved to the compiler
CASES

# --opt=value reads as --opt value; a list with CRLF line ends reads as one
# with LF.
mkdir eq
printf 'checker.bin\r\nsmiley.bin\r\n\r\narrow.bin\r' > crlf.list
"$step" -o=eq --names-header=eq/names.h --name=ring --name=face --name=pointer \
  --list=crlf.list --set=ui
cmp here/bitmap.inc eq/bitmap.inc
"$step" -o out --name ring --name face --name pointer --set ui checker.bin smiley.bin arrow.bin
cmp out/bitmap_names.h eq/names.h
tail -n 1 eq/names.h > /dev/null
grep -qx '#define VORNIX_SET_ui 1' eq/names.h && grep -qx '#define VORNIX_BITMAP_SET "ui"' eq/names.h ||
  { cat eq/names.h; fail "--set did not name the set"; }

# --stamp: made, and touched again when the outputs stay the same.
"$step" -o out --stamp "a stamp" checker.bin
{ [ -f "a stamp" ] && [ ! -s "a stamp" ]; } || fail "--stamp made no empty file"
touch -d 2001-01-01 "a stamp"
"$step" -o out --stamp "a stamp" checker.bin
[ "$(stat -c %Y "a stamp")" != "$(date -d 2001-01-01 +%s)" ] || fail "--stamp did not touch the stamp"
if "$step" -o out --stamp "no dir/stamp" checker.bin 2> log; then fail "an unwritable stamp was taken"; fi
grep -qF "vornix-bitmaps: no dir/stamp: cannot be written" log || { cat log; fail "the stamp was not named"; }

# -- takes what follows for bitmaps.
cp checker.bin ./-x.bin
"$step" -o out --name dash -- -x.bin
grep -q "X(dash, bitmap00" out/bitmap_names.h || fail "-- did not take -x.bin for a bitmap"
"$step" --help > stdout
grep -q "^usage: vornix-bitmaps" stdout || fail "--help printed no usage"

# --no-shadow: a bitmap.inc, bitmap_names.h or bitmap_arrays.h there fails
# the run.
mkdir sources
"$step" -o out --no-shadow sources checker.bin
for file in bitmap.inc bitmap_names.h bitmap_arrays.h; do
  touch "sources/$file"
  if "$step" -o out --no-shadow sources checker.bin 2> log; then fail "--no-shadow took sources/$file"; fi
  grep -qF "vornix-bitmaps: sources/$file is in a directory of the sources" log ||
    { cat log; fail "sources/$file was not named"; }
  rm "sources/$file"
done

# Files in formats that are no bitmap files, given for bitmap files: each
# refused, naming the file and its format, unless --raw comes before it;
# with --raw they convert as vornix converts them.
mkdir formats
printf 'P1\n8 8\n10000000\n01000000\n00100000\n00010000\n00001000\n00000100\n00000010\n00000001\n' > formats/icon.pbm
pbmtopgm 1 1 formats/icon.pbm > /dev/null 2>&1 || fail "netpbm is missing (Debian: netpbm)"
pgmtoppm white < formats/icon.pbm > formats/icon.ppm 2> /dev/null
(cd formats &&
  pnmtotiff icon.pbm > icon.tiff 2> /dev/null &&
  pamtowinicon icon.ppm > icon.ico 2> /dev/null &&
  pbmtoxbm icon.pbm > icon.xbm &&
  ppmtoxpm icon.ppm > icon.xpm 2> /dev/null &&
  pamtotga icon.ppm > icon.tga 2> /dev/null &&
  pamtopam < icon.pbm > icon.pam &&
  ppmtopcx icon.ppm > icon.pcx 2> /dev/null &&
  pamtosvg icon.pbm > icon.svg 2> /dev/null) || fail "netpbm could not make the fixtures"
# An 8 x 8 lossless WebP, as PIL writes it.
printf '\122\111\106\106\056\000\000\000\127\105\102\120\126\120\070\114\042\000\000\000\057\007\300\001\000\017\060\377\363\077\377\363\037\170\120\014\000\015\204\036\132\050\041\364\334\075\216\210\376\307\337\204\105\000' > formats/icon.webp
printf '<?xml version="1.0"?>\n<icons><icon name="ring"/></icons>\n' > formats/icon.xml
printf '#include "bitmap.inc"\nconst unsigned char *first = bitmap00;\n' > formats/icon.c
cp here/bitmap.inc formats/copy.inc
set --
: > formats/expected.log
for case in tiff:"a TIFF image" webp:"a WebP image" ico:"an ICO image" xbm:"an XBM image" \
            xpm:"an XPM image" tga:"a TGA image" pam:"a PAM image" pcx:"a PCX image" \
            svg:"an SVG image" xml:"XML text" c:"C text" inc:"C text"; do
  file=formats/${case%%:*}-icon.${case%%:*}
  if [ "${case%%:*}" = inc ]; then file=formats/copy.inc; else cp "formats/icon.${case%%:*}" "$file"; fi
  set -- "$@" "$file"
  echo "vornix-bitmaps: $file: looks like ${case#*:}, not a bitmap file; convert it to PNG, or give --raw before it if it is a bitmap file" >> formats/expected.log
done
if "$step" -o formats "$@" 2> log; then fail "files in other formats were taken for bitmap files"; fi
diff formats/expected.log log || fail "the files in other formats were not named as expected"
[ ! -e formats/bitmap.inc ] || fail "a refused run wrote bitmap.inc"
(cd "$tmp" && "$vornix" "$@" > /dev/null && mv bitmap.inc formats/raw.inc)
"$step" -o formats --raw "$@" 2> log || { cat log; fail "--raw did not take the files"; }
cmp formats/raw.inc formats/bitmap.inc
if "$step" -o formats formats/tiff-icon.tiff --raw checker.bin 2> log; then fail "--raw applied to the file before it"; fi
grep -qF "formats/tiff-icon.tiff: looks like a TIFF image" log || { cat log; fail "icon.tiff was not named"; }
# A file too large for a block is named by its format when it has one.
cp expected.inc formats/large.inc
if "$step" -o formats formats/large.inc 2> log; then fail "a large bitmap.inc was taken"; fi
grep -qF "formats/large.inc: looks like C text, not a bitmap file" log || { cat log; fail "large.inc was not named C text"; }

# A mono image without ink, or all ink: one warning each, and the run
# goes on.
printf 'P1\n2 1\n0 0\n' > blank.pbm
printf 'P1\n2 1\n1 1\n' > solid.pbm
"$step" -o out blank.pbm solid.pbm checker.bin 2> log || { cat log; fail "a blank image failed the run"; }
cat > expected.log <<LOG
vornix-bitmaps: blank.pbm: warning: no pixel is ink (each is as light as the threshold or lighter, or transparent); try a higher --threshold, --invert, or an image whose ink is opaque
vornix-bitmaps: solid.pbm: warning: every pixel is ink (each is darker than the threshold and opaque); try a lower --threshold, --invert, or an image whose background is transparent
LOG
diff expected.log log || fail "the blank and solid images were not warned of"
"$step" -o out --format=gray8 blank.pbm 2> log && [ ! -s log ] || { cat log; fail "gray8 warned of ink"; }

# Each file is read once, a pipe too, whether pieces are made or not; the
# pieces are planned from the data written: 10000 bytes of a 100 x 100
# gray8 image whose PNG file has a few hundred.
mkfifo pipe.bin
for options in "" "--piece-size 1" "--piece-bytes 1000"; do
  rm -rf piped && mkdir piped
  cat checker.bin > pipe.bin &
  # shellcheck disable=SC2086
  "$step" -o piped $options --name checker pipe.bin
  wait
  if [ -z "$options" ]; then got=piped/bitmap.inc; else got=piped/piece0.inc; fi
  "$vornix" checker.bin > /dev/null && cmp bitmap.inc "$got" || fail "$options: the pipe was not read once"
done
pgmramp -lr 100 100 | pnmtopng > ramp.png 2> /dev/null
cp ramp.png ramp2.png
cp ramp.png ramp3.png
rm -rf planned && mkdir planned
"$step" -o planned --format gray8 --piece-bytes 12000 --pieces 4 ramp.png ramp2.png ramp3.png checker.bin
for case in "0:the bitmaps 0 to 0" "1:the bitmaps 1 to 1" "2:the bitmaps 2 to 3" "3:no bitmap"; do
  grep -qF "arrays of ${case#*:} of" "planned/piece${case%%:*}.c" ||
    { head -n 2 "planned/piece${case%%:*}.c"; fail "piece ${case%%:*} does not hold ${case#*:}"; }
done

# --no-shadow-list: the sources (a file for its directory) and the include
# path in order; each directory before the output directory is checked, the
# rest are not. --check-shadow checks alone and writes nothing.
mkdir -p tree/src tree/include tree/later tree/gen
touch tree/src/app.c tree/later/bitmap_names.h
printf '%s\r\n' tree/src/app.c tree/include tree/./gen tree/later > tree/shadow.list
"$step" -o tree/gen --no-shadow-list tree/shadow.list checker.bin ||
  fail "a directory after the output directory was checked"
for file in src/bitmap.inc include/bitmap_arrays.h; do
  touch "tree/$file"
  for mode in "" --check-shadow; do
    rm -rf tree/gen && mkdir tree/gen
    if "$step" -o tree/gen --no-shadow-list=tree/shadow.list $mode checker.bin 2> log; then
      fail "$mode: tree/$file was not refused"
    fi
    echo "vornix-bitmaps: $(dirname "tree/$file")/$(basename "$file") is in a directory of the sources, where #include \"$(basename "$file")\" finds it before the one the build makes; remove it" > expected.log
    diff expected.log log || fail "$mode: tree/$file was not named"
    [ -z "$(ls -A tree/gen)" ] || fail "$mode: a refused run wrote into tree/gen"
  done
  rm "tree/$file"
done
rm -rf tree/gen && mkdir tree/gen
"$step" -o tree/gen --check-shadow --no-shadow-list tree/shadow.list || fail "--check-shadow refused a clear tree"
[ -z "$(ls -A tree/gen)" ] || fail "--check-shadow wrote into tree/gen"

# bitmap_names.h and each piece's source check at compile time that the
# blocks beside them are theirs: in either order of inclusion, in C and C++,
# with gcc and clang, files of two runs never compile without a word.
mkdir -p sets/a sets/b sets/pa sets/pb
"$step" -o sets/a checker.bin smiley.bin
"$step" -o sets/b checker.bin arrow.bin
"$step" -o sets/pa --piece-size 1 checker.bin smiley.bin
"$step" -o sets/pb --piece-size 1 checker.bin arrow.bin
cp sets/pb/piece1.inc sets/pa/piece1.inc
mkdir sets/mixed
cp sets/a/bitmap_names.h sets/b/bitmap.inc sets/mixed/
printf '#define BYTE const unsigned char\n#include "bitmap.inc"\n#include "bitmap_names.h"\nint size(void) { return smiley_size; }\n' > sets/after.c
printf '#include "bitmap_names.h"\n#define BYTE const unsigned char\n#include "bitmap.inc"\nint size(void) { return smiley_size; }\n' > sets/before.c
# Names from files that end in a character that becomes '_': no macro
# that C or C++ reserves.
cp checker.bin "sets/icon-.bin"
cp checker.bin sets/trail_.bin
mkdir sets/reserved
"$step" -o sets/reserved sets/icon-.bin sets/trail_.bin
printf '#define BYTE const unsigned char\n#include "bitmap.inc"\n#include "bitmap_names.h"\nint size(void) { return icon_size + trail_size; }\n' > sets/reserved.c
for compiler in clang clang++; do
  command -v $compiler > /dev/null || continue
  case $compiler in clang++) language="-x c++" ;; *) language="-x c" ;; esac
  # shellcheck disable=SC2086
  $compiler $language -Wall -Wextra -Werror -Wreserved-macro-identifier -Wreserved-identifier \
    -fsyntax-only -Isets/reserved sets/reserved.c || fail "$compiler: a reserved name in bitmap_names.h"
done
for compiler in gcc clang g++ clang++; do
  command -v $compiler > /dev/null || continue
  case $compiler in g++|clang++) language="-x c++" ;; *) language="-x c" ;; esac
  for unit in after before; do
    # shellcheck disable=SC2086
    $compiler $language -Wall -Wextra -Werror -fsyntax-only -Isets/a sets/$unit.c ||
      fail "$compiler: a set of one run did not compile ($unit)"
    # shellcheck disable=SC2086
    if $compiler $language -fsyntax-only -Isets/mixed sets/$unit.c 2> log &&
       [ ! -s log ]; then
      fail "$compiler: bitmap_names.h compiled with another run's bitmap.inc ($unit)"
    fi
  done
  # shellcheck disable=SC2086
  $compiler $language -Wall -Wextra -Werror -fsyntax-only sets/pa/piece0.c ||
    fail "$compiler: a piece of one run did not compile"
  # shellcheck disable=SC2086
  if $compiler $language -fsyntax-only sets/pa/piece1.c 2> log; then
    fail "$compiler: a piece compiled with another run's .inc"
  fi
  grep -qF "piece1.inc was not made with this source" log || { cat log; fail "$compiler: the piece's error"; }
done

# Bitmaps that vornix would leave out or cut: each named, nothing written.
"$step" -o out checker.bin smiley.bin
cp out/bitmap.inc before.inc
cp out/bitmap_names.h before.h
mkdir dir.bin
head -c $((16 + 32768)) /dev/zero > most.bin
head -c $((16 + 32769)) /dev/zero > big.bin
"$step" -o out most.bin > /dev/null || fail "32768 data bytes were refused"
cp before.inc out/bitmap.inc
cp before.h out/bitmap_names.h
if "$step" -o out missing.bin dir.bin /proc/self/mem big.bin checker.bin 2> log; then
  fail "the faulty bitmaps were taken"
fi
cat > expected.log <<LOG
vornix-bitmaps: missing.bin: cannot be opened: No such file or directory
vornix-bitmaps: dir.bin: cannot be read: Is a directory
vornix-bitmaps: /proc/self/mem: cannot be read: Input/output error
vornix-bitmaps: big.bin: has more than 32768 data bytes, which bitmap.inc cannot hold; shorten the file or split it into bitmaps of their own
LOG
diff expected.log log || fail "the faulty bitmaps were not named as expected"
{ cmp before.inc out/bitmap.inc && cmp before.h out/bitmap_names.h; } ||
  fail "a failed run changed the outputs"

# An output directory that the user may not write to.
if [ "$(id -u)" = 0 ] && command -v setpriv > /dev/null; then
  mkdir locked
  chmod 755 locked "$tmp"
  chmod 644 checker.bin
  if setpriv --reuid=nobody --regid=nogroup --clear-groups "$step" -o locked checker.bin 2> log; then
    fail "nobody wrote into a directory of root's"
  fi
  grep -qF "vornix-bitmaps: locked/.vornix-bitmaps.lock: cannot be locked: Permission denied" log ||
    { cat log; fail "the lock file that cannot be made was not named"; }
fi

# The manual page's check of a set, verbatim: it compiles against its own
# set and stops the compiler on another.
mkdir -p sets/oled sets/tft
"$step" -o sets/oled --set oled checker.bin
"$step" -o sets/tft --set=tft checker.bin
sed -n '/^\.SS Sets/,/^\.SS /p' "$source/doc/vornix-bitmaps.1" | sed -n '/^\.nf/,/^\.fi/p' |
  grep -v '^\.[nf][fi]$' > sets/check.c
[ "$(wc -l < sets/check.c)" -eq 4 ] || { cat sets/check.c; fail "the manual page's set check changed"; }
gcc -Wall -Wextra -Werror -fsyntax-only -Isets/oled sets/check.c || fail "the set check refused its own set"
if gcc -fsyntax-only -Isets/tft sets/check.c 2> log; then fail "the set check took another set"; fi
grep -qF 'bitmap_names.h is not that of the oled set' log || { cat log; fail "the set check's error"; }

# The manual page's examples.
mkdir icons
cp checker.bin icons/circle.bin
cp arrow.bin icons/cross.bin
sed -n '/^\.SH EXAMPLES/,/^\.SH SEE ALSO/p' "$source/doc/vornix-bitmaps.1" |
  sed -n '/^\.nf/,/^\.fi/p' | grep -v '^\.[nf][fi]$' | sed 's/\\e/\\/g' > examples.sh
[ "$(wc -l < examples.sh)" -eq 4 ] || { cat examples.sh; fail "the manual page's examples changed"; }
PATH="$(dirname "$step"):$PATH" sh -e examples.sh
grep -q "X(ring, bitmap00.*" build/icons/bitmap_names.h || fail "the manual page's last example failed"

# Small C compilers take the output too: the blocks, the names header and
# its checks, with an image among the bitmaps.
mkdir small
"$step" -o small checker.bin smiley.bin "$source/examples/images/heart.png" 2> /dev/null
cat > small/use.c <<'EOF'
#define BYTE static const unsigned char
#include "bitmap.inc"
#include "bitmap_names.h"
int total(void) { return checker_size + smiley_size + heart_size + checker_bitmap[0]; }
EOF
if command -v tcc > /dev/null; then
  (cd small && tcc -c use.c -o use.o) || fail "tcc refused bitmap.inc and bitmap_names.h"
fi
if command -v sdcc > /dev/null; then
  (cd small && sdcc --std-c99 -c use.c > log 2>&1) ||
    { cat small/log; fail "sdcc refused bitmap.inc and bitmap_names.h"; }
fi
