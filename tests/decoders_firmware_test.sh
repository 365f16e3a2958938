#!/bin/sh
# SPDX-License-Identifier: MIT
# The shipped decoders in a Cortex-M0 firmware in C99 (arm-none-eabi-gcc,
# -Wall -Wextra -Wpedantic -Wconversion -Werror): vornix-image compresses
# an image with RLE and LZ4 in two layouts, vornix turns the bitmap files
# into BYTE arrays placed by the BYTE macro (4-aligned, in a section of
# their own), and the firmware, run under qemu-arm where it is installed,
# decodes each one and compares it with the raw bitmap. arm-none-eabi-nm
# shows the arrays aligned and in their section, and each header's code
# size is at most what the manual page vornix_decoders(3) gives.
#   decoders_firmware_test.sh <vornix> <vornix-image> <arm-none-eabi-gcc>
#                             <qemu-arm or ""> <source dir>
vornix=$1
vornix_image=$2
gcc=$3
qemu=$4
source=$5
. "$(dirname "$0")/lib.sh"
tools=$(dirname "$gcc")/arm-none-eabi
flags="-std=c99 -Wall -Wextra -Wpedantic -Wconversion -Wsign-conversion -Werror
       -mcpu=cortex-m0 -mthumb -Os -I$source/include"

# Flat rows, noise and flat rows again: runs and literals in every layout.
{
  printf 'P6 64 48 255\n'
  head -c 3072 /dev/zero
  head -c 3072 /dev/urandom
  head -c 3072 /dev/zero | tr '\0' '\377'
} > "$tmp/image.ppm"
cd "$tmp"
for layout in rgb565 mono; do
  quiet "$vornix_image" --format $layout image.ppm $layout.bin
  quiet "$vornix_image" --format $layout --compress rle image.ppm $layout-rle.bin
  quiet "$vornix_image" --format $layout --compress lz4 image.ppm $layout-lz4.bin
done
quiet "$vornix" rgb565.bin rgb565-rle.bin rgb565-lz4.bin mono.bin mono-rle.bin mono-lz4.bin

cat > firmware.c <<'END'
#include <stddef.h>

#include "vornix_lz4.h"
#include "vornix_rle.h"

/* The placement of the plain mode: attributes through the BYTE macro. */
#define BYTE \
  const unsigned char __attribute__((aligned(4), section(".extflash")))
#include "bitmap.inc"

static unsigned char out[bitmap00Size];

/* A Linux system call, which qemu-arm carries out for the firmware. */
static long linux_call(long number, long a, long b, long c) {
  register long r7 __asm__("r7") = number;
  register long r0 __asm__("r0") = a;
  register long r1 __asm__("r1") = b;
  register long r2 __asm__("r2") = c;
  __asm__ volatile("svc 0" : "+r"(r0) : "r"(r7), "r"(r1), "r"(r2) : "memory");
  return r0;
}

static int same(const unsigned char *a, const unsigned char *b, size_t size) {
  size_t i;
  for (i = 0; i < size; ++i) {
    if (a[i] != b[i]) return 0;
  }
  return 1;
}

/* 0 when every compressed bitmap decodes to its raw one and a cut one is
 * refused, or the number of the check that failed. */
static int check(void) {
  if (vornix_rle_unpack(bitmap01, bitmap01Size, out, sizeof out, 2) !=
          bitmap00Size ||
      !same(out, bitmap00, bitmap00Size))
    return 1;
  if (vornix_lz4_unpack(bitmap02, bitmap02Size, out, sizeof out) !=
          bitmap00Size ||
      !same(out, bitmap00, bitmap00Size))
    return 2;
  if (vornix_rle_unpack(bitmap04, bitmap04Size, out, sizeof out, 1) !=
          bitmap03Size ||
      !same(out, bitmap03, bitmap03Size))
    return 3;
  if (vornix_lz4_unpack(bitmap05, bitmap05Size, out, sizeof out) !=
          bitmap03Size ||
      !same(out, bitmap03, bitmap03Size))
    return 4;
  if (vornix_lz4_unpack(bitmap02, bitmap02Size - 1, out, sizeof out) !=
          VORNIX_LZ4_ERROR ||
      vornix_rle_unpack(bitmap01, bitmap01Size, out, bitmap00Size - 1, 2) !=
          VORNIX_RLE_ERROR)
    return 5;
  return 0;
}

void _start(void) {
  long failed = check();
  if (failed == 0) linux_call(4, 1, (long)"decoded\n", 8);
  linux_call(1, failed, 0, 0);
  for (;;) {
  }
}
END
# shellcheck disable=SC2086
quiet "$gcc" $flags -nostartfiles --specs=nosys.specs -e _start firmware.c -o firmware.elf

# Every array 4-aligned and in .extflash.
for index in 00 01 02 03 04 05; do
  line=$("$tools-nm" firmware.elf | awk -v s="bitmap$index" '$3 == s')
  [ -n "$line" ] || fail "no symbol bitmap$index"
  address=${line%% *}
  [ $((0x$address % 4)) -eq 0 ] || fail "bitmap$index is at 0x$address, not 4-aligned"
  section=$("$tools-objdump" -t firmware.elf | awk -v s="bitmap$index" '$NF == s { print $(NF - 2) }')
  [ "$section" = .extflash ] || fail "bitmap$index is in $section, not .extflash"
done

if [ -n "$qemu" ]; then
  status=0
  "$qemu" ./firmware.elf > run.txt 2>&1 || status=$?
  [ $status -eq 0 ] || { cat run.txt; fail "the firmware's check $status failed"; }
  [ "$(cat run.txt)" = decoded ] || { cat run.txt; fail "the firmware printed no result"; }
else
  echo "qemu-arm is not installed: the firmware was built, not run"
fi

# The manual's example, verbatim: its commands on a splash of 240 x 135
# pixels (a PPM, whatever its name says), which is too large uncompressed,
# then its C code compiled for the target against their bitmap.inc.
mkdir example
awk -v dir="$tmp/example" '/^\.SH EXAMPLE/ { on = 1; next } /^\.SH / { on = 0 }
  on && /^\.nf/ { n++; inside = 1; next } /^\.fi/ { inside = 0 }
  on && inside { gsub(/\\-/, "-"); gsub(/\\e/, "\\"); print > (dir "/block" n) }' \
  "$source/doc/vornix_decoders.3"
[ -f example/block2 ] || fail "vornix_decoders(3) shows no example"
{
  printf 'P6 240 135 255\n'
  head -c 48600 /dev/zero
  head -c 48600 /dev/zero | tr '\0' '\100'
} > example/splash.png
(
  cd example
  PATH=$(dirname "$vornix"):$(dirname "$vornix_image"):$PATH
  if "$vornix_image" --format rgb565 splash.png raw.bin 2> /dev/null; then
    fail "the splash fits a bitmap uncompressed"
  fi
  sh -e block1 > "$tmp/log" 2>&1 || fail_log "the example's commands failed"
  mv block2 example.c
  # shellcheck disable=SC2086
  quiet "$gcc" $flags -c example.c -o example.o
)

# Each header's functions, compiled alone, against the manual's figures.
# size <header> <function> <arguments>: the text bytes of a unit that calls
# the function.
size() {
  printf '#include "%s"\nsize_t call(const unsigned char *in, size_t n, unsigned char *out, size_t cap);\nsize_t call(const unsigned char *in, size_t n, unsigned char *out, size_t cap) { return %s(%s); }\n' \
    "$1" "$2" "$3" > size.c
  # shellcheck disable=SC2086
  quiet "$gcc" $flags -c size.c -o size.o
  "$tools-size" -A size.o | awk '$1 == ".text" { print $2 }'
}
# documented <function>: the manual's figure for it.
documented() {
  sed -n "/^\\.B $1\$/{n;s/^\\([0-9]*\\) bytes.*/\\1/p;}" "$source/doc/vornix_decoders.3"
}
for entry in "vornix_rle.h vornix_rle_decode in,n,out,cap,2" \
             "vornix_rle.h vornix_rle_unpack in,n,out,cap,2" \
             "vornix_lz4.h vornix_lz4_decode in,n,out,cap" \
             "vornix_lz4.h vornix_lz4_unpack in,n,out,cap"; do
  set -- $entry
  measured=$(size "$1" "$2" "$(echo "$3" | tr , ' ' | sed 's/ /, /g')")
  given=$(documented "$2")
  [ -n "$given" ] || fail "vornix_decoders(3) gives no code size for $2"
  echo "$2: $measured bytes on Cortex-M0 (the manual gives $given)"
  [ "$measured" -le "$given" ] || fail "$2 takes $measured bytes, more than the $given in the manual"
done
