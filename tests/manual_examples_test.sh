#!/bin/sh
# SPDX-License-Identifier: MIT
# The examples of vornix(1) and vornix-image(1), verbatim: their commands
# run in a directory that holds the bundled bitmaps and heart.png (also as
# examples/images/heart.png), and the
# make rule run by make, with the built programs first on PATH. Each must leave the bitmap.inc
# that vornix writes for the same files.
#   manual_examples_test.sh <directory of the programs> <source dir>
. "$(dirname "$0")/lib.sh"
bin=$(cd "$1" && pwd)
source=$2
PATH=$bin:$PATH
export PATH

# The lines between .nf and .fi in the EXAMPLES section, a block a file.
awk -v dir="$tmp" '/^\.SH EXAMPLES/ { on = 1; next } /^\.SH / { on = 0 }
  on && /^\.nf/ { n++; inside = 1; next } /^\.fi/ { inside = 0 }
  on && inside { print > (dir "/block" n) }' "$source/doc/vornix.1" "$source/doc/vornix-image.1"
[ -f "$tmp/block2" ] || fail "vornix(1) and vornix-image(1) show no examples"

for block in "$tmp"/block*; do
  work=$tmp/run.${block##*block}
  mkdir "$work"
  mkdir -p "$work/examples/images"
  cp "$source"/examples/*.bin "$source/examples/images/heart.png" "$work/"
  cp "$source/examples/images/heart.png" "$work/examples/images/"
  case $(head -n 1 "$block") in
    vornix*)
      (cd "$work" && sh -e "$block" > out.txt) || fail "$(cat "$block"): failed"
      # A block of vornix-image alone makes bitmap files, no bitmap.inc.
      case $(tail -n 1 "$block") in "vornix "*) ;; *) continue ;; esac
      # The file names as the shell took them: a roff escape such as \- is
      # the character after the backslash.
      files=$(tail -n 1 "$block" | sed 's/\\\(.\)/\1/g' | cut -d' ' -f2-) ;;
    *': '*)
      # man prints the recipe's tab as it stands in the page.
      cp "$block" "$work/Makefile"
      (cd "$work" && make > out.txt 2>&1) || { cat "$work/out.txt"; fail "the make rule failed"; }
      [ -s "$work/bitmap_names.h" ] || fail "the make rule wrote no bitmap_names.h"
      files=$(sed -n 's/^.*&: //p' "$block") ;;
    *) continue ;;
  esac
  mkdir "$work/expected"
  # shellcheck disable=SC2086
  (cd "$work" && cd expected && vornix $(for f in $files; do echo "../$f"; done) > /dev/null)
  cmp "$work/expected/bitmap.inc" "$work/bitmap.inc" ||
    fail "$(head -n 1 "$block"): another bitmap.inc than vornix writes"
done
