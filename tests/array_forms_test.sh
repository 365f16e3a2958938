#!/bin/sh
# SPDX-License-Identifier: MIT
# Every --array-form of vornix-bitmaps that each compiler given takes, for C
# and for C++: the pieces compile with -Wall -Wextra -Wpedantic -Werror into
# a program, and every array in the program holds the bytes of its bitmap
# file (or of the image as vornix-image converts it), in read-only data, at
# an address its alignment divides, in the section asked for, with the
# stack not executable. The bitmaps hold the bytes a C string or the
# assembler could misread ('\0', '"', '\\', '?', "??=", digits after a
# byte written as an escape, bytes past 0x7f), one is empty, one full. A
# form a compiler does not take (#embed before C23's compilers) is skipped,
# saying so; so is a compiler that is not installed.
#   array_forms_test.sh <vornix-bitmaps> <vornix-image> <source dir> <compiler>...
step=$1
image_tool=$2
source=$3
shift 3
. "$(dirname "$0")/lib.sh"
python=/usr/bin/python3

cd "$tmp"
mkdir art
"$python" - <<'EOF'
import random
random.seed(30)
def bitmap(name, width, height, data):
    with open("art/" + name, "wb") as f:
        f.write(bytes([width >> 8, width & 255, height >> 8, height & 255]) +
                bytes(12) + data)
bitmap("edge.bin", 8, 8, b'\0"\\?\x3f=??/??(\x01a\x7f\x80\xff\n\r\t12\x1b9f\x0fF' +
       bytes(range(256)) + b"??")
bitmap("empty.bin", 0, 0, b"")
bitmap("full.bin", 256, 1024, bytes(random.randrange(256) for _ in range(32768)))
bitmap("one.bin", 1, 1, b"?")
bitmap("zeros.bin", 16, 16, bytes(32))
# Fifteen bytes: words of eight and a tail of seven.
bitmap("tail.bin", 15, 8, bytes(range(200, 215)))
EOF
cp "$source/examples/images/heart.png" art/heart.png
quiet "$image_tool" --format rgb565 art/heart.png art/heart565.bin
names="edge empty full one zeros tail"

cat > main.c <<'EOF'
#include "bitmap_arrays.h"
#define VORNIX_ENTRY(name, array, width, height, size) array,
static const unsigned char* const arrays[] = {VORNIX_BITMAPS(VORNIX_ENTRY)};
int main(int argc, char** argv) {
  (void)argv;
  return arrays[argc % VORNIX_BITMAP_COUNT][0];
}
EOF

# build <compiler> <language> <form> <label> <step option>...: the pieces
# and main in <form>, linked into $out/program; false when the compiler
# does not take the form.
build() {
  compiler=$1 language=$2 form=$3
  shift 3
  out="$tmp/$form $(basename "$compiler") $language"
  rm -rf "$out" && mkdir "$out"
  # Strict ISO C, where "??=" is a trigraph.
  suffix=.c standard=-std=c99
  [ "$language" = c ] || suffix=.cpp standard=-std=c++11
  quiet "$step" -o "$out" --piece-size 2 --array-form "$form" --piece-suffix $suffix \
    "$@" art/edge.bin art/empty.bin art/full.bin art/one.bin art/zeros.bin art/tail.bin \
    --format rgb565 art/heart.png
  cp main.c "$out/main$suffix"
  for unit in "$out"/piece*$suffix "$out/main$suffix"; do
    if ! $compiler $flags $standard -Wall -Wextra -Wpedantic -Werror -O2 -I"$out" -c "$unit" \
         -o "$unit.o" > "$tmp/log" 2>&1; then
      [ "$form" = embed ] && return 1
      fail_log "$form, $compiler, $language: $unit does not compile"
    fi
  done
  # The C driver links: a C++ unit of arrays needs no C++ library.
  quiet $linker $flags $link "$out"/*.o -o "$out/program"
}

# check <align> <section>: the arrays of $out/program.
check() {
  set --  "$out/program" "$1" "$2"
  for name in $names; do set -- "$@" "${name}_data=art/$name.bin@16"; done
  "$python" "$tests_dir/elf_arrays.py" "$@" "heart_data=art/heart565.bin@16" > "$tmp/log" ||
    fail_log "$form, $compiler, $language: wrong arrays"
}

checked=0
for compiler in "$@"; do
  command -v "$compiler" > /dev/null ||
    { echo "skipped: $compiler is not installed"; continue; }
  flags="" link="" linker=$compiler
  case $compiler in
    *arm-none-eabi-*) flags="-mcpu=cortex-m4 -mthumb" link="--specs=nosys.specs" ;;
  esac
  case $compiler in
    *clang*) cxx=$(echo "$compiler" | sed 's/clang\([^/]*\)$/clang++\1/') ;;
    *gcc*) cxx=$(echo "$compiler" | sed 's/gcc\([^/]*\)$/g++\1/') ;;
    *) cxx="" ;;
  esac
  for language in c c++; do
    compile=$compiler
    if [ $language = c++ ]; then
      [ -n "$cxx" ] && command -v "$cxx" > /dev/null ||
        { echo "skipped: C++ of $compiler"; continue; }
      compile=$cxx
    fi
    for form in text string bytes incbin embed; do
      case $form-$language in string-c++ | embed-c++) continue ;; esac
      if ! build "$compile" $language $form; then
        echo "skipped: $compile does not take #embed"
        continue
      fi
      # heart's RGB565 pixels: 2-aligned by default.
      check 2 -
      build "$compile" $language $form --align 64 --section .vornix_assets
      check 64 .vornix_assets
      checked=$((checked + 1))
    done
  done
done
[ $checked -gt 0 ] || fail "no compiler given could build a form"

# The forms the options refuse, each saying what to do.
mkdir refused
while IFS='|' read -r arguments expected; do
  # shellcheck disable=SC2086
  if "$step" -o refused $arguments art/one.bin > "$tmp/log" 2>&1; then
    fail "vornix-bitmaps $arguments: succeeded"
  fi
  grep -qF -- "$expected" "$tmp/log" || fail_log "vornix-bitmaps $arguments: no '$expected'"
  [ -z "$(ls refused)" ] || fail "vornix-bitmaps $arguments: wrote"
done <<CASES
--piece-size 1 --array-form hex|vornix-bitmaps: --array-form hex: give text, string, bytes, incbin or embed
--piece-size 1 --array-form incbin --array-attribute __attribute__((used))|vornix-bitmaps: --array-form: the assembler forms place the arrays by --align and --section alone and cannot carry attribute text; give --array-form text, string or embed with --array-attribute
--piece-size 1 --array-form bytes --array-attribute x|cannot carry attribute text
--piece-size 1 --array-form string --piece-suffix .cpp|vornix-bitmaps: --array-form: the string form is C (C++ keeps a string's closing NUL), and the pieces are .cpp; give --piece-suffix .c or another form
--piece-size 1 --array-form embed --piece-suffix .cc|vornix-bitmaps: --array-form: the embed form is C23's (C++ has no #embed), and the pieces are .cc; give --piece-suffix .c or another form
--array-form string|go with --piece-size or --piece-bytes
CASES
echo "array forms: $checked builds of each placement passed"
