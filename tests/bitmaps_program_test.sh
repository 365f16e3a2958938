#!/bin/sh
# SPDX-License-Identifier: MIT
# vornix-bitmaps end to end, in a temporary directory, against the vornix
# beside it:
#   - bitmap.inc byte for byte vornix's, for the examples and for 257 files
#     (empty, short, up to 32768 data bytes, index 100 in three digits),
#     through -o, the current directory, --list and --names-header;
#   - unchanged outputs keep their time stamps, changed ones are replaced;
#   - each option: --list (blanks, empty lines, a missing list), --name
#     (and too few), --no-shadow, --stamp, --, an unknown option, a missing
#     argument,
#     --help, no bitmaps;
#   - a missing file, a directory, a read error and 32769 data bytes fail
#     the run, each named, and leave both outputs as they were;
#   - an output directory the user may not write to fails, naming the file;
#   - the manual page's examples, verbatim.
#   bitmaps_program_test.sh <vornix-bitmaps> <vornix> <source dir>
set -eu
step=$1
vornix=$2
source=$3
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "$*"; exit 1; }
cd "$tmp"

# The examples: -o and the current directory give vornix's bytes.
cp "$source/examples/checker.bin" "$source/examples/smiley.bin" "$source/examples/arrow.bin" .
"$vornix" checker.bin smiley.bin arrow.bin > /dev/null
mv bitmap.inc expected.inc
mkdir out
"$step" -o out checker.bin smiley.bin arrow.bin
cmp expected.inc out/bitmap.inc
grep -q "X(arrow, bitmap02" out/bitmap_names.h || fail "no names header in out"
mkdir here && (cd here && "$step" ../checker.bin ../smiley.bin ../arrow.bin)
cmp expected.inc here/bitmap.inc
cmp out/bitmap_names.h here/bitmap_names.h

# Bitmap files whose first bytes an image could start with too: widths of
# 16973 ("BM") and 20533 ("P5"), and a height of 2560 after "P5" (white
# space); they convert as vornix converts them. A real BMP or PGM header
# under a bitmap's name is refused, naming the file.
mkdir signatures
printf 'BM\000\010\000\000\000\000\000\000\000\000\000\000\000\000\377\377' > signatures/bm.bin
printf 'P5\012\000\000\000\000\000\000\000\000\000\000\000\000\000\001' > signatures/p5.bin
(cd signatures && "$vornix" bm.bin p5.bin > /dev/null && mv bitmap.inc expected.inc)
"$step" -o signatures signatures/bm.bin signatures/p5.bin 2> log ||
  { cat log; fail "bitmap files that start as BM and P5 do were refused"; }
cmp signatures/expected.inc signatures/bitmap.inc
printf 'BM\000\010\000\000\000\000\000\000\066\000\000\000\050\000\000\000' > signatures/real.bin
printf 'P5\0121 1\012255\012\000' > signatures/gray.bin
for case in "real.bin|BMP" "gray.bin|PNM"; do
  file=signatures/${case%%|*}
  "$step" -o signatures "$file" 2> log && fail "$file was taken for a bitmap file"
  grep -qF "$file: looks like a ${case#*|} image" log || { cat log; fail "$file: no message"; }
  cmp signatures/expected.inc signatures/bitmap.inc || fail "$file changed bitmap.inc"
done

# 257 files of every kind of size, through a list with blanks in its names.
mkdir "many files"
i=0
: > many.list
while [ $i -lt 257 ]; do
  case $((i % 5)) in
    0) size=0 ;; 1) size=7 ;; 2) size=$((16 + i)) ;; 3) size=$((16 + 32768)) ;; 4) size=16 ;;
  esac
  head -c "$size" /dev/urandom > "many files/f $i.bin"
  printf 'many files/f %s.bin\n\n' $i >> many.list
  i=$((i + 1))
done
set --
i=0
while [ $i -lt 257 ]; do set -- "$@" "many files/f $i.bin"; i=$((i + 1)); done
"$vornix" "$@" > /dev/null
mv bitmap.inc expected.inc
grep -q "^#define bitmap100Width" expected.inc || fail "vornix gave no index 100"
"$step" -o out --list many.list --names-header "$tmp/many names.h" --name-check-off 2> log &&
  fail "an unknown option was taken"
grep -qF "unknown option --name-check-off" log || { cat log; fail "the unknown option was not named"; }
# The names of "f 0" and so on are f_0 ...
"$step" -o out --list many.list --names-header "$tmp/many names.h"
cmp expected.inc out/bitmap.inc
grep -q "X(f_256, bitmap100, bitmap100Width" "many names.h" || fail "--names-header was not written"
cmp out/bitmap_names.h here/bitmap_names.h || fail "--names-header wrote bitmap_names.h too"

# Unchanged outputs keep their time stamps; a changed one is replaced.
touch -d '2001-01-01' out/bitmap.inc "many names.h"
"$step" -o out --list many.list --names-header "$tmp/many names.h"
[ "$(stat -c %Y out/bitmap.inc)" = "$(date -d 2001-01-01 +%s)" ] ||
  fail "an unchanged bitmap.inc was replaced"
[ "$(stat -c %Y "many names.h")" = "$(date -d 2001-01-01 +%s)" ] ||
  fail "an unchanged names header was replaced"
printf 'x' >> "many files/f 2.bin"
"$step" -o out --list many.list --names-header "$tmp/many names.h"
[ "$(stat -c %Y out/bitmap.inc)" != "$(date -d 2001-01-01 +%s)" ] ||
  fail "a changed bitmap.inc was not replaced"

# --name, and one too few.
"$step" -o out --name ring --name face --name pointer checker.bin smiley.bin arrow.bin
{ grep -q "X(ring, bitmap00" out/bitmap_names.h && grep -q "X(pointer, bitmap02" out/bitmap_names.h; } ||
  { cat out/bitmap_names.h; fail "--name did not name the bitmaps"; }

# Each usage error: the message, the usage, status 1, nothing written.
cp out/bitmap.inc before.inc
cp out/bitmap_names.h before.h
while IFS='|' read -r arguments message; do
  # shellcheck disable=SC2086
  if "$step" -o out $arguments > stdout 2> log; then fail "$arguments: status 0"; fi
  grep -qF -- "$message" log || { cat log; fail "$arguments: no '$message'"; }
  { cmp before.inc out/bitmap.inc && cmp before.h out/bitmap_names.h; } ||
    fail "$arguments: the outputs changed"
done <<CASES
--name ring checker.bin smiley.bin|vornix-bitmaps: 1 names for 2 bitmaps; give one name (--name) for each bitmap
--list|vornix-bitmaps: --list needs an argument
--list nothere.list|vornix-bitmaps: nothere.list: cannot open the list: No such file or directory
--no-shadow|vornix-bitmaps: --no-shadow needs an argument
-x.bin|vornix-bitmaps: unknown option -x.bin; a bitmap whose name starts with '-' goes after --
--bogus checker.bin|usage: vornix-bitmaps [-o DIR]
|vornix-bitmaps: no bitmaps given
CASES

# --stamp: made, and touched again when the outputs stay the same.
"$step" -o out --stamp "a stamp" checker.bin
{ [ -f "a stamp" ] && [ ! -s "a stamp" ]; } || fail "--stamp made no empty file"
touch -d 2001-01-01 "a stamp"
"$step" -o out --stamp "a stamp" checker.bin
[ "$(stat -c %Y "a stamp")" != "$(date -d 2001-01-01 +%s)" ] || fail "--stamp did not touch the stamp"
if "$step" -o out --stamp "no dir/stamp" checker.bin 2> log; then fail "an unwritable stamp was taken"; fi
grep -qF "vornix-bitmaps: no dir/stamp: cannot be written" log || { cat log; fail "the stamp was not named"; }

# -- takes what follows for bitmaps.
cp checker.bin ./-x.bin
"$step" -o out --name dash -- -x.bin
grep -q "X(dash, bitmap00" out/bitmap_names.h || fail "-- did not take -x.bin for a bitmap"
"$step" --help > stdout
grep -q "^usage: vornix-bitmaps" stdout || fail "--help printed no usage"

# --no-shadow: a bitmap.inc or bitmap_names.h there fails the run.
mkdir sources
"$step" -o out --no-shadow sources checker.bin
for file in bitmap.inc bitmap_names.h; do
  touch "sources/$file"
  if "$step" -o out --no-shadow sources checker.bin 2> log; then fail "--no-shadow took sources/$file"; fi
  grep -qF "vornix-bitmaps: sources/$file is in a directory of the sources" log ||
    { cat log; fail "sources/$file was not named"; }
  rm "sources/$file"
done

# Bitmaps that vornix would leave out or cut: each named, nothing written.
"$step" -o out checker.bin smiley.bin
cp out/bitmap.inc before.inc
cp out/bitmap_names.h before.h
mkdir dir.bin
head -c $((16 + 32768)) /dev/zero > most.bin
head -c $((16 + 32769)) /dev/zero > big.bin
"$step" -o out most.bin > /dev/null || fail "32768 data bytes were refused"
cp before.inc out/bitmap.inc
cp before.h out/bitmap_names.h
if "$step" -o out missing.bin dir.bin /proc/self/mem big.bin checker.bin 2> log; then
  fail "the faulty bitmaps were taken"
fi
cat > expected.log <<LOG
vornix-bitmaps: missing.bin: cannot be opened: No such file or directory
vornix-bitmaps: dir.bin: cannot be read: Is a directory
vornix-bitmaps: /proc/self/mem: cannot be read: Input/output error
vornix-bitmaps: big.bin: has more than 32768 data bytes, which bitmap.inc cannot hold; shorten the file or split it into bitmaps of their own
LOG
diff expected.log log || fail "the faulty bitmaps were not named as expected"
{ cmp before.inc out/bitmap.inc && cmp before.h out/bitmap_names.h; } ||
  fail "a failed run changed the outputs"

# An output directory that the user may not write to.
if [ "$(id -u)" = 0 ] && command -v setpriv > /dev/null; then
  mkdir locked
  chmod 755 locked "$tmp"
  chmod 644 checker.bin
  if setpriv --reuid=nobody --regid=nogroup --clear-groups "$step" -o locked checker.bin 2> log; then
    fail "nobody wrote into a directory of root's"
  fi
  grep -qF "vornix-bitmaps: locked/.vornix-bitmaps.lock: cannot be locked: Permission denied" log ||
    { cat log; fail "the lock file that cannot be made was not named"; }
fi

# The manual page's examples.
mkdir -p icons build/icons
cp checker.bin icons/circle.bin
cp arrow.bin icons/cross.bin
sed -n '/^\.SH EXAMPLES/,/^\.SH SEE ALSO/p' "$source/doc/vornix-bitmaps.1" |
  sed -n '/^\.nf/,/^\.fi/p' | grep -v '^\.[nf][fi]$' | sed 's/\\e/\\/g' > examples.sh
[ "$(wc -l < examples.sh)" -eq 3 ] || { cat examples.sh; fail "the manual page's examples changed"; }
PATH="$(dirname "$step"):$PATH" sh -e examples.sh
grep -q "X(ring, bitmap00.*" build/icons/bitmap_names.h || fail "the manual page's last example failed"
