#!/bin/sh
# SPDX-License-Identifier: MIT
# examples/make/Makefile with GNU make and the built vornix-bitmaps, in a
# directory of its own outside the source tree:
#   - the program's output; the step is found beside $(VORNIX), and on
#     PATH when VORNIX is not given;
#   - touching a bitmap compiles nothing again, changing it does; a second
#     run runs no command; the source tree gets no new files;
#   - reordering or dropping bitmaps in the list converts again;
#   - a stray bitmap.inc beside the sources, appearing after a build,
#     fails the next one; a blank splits a file name in two;
#   - two sets in one Makefile, and a unit's #error check of its set;
#   - file names with $, &, ' and ( reach the step as they are; those make
#     cannot carry are refused, naming the character;
#   - the commands of the Makefile's header, verbatim;
#   - a directory or an oversized bitmap fails the run, naming it, and the
#     next run fails again.
# make takes a blank in a file name for a separator, so only the build
# directory's path holds one, and a file named with a blank.
#   make_test.sh <make> <vornix> <source dir>
. "$(dirname "$0")/lib.sh"
make=$1
vornix=$2
source=$3

mkdir "$tmp/source" "$tmp/build dir"
cp -R "$source/examples" "$source/make" "$tmp/source/"
examples="$tmp/source/examples"
(cd "$examples" && find . | sort) > "$tmp/sources.before"
makefile="$examples/make/Makefile"
cd "$tmp/build dir"
run() { "$make" -f "$makefile" VORNIX="$vornix" "$@" > "$tmp/log" 2>&1 || { cat "$tmp/log"; fail "make $* failed"; }; }
run
./show_bitmaps > "$tmp/all.txt"
cmp "$tmp/all.txt" "$source/tests/data/show_bitmaps.txt"
grep -qF "'$(dirname "$vornix")/vornix-bitmaps' -o '.'" "$tmp/log" ||
  { cat "$tmp/log"; fail "the step beside \$(VORNIX) did not run"; }

before=$(stat -c %y bitmap.inc)
touch "$examples/smiley.bin"
run
[ "$(stat -c %y bitmap.inc)" = "$before" ] || fail "bitmap.inc was replaced, though smiley.bin stayed the same"
if grep -q "show_bitmaps.c" "$tmp/log"; then cat "$tmp/log"; fail "touching smiley.bin compiled again"; fi
run
if grep -q "vornix-bitmaps\|show_bitmaps.c" "$tmp/log"; then cat "$tmp/log"; fail "a second run ran a command"; fi
printf 'x' >> "$examples/smiley.bin"
run
[ "$(stat -c %y bitmap.inc)" != "$before" ] || fail "bitmap.inc was not regenerated after smiley.bin changed"
grep -q "show_bitmaps.c" "$tmp/log" || fail "show_bitmaps was not compiled again after smiley.bin changed"
cp "$source/examples/smiley.bin" "$examples/smiley.bin"
(cd "$examples" && find . | sort) > "$tmp/sources.after"
cmp "$tmp/sources.before" "$tmp/sources.after" || fail "the build wrote into the source tree"

# The list changes: reordered, then one dropped.
run bitmap.inc BITMAPS="$examples/arrow.bin $examples/checker.bin $examples/smiley.bin"
grep -q "X(arrow, bitmap00" bitmap_names.h || fail "reordering the list did not convert again"
run bitmap.inc BITMAPS="$examples/arrow.bin $examples/checker.bin"
grep -q "VORNIX_BITMAP_COUNT 2" bitmap_names.h || fail "dropping a bitmap did not convert again"

# Odd file names reach the step as they are.
for name in 'dol$lar' 'a&b' "it's" 'pa(ren'; do
  cp "$examples/checker.bin" "$examples/$name.bin"
done
run bitmap.inc BITMAPS="$examples/dol\$\$lar.bin $examples/a&b.bin $examples/it's.bin $examples/pa(ren.bin"
tr "\n" " " < bitmap_names.h | grep -q "X(dol_lar, bitmap00.*X(a_b, bitmap01.*X(it_s, bitmap02.*X(pa_ren, bitmap03" ||
  { cat bitmap_names.h; fail "odd file names did not reach the step"; }
# A bitmap named as the X macro that the program passes prints its own
# name; one named as the macro's parameter is refused.
cp "$examples/checker.bin" "$examples/BITMAP_ENTRY.bin"
run BITMAPS="$examples/BITMAP_ENTRY.bin"
[ "$(./show_bitmaps | head -n 1)" = "BITMAP_ENTRY: 8 x 8, 8 bytes" ] ||
  { ./show_bitmaps; fail "the bitmap BITMAP_ENTRY did not print its name"; }
cp "$examples/checker.bin" "$examples/X.bin"
if "$make" -f "$makefile" VORNIX="$vornix" BITMAPS="$examples/X.bin" > "$tmp/log" 2>&1; then
  fail "make took a bitmap named X"
fi
grep -qF "is the parameter of VORNIX_BITMAPS(X)" "$tmp/log" || { cat "$tmp/log"; fail "X was not refused"; }
for c in '*' '?' ':' ';' '%' '#' '\'; do
  if "$make" -f "$makefile" VORNIX="$vornix" BITMAPS="$examples/a${c}b.bin" > "$tmp/log" 2>&1; then
    fail "make took '$c' in a file name"
  fi
  grep -qF "BITMAPS of show holds '$c', which make cannot carry in a file name" "$tmp/log" ||
    { cat "$tmp/log"; fail "no refusal naming '$c'"; }
done

# make splits BITMAPS at blanks: a name with one is two files, and make
# stops, naming the first as a file it has no rule for.
cp "$examples/checker.bin" "$examples/two words.bin"
if "$make" -f "$makefile" VORNIX="$vornix" BITMAPS="$examples/two words.bin" > "$tmp/log" 2>&1; then
  fail "make took a file name with a blank"
fi
grep -qF "No rule to make target '$examples/two'" "$tmp/log" || { cat "$tmp/log"; fail "the blank's first half was not named"; }

# A stray bitmap.inc, bitmap_names.h or bitmap_arrays.h that appears in the
# sources' directory, or in one of SOURCE_DIRS, after a build that passed
# fails the next build, naming it, until it is gone.
run
mkdir "$tmp/includes"
for stray in "$examples/bitmap.inc" "$examples/bitmap_names.h" "$tmp/includes/bitmap_arrays.h"; do
  echo "BYTE stray[1] = { 0 };" > "$stray"
  if "$make" -f "$makefile" VORNIX="$vornix" SOURCE_DIRS="$examples $tmp/includes" \
       > "$tmp/log" 2>&1; then
    fail "the build passed with $stray"
  fi
  grep -qF "vornix.mk: $stray is in a directory of the sources of show, where #include" "$tmp/log" ||
    { cat "$tmp/log"; fail "$stray was not named"; }
  rm "$stray"
  run SOURCE_DIRS="$examples $tmp/includes"
done

# Two sets in one Makefile, each in a directory of its own, both on the
# include path of both units: a unit that checks its set builds with its
# own directory first and stops at its #error with the other's.
mkdir "$tmp/sets"
for set in oled tft; do
  cat > "$tmp/sets/$set.c" <<C
#define BYTE static const unsigned char
#include "bitmap.inc"
#include "bitmap_names.h"
#ifndef VORNIX_SET_$set
#error "these are not the bitmaps of $set"
#endif
int ${set}_count(void) { return VORNIX_BITMAP_COUNT; }
C
done
echo 'int oled_count(void); int tft_count(void);
int main(void) { return oled_count() == 2 && tft_count() == 1 ? 0 : 1; }' > "$tmp/sets/main.c"
cat > "$tmp/sets/Makefile" <<'MAKE'
include $(VORNIX_MK)
oled_BITMAPS = $(EXAMPLES)/checker.bin $(EXAMPLES)/arrow.bin
tft_BITMAPS = $(EXAMPLES)/smiley.bin
$(call vornix_bitmaps,oled)
$(call vornix_bitmaps,tft)
OLED_PATH = $(oled_CFLAGS) $(tft_CFLAGS)
TFT_PATH = $(tft_CFLAGS) $(oled_CFLAGS)
app: main.c oled.o tft.o
	$(CC) -o $@ main.c oled.o tft.o
oled.o: oled.c $(oled_OUTPUTS) $(tft_OUTPUTS)
	$(CC) $(OLED_PATH) -c -o $@ oled.c
tft.o: tft.c $(oled_OUTPUTS) $(tft_OUTPUTS)
	$(CC) $(TFT_PATH) -c -o $@ tft.c
MAKE
sets() { (cd "$tmp/sets" && "$make" VORNIX="$vornix" VORNIX_MK="$tmp/source/make/vornix.mk" \
  EXAMPLES="$examples" "$@") > "$tmp/log" 2>&1; }
sets || fail_log "two sets failed"
"$tmp/sets/app" || fail "the two sets' units saw other bitmaps"
rm "$tmp/sets/tft.o"
if sets TFT_PATH='$(oled_CFLAGS) $(tft_CFLAGS)'; then fail "tft.c compiled with the bitmaps of oled"; fi
grep -qF "these are not the bitmaps of tft" "$tmp/log" || fail_log "tft.c did not stop at its #error"
# Refused: a set defined twice, two sets in one directory.
printf '$(call vornix_bitmaps,oled)\n' > "$tmp/sets/more.mk"
while IFS='|' read -r arguments message; do
  # shellcheck disable=SC2086
  if sets $arguments; then fail "make took $arguments"; fi
  grep -qF "$message" "$tmp/log" || fail_log "no '$message'"
done <<'CASES'
-f Makefile -f more.mk|vornix_bitmaps: the set oled is defined twice
tft_DIR=vornix_bitmaps/oled/|the set tft has the directory vornix_bitmaps/oled of another set
CASES

# Without VORNIX, the vornix-bitmaps on PATH.
touch "$examples/checker.bin"
PATH="$(dirname "$vornix"):$PATH" "$make" -f "$makefile" bitmap.inc > "$tmp/log" 2>&1 ||
  { cat "$tmp/log"; fail "make without VORNIX failed"; }
grep -q "^'vornix-bitmaps' -o '.'" "$tmp/log" || { cat "$tmp/log"; fail "the step on PATH did not run"; }

mkdir "$examples/dir.bin"
head -c 32785 /dev/zero > "$examples/big.bin"
for bitmap in dir.bin big.bin; do
  case $bitmap in
    dir.bin) message="$examples/dir.bin: cannot be read: Is a directory" ;;
    big.bin) message="$examples/big.bin: has more than 32768 data bytes" ;;
  esac
  for attempt in 1 2; do
    if "$make" -f "$makefile" VORNIX="$vornix" \
         BITMAPS="$examples/checker.bin $examples/$bitmap" > "$tmp/log" 2>&1; then
      fail "make succeeded with $bitmap, run $attempt"
    fi
    grep -qF "$message" "$tmp/log" || { cat "$tmp/log"; fail "run $attempt did not name $bitmap"; }
  done
done

# The commands the Makefile's header and the README give, verbatim, in a
# tree laid out as a checkout with its release build.
tree="$tmp/tree"
mkdir -p "$tree/build"
ln -s "$source/examples" "$tree/examples"
ln -s "$source/make" "$tree/make"
ln -s "$(dirname "$vornix")" "$tree/build/release"
(cd "$tree" && mkdir -p build/make && cd build/make &&
   "$make" -f ../../examples/make/Makefile VORNIX=../release/vornix) > "$tmp/log" 2>&1 ||
  { cat "$tmp/log"; fail "the README's make command failed"; }
"$tree/build/make/show_bitmaps" > "$tmp/all.txt"
cmp "$tmp/all.txt" "$source/tests/data/show_bitmaps.txt"
