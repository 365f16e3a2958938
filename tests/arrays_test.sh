#!/bin/sh
# SPDX-License-Identifier: MIT
# vornix_add_bitmaps COMPILE, through tests/arrays: a static library, a
# shared library and a program, each with bitmaps of its own under names
# that recur, built with -Wall -Wextra -Wpedantic -Werror by every compiler
# given, as C and C++ and as C++ alone:
#   - the program prints every bitmap of the three sets with the bytes of
#     its file, in the fastest form of the arrays each compiler takes and
#     in the array text, where each piece's bitmap.inc is byte for byte
#     what vornix writes for that part of the list; nm finds every array in
#     read-only data;
#     a fourth set, without PIECE_SIZE, is cut by its data
#     and used from C++;
#   - no source of the targets depends on an array: only the pieces
#     include a bitmap.inc, and no bitmap.inc or bitmap_names.h is made;
#   - configuring again leaves nothing to do but the checks; touching a bitmap compiles
#     and links nothing; changing a byte recompiles its piece alone;
#     changing a width recompiles the piece and the sources that include
#     the header; editing a source recompiles no piece;
#   - a failed step names the file and leaves every output as it was;
#   - wrong options of vornix-bitmaps and wrong calls are refused, saying
#     what to do;
#   - a globbed list grown past the pieces' room builds with no count to
#     edit, every bitmap's bytes in the program.
#   arrays_test.sh <cmake> <vornix> <nm> <source dir> <compiler>...
. "$(dirname "$0")/lib.sh"
cmake=$1
vornix=$2
nm=$3
source=$4
shift 4

# make_bitmap <file> <width> <height> <data bytes>: random data.
make_bitmap() {
  { printf "\\$(printf %03o $(($2 / 256)))\\$(printf %03o $(($2 % 256)))"
    printf "\\$(printf %03o $(($3 / 256)))\\$(printf %03o $(($3 % 256)))"
    head -c 12 /dev/zero
    head -c "$4" /dev/urandom; } > "$1"
}
bitmaps="$tmp/bitmap files"
# make_sets: new bitmaps for each build.
make_sets() {
  rm -rf "$bitmaps"
  mkdir -p "$bitmaps/s" "$bitmaps/g" "$bitmaps/a"
  # The sprites: seven, among them an empty one, one cut short in its header
  # and a full one, in pieces of three.
  make_bitmap "$bitmaps/s/arrow.bin" 12 7 14
  make_bitmap "$bitmaps/s/ball.bin" 16 16 32
  make_bitmap "$bitmaps/s/cross.bin" 8 8 8
  make_bitmap "$bitmaps/s/empty.bin" 0 0 0
  make_bitmap "$bitmaps/s/full.bin" 256 1024 32768
  make_bitmap "$bitmaps/s/gem.bin" 9 9 18
  head -c 3 /dev/urandom > "$bitmaps/s/short.bin"
  make_bitmap "$bitmaps/g/arrow.bin" 5 5 5
  make_bitmap "$bitmaps/g/ball.bin" 7 7 7
  make_bitmap "$bitmaps/g/glyph_a.bin" 8 16 16
  make_bitmap "$bitmaps/a/first.bin" 10 10 20
  make_bitmap "$bitmaps/a/second.bin" 3 3 3
  make_bitmap "$bitmaps/a/third.bin" 64 64 512
  # Twenty tiles of 16 KiB: room for three pieces of about 256 KiB; the data
  # fills two, ten tiles each, and leaves the third empty.
  mkdir "$bitmaps/t"
  for i in 00 01 02 03 04 05 06 07 08 09 10 11 12 13 14 15 16 17 18 19; do
    make_bitmap "$bitmaps/t/t$i.bin" 128 128 16384
  done
}
sprites="arrow ball cross empty full gem short"
glyphs="arrow ball glyph_a"
program="first second third"

# line <name> <file>: what the program prints for a bitmap file.
line() {
  width=$(od -An -tu1 -N2 "$2" | awk '{ print $1 * 256 + $2 }')
  height=$(od -An -tu1 -j2 -N2 "$2" | awk '{ print $1 * 256 + $2 }')
  size=$(($(wc -c < "$2") - 16))
  [ $size -gt 0 ] || size=0
  data=$(tail -c +17 "$2" | od -An -tx1 -v | tr -s ' \n' '  ' | sed 's/^ //; s/ $//')
  echo "$1 $width ${height:-0} $size${data:+ $data}"
}
expected() {
  echo "sprites 7"
  for name in $sprites; do line $name "$bitmaps/s/$name.bin"; done
  echo "glyphs 3"
  for name in $glyphs; do line $name "$bitmaps/g/$name.bin"; done
  echo "app 3"
  for name in $program; do line $name "$bitmaps/a/$name.bin"; done
  echo "tile $(od -An -tx1 -j16 -N1 "$bitmaps/t/t00.bin" | tr -d ' ')"
}

# same_as_vornix <dir> <set dir> <piece size> <names>: each piece's
# bitmap.inc is what vornix writes for its part of the list.
same_as_vornix() {
  dir=$1 set=$2 size=$3
  shift 3
  names="$*" count=$# piece=0 first=0
  while [ $first -lt $count ]; do
    rm -rf "$tmp/plain" && mkdir "$tmp/plain"
    (cd "$tmp/plain"
     set --
     i=0
     for name in $names; do
       if [ $i -ge $first ] && [ $i -lt $((first + size)) ]; then
         set -- "$@" "$set/$name.bin"
       fi
       i=$((i + 1))
     done
     "$vornix" "$@" > /dev/null)
    cmp "$tmp/plain/bitmap.inc" "$dir/piece$piece.inc" ||
      fail "$dir/piece$piece.inc differs from vornix's bitmap.inc"
    piece=$((piece + 1)) first=$((first + size))
  done
  [ ! -s "$dir/piece$piece.inc" ] || fail "$dir has a piece too many"
}

# compiled <build output>: the objects compiled, one name a line.
compiled() { sed -n 's|^\[[0-9]*/[0-9]*\] Building [A-Z]* object \(.*\)$|\1|p' "$1" | sort; }
linked() { grep -c '\] Linking' "$1" || true; }

# shellcheck disable=SC2086
run() { # run <label> <languages> <compiler> <c++ compiler> [<array form>]
  label=$1 languages=$2 form=${5:-}
  out="$tmp/build $label"
  rm -rf "$out"
  make_sets
  CC=$3 CXX=$4 "$cmake" -S "$source/tests/arrays" -B "$out" -G Ninja \
    -DVORNIX_SOURCE="$source" -DVORNIX_EXECUTABLE="$vornix" -DBITMAPS="$bitmaps" \
    -DVORNIX_ARRAY_FORM="$form" \
    -DARRAYS_LANGUAGES="$languages" -DSPRITES_PIECE=3 > "$tmp/log" 2>&1 ||
    { cat "$tmp/log"; fail "$label: configuring failed"; }
  "$cmake" --build "$out" > "$tmp/log" 2>&1 || { cat "$tmp/log"; fail "$label: the build failed"; }
  expected > "$tmp/expected"
  "$out/app" > "$tmp/printed" || fail "$label: app failed"
  diff "$tmp/expected" "$tmp/printed" > /dev/null || fail "$label: app printed other bitmaps"

  s="$out/vornix_bitmaps/sprites"
  g="$out/vornix_bitmaps/glyphs"
  a="$out/assets/vornix_bitmaps/app"
  # The array text: each piece's bitmap.inc is vornix's. A faster form the
  # compilers take is chosen without VORNIX_ARRAY_FORM.
  if [ "$form" = text ]; then
    same_as_vornix "$s" "$bitmaps/s" 3 $sprites
    same_as_vornix "$g" "$bitmaps/g" 3 $glyphs
    same_as_vornix "$a" "$bitmaps/a" 2 $program
    same_as_vornix "$out/vornix_bitmaps/tiles" "$bitmaps/t" 10 \
      t00 t01 t02 t03 t04 t05 t06 t07 t08 t09 t10 t11 t12 t13 t14 t15 t16 t17 t18 t19
  else
    grep -q 'include "piece0.inc"' "$s/piece0.c"* && fail "$label: the pieces are array text"
  fi
  for dir in "$s" "$g" "$a"; do
    [ ! -e "$dir/bitmap.inc" ] && [ ! -e "$dir/bitmap_names.h" ] ||
      fail "$label: $dir holds a bitmap.inc or bitmap_names.h"
  done
  suffix=.c
  [ "$languages" = CXX ] && suffix=.cpp
  unity=$(find "$out/CMakeFiles/sprites.dir/Unity" -name "unity_*" | head -n 1)
  [ -n "$unity" ] && ! grep -q piece "$unity" || fail "$label: the unity build took in a piece"
  [ -f "$s/piece0$suffix" ] || fail "$label: the pieces are not $suffix"

  # Every array in read-only data, under the prefix of its target.
  symbols=$("$nm" "$out/app" "$out/libglyphs.so" | grep '_data$' | sort -u -k3)
  for name in $sprites; do
    echo "$symbols" | grep -q " R sprites_${name}_data$" ||
      fail "$label: sprites_${name}_data is not read-only data: $symbols"
  done
  for name in $glyphs; do
    echo "$symbols" | grep -q " R glyphs_${name}_data$" ||
      fail "$label: glyphs_${name}_data is not read-only data"
  done
  for name in $program; do
    echo "$symbols" | grep -q " R program_${name}_data$" ||
      fail "$label: program_${name}_data is not read-only data"
  done

  # Only the pieces depend on a bitmap.inc.
  "$cmake" --build "$out" -- -t deps > "$tmp/deps"
  awk '/^[^ ].*: #deps/ { object = $1 } /\.inc$/ { print object }' "$tmp/deps" |
    grep -v '/piece[0-9]*\.[a-z]*\.o:$' && fail "$label: a source includes a bitmap.inc"

  "$cmake" "$out" > /dev/null
  "$cmake" --build "$out" -- -d explain > "$tmp/log" 2>&1
  only_checks "$tmp/log"

  touch "$bitmaps/s/gem.bin"
  "$cmake" --build "$out" > "$tmp/log" 2>&1
  [ -z "$(compiled "$tmp/log")" ] && [ "$(linked "$tmp/log")" = 0 ] ||
    { cat "$tmp/log"; fail "$label: touching a bitmap compiled or linked"; }

  # gem is the sprites' sixth bitmap: piece 1.
  byte=$(od -An -tu1 -j20 -N1 "$bitmaps/s/gem.bin")
  printf "\\$(printf %03o $((255 - byte)))" |
    dd of="$bitmaps/s/gem.bin" bs=1 seek=20 conv=notrunc 2> /dev/null
  "$cmake" --build "$out" > "$tmp/log" 2>&1
  compiled "$tmp/log" > "$tmp/objects"
  echo "CMakeFiles/sprites.dir/vornix_bitmaps/sprites/piece1$suffix.o" | diff - "$tmp/objects" ||
    { cat "$tmp/log"; fail "$label: a changed byte compiled more than its piece"; }
  "$out/app" > "$tmp/printed"
  expected | diff - "$tmp/printed" > /dev/null || fail "$label: the changed byte is not in the program"

  # A new width: the header changes, and with it the sources that include
  # it; the piece too in the array text, whose bitmap.inc holds the width.
  printf '\001' | dd of="$bitmaps/a/third.bin" bs=1 seek=0 conv=notrunc 2> /dev/null
  "$cmake" --build "$out" > "$tmp/log" 2>&1
  compiled "$tmp/log" | sed 's|.*/||' > "$tmp/objects"
  printf '%s\n' "app$suffix.o" ${form:+"piece1$suffix.o"} | diff - "$tmp/objects" ||
    { cat "$tmp/log"; fail "$label: a new width compiled other units"; }
  "$out/app" > "$tmp/printed"
  expected | diff - "$tmp/printed" > /dev/null || fail "$label: the new width is not in the program"

  # A source edited: no piece.
  src="$source/tests/arrays/glyphs.c"
  [ "$languages" = CXX ] && src="$out/glyphs.cpp"
  touch "$src"
  "$cmake" --build "$out" > "$tmp/log" 2>&1
  compiled "$tmp/log" | sed 's|.*/||' > "$tmp/objects"
  echo "glyphs$suffix.o" | diff - "$tmp/objects" ||
    { cat "$tmp/log"; fail "$label: editing a source compiled a piece"; }

  # A bitmap that cannot be read fails the step, naming it, and changes nothing.
  # Every one that fails is named, in any piece.
  ls -l --time-style=full-iso "$s" > "$tmp/before"
  mv "$bitmaps/s/arrow.bin" "$bitmaps/s/arrow.moved"
  mkdir "$bitmaps/s/arrow.bin"
  cp "$bitmaps/s/short.bin" "$bitmaps/s/short.moved"
  head -c 32785 /dev/zero > "$bitmaps/s/short.bin"
  if "$cmake" --build "$out" > "$tmp/log" 2>&1; then fail "$label: a bad bitmap built"; fi
  rmdir "$bitmaps/s/arrow.bin"
  mv "$bitmaps/s/arrow.moved" "$bitmaps/s/arrow.bin"
  mv "$bitmaps/s/short.moved" "$bitmaps/s/short.bin"
  grep -qF "vornix-bitmaps: $bitmaps/s/arrow.bin: cannot be read" "$tmp/log" &&
  grep -qF "vornix-bitmaps: $bitmaps/s/short.bin: has more than 32768 data bytes" "$tmp/log" ||
    { cat "$tmp/log"; fail "$label: the bad bitmaps are not named"; }
  ls -l --time-style=full-iso "$s" | diff "$tmp/before" - ||
    fail "$label: a failed step changed the outputs"
  "$cmake" --build "$out" > "$tmp/log" 2>&1 || { cat "$tmp/log"; fail "$label: no build after the fault"; }
}

# Options and calls refused, each with a message that says what to do.
step="$(dirname "$vornix")/vornix-bitmaps"
make_sets
mkdir "$tmp/out"
status=0
while IFS='|' read -r arguments expected; do
  # shellcheck disable=SC2086
  if (cd "$bitmaps/s" && "$step" -o "$tmp/out" $arguments) > "$tmp/log" 2>&1; then
    echo "vornix-bitmaps $arguments: succeeded"; status=1; continue
  fi
  grep -qF -- "$expected" "$tmp/log" ||
    { echo "vornix-bitmaps $arguments: no '$expected' in:"; cat "$tmp/log"; status=1; }
  [ -z "$(ls "$tmp/out")" ] || { echo "vornix-bitmaps $arguments: wrote"; status=1; }
done <<CASES
--piece-size 0 ball.bin|--piece-size 0: give the number of bitmaps in a piece, 1 or more
--piece-size -2 ball.bin|--piece-size -2: give the number of bitmaps in a piece, 1 or more
--piece-size 2x ball.bin|--piece-size 2x: give the number
--piece-size 1 --pieces 0 ball.bin|--pieces 0: give the number of pieces, 1 or more
--piece-size 2 --pieces 1 ball.bin gem.bin cross.bin|the list holds 3 bitmaps, more than 1 pieces of 2 hold
--piece-size 2 --prefix 2d_ ball.bin|--prefix: the prefix '2d_' cannot start a C identifier
--piece-size 2 --prefix a-b ball.bin|--prefix: the prefix 'a-b' cannot start a C identifier
--piece-size 2 --prefix _a ball.bin|--prefix: the prefix '_a' makes names reserved to the compiler
--piece-size 2 --prefix a__ ball.bin|--prefix: the prefix 'a__' makes names reserved to the compiler
--pieces 2 ball.bin|--pieces, --prefix, --piece-suffix, --array-form, --align, --section and --array-attribute go with --piece-size or --piece-bytes
--prefix a_ ball.bin|--pieces, --prefix, --piece-suffix, --array-form, --align, --section and --array-attribute go with --piece-size or --piece-bytes
--align 4 ball.bin|--align, --section and --array-attribute go with --piece-size
--piece-size 1 --align 3 ball.bin|--align 3: give a power of two from 1 to 4096
--piece-size 1 --align 8192 ball.bin|--align 8192: give a power of two from 1 to 4096
--piece-size 1 --align 0 ball.bin|--align 0: give a power of two from 1 to 4096
--piece-size 1 --section a"b ball.bin|--section a"b: give a section's name, without quotes, backslashes or line breaks
--piece-size 1 --section= ball.bin|--section : give a section's name
--piece-size|--piece-size needs an argument
--piece-size 1 ball.bin ball.bin|both have the name 'ball'
CASES
while IFS='|' read -r case expected; do
  rm -rf "$tmp/calls"
  if "$cmake" -S "$source/tests/arrays_calls" -B "$tmp/calls" -DVORNIX_SOURCE="$source" \
       -DVORNIX_EXECUTABLE="$vornix" -DCASE="$case" > "$tmp/log" 2>&1; then
    echo "$case: configuring succeeded"; status=1; continue
  fi
  tr -s '\n ' '  ' < "$tmp/log" | grep -qF -- "$expected" ||
    { echo "$case: no '$expected' in:"; cat "$tmp/log"; status=1; }
done <<CASES
piece_size_alone|vornix_add_bitmaps(app): PIECE_SIZE and PREFIX go with COMPILE
prefix_alone|vornix_add_bitmaps(app): PIECE_SIZE and PREFIX go with COMPILE
section_alone|vornix_add_bitmaps(app): ALIGN, SECTION and ARRAY_ATTRIBUTE go with COMPILE; without it, the definition of BYTE before #include "bitmap.inc" places the arrays
align_without_value|vornix_add_bitmaps(app): ALIGN needs a value
piece_size_zero|vornix_add_bitmaps(app): PIECE_SIZE 0 is no number of bitmaps; give 1 or more
piece_size_word|PIECE_SIZE many is no number of bitmaps
prefix_reserved|the prefix '_icons_' of the array names is no start of a C identifier
prefix_double_underscore|the prefix 'icons__' of the array names
target_name_digit|vornix_add_bitmaps(2d): the prefix '_2d_' of the array names is no start of a C identifier that the compiler leaves to programs (letters, digits and single '_', a letter first); give another with PREFIX
prefix_twice|vornix_add_bitmaps(app): the arrays of 'icons' already have the prefix 'art_'; give one of the two another with PREFIX
target_names_clash|vornix_add_bitmaps(my_icons): the arrays of 'my-icons' already have the prefix 'my_icons_'
CASES
# More pieces than the list fills: the last ones define nothing, and every
# piece compiles warning-free.
(cd "$bitmaps/s" && "$step" -o "$tmp/out" --piece-size 2 --pieces 4 empty.bin ball.bin gem.bin) ||
  fail "four pieces for three bitmaps failed"
[ -f "$tmp/out/piece3.c" ] && [ ! -e "$tmp/out/piece4.c" ] || fail "not four pieces"
for piece in 0 1 2 3; do
  for compiler in "$@"; do
    "$compiler" -std=c99 -Wall -Wextra -Wpedantic -Werror -c "$tmp/out/piece$piece.c" \
      -o "$tmp/out/piece$piece.o" || fail "piece $piece does not compile with $compiler"
  done
done
rm -rf "$tmp/out"/*

[ $status = 0 ] || exit 1

for compiler in "$@"; do
  case $(basename "$compiler") in
    *clang*) cxx=$(echo "$compiler" | sed 's/clang\([^/]*\)$/clang++\1/') ;;
    *gcc*) cxx=$(echo "$compiler" | sed 's/gcc\([^/]*\)$/g++\1/') ;;
    *) cxx=$(dirname "$compiler")/c++ ;;
  esac
  run "$compiler C" "C;CXX" "$compiler" "$cxx"
done
run "C++ alone" "CXX" "$1" "$cxx"
run "array text" "C;CXX" "$1" "$cxx" text
# A list that grows, with nothing to edit: a glob of 3 bitmaps, then of
# 520 of 32 KiB, more than the 64 pieces of 256 KiB hold; the step shares
# the data among them evenly.
grown="$tmp/grown project"
mkdir "$grown"
cp "$source/tests/data/dump_arrays.c" "$grown/"
cat > "$grown/CMakeLists.txt" <<END
cmake_minimum_required(VERSION 3.20)
project(grown C)
include("$source/cmake/vornixBitmaps.cmake")
file(GLOB bitmaps CONFIGURE_DEPENDS "\${CMAKE_CURRENT_SOURCE_DIR}/set/*.bin")
add_executable(dump_arrays dump_arrays.c)
vornix_add_bitmaps(dump_arrays COMPILE \${bitmaps})
END
grown_set "$grown/set" 3
quiet "$cmake" -S "$grown" -B "$grown/build" -G Ninja -DVORNIX_EXECUTABLE="$vornix"
quiet "$cmake" --build "$grown/build"
"$grown/build/dump_arrays" | cmp - "$grown/set.expected" || fail "the 3 globbed bitmaps' bytes differ"
grown_set "$grown/set" 520
quiet "$cmake" --build "$grown/build"
[ -f "$grown/build/vornix_bitmaps/dump_arrays/piece63.c" ] || fail "the grown list has no 64 pieces"
grep -q 'pieces 64' "$grown/build/build.ninja" || fail "the grown list's step fills no 64 pieces"
"$grown/build/dump_arrays" | cmp - "$grown/set.expected" || fail "the grown list's arrays are not its bitmaps' bytes"
echo "arrays: every case passed"
