#!/bin/sh
# SPDX-License-Identifier: MIT
# Follows the README as a new user would: runs every ```sh block of
# README.md verbatim, in order, in one shell, in a copy of the source tree
# with a home directory of its own, then checks what the commands made.
# Left out are the test workflow (the suite this test is part of) and lines
# that need root (sudo), whose packages .ci/run installs.
# usage: readme_test.sh <source dir>
source_dir=$(cd "$1" && pwd)
. "$(dirname "$0")/lib.sh"

copy=$tmp/clone
home=$tmp/home
mkdir -p "$copy" "$home"
tar -C "$source_dir" --exclude=./build --exclude=./.git -cf - . | tar -C "$copy" -xf -

# The blocks, as they stand.
awk '/^```sh$/ { inside = 1; next } /^```$/ { inside = 0 } inside' \
  "$source_dir/README.md" > "$tmp/all.sh"
grep -v -e '^sudo ' -e 'cmake --workflow --preset test' "$tmp/all.sh" > "$tmp/commands.sh" || true
[ -s "$tmp/commands.sh" ] || fail "README.md shows no commands"

# Every package the README installs is one that CI installs too.
for package in $(sed -n 's/^sudo apt-get install //p' "$tmp/all.sh"); do
  grep -q -w -- "$package" "$source_dir/.ci/run" ||
    fail "README.md installs $package, which .ci/run does not"
done

(cd "$copy" && env HOME="$home" PATH="$PATH" sh -e -x "$tmp/commands.sh") \
  > "$tmp/log" 2>&1 || fail_log "a README command failed (the last one shown)"

prefix=$home/.local
for program in vornix vornix-image vornix-bitmaps vornix-font; do
  [ -x "$prefix/bin/$program" ] || fail_log "the install left no $prefix/bin/$program"
done

# The quick start's bitmap.inc holds the three examples.
mkdir "$tmp/quick"
(cd "$tmp/quick" && "$prefix/bin/vornix" "$source_dir/examples/checker.bin" \
   "$source_dir/examples/smiley.bin" "$source_dir/examples/arrow.bin" > /dev/null)
cmp "$tmp/quick/bitmap.inc" "$copy/build/quickstart/bitmap.inc" ||
  fail "the quick start's bitmap.inc is not the examples'"

# The heart of the image section gives the bitmap.inc the tests keep.
mkdir "$tmp/heart"
(cd "$tmp/heart" && "$prefix/bin/vornix" "$copy/build/quickstart/heart.bin" > /dev/null)
cmp "$tmp/heart/bitmap.inc" "$source_dir/tests/data/heart.inc" ||
  fail "heart.png no longer gives tests/data/heart.inc"

# The preview the README shows is the one its command draws.
cmp "$copy/build/quickstart/heart-mono-10x9.png" "$source_dir/doc/heart-mono-10x9.png" ||
  fail "the README's preview is not what vornix-image --preview draws for heart.png"

# The output the Formats section shows is what vornix writes for the file
# it names.
mkdir "$tmp/format"
(cd "$tmp/format" && "$prefix/bin/vornix" "$source_dir/examples/checker.bin" > /dev/null)
awk '/`examples\/checker.bin`:$/ { armed = 1 } armed && /^```c$/ { inside = 1; next } inside && /^```$/ { exit }
     inside' "$source_dir/README.md" > "$tmp/format/shown"
cmp "$tmp/format/shown" "$tmp/format/bitmap.inc" ||
  fail "the Formats section does not show what vornix writes for examples/checker.bin"

# What the examples' builds print.
[ -x "$copy/build/consumer/show_bitmaps" ] || fail "the CMake consumer was not built"
"$copy/build/consumer/show_bitmaps" > "$tmp/consumer.txt"
cmp "$tmp/consumer.txt" "$source_dir/tests/data/show_bitmaps.txt" ||
  fail "the CMake consumer prints other bitmaps than tests/data/show_bitmaps.txt"
"$copy/build/make/show_bitmaps" > "$tmp/make.txt"
cmp "$tmp/make.txt" "$source_dir/tests/data/show_bitmaps.txt" ||
  fail "the make example prints other bitmaps than tests/data/show_bitmaps.txt"
ls "$copy"/build/example/vornix_1.0.0_*.deb > /dev/null 2>&1 || fail "cpack made no .deb"

# Uninstalling as the README says removes what was installed.
uninstall=$(grep -o 'xargs rm -f < [^`]*' "$source_dir/README.md")
[ -n "$uninstall" ] || fail "README.md shows no way to uninstall"
(cd "$copy" && sh -e -c "$uninstall")
for program in vornix vornix-image vornix-bitmaps vornix-font; do
  [ ! -e "$prefix/bin/$program" ] || fail "'$uninstall' left $prefix/bin/$program"
done
