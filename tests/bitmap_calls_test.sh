#!/bin/sh
# SPDX-License-Identifier: MIT
# Each call of vornix_add_bitmaps in tests/bitmap_calls stops configuring
# with a message that says what to do instead.
#   bitmap_calls_test.sh <cmake> <vornix> <source dir>
set -eu
cmake=$1
vornix=$2
source=$3
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

status=0
while IFS='|' read -r case expected; do
  if "$cmake" -S "$source/tests/bitmap_calls" -B "$tmp/build" -DVORNIX_SOURCE="$source" \
       -DVORNIX_EXECUTABLE="$vornix" -DCASE="$case" > "$tmp/log" 2>&1; then
    echo "$case: configuring succeeded"; status=1; continue
  fi
  # CMake wraps long messages; compare with the line breaks taken out.
  tr -s '\n ' '  ' < "$tmp/log" | grep -qF -- "$expected" ||
    { echo "$case: no '$expected' in:"; cat "$tmp/log"; status=1; }
done <<CASES
twice|called a second time for 'app', which already has its bitmap.inc ($tmp/build/vornix_bitmaps/app/bitmap.inc); give all of a target's bitmaps in one call
no_files|vornix_add_bitmaps(app): no bitmap files given
only_out_var|vornix_add_bitmaps(app): no bitmap files given
no_target|there is no target named 'ap'
interface|'lib' is a target of type INTERFACE_LIBRARY, which compiles nothing
alias|'other' is an ALIAS; call vornix_add_bitmaps for the target itself, 'app'
imported|'tool' is an IMPORTED target
custom_target|'step' is a target of type UTILITY, which compiles nothing
no_program|no vornix program: call find_package(vornix)
CASES
exit $status
