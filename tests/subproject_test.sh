#!/bin/sh
# SPDX-License-Identifier: MIT
# vornix as a subproject of tests/parent, a project with a target `example`
# and a test of its own that converts its bitmaps from another directory:
#   - add_subdirectory, Ninja: the program's output; the parent's ctest
#     lists only its own test, its install holds nothing of vornix and
#     it gets no example target of vornix's;
#     touching a bitmap converts again, a second build does nothing;
#   - FetchContent with SOURCE_DIR, Ninja Multi-Config;
#   - Unix Makefiles with VORNIX_BITMAPS_EXECUTABLE, a wrapper that records
#     its calls;
#   - touching a bitmap keeps bitmap.inc, changing it makes it again;
#   - a directory among the bitmaps fails the build, naming it, and leaves
#     no bitmap.inc, also on the next build; so does an oversized bitmap.
# A vornix on PATH that fails shows that none of these runs a vornix from
# elsewhere. Every path holds a space.
#   subproject_test.sh <cmake> <ctest> <vornix> <source dir>
. "$(dirname "$0")/lib.sh"
cmake=$1
ctest=$2
vornix=$3
source=$4

mkdir "$tmp/path" "$tmp/source dir"
printf '#!/bin/sh\necho "vornix from PATH ran" >&2\nexit 1\n' > "$tmp/path/vornix"
cp "$tmp/path/vornix" "$tmp/path/vornix-bitmaps"
chmod +x "$tmp/path/vornix" "$tmp/path/vornix-bitmaps"
PATH="$tmp/path:$PATH"
export PATH
cp -R "$source/examples" "$tmp/source dir/"
examples="$tmp/source dir/examples"
all="checker.bin;smiley.bin;arrow.bin"
expected="$source/tests/data/show_bitmaps.txt"

# configure <build dir> <generator> <cmake arguments>...
configure() {
  dir=$1 generator=$2
  shift 2
  "$cmake" -S "$source/tests/parent" -B "$dir" -G "$generator" \
    -DVORNIX_SOURCE="$source" -DEXAMPLES="$examples" "$@" > "$dir.configure.log" 2>&1 ||
    { cat "$dir.configure.log"; fail "configuring $dir failed"; }
}
build() { "$cmake" --build "$@" > "$tmp/build.log" 2>&1 || { cat "$tmp/build.log"; fail "build failed"; }; }

# add_subdirectory, Ninja.
out="$tmp/subdirectory build"
configure "$out" Ninja -DPARENT_BITMAPS="$all"
build "$out"
"$out/example" > "$tmp/out.txt"
cmp "$tmp/out.txt" "$expected"
"$out/example_compiled" > "$tmp/out.txt"
cmp "$tmp/out.txt" "$expected" || fail "example_compiled prints other bitmaps"
inc="$out/assets/vornix_bitmaps/example/bitmap.inc"
[ "$(cat "$out/example_inc.txt")" = "$inc" ] || fail "OUT_VAR gave $(cat "$out/example_inc.txt")"
(cd "$out" && "$ctest" -N) > "$tmp/tests.txt"
{ grep -q "Test #1: parent_example" "$tmp/tests.txt" && grep -q "Total Tests: 1" "$tmp/tests.txt"; } ||
  { cat "$tmp/tests.txt"; fail "the parent's ctest lists more than its own test"; }
"$cmake" --install "$out" --prefix "$tmp/prefix" > /dev/null
[ "$(cd "$tmp/prefix" && find . -type f)" = "./bin/example" ] ||
  { find "$tmp/prefix"; fail "the parent's install holds more than its own program"; }
[ ! -f "$out/CPackConfig.cmake" ] ||
  fail "vornix made CPack settings in its parent"
! grep -q "vornix_example" "$out/build.ninja" ||
  fail "vornix defined its example target in its parent"
before=$(stat -c %y "$inc")
touch "$examples/smiley.bin"
build "$out"
[ "$(stat -c %y "$inc")" = "$before" ] || fail "bitmap.inc was replaced, though smiley.bin stayed the same"
printf 'x' >> "$examples/smiley.bin"
build "$out"
[ "$(stat -c %y "$inc")" != "$before" ] || fail "bitmap.inc was not made again after smiley.bin changed"
cp "$source/examples/smiley.bin" "$examples/smiley.bin"
build "$out"
build "$out"
only_checks "$tmp/build.log"

# FetchContent, Ninja Multi-Config.
out="$tmp/fetchcontent build"
configure "$out" "Ninja Multi-Config" -DPARENT_MODE=fetchcontent -DPARENT_BITMAPS="$all"
build "$out" --config Release
"$out/Release/example" > "$tmp/out.txt"
cmp "$tmp/out.txt" "$expected"
build "$out" --config Debug
"$out/Debug/example" > "$tmp/out.txt"
cmp "$tmp/out.txt" "$expected"

# Unix Makefiles, with VORNIX_BITMAPS_EXECUTABLE.
# shellcheck disable=SC2016
printf '#!/bin/sh\necho "$*" >> "%s"\nexec "%s" "$@"\n' "$tmp/calls.log" \
  "$(dirname "$vornix")/vornix-bitmaps" > "$tmp/recording vornix-bitmaps"
chmod +x "$tmp/recording vornix-bitmaps"
out="$tmp/makefiles build"
configure "$out" "Unix Makefiles" -DPARENT_BITMAPS="smiley.bin" \
  -DVORNIX_BITMAPS_EXECUTABLE="$tmp/recording vornix-bitmaps"
build "$out"
"$out/example" > "$tmp/out.txt"
cmp "$tmp/out.txt" "$source/tests/data/show_smiley.txt"
"$out/example_compiled" > "$tmp/out.txt"
cmp "$tmp/out.txt" "$source/tests/data/show_smiley.txt"
# The conversions, without the checks of the include path that run at
# every build.
grep -v -- "--check-shadow" "$tmp/calls.log" > "$tmp/conversions.log" || true
{ [ "$(wc -l < "$tmp/conversions.log")" -eq 2 ] &&
  grep -qF -- "-o $out/assets/vornix_bitmaps/example --list" "$tmp/conversions.log" &&
  grep -qF -- "-o $out/assets/vornix_bitmaps/example_compiled --list" "$tmp/conversions.log"; } ||
  { cat "$tmp/calls.log"; fail "the recording vornix-bitmaps was not called once for each target"; }
build "$out"
[ "$(grep -vc -- "--check-shadow" "$tmp/calls.log")" -eq 2 ] || fail "a second build converted again"

# A directory among the bitmaps fails the build and names it, every time.
mkdir "$examples/a dir.bin"
out="$tmp/failing build"
configure "$out" Ninja -DPARENT_BITMAPS="checker.bin;a dir.bin"
for attempt in 1 2; do
  if "$cmake" --build "$out" > "$tmp/build.log" 2>&1; then
    fail "build $attempt succeeded with a directory as a bitmap"
  fi
  grep -qF "vornix-bitmaps: $examples/a dir.bin: cannot be read: Is a directory" "$tmp/build.log" ||
    { cat "$tmp/build.log"; fail "build $attempt did not name the directory"; }
  [ ! -e "$out/assets/vornix_bitmaps/example/bitmap.inc" ] ||
    fail "build $attempt left a bitmap.inc behind"
done
grep -q "vornix from PATH ran" "$tmp/build.log" && fail "the vornix on PATH ran"

# More data than bitmap.inc holds fails the build, naming the file; the
# most it holds builds.
head -c 32785 /dev/zero > "$examples/big.bin"
configure "$out" Ninja -DPARENT_BITMAPS="big.bin"
if "$cmake" --build "$out" > "$tmp/build.log" 2>&1; then
  fail "the build succeeded with a bitmap of 32769 data bytes"
fi
grep -qF "$examples/big.bin: has more than 32768 data bytes" "$tmp/build.log" ||
  { cat "$tmp/build.log"; fail "the oversized bitmap was not named"; }
head -c 32784 /dev/zero > "$examples/big.bin"
build "$out"
exit 0
