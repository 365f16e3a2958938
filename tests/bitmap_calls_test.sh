#!/bin/sh
# SPDX-License-Identifier: MIT
# Each call of vornix_add_bitmaps in tests/bitmap_calls stops configuring
# with a message that says what to do instead, and names the files at fault.
#   bitmap_calls_test.sh <cmake> <vornix> <source dir>
. "$(dirname "$0")/lib.sh"
cmake=$1
vornix=$2
source=$3
calls="$source/tests/bitmap_calls"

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
same_name|$calls/icons/play.bin and $calls/more/play.png both have the name 'play'; rename one of the files, or give the names with NAMES
same_name_mended|$calls/my icon.bin and $calls/my-icon.bin both have the name 'my_icon'
reserved_name|$calls/_Icon.bin gives the name '_Icon', which is no C identifier, or one reserved to the compiler
names_too_few|NAMES holds 1 names for 2 files; give one name for each file
names_empty|NAMES holds 0 names for 1 files
names_invalid|the name 'my-icon' given for $calls/a.bin is no C identifier
names_same|$calls/a.bin and $calls/b.bin both have the name 'icon'
CASES
exit $status
