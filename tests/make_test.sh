#!/bin/sh
# SPDX-License-Identifier: MIT
# Builds examples/make with GNU make and the built vornix, runs the program,
# then checks that touching a bitmap regenerates bitmap.inc and that the
# build is up to date afterwards.
#   make_test.sh <make> <vornix> <source dir>
set -eu
make=$1
vornix=$2
source=$3
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

mkdir "$tmp/source dir"
cp -R "$source/examples" "$tmp/source dir/"
cd "$tmp/source dir/examples/make"
"$make" VORNIX="$vornix" > /dev/null
./show_bitmaps > "$tmp/all.txt"
cmp "$tmp/all.txt" "$source/tests/data/show_bitmaps.txt"

before=$(stat -c %y bitmap.inc)
touch ../smiley.bin
"$make" VORNIX="$vornix" > /dev/null
if [ "$(stat -c %y bitmap.inc)" = "$before" ]; then
  echo "bitmap.inc was not regenerated after smiley.bin changed"
  exit 1
fi
"$make" -q VORNIX="$vornix" || { echo "make still has work to do after a rebuild"; exit 1; }
