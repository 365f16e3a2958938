#!/bin/sh
# SPDX-License-Identifier: MIT
# 32-bit cross builds with the i686 compiler and a toolchain file that, like
# the SDKs of Debian, Yocto and Buildroot, searches packages in the sysroot
# only (CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY):
#   - examples/consumer against the installed vornix, found through
#     vornix_DIR: it must run the installed program, and the programs it
#     makes, linked statically, run here and draw the bitmaps;
#   - tests/parent, with vornix as a subproject: without a program for this
#     machine configuring stops and names VORNIX_EXECUTABLE; with one it
#     builds.
#   cross_test.sh <cmake> <vornix build dir> <source dir> <i686 C compiler> <i686 C++ compiler>
. "$(dirname "$0")/lib.sh"
cmake=$1
build=$2
source=$3
cc=$4
cxx=$5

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
grep -qF -- "-DVORNIX=$prefix/bin/vornix" "$out/build.ninja" ||
  fail "the bitmaps were not converted by the installed vornix"
"$out/show_bitmaps" > "$tmp/out.txt"
cmp "$tmp/out.txt" "$source/tests/data/show_bitmaps.txt"

out="$tmp/subproject build"
if "$cmake" -S "$source/tests/parent" -B "$out" -G Ninja \
     -DCMAKE_TOOLCHAIN_FILE="$tmp/i686.cmake" -DVORNIX_SOURCE="$source" \
     -DEXAMPLES="$source/examples" -DPARENT_BITMAPS=smiley.bin > "$tmp/log" 2>&1; then
  fail "a cross build as a subproject configured without a vornix for this machine"
fi
grep -q "VORNIX_EXECUTABLE" "$tmp/log" || { cat "$tmp/log"; fail "the error does not name VORNIX_EXECUTABLE"; }
"$cmake" -S "$source/tests/parent" -B "$out" -DVORNIX_EXECUTABLE="$prefix/bin/vornix" \
  > "$tmp/log" 2>&1 || { cat "$tmp/log"; fail "configuring with VORNIX_EXECUTABLE failed"; }
"$cmake" --build "$out" > "$tmp/log" 2>&1 || { cat "$tmp/log"; fail "building the subproject failed"; }
is_i686 "$out/vornix/vornix" || fail "the subproject's vornix is not built for the target"
"$out/example" > "$tmp/out.txt"
cmp "$tmp/out.txt" "$source/tests/data/show_smiley.txt"
