#!/bin/sh
# SPDX-License-Identifier: MIT
# Installs vornix into a temporary prefix, builds examples/consumer against
# it with find_package(vornix), runs both programs, then checks that
# touching one bitmap compiles nothing again, changing it regenerates
# exactly the bitmap.inc that uses it, and a second rebuild does nothing. Then tests/parent takes vornix in with
# FetchContent and FIND_PACKAGE_ARGS, which must use the installed package
# and build no vornix of its own; the installed make fragment builds it
# too. A vornix on PATH that fails, and the
# package directory CMake records, show that the vornix installed here is
# the one used. Every path holds a space.
#   consumer_test.sh <cmake> <vornix build dir> <source dir>
. "$(dirname "$0")/lib.sh"
cmake=$1
build=$2
source=$3

mkdir "$tmp/path"
printf '#!/bin/sh\necho "vornix from PATH ran" >&2\nexit 1\n' > "$tmp/path/vornix"
cp "$tmp/path/vornix" "$tmp/path/vornix-bitmaps"
chmod +x "$tmp/path/vornix" "$tmp/path/vornix-bitmaps"
PATH="$tmp/path:$PATH"
export PATH

prefix="$tmp/install prefix"
"$cmake" --install "$build" --prefix "$prefix" > /dev/null
mkdir "$tmp/source dir"
cp -R "$source/examples" "$tmp/source dir/"
examples="$tmp/source dir/examples"
out="$tmp/build dir"
"$cmake" -S "$examples/consumer" -B "$out" -G Ninja \
  -DCMAKE_PREFIX_PATH="$prefix" > /dev/null
"$cmake" --build "$out" > /dev/null
grep -qxF "vornix_DIR:PATH=$prefix/lib/cmake/vornix" "$out/CMakeCache.txt" || {
  echo "the consumer did not use the package installed in $prefix:"
  grep vornix_DIR "$out/CMakeCache.txt"; exit 1; }

"$out/show_bitmaps" > "$tmp/all.txt"
cmp "$tmp/all.txt" "$source/tests/data/show_bitmaps.txt"
"$out/show_smiley" > "$tmp/smiley.txt"
cmp "$tmp/smiley.txt" "$source/tests/data/show_smiley.txt"
"$out/show_compiled" > "$tmp/compiled.txt"
cmp "$tmp/compiled.txt" "$source/tests/data/show_bitmaps.txt"

all_inc="$out/vornix_bitmaps/show_bitmaps/bitmap.inc"
smiley_inc="$out/vornix_bitmaps/show_smiley/bitmap.inc"
all_before=$(stat -c %y "$all_inc")
smiley_before=$(stat -c %y "$smiley_inc")
# Touched but the same: the step runs, keeps bitmap.inc, and nothing is
# compiled again.
touch "$examples/checker.bin"
"$cmake" --build "$out" > "$tmp/touched.log"
grep -q "Converting bitmaps for show_bitmaps" "$tmp/touched.log" || {
  echo "touching checker.bin did not run the step:"; cat "$tmp/touched.log"; exit 1; }
if grep -q "Building C object" "$tmp/touched.log" ||
   [ "$(stat -c %y "$all_inc")" != "$all_before" ]; then
  echo "touching checker.bin without changing it replaced bitmap.inc or compiled again:"
  cat "$tmp/touched.log"; exit 1
fi
# Changed: exactly the bitmap.inc that uses it is replaced.
cp "$examples/checker.bin" "$tmp/checker.bin"
printf 'x' >> "$examples/checker.bin"
"$cmake" --build "$out" > /dev/null
if [ "$(stat -c %y "$all_inc")" = "$all_before" ]; then
  echo "bitmap.inc of show_bitmaps was not regenerated after checker.bin changed"
  exit 1
fi
if [ "$(stat -c %y "$smiley_inc")" != "$smiley_before" ]; then
  echo "bitmap.inc of show_smiley was regenerated, but it does not use checker.bin"
  exit 1
fi
cp "$tmp/checker.bin" "$examples/checker.bin"
"$cmake" --build "$out" > /dev/null
"$out/show_bitmaps" > "$tmp/all.txt"
cmp "$tmp/all.txt" "$source/tests/data/show_bitmaps.txt"
"$cmake" --build "$out" > "$tmp/again.log"
only_checks "$tmp/again.log"

# The installed make fragment runs the vornix-bitmaps installed beside it,
# not the one on PATH. make cannot include a path with a blank: a link
# without one leads to the prefix.
ln -s "$prefix" "$tmp/prefix"
mkdir "$tmp/make"
cat > "$tmp/make/Makefile" <<MAKE
include $tmp/prefix/share/vornix/vornix.mk
smiley_BITMAPS = \$(EXAMPLES)/smiley.bin
\$(call vornix_bitmaps,smiley)
show: \$(EXAMPLES)/show_bitmaps.c \$(smiley_OUTPUTS)
	\$(CC) \$(smiley_CFLAGS) -o \$@ '\$(EXAMPLES)/show_bitmaps.c'
MAKE
ln -s "$examples" "$tmp/examples"
(cd "$tmp/make" && make EXAMPLES="$tmp/examples") > "$tmp/log" 2>&1 ||
  fail_log "make with the installed vornix.mk failed"
grep -qF "'$tmp/prefix/bin/vornix-bitmaps' -o 'vornix_bitmaps/smiley'" "$tmp/log" ||
  fail_log "the installed vornix.mk did not run the vornix-bitmaps beside it"
"$tmp/make/show" | cmp - "$source/tests/data/show_smiley.txt"

out="$tmp/fetchcontent build"
"$cmake" -S "$source/tests/parent" -B "$out" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" \
  -DPARENT_MODE=fetchcontent_find -DVORNIX_SOURCE="$source" -DEXAMPLES="$examples" \
  -DPARENT_BITMAPS="checker.bin;smiley.bin;arrow.bin" > /dev/null
"$cmake" --build "$out" > /dev/null
grep -qxF "vornix_DIR:PATH=$prefix/lib/cmake/vornix" "$out/CMakeCache.txt" || {
  echo "FetchContent with FIND_PACKAGE_ARGS did not use the package installed in $prefix"
  exit 1; }
if [ -e "$out/_deps/vornix-build" ]; then
  echo "FetchContent built vornix, although an installed one was found"; exit 1
fi
"$out/example" > "$tmp/fetched.txt"
cmp "$tmp/fetched.txt" "$source/tests/data/show_bitmaps.txt"
