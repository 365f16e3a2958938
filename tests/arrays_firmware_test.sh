#!/bin/sh
# SPDX-License-Identifier: MIT
# vornix_add_bitmaps COMPILE in a Cortex-M firmware built with
# arm-none-eabi-gcc and newlib (-Wall -Wextra -Wpedantic -Werror, C): the
# arrays of the pieces land in read-only data, in flash, and the firmware
# links against them; the program only runs the build step on this machine.
# Images in rgb565 get 2-aligned arrays, compressed ones 4-aligned, and
# ALIGN and SECTION put bitmap files where they say, as arm-none-eabi-nm
# shows.
#   arrays_firmware_test.sh <cmake> <vornix> <arm-none-eabi-gcc> <source dir>
set -eu
cmake=$1
vornix=$2
gcc=$3
source=$4
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "$*"; exit 1; }
tools=$(dirname "$gcc")/arm-none-eabi

mkdir "$tmp/src" "$tmp/bitmaps"
for name in a b c d e; do
  { printf '\000\020\000\020'; head -c 12 /dev/zero; head -c 32 /dev/urandom; } \
    > "$tmp/bitmaps/$name.bin"
done
# Images of odd sizes, which -Os packs at odd addresses unless aligned.
for image in p:1 q:2 r:4; do
  width=${image#*:}
  { printf 'P6 %d 3 255\n' "$width"; head -c $((width * 9)) /dev/urandom; } \
    > "$tmp/bitmaps/${image%:*}.ppm"
done
cat > "$tmp/cortex-m4.cmake" <<END
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR arm)
set(CMAKE_C_COMPILER "$gcc")
set(CMAKE_C_FLAGS_INIT "-mcpu=cortex-m4 -mthumb")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-specs=nosys.specs")
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
END
cat > "$tmp/src/CMakeLists.txt" <<END
cmake_minimum_required(VERSION 3.22)
project(firmware LANGUAGES C)
include("$source/cmake/vornixBitmaps.cmake")
add_compile_options(-Wall -Wextra -Wpedantic -Werror -Os)
add_executable(firmware firmware.c)
vornix_add_bitmaps(firmware COMPILE PIECE_SIZE 2 "$tmp/bitmaps/a.bin" "$tmp/bitmaps/b.bin"
                   "$tmp/bitmaps/c.bin" "$tmp/bitmaps/d.bin" "$tmp/bitmaps/e.bin")
# odd: gray8 arrays of odd sizes, linked before the others, which would
# then start at odd addresses unless aligned.
foreach(set IN ITEMS odd colour packed qspi)
  add_library(\${set} STATIC uses.c)
  target_compile_definitions(\${set} PRIVATE USES=\${set}_uses)
  target_link_libraries(firmware PRIVATE \${set})
endforeach()
vornix_add_bitmaps(odd COMPILE PIECE_SIZE 1 FORMAT gray8
                   "$tmp/bitmaps/p.ppm" "$tmp/bitmaps/q.ppm" "$tmp/bitmaps/r.ppm")
vornix_add_bitmaps(colour COMPILE PIECE_SIZE 1 FORMAT rgb565
                   "$tmp/bitmaps/p.ppm" "$tmp/bitmaps/q.ppm" "$tmp/bitmaps/r.ppm")
vornix_add_bitmaps(packed COMPILE PIECE_SIZE 1 FORMAT gray8 COMPRESS rle COMPRESS_ALWAYS
                   "$tmp/bitmaps/p.ppm" "$tmp/bitmaps/q.ppm" "$tmp/bitmaps/r.ppm")
vornix_add_bitmaps(qspi COMPILE PIECE_SIZE 1 ALIGN 8 SECTION .extflash
                   "$tmp/bitmaps/a.bin" "$tmp/bitmaps/b.bin" "$tmp/bitmaps/c.bin")
END
cat > "$tmp/src/uses.c" <<'END'
#include "bitmap_arrays.h"

/* Every bitmap's first byte, so that the firmware links each array. */
unsigned USES(void);
unsigned USES(void) {
  unsigned sum = 0;
#define ADD(name, data, width, height, size) sum += data[0];
  VORNIX_BITMAPS(ADD)
  return sum;
}
END
cat > "$tmp/src/firmware.c" <<'END'
#include "bitmap_arrays.h"

/* Every bitmap's first byte, so that the firmware uses each array. */
volatile unsigned char shown;

unsigned odd_uses(void);
unsigned colour_uses(void);
unsigned packed_uses(void);
unsigned qspi_uses(void);

int main(void) {
#define SHOW(name, data, width, height, size) shown = data[0];
  VORNIX_BITMAPS(SHOW)
  shown = (unsigned char)(odd_uses() + colour_uses() + packed_uses() +
                          qspi_uses());
  return 0;
}
END
"$cmake" -S "$tmp/src" -B "$tmp/build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$tmp/cortex-m4.cmake" \
  -DVORNIX_EXECUTABLE="$vornix" > "$tmp/log" 2>&1 || { cat "$tmp/log"; fail "configuring failed"; }
"$cmake" --build "$tmp/build" > "$tmp/log" 2>&1 || { cat "$tmp/log"; fail "the build failed"; }
[ "$(od -An -tx1 -j18 -N2 "$tmp/build/firmware" | tr -d ' ')" = 2800 ] ||
  fail "the firmware is no ARM program"
[ -f "$tmp/build/vornix_bitmaps/firmware/piece2.c" ] || fail "the set is not in three pieces"
for name in a b c d e; do
  "$tools-nm" "$tmp/build/firmware" | grep -q " R firmware_${name}_data$" ||
    fail "firmware_${name}_data is not read-only data"
  section=$("$tools-objdump" -t "$tmp/build/firmware" | awk -v s="firmware_${name}_data" '$NF == s { print $(NF - 2) }')
  [ "$section" = .rodata ] || fail "firmware_${name}_data is in $section, not .rodata"
done
# placed <array> <alignment> <section>: the array's address is a multiple
# of the alignment, in the section.
placed() {
  address=$("$tools-nm" "$tmp/build/firmware" | awk -v s="$1" '$3 == s { print $1 }')
  [ -n "$address" ] || fail "no $1 in the firmware"
  [ $((0x$address % $2)) -eq 0 ] || fail "$1 is at 0x$address, not $2-aligned"
  section=$("$tools-objdump" -t "$tmp/build/firmware" | awk -v s="$1" '$NF == s { print $(NF - 2) }')
  [ "$section" = "$3" ] || fail "$1 is in $section, not $3"
}
for name in p q r; do
  placed "colour_${name}_data" 2 .rodata
  placed "packed_${name}_data" 4 .rodata
done
for name in a b c; do placed "qspi_${name}_data" 8 .extflash; done
echo "firmware: the arrays are in .rodata, aligned, and in their section"
