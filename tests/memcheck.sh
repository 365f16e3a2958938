#!/bin/sh
# SPDX-License-Identifier: MIT
# Runs vornix under valgrind's memcheck over a mixed command line; any
# memory error or leak fails the run. (The C++ runtime's exception pool,
# allocated once at start-up, stays reachable and is not a leak.)
valgrind=$1
vornix=$2
. "$(dirname "$0")/lib.sh"
cd "$tmp"
bitmap_file good.bin 8 8 9
printf '\001\002\003' > short.bin
: > empty.bin
bitmap_file oversized.bin 200 200 39984
mkdir folder
"$valgrind" --quiet --error-exitcode=1 --leak-check=full \
  --errors-for-leak-kinds=definite,indirect,possible "$vornix" \
  good.bin short.bin empty.bin missing.bin oversized.bin folder good.bin > out
printf 'ERROR: [missing.bin] FILE NOT FOUND\nERROR: [folder] FILE NOT FOUND\n\n' > expected
cmp out expected
[ "$(grep -c '^BYTE bitmap' bitmap.inc)" -eq 5 ]
