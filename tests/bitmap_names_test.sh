#!/bin/sh
# SPDX-License-Identifier: MIT
# bitmap_names.h from vornix_add_bitmaps, through tests/bitmap_names, a
# program compiled as C89, C11 and C++17 that prints its bitmaps by name and
# through the table:
#   - 20 bitmaps, among them odd file names, short and empty ones, and
#     indices past 0f: the header is byte for byte tests/data/bitmap_names.txt,
#     the same as vornix-bitmaps run by hand writes, and every name, size
#     and data byte the program prints is the file's; vornix-bitmaps refuses
#     two files of one name;
#   - configuring again changes nothing and the build has no work to do;
#   - a generator expression in the list chooses the file, and the name
#     comes from the file it chose;
#   - the list reversed: each bitmap still prints under its own name;
#   - NAMES: files whose own names would differ.
#   bitmap_names_test.sh <cmake> <vornix> <source dir>
. "$(dirname "$0")/lib.sh"
cmake=$1
vornix=$2
source=$3
step=$(dirname "$vornix")/vornix-bitmaps

files="$tmp/bitmap files"
mkdir "$files"
cp "$source/examples/checker.bin" "$source/examples/smiley.bin" \
   "$source/examples/arrow.bin" "$files/"
# Widths and heights are fixed, since the header checks them against
# bitmap.inc; the rest of each header, and the data, are random.
{ printf '\000\005\000\003'; head -c 36 /dev/urandom; } > "$files/2x-cross.v1.bin"
{ printf '\001\002\000\001'; head -c 12 /dev/urandom; } > "$files/play icon.bin"
printf '\000\007\001' > "$files/cœur.bin"
i=0
while [ $i -lt 14 ]; do
  { printf "\\000\\$(printf %03o $i)\\000\\$(printf %03o $((i + 1)))"
    head -c $((12 + i * i * 13)) /dev/urandom; } > "$files/f$i.bin"
  i=$((i + 1))
done
list="checker.bin smiley.bin arrow.bin 2x-cross.v1.bin play@icon.bin cœur.bin"
list="$list f0.bin f1.bin f2.bin f3.bin f4.bin f5.bin f6.bin f7.bin f8.bin f9.bin"
list="$list f10.bin f11.bin f12.bin f13.bin"

# line <name> <file>: what the program prints for a bitmap file: width and
# height big-endian from the header (missing bytes count as zero), then the
# data after it.
line() {
  width=$(od -An -tu1 -N2 "$2" | awk '{ print $1 * 256 + $2 }')
  height=$(od -An -tu1 -j2 -N2 "$2" | awk '{ print $1 * 256 + $2 }')
  size=$(($(wc -c < "$2") - 16))
  [ $size -gt 0 ] || size=0
  data=$(tail -c +17 "$2" | od -An -tx1 -v | tr -s ' \n' '  ' | sed 's/ $//')
  echo "$1 $width $height $size:$data"
}
# name <file name>: the name the header gives it.
name() {
  case $1 in
    2x-cross.v1.bin) echo bitmap_2x_cross_v1 ;;
    play@icon.bin) echo play_icon ;;
    cœur.bin) echo c_ur ;;
    *) echo "${1%.bin}" ;;
  esac
}
# expect <file names>: the whole output for that list.
expect() {
  for n in checker smiley arrow; do line $n "$files/$n.bin"; done
  printf 'names:'
  for f in "$@"; do printf ' %s' "$(name "$f")"; done
  echo
  for prefix in c c++; do
    for f in "$@"; do line "$prefix $(name "$f")" "$files/$(echo "$f" | tr @ ' ')"; done
  done
}
# build <file names>: configures with that list and builds.
build() {
  bitmaps=""
  for f in "$@"; do bitmaps="$bitmaps;$files/$(echo "$f" | tr @ ' ')"; done
  "$cmake" -S "$source/tests/bitmap_names" -B "$out" -G Ninja -DVORNIX_SOURCE="$source" \
    -DVORNIX_EXECUTABLE="$vornix" -DBITMAPS="${bitmaps#;}" -DNAMES_LIST="${names_list:-}" -DCMAKE_BUILD_TYPE="${build_type:-}" \
    > "$tmp/log" 2>&1 || { cat "$tmp/log"; fail "configuring failed"; }
  "$cmake" --build "$out" > "$tmp/log" 2>&1 || { cat "$tmp/log"; fail "building failed"; }
}

out="$tmp/build dir"
header="$out/vornix_bitmaps/names_check/bitmap_names.h"
# shellcheck disable=SC2086
build $list
cmp "$header" "$source/tests/data/bitmap_names.txt"
# shellcheck disable=SC2086
expect $list > "$tmp/expected"
"$out/names_check" > "$tmp/output"
diff "$tmp/expected" "$tmp/output" || fail "the program's bitmaps differ from the files"

# vornix-bitmaps gives the same header.
set --
for f in $list; do set -- "$@" "$files/$(echo "$f" | tr @ ' ')"; done
mkdir "$tmp/helper"
"$step" -o "$tmp/helper" --set names_check "$@"
cmp "$header" "$tmp/helper/bitmap_names.h"
mkdir "$files/more"
cp "$files/smiley.bin" "$files/more/smiley.png"
if "$step" -o "$tmp/helper" "$files/smiley.bin" "$files/more/smiley.png" 2> "$tmp/log"; then
  fail "vornix-bitmaps took two bitmaps of one name"
fi
grep -qF "$files/smiley.bin and $files/more/smiley.png both have the name 'smiley'" "$tmp/log" ||
  { cat "$tmp/log"; fail "vornix-bitmaps did not name both files"; }

before=$(stat -c %y "$header")
# shellcheck disable=SC2086
build $list
[ "$(stat -c %y "$header")" = "$before" ] || fail "configuring again rewrote bitmap_names.h"
"$cmake" --build "$out" > "$tmp/log"
only_checks "$tmp/log"

reversed=""
for f in $list; do reversed="$f $reversed"; done
# shellcheck disable=SC2086
build $reversed
# shellcheck disable=SC2086
expect $reversed > "$tmp/expected"
"$out/names_check" > "$tmp/output"
diff "$tmp/expected" "$tmp/output" || fail "after reversing the list, the bitmaps are not under their names"

cp "$files/checker.bin" "$files/1.bin"
cp "$files/smiley.bin" "$files/2.bin"
cp "$files/arrow.bin" "$files/3.bin"
names_list="checker;smiley;arrow"
build 1.bin 2.bin 3.bin
"$out/names_check" > "$tmp/output"
expect checker.bin smiley.bin arrow.bin > "$tmp/expected"
diff "$tmp/expected" "$tmp/output" || fail "NAMES did not name the bitmaps"

# A generator expression chooses the file; the name is that of the file
# chosen, in each configuration.
names_list=""
cp "$files/checker.bin" "$files/dbg.bin"
cp "$files/arrow.bin" "$files/rel.bin"
for build_type in Debug Release; do
  build checker.bin smiley.bin arrow.bin '$<IF:$<CONFIG:Debug>,dbg.bin,rel.bin>'
  if [ $build_type = Debug ]; then chosen=dbg.bin; else chosen=rel.bin; fi
  "$out/names_check" > "$tmp/output"
  expect checker.bin smiley.bin arrow.bin $chosen > "$tmp/expected"
  diff "$tmp/expected" "$tmp/output" || fail "$build_type: the generator expression's bitmap is not under its name"
done
