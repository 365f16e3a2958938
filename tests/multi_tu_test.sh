#!/bin/sh
# SPDX-License-Identifier: MIT
# Several translation units, each with a bitmap.inc of its own that defines
# the same names (bitmap00, ...), linked into one program: two in C, one of
# them in a static library, and one in C++. With
#   #define BYTE static const unsigned char
# before the include every array is local to its unit and read-only: the
# program links warning-free with -Wall -Wextra -Werror, each unit sees its
# own data, and nm puts the arrays in a read-only data section. The same
# units with `typedef unsigned char BYTE;` must fail to link.
#   multi_tu_test.sh <vornix> <cc> <c++> <ar> <nm> <source dir>
. "$(dirname "$0")/lib.sh"
vornix=$1
cc=$2
cxx=$3
ar=$4
nm=$5
source=$6
examples=$source/examples
flags="-Wall -Wextra -Werror -O2"

# Three sets of bitmaps, so that bitmap00 differs in each unit.
mkdir "$tmp/one" "$tmp/two" "$tmp/three"
(cd "$tmp/one" && "$vornix" "$examples/checker.bin" "$examples/arrow.bin" > /dev/null)
(cd "$tmp/two" && "$vornix" "$examples/smiley.bin" > /dev/null)
(cd "$tmp/three" && "$vornix" "$examples/arrow.bin" "$examples/checker.bin" > /dev/null)

for unit in one two; do
  cat > "$tmp/$unit/$unit.c" <<END
#include "byte.h"
#include "bitmap.inc"

const unsigned char *${unit}_first(long *size) {
  *size = bitmap00Size;
  return bitmap00;
}
END
done
cat > "$tmp/three/three.cc" <<'END'
#include <cstdio>
#include <cstring>

#include "byte.h"
#include "bitmap.inc"

extern "C" const unsigned char *one_first(long *size);
extern "C" const unsigned char *two_first(long *size);

// Like the C units' functions, so that the array is kept at any -O level.
extern "C" const unsigned char *three_first(long *size) {
  *size = bitmap00Size;
  return bitmap00;
}

static int check(const char *unit, const unsigned char *data, long size,
                 long expected_size, unsigned first, unsigned last) {
  if (size == expected_size && data[0] == first && data[size - 1] == last)
    return 0;
  std::printf("%s: bitmap00 has %ld bytes, %02x ... %02x\n", unit, size,
              data[0], data[size - 1]);
  return 1;
}

int main() {
  long one_size = 0, two_size = 0, three_size = 0;
  const unsigned char *one = one_first(&one_size);
  const unsigned char *two = two_first(&two_size);
  const unsigned char *three = three_first(&three_size);
  // checker.bin, smiley.bin and arrow.bin: each unit its own bitmap00.
  return check("one", one, one_size, 8, 0xaa, 0x55) |
         check("two", two, two_size, 32, 0x07, 0x00) |
         check("three", three, three_size, 14, 0x02, 0x00) |
         (std::memcmp(bitmap01, one, 8) != 0);
}
END

# Compiles the units and links the program; set -e does not apply inside a
# function called as a condition, so each step is chained.
build() {  # <directory> <BYTE definition>
  out=$tmp/$1
  mkdir "$out"
  for unit in one two three; do
    printf '%s\n' "$2" > "$tmp/$unit/byte.h"
  done
  # shellcheck disable=SC2086
  "$cc" $flags -c "$tmp/one/one.c" -I"$tmp/one" -o "$out/one.o" &&
    "$cc" $flags -c "$tmp/two/two.c" -I"$tmp/two" -o "$out/two.o" &&
    "$ar" rcs "$out/libtwo.a" "$out/two.o" &&
    "$cxx" $flags -c "$tmp/three/three.cc" -I"$tmp/three" -o "$out/three.o" &&
    "$cxx" $flags -o "$out/program" "$out/three.o" "$out/one.o" "$out/libtwo.a" \
      > "$out/link.log" 2>&1
}

build static '#define BYTE static const unsigned char' ||
  { echo "the units did not build:"; cat "$tmp/static/link.log" 2>/dev/null; exit 1; }
"$tmp/static/program" || { echo "a unit saw the wrong bitmap"; exit 1; }

# Every array that the units use is local and in a read-only data section:
# nm's type r. Nothing of them in writable data (d, D) or bss (b, B).
for object in one.o two.o three.o; do
  "$nm" -C "$tmp/static/$object" > "$tmp/static/$object.nm"
  grep -q ' r bitmap00$' "$tmp/static/$object.nm" ||
    { echo "$object: bitmap00 is not read-only data:"; cat "$tmp/static/$object.nm"; exit 1; }
  if grep -q ' [bBdDgGsS] bitmap' "$tmp/static/$object.nm"; then
    echo "$object: a bitmap array in writable memory:"
    cat "$tmp/static/$object.nm"
    exit 1
  fi
done

# The plain typedef gives every unit the same global names.
if build global 'typedef unsigned char BYTE;'; then
  echo "units with global bitmap arrays linked, but should clash"
  exit 1
fi
grep -q 'multiple definition of .bitmap00' "$tmp/global/link.log" ||
  { echo "no multiple definition of bitmap00:"; cat "$tmp/global/link.log"; exit 1; }

# Unit one leaves bitmap01 unused. gcc and clang, in C and C++, say nothing
# of an unused static array of an included file with -Wall -Wextra; gcc
# does with -Wunused-const-variable=2, clang not even with
# -Wunused-const-variable. As vornix(1) says.
printf '%s\n' '#define BYTE static const unsigned char' > "$tmp/one/byte.h"
cp "$tmp/one/one.c" "$tmp/one/one.cc"
while read -r compiler unit extra expected; do
  command -v "$compiler" > /dev/null || continue
  [ "$extra" != none ] || extra=
  # shellcheck disable=SC2086
  "$compiler" -Wall -Wextra $extra -c "$tmp/one/$unit" -I"$tmp/one" -o "$tmp/unused.o" \
    > "$tmp/unused.log" 2>&1 || fail "$compiler $extra failed on $unit"
  warned=quiet
  grep -q "bitmap01" "$tmp/unused.log" && warned=warns
  [ "$warned" = "$expected" ] ||
    { cat "$tmp/unused.log"; fail "$compiler $extra $unit: $warned of the unused bitmap01"; }
done <<'TABLE'
gcc one.c none quiet
clang one.c none quiet
g++ one.cc none quiet
clang++ one.cc none quiet
gcc one.c -Wunused-const-variable=2 warns
g++ one.cc -Wunused-const-variable=2 warns
clang one.c -Wunused-const-variable quiet
clang++ one.cc -Wunused-const-variable quiet
TABLE
