#!/bin/sh
# SPDX-License-Identifier: MIT
# Each call of vornix_add_bitmaps in tests/bitmap_calls stops configuring
# with a message that says what to do instead, and names the files at fault
# (the default generator, Unix Makefiles, refuses ':'). The naming rule's
# refusals come from the build step: tests/naming_test.sh.
# Then the calls whose build must refuse a stray bitmap.inc.
#   bitmap_calls_test.sh <cmake> <vornix> <source dir>
. "$(dirname "$0")/lib.sh"
cmake=$1
vornix=$2
source=$3
step=$(dirname "$vornix")/vornix-bitmaps
calls="$source/tests/bitmap_calls"

status=0
while IFS='|' read -r case expected; do
  rm -rf "$tmp/build"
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
names_empty|vornix_add_bitmaps(app): NAMES needs a value
piece_size_parts|PIECE_SIZE counts the bitmaps when configuring, and STRIPS cuts an image into as many as the image holds
group_call_option|vornix_add_bitmaps(app): GROUP 1: 'COMPILE' is no option of a group, which takes image options, NAMES and FILES; give the call's own options before the first GROUP
group_no_files|vornix_add_bitmaps(app): GROUP 1: no FILES given; give the group's files after FILES
empty_file_name|an empty file name among the bitmaps
directory|'icons/' names a directory, not a bitmap file
pipe|the bitmap 'a|b.bin' has a character
backslash|the bitmap 'a\\b.bin' has a character
bracket|the bitmap 'a[1].bin' has a character
colon_makefiles|the bitmap 'a:b.bin' has a character ('\\', '|', a bracket, a line break, and with Makefiles ':', '#' or a tab) that the build files cannot carry; rename the file
CASES

# The build cases: a stray file where #include finds it first fails every
# build before anything is compiled, naming it, also when it appears after
# a build that passed; one after the generated directory does not.
while IFS='|' read -r case stray refused; do
  rm -rf "$tmp/build"
  "$cmake" -S "$source/tests/bitmap_calls" -B "$tmp/build" -DVORNIX_SOURCE="$source" \
    -DVORNIX_BITMAPS_EXECUTABLE="$step" -DCASE="$case" > "$tmp/log" 2>&1 ||
    { echo "$case: configuring failed:"; cat "$tmp/log"; status=1; continue; }
  stray="$tmp/build/$stray"
  for when in before_configuring after_a_build; do
    if [ $when = before_configuring ]; then
      mkdir -p "$(dirname "$stray")" && : > "$stray"
    else
      rm "$stray"
      "$cmake" --build "$tmp/build" > "$tmp/log" 2>&1 ||
        { echo "$case: the build without $stray failed:"; cat "$tmp/log"; status=1; continue; }
      : > "$stray"
    fi
    if [ "$refused" = no ]; then
      "$cmake" --build "$tmp/build" > "$tmp/log" 2>&1 ||
        { echo "$case, $when: the build failed:"; cat "$tmp/log"; status=1; }
    elif "$cmake" --build "$tmp/build" > "$tmp/log" 2>&1; then
      echo "$case, $when: the build passed with $stray"; status=1
    elif ! grep -qF "$stray" "$tmp/log" || grep -q "Building C object" "$tmp/log"; then
      echo "$case, $when: $stray not named, or something compiled:"; cat "$tmp/log"; status=1
    fi
  done
done <<CASES
stray_beside_source|bitmap.inc|yes
stray_beside_later_source|more/bitmap_names.h|yes
stray_beside_source_after_pieces|more/bitmap.inc|yes
stray_beside_generator_expression|genex/bitmap.inc|yes
stray_on_include_path_before|include/bitmap_arrays.h|yes
stray_on_include_path_after|include/bitmap.inc|no
CASES

# A unit that checks its set builds with its own headers, and stops at its
# #error when another set's come first.
for first in OFF ON; do
  rm -rf "$tmp/build"
  quiet "$cmake" -S "$source/tests/bitmap_calls" -B "$tmp/build" -DVORNIX_SOURCE="$source" \
    -DVORNIX_BITMAPS_EXECUTABLE="$step" -DCASE=other_set_first -DOTHER_SET_FIRST=$first
  if "$cmake" --build "$tmp/build" > "$tmp/log" 2>&1; then
    [ $first = OFF ] || { echo "other_set_first: built with the other set first"; status=1; }
  elif [ $first = OFF ] || ! grep -qF "these are not the bitmaps of app" "$tmp/log"; then
    echo "other_set_first, $first:"; cat "$tmp/log"; status=1
  fi
done
exit $status
