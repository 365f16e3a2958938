#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Cross-builds vornix.exe, vornix-bitmaps.exe and vornix-image.exe with
# mingw-w64, the runtime linked in, and runs their CTest suite under wine:
# the reader and writer unit tests, every end-to-end case of
# tests/end_to_end.py that Windows can have, and the check that the
# programs import only system DLLs. Then clang-tidy on the Windows layer,
# the image conversions against the native vornix-image, and what CTest
# cannot do: full disks (small tmpfs mounts, which need root) and Ctrl-C
# on a console (a pseudo-terminal), each compared with the native program:
#   .ci/windows.sh [native vornix, default build/release/vornix]
# On Windows bitmap.inc and standard output are text files, so their lines
# end in CRLF; apart from that every byte is the one expected everywhere.
set -euo pipefail
cd "$(dirname "$0")/.."

build=$PWD/build/windows
toolchain=$PWD/cmake/toolchains/x86_64-w64-mingw32.cmake
repo=$PWD
native=$(realpath "${1:-build/release/vornix}")
wine=$(command -v wine64 || echo /usr/lib/wine/wine64)
wineserver=$(command -v wineserver || echo /usr/lib/wine/wineserver)
# Wine's own messages stay out of standard error, except the loader's: a DLL
# that the program needs and Windows does not have still shows. The same
# prefix as the CTest suite's (tests/CMakeLists.txt).
export WINEDEBUG=-all,err+module
export WINEPREFIX=$build/vornix/wineprefix
# Wine turns the command line into UTF-16 by the locale's character set.
export LC_ALL=C.UTF-8

mkdir -p "$build/vornix"
log=$build/build.log
: > "$log"
quiet() { "$@" >> "$log" 2>&1 || { cat "$log"; exit 1; }; }

echo "-- wine prefix"
quiet "$wine" wineboot --init

echo "-- GoogleTest for mingw-w64"
if [ ! -f "$build/googletest/lib/cmake/GTest/GTestConfig.cmake" ]; then
  quiet cmake -S /usr/src/googletest -B "$build/googletest-build" -G Ninja \
    --toolchain "$toolchain" -DCMAKE_BUILD_TYPE=Release -DBUILD_GMOCK=OFF \
    -DCMAKE_INSTALL_PREFIX="$build/googletest"
  quiet cmake --build "$build/googletest-build"
  quiet cmake --install "$build/googletest-build"
fi

echo "-- vornix.exe and its tests under wine"
quiet cmake -S . -B "$build/vornix" -G Ninja --toolchain "$toolchain" \
  -DCMAKE_BUILD_TYPE=Release -DVORNIX_BUILD_BENCHMARKS=OFF -DVORNIX_WERROR=ON \
  -DGTest_DIR="$build/googletest/lib/cmake/GTest"
quiet cmake --build "$build/vornix"
exe=$build/vornix/vornix.exe
ctest --test-dir "$build/vornix" --output-on-failure -j "$(nproc)"

# No preset and no option, as a Windows user or a packager builds: the
# programs must still start where MinGW's runtime DLLs are not installed.
echo "-- the build command of doc/platforms.md, and the DLLs its programs import"
rm -rf build/mingw
quiet cmake -B build/mingw -G Ninja -DBUILD_TESTING=OFF \
      --toolchain cmake/toolchains/x86_64-w64-mingw32.cmake
quiet cmake --build build/mingw
for program in vornix vornix-bitmaps vornix-image; do
  [ -f "build/mingw/$program.exe" ] || { echo "no build/mingw/$program.exe"; exit 1; }
  dlls=$(x86_64-w64-mingw32-objdump -p "build/mingw/$program.exe" | sed -n 's/^\tDLL Name: //p')
  if printf '%s\n' "$dlls" | grep -viqE '^(kernel32|msvcrt|shell32|ucrtbase)[.]dll$|^api-ms-win-'; then
    echo "build/mingw/$program.exe imports DLLs that Windows lacks:" $dlls
    exit 1
  fi
done

echo "-- clang-tidy on the Windows sources"
# clang finds the mingw-w64 headers but not GCC's C++ library for it.
cxx=$(grep -m1 '^VORNIX_MINGW_CXX:' "$build/vornix/CMakeCache.txt" | cut -d= -f2)
gcc_cxx=/usr/lib/gcc/x86_64-w64-mingw32/$("$cxx" -dumpversion)/include/c++
clang-tidy --quiet -p "$build/vornix" src/platform_win32.cc \
  --extra-arg=-isystem"$gcc_cxx" --extra-arg=-isystem"$gcc_cxx/x86_64-w64-mingw32" \
  2> >(grep -v '^[0-9]* warnings generated' >&2)

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# The image conversions and refusals, each bitmap file also made by the
# native vornix-image and compared byte for byte.
echo "-- vornix-image.exe under wine"
# One wine server for all the runs, instead of one started for each.
"$wineserver" -p
/usr/bin/python3 tests/image_test.py "$build/vornix/vornix-image.exe" --emulator "$wine" \
  --native "$(dirname "$native")/vornix-image" || fail "vornix-image.exe"

work=$(mktemp -d)
mounts=()
cleanup() {
  for mount in "${mounts[@]}"; do umount "$mount" 2> /dev/null || true; done
  rm -rf "$work"
  "$wineserver" -k 2> /dev/null || true
}
trap cleanup EXIT

# The text a native run wrote, with the line ends of Windows.
to_crlf() { sed 's/$/\r/' "$1"; }

check_no_temporary() {  # name dir
  local left
  left=$(find "$2" -maxdepth 1 -name 'bitmap.inc.vornix-*')
  [ -z "$left" ] || fail "$1: temporary left: $left"
}

# A full disk: a small tmpfs holding an older bitmap.inc, then filled up to
# `free` bytes. The run must fail with status 2, name the missing file,
# keep the older bitmap.inc as it was and leave no temporary.
full_disk_case() {  # name size free args...
  local name=$1 size=$2 free=$3 dir=$work/$1
  shift 3
  mkdir -p "$dir/disk"
  mount -t tmpfs -o "size=$size" tmpfs "$dir/disk" ||
    { echo "the full-disk cases mount a tmpfs, which needs root"; exit 1; }
  mounts+=("$dir/disk")
  cp examples/*.bin "$dir/disk/"
  python3 tests/bitmap_file.py "$dir/disk/full1.bin" 257 7 32768 1
  python3 tests/bitmap_file.py "$dir/disk/full2.bin" 258 14 32768 2
  printf 'an older run\xe2\x80\x99s output\r\n' > "$dir/disk/bitmap.inc"
  cp "$dir/disk/bitmap.inc" "$dir/previous"
  head -c $(($(df -B1 --output=avail "$dir/disk" | tail -1) - free)) /dev/zero \
    > "$dir/disk/filler" 2> /dev/null || true
  local status=0
  (cd "$dir/disk" && "$wine" "$exe" "$@" > ../windows.out 2> ../windows.err) ||
    status=$?
  [ "$status" = 2 ] || fail "$name: status $status, expected 2"
  [ -s "$dir/windows.err" ] &&
    fail "$name: standard error: $(head -c 500 "$dir/windows.err")"
  printf 'ERROR: [missing.bin] FILE NOT FOUND\r\n\r\nERROR: [bitmap.inc] CANNOT BE WRITTEN\r\n' |
    cmp -s - "$dir/windows.out" ||
    fail "$name: standard output: $(od -c "$dir/windows.out" | head -5)"
  cmp -s "$dir/previous" "$dir/disk/bitmap.inc" ||
    fail "$name: the older bitmap.inc was changed"
  check_no_temporary "$name" "$dir/disk"
  echo "$name: status $status"
}
# The output, under a kilobyte, stays in the stream's buffer until the
# final flush, which is the only write and finds no free block.
full_disk_case full_disk_final_flush 1m 0 checker.bin missing.bin arrow.bin
# 100 KB free: the first full block (about 213 KB with CRLF) fails midway.
full_disk_case full_disk_mid_run 1m 100000 checker.bin full1.bin missing.bin full2.bin

# No file can be made beside bitmap.inc (a tmpfs out of inodes): the new
# content is completed in wine's temporary directory and copied in place,
# or, where the disk has no room for it either, bitmap.inc stays as it was
# with status 2. Never deleted, never cut, no temporary left anywhere.
wine_temp=$WINEPREFIX/drive_c/users/$(id -un)/Temp
no_inode_case() {  # name free-bytes expected-status
  local name=$1 free=$2 expected=$3 dir=$work/$1
  mkdir -p "$dir/disk"
  mount -t tmpfs -o size=1m,nr_inodes=16 tmpfs "$dir/disk" ||
    { echo "the no-inode cases mount a tmpfs, which needs root"; exit 1; }
  mounts+=("$dir/disk")
  python3 tests/bitmap_file.py "$dir/disk/full1.bin" 257 7 32768 1
  python3 tests/bitmap_file.py "$dir/disk/full2.bin" 258 14 32768 2
  printf 'an older run\r\n' > "$dir/disk/bitmap.inc"
  cp "$dir/disk/bitmap.inc" "$dir/previous"
  head -c $(($(df -B1 --output=avail "$dir/disk" | tail -1) - free)) /dev/zero \
    > "$dir/disk/filler" 2> /dev/null || true
  local i=0
  while : 2> /dev/null > "$dir/disk/inode$i"; do i=$((i + 1)); done 2> /dev/null
  local before status=0
  before=$(ls -A "$dir/disk" "$wine_temp" 2> /dev/null)
  (cd "$dir/disk" && "$wine" "$exe" full1.bin full2.bin full1.bin > ../windows.out \
    2> ../windows.err) || status=$?
  [ "$status" = "$expected" ] || fail "$name: status $status, expected $expected"
  [ -s "$dir/windows.err" ] && fail "$name: standard error: $(head -c 500 "$dir/windows.err")"
  if [ "$expected" = 0 ]; then
    mkdir -p "$dir/native"
    (cd "$dir/native" && "$native" "$dir/disk/full1.bin" "$dir/disk/full2.bin" \
      "$dir/disk/full1.bin" > /dev/null)
    cmp -s <(to_crlf "$dir/native/bitmap.inc") "$dir/disk/bitmap.inc" ||
      fail "$name: bitmap.inc is not the complete new file"
  else
    cmp -s "$dir/previous" "$dir/disk/bitmap.inc" || fail "$name: the older bitmap.inc was changed"
  fi
  [ "$(ls -A "$dir/disk" "$wine_temp" 2> /dev/null)" = "$before" ] ||
    fail "$name: files left: $(ls -A "$dir/disk" "$wine_temp" | tr '\n' ' ')"
  echo "$name: status $status"
}
no_inode_case no_inode_room_for_the_copy 900000 0
no_inode_case no_inode_no_room 100000 2

# Makes a case directory holding the files `setup` creates in the current
# directory, once for the native run and once for the Windows one.
new_case() {  # name setup-function
  mkdir -p "$work/$1/native"
  (cd "$work/$1/native" && "$2")
  cp -a "$work/$1/native" "$work/$1/windows"
}
setup_examples() { cp "$repo"/examples/checker.bin "$repo"/examples/smiley.bin .; }

# A symbolic link stays a link; the file it names is replaced.
setup_link() { setup_examples; echo "an older run's output" > target.inc; ln -s target.inc bitmap.inc; }
new_case symbolic_link setup_link
(cd "$work/symbolic_link/windows" && "$wine" "$exe" checker.bin smiley.bin > /dev/null 2>&1) ||
  fail "symbolic link: status $?"
(cd "$work/symbolic_link/native" && "$native" checker.bin smiley.bin > /dev/null) ||
  fail "symbolic link: native status $?"
[ -L "$work/symbolic_link/windows/bitmap.inc" ] || fail "symbolic link: replaced by a file"
cmp -s <(to_crlf "$work/symbolic_link/native/target.inc") "$work/symbolic_link/windows/target.inc" ||
  fail "symbolic link: the target is not the new file"
check_no_temporary symbolic_link "$work/symbolic_link/windows"
echo "symbolic_link: the link stays"

# Ctrl-C while the run waits on a FIFO that is open but gets no data: the
# temporary goes, the older bitmap.inc stays. Wine passes console events
# only to programs on a terminal, so the helper runs on a pseudo-terminal
# made by script(1). Wine ends the process with status 0 there, where
# Windows gives STATUS_CONTROL_C_EXIT, so the status is not checked; nor is
# Ctrl-Break, which wine's GenerateConsoleCtrlEvent() does not send.
interrupt_case() {  # name
  local name=$1 dir=$work/$1 writer status=0
  mkdir -p "$dir"
  cp examples/checker.bin "$dir/"
  printf 'an older run\r\n' > "$dir/bitmap.inc"
  cp "$dir/bitmap.inc" "$work/$name.previous"
  mkfifo "$dir/slow.bin"
  exec {writer}<> "$dir/slow.bin"
  local command
  command=$(printf '%q ' "$wine" "$build/vornix/tests/console_interrupt.exe" \
                         "Z:${exe//\//\\} checker.bin slow.bin")
  (cd "$dir" && timeout 60 script -qec "$command" /dev/null < /dev/null > /dev/null 2>&1) ||
    status=$?
  exec {writer}>&-
  local report
  report=$(tr -d '\r' < "$dir/interrupt.txt" 2>&1 | tr '\n' ' ')
  rm -f "$dir/interrupt.txt" "$dir/slow.bin"
  [ "$status" = 0 ] || fail "$name: status $status: $report"
  [ "$report" = "temporary seen ended after Ctrl-C " ] || fail "$name: $report"
  cmp -s "$work/$name.previous" "$dir/bitmap.inc" ||
    fail "$name: the older bitmap.inc was changed"
  check_no_temporary "$name" "$dir"
  echo "$name: $report"
}
interrupt_case ctrl_c

echo "-- vornix-bitmaps.exe writes vornix.exe's bitmap.inc and keeps it when unchanged"
step_dir=$work/step
mkdir -p "$step_dir/out"
cp examples/checker.bin examples/smiley.bin examples/arrow.bin "$step_dir/"
(cd "$step_dir" && "$wine" "$exe" checker.bin smiley.bin arrow.bin > /dev/null 2>&1) ||
  fail "vornix.exe failed on the examples"
(cd "$step_dir" && "$wine" "$build/vornix/vornix-bitmaps.exe" -o out checker.bin smiley.bin \
   arrow.bin > /dev/null 2>&1) || fail "vornix-bitmaps.exe failed on the examples"
cmp -s "$step_dir/bitmap.inc" "$step_dir/out/bitmap.inc" ||
  fail "vornix-bitmaps.exe wrote another bitmap.inc than vornix.exe"
touch -d 2001-01-01 "$step_dir/out/bitmap.inc" "$step_dir/out/bitmap_names.h"
(cd "$step_dir" && "$wine" "$build/vornix/vornix-bitmaps.exe" -o out checker.bin smiley.bin \
   arrow.bin > /dev/null 2>&1) || fail "vornix-bitmaps.exe failed on its second run"
for file in bitmap.inc bitmap_names.h; do
  [ "$(stat -c %Y "$step_dir/out/$file")" = "$(date -d 2001-01-01 +%s)" ] ||
    fail "vornix-bitmaps.exe replaced an unchanged $file"
done

if [ "$failures" -gt 0 ]; then
  echo "$failures Windows check(s) failed"
  exit 1
fi
echo "all Windows checks passed"
