#!/bin/sh
# SPDX-License-Identifier: MIT
# The Meson recipe of tests/meson_recipe, with this checkout as the Meson
# subproject: two programs in two directories each get their own
# bitmap.inc; setup prints no warning; touching a bitmap compiles nothing,
# changing it converts again only where it is used, and a second build does
# nothing but the check for a stray bitmap.inc, which fails the next build
# when one appears beside the sources, naming it; the headers name their
# set; a directory as a bitmap fails the build and names it; the parent's
# install holds vornix
# only when asked to. A vornix and a vornix-bitmaps on PATH that fail show
# that the subproject's own are used. Then the same recipe without the subproject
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
meson_project "$source/tests/meson_recipe" "$project"
cp -R "$source/examples" "$project/"

out="$tmp/build dir"
"$meson" setup --fatal-meson-warnings "$out" "$project" > "$tmp/log" 2>&1 ||
  { cat "$tmp/log"; fail "meson setup failed"; }
if grep -i "warning" "$tmp/log"; then fail "meson setup warned"; fi
"$meson" compile -C "$out" > "$tmp/log" 2>&1 || { cat "$tmp/log"; fail "meson compile failed"; }
"$out/all/show_bitmaps" > "$tmp/out.txt"
cmp "$tmp/out.txt" "$source/tests/data/show_bitmaps.txt"
"$out/smiley/show_smiley" > "$tmp/out.txt"
cmp "$tmp/out.txt" "$source/tests/data/show_smiley.txt"

# The parent's install holds nothing of vornix.
DESTDIR="$tmp/staged" "$meson" install -C "$out" > "$tmp/log" 2>&1 ||
  { cat "$tmp/log"; fail "meson install failed"; }
[ -z "$(find "$tmp/staged" -name '*vornix*' 2>/dev/null)" ] ||
  { find "$tmp/staged"; fail "the parent's install holds vornix"; }
# Asked for, it installs the programs.
"$meson" configure -Dvornix:install_programs=enabled "$out" > "$tmp/log" 2>&1 ||
  { cat "$tmp/log"; fail "meson configure failed"; }
DESTDIR="$tmp/asked" "$meson" install -C "$out" > "$tmp/log" 2>&1 ||
  { cat "$tmp/log"; fail "meson install with install_programs failed"; }
[ -n "$(find "$tmp/asked" -name vornix-bitmaps)" ] ||
  { find "$tmp/asked"; fail "install_programs=enabled installed no vornix-bitmaps"; }
[ -n "$(find "$tmp/asked" -path '*/share/vornix/vornix.mk')" ] ||
  { find "$tmp/asked"; fail "install_programs=enabled installed no make fragment"; }
"$meson" configure -Dvornix:install_programs=auto "$out" > /dev/null

all_before=$(stat -c %y "$out/all/bitmap.inc")
smiley_before=$(stat -c %y "$out/smiley/bitmap.inc")
# Touched but the same: nothing is compiled again.
touch "$project/examples/checker.bin"
"$meson" compile -C "$out" > "$tmp/log" 2>&1 || { cat "$tmp/log"; fail "the rebuild failed"; }
[ "$(stat -c %y "$out/all/bitmap.inc")" = "$all_before" ] ||
  fail "all/bitmap.inc was replaced, though checker.bin stayed the same"
if grep -q "Compiling" "$tmp/log"; then cat "$tmp/log"; fail "touching checker.bin compiled again"; fi
cp "$project/examples/checker.bin" "$tmp/checker.bin"
printf 'x' >> "$project/examples/checker.bin"
"$meson" compile -C "$out" > "$tmp/log" 2>&1 || { cat "$tmp/log"; fail "the rebuild failed"; }
[ "$(stat -c %y "$out/all/bitmap.inc")" != "$all_before" ] ||
  fail "all/bitmap.inc was not made again after checker.bin changed"
[ "$(stat -c %y "$out/smiley/bitmap.inc")" = "$smiley_before" ] ||
  fail "smiley/bitmap.inc was made again, but it does not use checker.bin"
"$meson" compile -C "$out" > "$tmp/log" 2>&1
only_checks "$tmp/log"
grep -qxF '#define VORNIX_SET_all 1' "$out/all/bitmap_names.h" ||
  fail "all/bitmap_names.h does not name its set"
# A bitmap.inc that appears beside the sources after a build fails the
# next one, naming it, with the check that runs at every build.
touch "$project/examples/bitmap.inc"
if "$meson" compile -C "$out" > "$tmp/log" 2>&1; then
  fail "the build succeeded with a bitmap.inc that appeared beside the sources"
fi
grep -qF "$project/examples/bitmap.inc is in a directory of the sources" "$tmp/log" ||
  { cat "$tmp/log"; fail "the bitmap.inc that appeared was not named"; }
rm "$project/examples/bitmap.inc"

rm "$project/examples/checker.bin"
mkdir "$project/examples/checker.bin"
if "$meson" compile -C "$out" > "$tmp/log" 2>&1; then
  fail "the build succeeded with a directory as a bitmap"
fi
grep -qF "examples/checker.bin: cannot be read: Is a directory" "$tmp/log" ||
  { cat "$tmp/log"; fail "the failed build did not name the directory"; }
"$meson" compile -C "$out" > "$tmp/log" 2>&1 && fail "the next build took the failed step for done"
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
  grep -qF "COMMAND = '$prefix/bin/vornix-bitmaps' -o all" ||
  fail "the build does not run the installed vornix"
"$out/all/show_bitmaps" > "$tmp/out.txt"
cmp "$tmp/out.txt" "$source/tests/data/show_bitmaps.txt"
