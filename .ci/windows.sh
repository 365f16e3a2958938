#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Cross-builds vornix.exe and vornix-image.exe with mingw-w64, runs the
# reader and writer unit tests under wine, runs clang-tidy on the Windows
# layer, checks that the programs import only system DLLs, and runs them
# under wine over the end-to-end cases, comparing each result with the
# native program's:
#   .ci/windows.sh [native vornix, default build/release/vornix]
# On Windows bitmap.inc and standard output are text files, so their lines
# end in CRLF; apart from that every byte must be the native output. The
# full-disk cases mount small tmpfs file systems and need root.
set -euo pipefail
cd "$(dirname "$0")/.."

repo=$PWD
native=$(realpath "${1:-build/release/vornix}")
build=$PWD/build/windows
toolchain=$PWD/cmake/toolchains/x86_64-w64-mingw32.cmake
wine=$(command -v wine64 || echo /usr/lib/wine/wine64)
wineserver=$(command -v wineserver || echo /usr/lib/wine/wineserver)
# Wine's own messages stay out of standard error, except the loader's: a DLL
# that the program needs and Windows does not have still shows.
export WINEDEBUG=-all,err+module
export WINEPREFIX=$build/wineprefix
# Wine turns the command line into UTF-16 by the locale's character set.
export LC_ALL=C.UTF-8

mkdir -p "$build"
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

echo "-- vornix.exe and the unit tests"
quiet cmake -S . -B "$build/vornix" -G Ninja --toolchain "$toolchain" \
  -DCMAKE_BUILD_TYPE=Release -DVORNIX_BUILD_BENCHMARKS=OFF -DVORNIX_WERROR=ON \
  -DGTest_DIR="$build/googletest/lib/cmake/GTest"
quiet cmake --build "$build/vornix"
exe=$build/vornix/vornix.exe
ctest --test-dir "$build/vornix" --output-on-failure

echo "-- clang-tidy on the Windows sources"
# clang finds the mingw-w64 headers but not GCC's C++ library for it.
cxx=$(grep -m1 '^VORNIX_MINGW_CXX:' "$build/vornix/CMakeCache.txt" | cut -d= -f2)
gcc_cxx=/usr/lib/gcc/x86_64-w64-mingw32/$("$cxx" -dumpversion)/include/c++
clang-tidy --quiet -p "$build/vornix" src/platform_win32.cc \
  --extra-arg=-isystem"$gcc_cxx" --extra-arg=-isystem"$gcc_cxx/x86_64-w64-mingw32" \
  2> >(grep -v '^[0-9]* warnings generated' >&2)

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

for program in "$exe" "$build/vornix/vornix-image.exe"; do
  echo "-- ${program##*/} needs only system DLLs"
  dlls=$(x86_64-w64-mingw32-objdump -p "$program" | sed -n 's/^\tDLL Name: //p')
  for dll in $dlls; do
    case ${dll,,} in
      kernel32.dll | msvcrt.dll | shell32.dll | ucrtbase.dll | api-ms-win-*) ;;
      *) fail "${program##*/} imports $dll" ;;
    esac
  done
  echo "$dlls" | tr '\n' ' '
  echo
done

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

# A file of `size` bytes whose header gives width and height from `seed`.
make_bitmap() {  # path size seed
  local header
  header=$(printf '\\x01\\x%02x\\x00\\x%02x' "$(($3 % 256))" "$(($3 * 7 % 256))")
  { printf '%b' "$header"; head -c "$2" /dev/urandom; } > "$1"
  truncate -s "$2" "$1"
}
to_crlf() { sed 's/$/\r/' "$1"; }

# Makes a case directory holding the files `setup` creates in the current
# directory, once for the native run and once for the Windows one.
new_case() {  # name setup-function
  mkdir -p "$work/$1/native"
  (cd "$work/$1/native" && "$2")
  cp -a "$work/$1/native" "$work/$1/windows"
}

# Runs both programs with `args` in the case `name` and checks: the status;
# standard output and bitmap.inc equal to the native ones with CRLF line
# ends (or bitmap.inc absent or a directory in both); empty standard error;
# no temporary file left beside bitmap.inc.
compare_case() {  # name expected-status args...
  local name=$1 expected=$2 dir=$work/$1
  shift 2
  local native_status=0 windows_status=0
  (cd "$dir/native" && "$native" "$@" > ../native.out 2> ../native.err) ||
    native_status=$?
  (cd "$dir/windows" && "$wine" "$exe" "$@" > ../windows.out 2> ../windows.err) ||
    windows_status=$?
  [ "$native_status" = "$expected" ] ||
    fail "$name: native status $native_status, expected $expected"
  [ "$windows_status" = "$expected" ] ||
    fail "$name: Windows status $windows_status, expected $expected"
  [ -s "$dir/windows.err" ] &&
    fail "$name: standard error: $(head -c 500 "$dir/windows.err")"
  cmp -s <(to_crlf "$dir/native.out") "$dir/windows.out" ||
    fail "$name: standard output differs: $(head -c 300 "$dir/windows.out" | od -c | head -5)"
  local inc_native=$dir/native/bitmap.inc inc_windows=$dir/windows/bitmap.inc
  if [ -f "$inc_native" ]; then
    cmp -s <(to_crlf "$inc_native") "$inc_windows" ||
      fail "$name: bitmap.inc differs ($(stat -c %s "$inc_windows" 2>&1) bytes)"
  elif [ -d "$inc_native" ]; then
    if [ ! -d "$inc_windows" ] || [ -n "$(ls -A "$inc_windows")" ]; then
      fail "$name: bitmap.inc is no longer an empty directory"
    fi
  else
    [ -e "$inc_windows" ] && fail "$name: bitmap.inc exists, natively not"
  fi
  check_no_temporary "$name" "$dir/windows"
  echo "$name: status $windows_status"
}

check_no_temporary() {  # name dir
  local left
  left=$(find "$2" -maxdepth 1 -name 'bitmap.inc.vornix-*')
  [ -z "$left" ] || fail "$1: temporary left: $left"
}

setup_examples() { cp "$repo"/examples/*.bin .; }
new_case examples setup_examples
compare_case examples 0 checker.bin smiley.bin arrow.bin

setup_none() { :; }
new_case usage setup_none
compare_case usage 1

# File sizes around the header, the eight values of a line and the data
# limit; an older bitmap.inc is replaced.
sizes=(0 1 7 8 9 15 16 17 23 24 25 32768 32783 32784 32785 100000)
setup_sizes() {
  local size
  for size in "${sizes[@]}"; do make_bitmap "size$size.bin" "$size" "$((size % 251))"; done
  echo "an older run's output" > bitmap.inc
}
new_case sizes setup_sizes
size_names=()
for size in "${sizes[@]}"; do size_names+=("size$size.bin"); done
compare_case sizes 0 "${size_names[@]}"

# 300 arguments: indices past 0xff get three digits.
new_case many_files setup_examples
many=()
for _ in $(seq 100); do many+=(checker.bin smiley.bin arrow.bin); done
compare_case many_files 0 "${many[@]}"

setup_missing() { setup_examples; mkdir folder; }
new_case missing_and_directory setup_missing
compare_case missing_and_directory 0 checker.bin missing.bin folder smiley.bin

setup_all_missing() { :; }
new_case all_missing setup_all_missing
compare_case all_missing 0 missing.bin folder

setup_output_directory() { setup_examples; mkdir bitmap.inc; }
new_case output_directory setup_output_directory
compare_case output_directory 2 checker.bin missing.bin

setup_unicode() { cp "$repo"/examples/smiley.bin bildchen-ü-日本.bin; }
new_case unicode_names setup_unicode
compare_case unicode_names 0 bildchen-ü-日本.bin fehlt-ü-日本.bin bildchen-ü-日本.bin

# Standard output closed or on a full device: status 3 on both, and the
# same bitmap.inc; an opened file must not have become standard output.
lost_output_case() {  # name closed|full args...
  local name=$1 how=$2 dir=$work/$1
  shift 2
  local native_status=0 windows_status=0
  if [ "$how" = closed ]; then
    (cd "$dir/native" && "$native" "$@" >&- 2> ../native.err) || native_status=$?
    (cd "$dir/windows" && "$wine" "$exe" "$@" >&- 2> ../windows.err) || windows_status=$?
  else
    (cd "$dir/native" && "$native" "$@" > /dev/full 2> ../native.err) || native_status=$?
    (cd "$dir/windows" && "$wine" "$exe" "$@" > /dev/full 2> ../windows.err) ||
      windows_status=$?
  fi
  [ "$native_status" = 3 ] || fail "$name: native status $native_status, expected 3"
  [ "$windows_status" = 3 ] || fail "$name: Windows status $windows_status, expected 3"
  [ -s "$dir/windows.err" ] &&
    fail "$name: standard error: $(head -c 500 "$dir/windows.err")"
  cmp -s <(to_crlf "$dir/native/bitmap.inc") "$dir/windows/bitmap.inc" ||
    fail "$name: bitmap.inc differs"
  check_no_temporary "$name" "$dir/windows"
  echo "$name: status $windows_status"
}
new_case stdout_closed setup_examples
lost_output_case stdout_closed closed checker.bin $(seq -f m%g.bin 50) smiley.bin
new_case stdout_full setup_examples
lost_output_case stdout_full full checker.bin missing.bin smiley.bin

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
  make_bitmap "$dir/disk/full1.bin" 32784 1
  make_bitmap "$dir/disk/full2.bin" 32784 2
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

if [ "$failures" -gt 0 ]; then
  echo "$failures Windows check(s) failed"
  exit 1
fi
echo "all Windows checks passed"
