#!/bin/sh
# SPDX-License-Identifier: MIT
# Installs vornix into a temporary prefix, builds examples/consumer against
# it with find_package(vornix), runs both programs, then checks that
# touching one bitmap regenerates exactly the bitmap.inc that uses it and
# that a second rebuild does nothing. Every path holds a space.
#   consumer_test.sh <cmake> <vornix build dir> <source dir>
set -eu
cmake=$1
build=$2
source=$3
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

prefix="$tmp/install prefix"
"$cmake" --install "$build" --prefix "$prefix" > /dev/null
mkdir "$tmp/source dir"
cp -R "$source/examples" "$tmp/source dir/"
examples="$tmp/source dir/examples"
out="$tmp/build dir"
"$cmake" -S "$examples/consumer" -B "$out" -G Ninja \
  -DCMAKE_PREFIX_PATH="$prefix" > /dev/null
"$cmake" --build "$out" > /dev/null

"$out/show_bitmaps" > "$tmp/all.txt"
cmp "$tmp/all.txt" "$source/tests/data/show_bitmaps.txt"
"$out/show_smiley" > "$tmp/smiley.txt"
cmp "$tmp/smiley.txt" "$source/tests/data/show_smiley.txt"

all_inc="$out/vornix_bitmaps/show_bitmaps/bitmap.inc"
smiley_inc="$out/vornix_bitmaps/show_smiley/bitmap.inc"
all_before=$(stat -c %y "$all_inc")
smiley_before=$(stat -c %y "$smiley_inc")
touch "$examples/checker.bin"
"$cmake" --build "$out" > /dev/null
if [ "$(stat -c %y "$all_inc")" = "$all_before" ]; then
  echo "bitmap.inc of show_bitmaps was not regenerated after checker.bin changed"
  exit 1
fi
if [ "$(stat -c %y "$smiley_inc")" != "$smiley_before" ]; then
  echo "bitmap.inc of show_smiley was regenerated, but it does not use checker.bin"
  exit 1
fi
"$cmake" --build "$out" > "$tmp/again.log"
grep -q "ninja: no work to do." "$tmp/again.log" || {
  echo "a second rebuild did work:"; cat "$tmp/again.log"; exit 1; }
