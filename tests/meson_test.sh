#!/bin/sh
# SPDX-License-Identifier: MIT
# The Meson recipe of tests/meson_recipe, with this checkout as the Meson
# subproject: two programs in two directories each get their own
# bitmap.inc; touching a bitmap converts again only where it is used, and a
# second build does nothing; a directory as a bitmap fails the build and
# names it. A vornix and a vornix-bitmaps on PATH that fail show that the
# subproject's own are used. Then the same recipe without the subproject
# uses the vornix installed from the CMake build. Every path holds a space.
#   meson_test.sh <meson> <cmake> <vornix build dir> <source dir>
. "$(dirname "$0")/lib.sh"
meson=$1
cmake=$2
build=$3
source=$4

mkdir "$tmp/path"
for program in vornix vornix-bitmaps; do
  printf '#!/bin/sh\necho "%s from PATH ran" >&2\nexit 1\n' "$program" > "$tmp/path/$program"
  chmod +x "$tmp/path/$program"
done
PATH="$tmp/path:$PATH"
export PATH

project="$tmp/project dir"
cp -R "$source/tests/meson_recipe" "$project"
cp -R "$source/examples" "$project/"
mkdir "$project/subprojects" "$project/subprojects/vornix"
cp -R "$source/meson.build" "$source/src" "$source/tools" "$source/doc" \
  "$project/subprojects/vornix/"

out="$tmp/build dir"
"$meson" setup "$out" "$project" > "$tmp/log" 2>&1 || { cat "$tmp/log"; fail "meson setup failed"; }
"$meson" compile -C "$out" > "$tmp/log" 2>&1 || { cat "$tmp/log"; fail "meson compile failed"; }
"$out/all/show_bitmaps" > "$tmp/out.txt"
cmp "$tmp/out.txt" "$source/tests/data/show_bitmaps.txt"
"$out/smiley/show_smiley" > "$tmp/out.txt"
cmp "$tmp/out.txt" "$source/tests/data/show_smiley.txt"

all_before=$(stat -c %y "$out/all/bitmap.inc")
smiley_before=$(stat -c %y "$out/smiley/bitmap.inc")
touch "$project/examples/checker.bin"
"$meson" compile -C "$out" > "$tmp/log" 2>&1 || { cat "$tmp/log"; fail "the rebuild failed"; }
[ "$(stat -c %y "$out/all/bitmap.inc")" != "$all_before" ] ||
  fail "all/bitmap.inc was not made again after checker.bin changed"
[ "$(stat -c %y "$out/smiley/bitmap.inc")" = "$smiley_before" ] ||
  fail "smiley/bitmap.inc was made again, but it does not use checker.bin"
"$meson" compile -C "$out" > "$tmp/log" 2>&1
grep -q "ninja: no work to do." "$tmp/log" || { cat "$tmp/log"; fail "a second build did work"; }

rm "$project/examples/checker.bin"
mkdir "$project/examples/checker.bin"
if "$meson" compile -C "$out" > "$tmp/log" 2>&1; then
  fail "the build succeeded with a directory as a bitmap"
fi
grep -q "ERROR: \[$project/examples/checker.bin\] FILE NOT FOUND" "$tmp/log" ||
  { cat "$tmp/log"; fail "the failed build did not name the directory"; }
[ ! -e "$out/all/bitmap.inc" ] || fail "the failed build left a bitmap.inc behind"
if grep -q "from PATH ran" "$tmp/log"; then fail "a program from PATH ran"; fi

# Installed: the programs come from PATH, the installed ones first.
rm -r "$project/examples/checker.bin"
cp "$source/examples/checker.bin" "$project/examples/"
prefix="$tmp/install prefix"
"$cmake" --install "$build" --prefix "$prefix" > /dev/null
out="$tmp/installed build"
PATH="$prefix/bin:$PATH" "$meson" setup -Dvornix_subproject=false "$out" "$project" \
  > "$tmp/log" 2>&1 || { cat "$tmp/log"; fail "meson setup with the installed vornix failed"; }
PATH="$prefix/bin:$PATH" "$meson" compile -C "$out" > "$tmp/log" 2>&1 ||
  { cat "$tmp/log"; fail "meson compile with the installed vornix failed"; }
# Ninja writes a blank in a path as "$ ".
sed 's/\$ / /g' "$out/build.ninja" |
  grep -qF "COMMAND = '$prefix/bin/vornix-bitmaps' '$prefix/bin/vornix' all" ||
  fail "the build does not run the installed vornix"
"$out/all/show_bitmaps" > "$tmp/out.txt"
cmp "$tmp/out.txt" "$source/tests/data/show_bitmaps.txt"
