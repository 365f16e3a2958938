#!/bin/sh
# SPDX-License-Identifier: MIT
# A Cortex-M4 firmware in C (tests/firmware), cross-built with Debian's
# arm-none-eabi-gcc and newlib, takes its bitmaps from vornix through
# add_subdirectory, FetchContent (a local SOURCE_DIR), the installed
# package, and the Meson subproject with a cross file. In each, nothing of
# vornix is compiled for the target, and arm-none-eabi-nm and objcopy show
# every bitmap's array in read-only data, holding the file's data bytes.
#   firmware_test.sh <cmake> <meson or ""> <vornix build dir> <source dir>
. "$(dirname "$0")/lib.sh"
cmake=$1
meson=$2
build=$3
source=$4

mkdir "$tmp/bitmaps"
bitmaps=""
for size in 1 100 4096; do
  head -c $((16 + size)) /dev/urandom > "$tmp/bitmaps/b$size.bin"
  bitmaps="$bitmaps;$tmp/bitmaps/b$size.bin"
done
bitmaps=${bitmaps#;}

# check <firmware>: each bitmap's array is read-only and holds its bytes.
check() {
  vma=$(arm-none-eabi-objdump -h "$1" | awk '$2 == ".rodata" { print $4 }')
  [ -n "$vma" ] || fail "$1 has no .rodata"
  arm-none-eabi-objcopy -O binary -j .rodata "$1" "$tmp/rodata.bin"
  index=0
  for size in 1 100 4096; do
    symbol=$(printf 'bitmap%02x' $index)
    line=$(arm-none-eabi-nm -S "$1" | awk -v s="$symbol" '$4 == s')
    set -- "$1" $line
    [ $# -eq 5 ] || fail "$1: no symbol $symbol"
    case $4 in R|r) ;; *) fail "$1: $symbol is of type $4, not in read-only data" ;; esac
    [ $((0x$3)) -eq $size ] || fail "$1: $symbol has $((0x$3)) bytes, not $size"
    dd if="$tmp/rodata.bin" of="$tmp/array.bin" bs=1 skip=$((0x$2 - 0x$vma)) count=$size 2> /dev/null
    tail -c +17 "$tmp/bitmaps/b$size.bin" | cmp - "$tmp/array.bin" ||
      fail "$1: $symbol does not hold the data of b$size.bin"
    index=$((index + 1))
  done
}

prefix="$tmp/prefix"
"$cmake" --install "$build" --prefix "$prefix" > /dev/null
for mode in subdirectory fetchcontent package; do
  out="$tmp/$mode"
  "$cmake" -S "$source/tests/firmware" -B "$out" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$source/tests/firmware/cortex-m4.cmake" \
    -DFIRMWARE_MODE=$mode -DVORNIX_SOURCE="$source" -DBITMAPS="$bitmaps" \
    -Dvornix_DIR="$prefix/lib/cmake/vornix" > "$tmp/log" 2>&1 ||
    { cat "$tmp/log"; fail "$mode: configuring failed"; }
  "$cmake" --build "$out" > "$tmp/log" 2>&1 || { cat "$tmp/log"; fail "$mode: building failed"; }
  if grep -q "src/driver\.cc" "$out/build.ninja"; then
    fail "$mode: vornix was compiled for the target"
  fi
  check "$out/firmware.elf"
done

[ -n "$meson" ] || exit 0
project="$tmp/meson project"
meson_project "$source/tests/firmware" "$project"
out="$tmp/meson build"
"$meson" setup --fatal-meson-warnings --cross-file "$project/cortex-m4.ini" \
  -Dbitmaps="$(echo "$bitmaps" | tr ';' ,)" "$out" "$project" > "$tmp/log" 2>&1 ||
  { cat "$tmp/log"; fail "meson setup of the cross build failed"; }
if grep -i "warning" "$tmp/log"; then fail "meson setup of the cross build warned"; fi
"$meson" compile -C "$out" > "$tmp/log" 2>&1 || { cat "$tmp/log"; fail "meson compile of the cross build failed"; }
check "$out/firmware.elf"
DESTDIR="$tmp/staged" "$meson" install -C "$out" > "$tmp/log" 2>&1 ||
  { cat "$tmp/log"; fail "meson install of the cross build failed"; }
[ ! -e "$tmp/staged" ] || { find "$tmp/staged"; fail "the firmware's install holds vornix"; }
