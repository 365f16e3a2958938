# SPDX-License-Identifier: MIT
# shellcheck shell=sh
# The shell tests' common start, sourced after their arguments are read:
#   . "$(dirname "$0")/lib.sh"
# Stops the test at the first failing command or unset variable, gives it a
# temporary directory $tmp that is removed however it ends, $tests_dir (this
# directory), and the ways to fail with a reason.
set -eu
tests_dir=$(cd "$(dirname "$0")" && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# fail <message>: ends the test as failed, saying why.
fail() {
  echo "FAIL: $*"
  exit 1
}

# fail_log <message>: the same, after the log $tmp/log that the failed step
# wrote.
fail_log() {
  cat "$tmp/log"
  fail "$*"
}

# quiet <command...>: runs the command with its output in $tmp/log, which
# is shown only when it fails.
quiet() {
  "$@" > "$tmp/log" 2>&1 || fail_log "$*"
}

# bitmap_file <path> <width> <height> <data size> [seed]: a bitmap file of
# that width, height and size of data (tests/bitmap_file.py).
bitmap_file() {
  python3 "$tests_dir/bitmap_file.py" "$@"
}

# meson_project <recipe dir> <project dir>: a Meson project made of the
# recipe, with this checkout as its subproject subprojects/vornix.
meson_project() {
  cp -R "$1" "$2"
  mkdir -p "$2/subprojects/vornix"
  cp -R "$tests_dir/../meson.build" "$tests_dir/../meson_options.txt" \
    "$tests_dir/../src" "$tests_dir/../include" "$tests_dir/../doc" \
    "$tests_dir/../make" "$tests_dir/../cmake" "$2/subprojects/vornix/"
}

# only_checks <ninja log>: fails unless the build that wrote the log ran
# nothing but the checks for a stray bitmap.inc, which run at every build:
# vornix_add_bitmaps()'s, and the Meson recipe's target <set>_shadow_check.
only_checks() {
  if grep '^\[[0-9]*/[0-9]*\] ' "$1" |
     grep -Ev 'Checking the include path of |Generating [^ ]*_shadow_check with a custom command' |
     grep -q .; then
    cat "$1"
    fail "a build that had nothing to do did more than the checks"
  fi
}

# grown_set <dir> <count>: <count> bitmap files of 32768 random data bytes,
# <dir>/g0000.bin ..., and <dir>.expected, their data bytes in order: what
# tests/data/dump_arrays.c prints for them.
grown_set() {
  mkdir -p "$1"
  : > "$1.expected"
  i=0
  while [ $i -lt "$2" ]; do
    file=$(printf '%s/g%04d.bin' "$1" $i)
    { printf '\001\000\000\200'; head -c 12 /dev/zero; head -c 32768 /dev/urandom; } > "$file"
    tail -c 32768 "$file" >> "$1.expected"
    i=$((i + 1))
  done
}
