#!/bin/sh
# SPDX-License-Identifier: MIT
# The image recipe end to end: examples/image2bitmap.sh turns the PNG in
# examples/images/ into a bitmap file, vornix converts it, and bitmap.inc is
# compared byte for byte with the expected text. A wide image checks that
# both bytes of the width reach the header.
#   image_recipe_test.sh <vornix> <source dir>
. "$(dirname "$0")/lib.sh"
vornix=$1
source=$2
cd "$tmp"

"$source/examples/image2bitmap.sh" "$source/examples/images/heart.png" heart.bin
"$vornix" heart.bin > stdout
printf '\n' | cmp - stdout
cmp bitmap.inc "$source/tests/data/heart.inc"

# 300 x 2 black pixels: 38 bytes a row, the last one half padding.
pbmmake -black 300 2 > wide.pbm
"$source/examples/image2bitmap.sh" wide.pbm wide.bin
[ "$(head -c 4 wide.bin | od -An -tx1 | tr -d ' \n')" = 012c0002 ] ||
  { echo "wrong header for 300 x 2:"; od -An -tx1 wide.bin | head -n 2; exit 1; }
[ "$(wc -c < wide.bin)" -eq $((16 + 2 * 38)) ] ||
  { echo "wrong size for 300 x 2: $(wc -c < wide.bin)"; exit 1; }
