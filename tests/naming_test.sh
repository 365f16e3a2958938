#!/bin/sh
# SPDX-License-Identifier: MIT
# The naming rule of bitmap_names.h, the cases of tests/data/bitmap_naming.txt,
# through one way of running the build step:
#   program  vornix-bitmaps run by hand
#   cmake    vornix_add_bitmaps() (tests/naming/CMakeLists.txt)
#   meson    the Meson recipe (tests/naming/meson.build)
#   make     examples/make/Makefile (make splits a file name with a blank in
#            two, so those cases are left out)
# Each case's bitmaps are made in a directory of their own; a case gives
# the names of the header's VORNIX_BITMAPS lines, or fails the step, or
# configuring, with the message given.
#   naming_test.sh <way> <vornix-bitmaps> <source dir> [<cmake>|<meson>|<make>]
set -eu
way=$1
step=$2
source=$3
tool=${4:-}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# run_case <files> <names>: runs the step for the case in $tmp/src, with
# the header in $tmp/header and the messages in $tmp/log; fails when the
# step failed.
run_case() {
  # The recipes take names and renames (OLD=NEW) in variables of their own.
  case_names=$(echo "$2" | tr ';' '\n' | grep -v = | paste -sd ';' -) || true
  case_renames=$(echo "$2" | tr ';' '\n' | grep = | paste -sd ';' -) || true
  case $way in
    program)
      case_files=$1 case_names=$2
      set --
      old_ifs=$IFS; IFS=';'
      for name in $case_names; do
        case $name in
          *=*) set -- "$@" --rename "$name" ;;
          *) set -- "$@" --name "$name" ;;
        esac
      done
      set -- "$@" --
      for file in $case_files; do set -- "$@" "$file"; done
      IFS=$old_ifs
      (cd "$tmp/src" && "$step" -o "$tmp/out" "$@") > "$tmp/log" 2>&1 || return 1
      cp "$tmp/out/bitmap_names.h" "$tmp/header" ;;
    cmake)
      cp "$source/tests/naming/CMakeLists.txt" "$tmp/src/"
      if [ -n "$case_names" ]; then given="-DNAMES=$case_names"; else given="-UNAMES"; fi
      "$tool" -S "$tmp/src" -B "$tmp/build" -G Ninja -DVORNIX_SOURCE="$source" \
        -DVORNIX_BITMAPS_EXECUTABLE="$step" -DFILES="$1" "$given" \
        -DRENAMES="$case_renames" > "$tmp/log" 2>&1 || return 1
      "$tool" --build "$tmp/build" > "$tmp/log" 2>&1 || return 1
      cp "$tmp/build/vornix_bitmaps/app/bitmap_names.h" "$tmp/header" ;;
    meson)
      cp "$source/tests/naming/meson.build" "$source/tests/naming/meson_options.txt" "$tmp/src/"
      PATH="$(dirname "$step"):$PATH" "$tool" setup "$tmp/build" "$tmp/src" -Dfiles="$(echo "$1" | tr ';' ,)" \
        -Dnames="$(echo "$case_names" | tr ';' ,)" -Drenames="$(echo "$case_renames" | tr ';' ,)" \
        > "$tmp/log" 2>&1 || return 1
      "$tool" compile -C "$tmp/build" > "$tmp/log" 2>&1 || return 1
      cp "$tmp/build/bitmap_names.h" "$tmp/header" ;;
    make)
      (cd "$tmp/src" && "$tool" -f "$source/examples/make/Makefile" \
         VORNIX_BITMAPS="$step" BITMAPS="$(echo "$1" | tr ';' ' ' | sed 's/\$/$$/g')" \
         NAMES="$(echo "$case_names" | tr ';' ' ')" RENAME="$(echo "$case_renames" | tr ';' ' ')" \
         bitmap.inc) > "$tmp/log" 2>&1 || return 1
      cp "$tmp/src/bitmap_names.h" "$tmp/header" ;;
  esac
}

status=0
grep -v '^#' "$source/tests/data/bitmap_naming.txt" > "$tmp/cases"
while IFS='|' read -r files names result; do
  case $way:$files in
    make:*" "*) continue ;;
  esac
  rm -rf "$tmp/src" "$tmp/build" "$tmp/out" "$tmp/header"
  mkdir "$tmp/src" "$tmp/out"
  old_ifs=$IFS; IFS=';'
  for file in $files; do
    mkdir -p "$tmp/src/$(dirname "$file")"
    printf '\0\1\0\1header bytesdata' > "$tmp/src/$file"
  done
  IFS=$old_ifs
  if run_case "$files" "$names"; then
    got=$(sed -n 's/^  X(\([^,]*\),.*/\1/p' "$tmp/header" | tr '\n' ';')
    if [ "$got" != "$result;" ]; then
      echo "$way: $files|$names: the names are '$got', not '$result'"
      cat "$tmp/log"
      status=1
    fi
  else
    # Paths are given as the build tool wrote them; CMake wraps long lines.
    message=$(sed "s|$tmp/src/||g; s|\.\./src/||g" "$tmp/log" | tr -s '\n ' '  ')
    case $result in
      refused:*)
        case $message in
          *"${result#refused:}"*) ;;
          *) echo "$way: $files|$names: no '${result#refused:}' in: $message"; status=1 ;;
        esac ;;
      *) echo "$way: $files|$names failed: $message"; status=1 ;;
    esac
  fi
done < "$tmp/cases"
exit $status
