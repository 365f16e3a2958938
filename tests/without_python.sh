#!/bin/sh
# SPDX-License-Identifier: MIT
# Runs a command with no Python on PATH: every program of PATH but python*
# is linked into a directory of its own, which becomes the whole PATH. A
# build step that needed Python fails then. (Meson itself still runs: its
# script names its interpreter by full path.)
#   without_python.sh <command> <argument>...
set -eu
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
old_ifs=$IFS
IFS=:
for path_dir in $PATH; do
  for program in "$path_dir"/*; do
    name=${program##*/}
    case $name in python*|pypy*) continue ;; esac
    [ -x "$program" ] && [ ! -e "$dir/$name" ] && ln -s "$program" "$dir/$name"
  done
done
IFS=$old_ifs
PATH=$dir
export PATH
if command -v python3 > /dev/null || command -v python > /dev/null; then
  echo "python is still on PATH"; exit 1
fi
"$@"
