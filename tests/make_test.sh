#!/bin/sh
# SPDX-License-Identifier: MIT
# Builds examples/make with GNU make and the built vornix, in a directory of
# its own outside the source tree, and runs the program; then checks that
# touching a bitmap regenerates bitmap.inc, that the build is up to date
# afterwards, that the source tree got no new files, and that a directory
# as a bitmap fails the make run, naming it, and leaves no bitmap.inc, and
# that an oversized bitmap gives a warning that names it.
# make takes a blank in a file name for a separator, so only the build
# directory's path holds one.
#   make_test.sh <make> <vornix> <source dir>
. "$(dirname "$0")/lib.sh"
make=$1
vornix=$2
source=$3

mkdir "$tmp/source" "$tmp/build dir"
cp -R "$source/examples" "$tmp/source/"
examples="$tmp/source/examples"
(cd "$examples" && find . | sort) > "$tmp/sources.before"
makefile="$examples/make/Makefile"
helper="$source/tools/vornix-bitmaps"
cd "$tmp/build dir"
"$make" -f "$makefile" VORNIX="$vornix" VORNIX_BITMAPS="$helper" > /dev/null
./show_bitmaps > "$tmp/all.txt"
cmp "$tmp/all.txt" "$source/tests/data/show_bitmaps.txt"

before=$(stat -c %y bitmap.inc)
touch "$examples/smiley.bin"
"$make" -f "$makefile" VORNIX="$vornix" VORNIX_BITMAPS="$helper" > /dev/null
[ "$(stat -c %y bitmap.inc)" != "$before" ] || fail "bitmap.inc was not regenerated after smiley.bin changed"
"$make" -q -f "$makefile" VORNIX="$vornix" VORNIX_BITMAPS="$helper" ||
  fail "make still has work to do after a rebuild"
(cd "$examples" && find . | sort) > "$tmp/sources.after"
cmp "$tmp/sources.before" "$tmp/sources.after" || fail "the build wrote into the source tree"

mkdir "$examples/dir.bin"
if "$make" -f "$makefile" VORNIX="$vornix" VORNIX_BITMAPS="$helper" \
     BITMAPS="$examples/checker.bin $examples/dir.bin" > "$tmp/log" 2>&1; then
  fail "make succeeded with a directory as a bitmap"
fi
grep -q "ERROR: \[$examples/dir.bin\] FILE NOT FOUND" "$tmp/log" ||
  { cat "$tmp/log"; fail "the failed make run did not name the directory"; }
[ ! -e bitmap.inc ] || fail "the failed make run left a bitmap.inc behind"

head -c 32785 /dev/zero > "$examples/big.bin"
"$make" -f "$makefile" VORNIX="$vornix" VORNIX_BITMAPS="$helper" BITMAPS="$examples/big.bin" \
  > "$tmp/log" 2>&1 || { cat "$tmp/log"; fail "make failed on an oversized bitmap"; }
grep -qF "warning: $examples/big.bin has 32769 data bytes" "$tmp/log" ||
  { cat "$tmp/log"; fail "no warning for an oversized bitmap"; }
