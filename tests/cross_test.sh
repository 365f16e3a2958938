#!/bin/sh
# SPDX-License-Identifier: MIT
# 32-bit cross builds with the i686 compiler and a toolchain file that, like
# the SDKs of Debian, Yocto and Buildroot, searches packages in the sysroot
# only (CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY):
#   - examples/consumer against the installed vornix, found through
#     vornix_DIR: it must run the installed program, and the programs it
#     makes, linked statically, run here and draw the bitmaps;
#   - tests/parent, with vornix as a subproject and a toolchain without a
#     C++ compiler: the tools are built for this machine in a nested build
#     and nothing is compiled for the target; with VORNIX_EXECUTABLE no
#     nested build runs.
#   cross_test.sh <cmake> <vornix build dir> <source dir> <i686 C compiler> <i686 C++ compiler>
set -eu
cmake=$1
build=$2
source=$3
cc=$4
cxx=$5
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "$*"; exit 1; }

prefix="$tmp/host prefix"
"$cmake" --install "$build" --prefix "$prefix" > /dev/null
cat > "$tmp/i686.cmake" <<TOOLCHAIN
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CMAKE_C_COMPILER "$cc")
set(CMAKE_CXX_COMPILER "$cxx")
set(CMAKE_FIND_ROOT_PATH /usr/i686-linux-gnu)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)
TOOLCHAIN

# is_i686 <file>: an ELF file of class 32 bit for machine 3 (Intel 80386).
is_i686() { [ "$(od -An -tx1 -j4 -N1 "$1" | tr -d ' ')" = 01 ] &&
            [ "$(od -An -tx1 -j18 -N2 "$1" | tr -d ' ')" = 0300 ]; }

out="$tmp/consumer build"
"$cmake" -S "$source/examples/consumer" -B "$out" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$tmp/i686.cmake" -Dvornix_DIR="$prefix/lib/cmake/vornix" \
  > "$tmp/log" 2>&1 || { cat "$tmp/log"; fail "configuring the 32-bit consumer failed"; }
"$cmake" --build "$out" > "$tmp/log" 2>&1 || { cat "$tmp/log"; fail "building the 32-bit consumer failed"; }
is_i686 "$out/show_bitmaps" || fail "show_bitmaps is not an i686 program"
grep -qF "$prefix/bin/vornix-bitmaps" "$out/build.ninja" ||
  fail "the bitmaps were not converted by the installed vornix"
"$out/show_bitmaps" > "$tmp/out.txt"
cmp "$tmp/out.txt" "$source/tests/data/show_bitmaps.txt"

# The subproject without a program for this machine: a nested build makes
# the tools for this machine, nothing of vornix is compiled for the target,
# and no C++ compiler for it is needed.
sed 's|^set(CMAKE_CXX_COMPILER .*|set(CMAKE_CXX_COMPILER /nonexistent/c++)|' "$tmp/i686.cmake" \
  > "$tmp/i686-c-only.cmake"
out="$tmp/subproject build"
"$cmake" -S "$source/tests/parent" -B "$out" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$tmp/i686-c-only.cmake" -DVORNIX_SOURCE="$source" \
  -DEXAMPLES="$source/examples" -DPARENT_BITMAPS=smiley.bin > "$tmp/log" 2>&1 ||
  { cat "$tmp/log"; fail "configuring the subproject with a C-only toolchain failed"; }
"$cmake" --build "$out" > "$tmp/log" 2>&1 || { cat "$tmp/log"; fail "building the subproject failed"; }
is_i686 "$out/example" || fail "example is not an i686 program"
[ -x "$out/vornix/host/vornix-bitmaps" ] || fail "the nested build made no vornix-bitmaps"
is_i686 "$out/vornix/host/vornix-bitmaps" && fail "the tools were built for the target"
if grep -q "i686-linux-gnu-g++\|/nonexistent/c++" "$out/build.ninja"; then
  fail "something was compiled with the target's C++ compiler"
fi
"$out/example" > "$tmp/out.txt"
cmp "$tmp/out.txt" "$source/tests/data/show_smiley.txt"

# With VORNIX_EXECUTABLE: no nested build, the programs beside it run.
out="$tmp/given build"
"$cmake" -S "$source/tests/parent" -B "$out" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$tmp/i686-c-only.cmake" -DVORNIX_SOURCE="$source" \
  -DEXAMPLES="$source/examples" -DPARENT_BITMAPS=smiley.bin \
  -DVORNIX_EXECUTABLE="$prefix/bin/vornix" > "$tmp/log" 2>&1 ||
  { cat "$tmp/log"; fail "configuring with VORNIX_EXECUTABLE failed"; }
"$cmake" --build "$out" > "$tmp/log" 2>&1 || { cat "$tmp/log"; fail "building with VORNIX_EXECUTABLE failed"; }
[ ! -e "$out/vornix/host" ] || fail "a nested build ran although VORNIX_EXECUTABLE was given"
grep -qF "$prefix/bin/vornix-bitmaps" "$out/build.ninja" ||
  fail "the bitmaps were not converted by the vornix-bitmaps beside VORNIX_EXECUTABLE"
"$out/example" > "$tmp/out.txt"
cmp "$tmp/out.txt" "$source/tests/data/show_smiley.txt"
