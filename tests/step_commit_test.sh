#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# vornix-bitmaps commits the outputs of a run together, end to end:
#   - an output that cannot be written (a names header of mode 444, a full
#     device, a stamp in a missing directory, ...) fails the run with status
#     1, naming it, and every other output keeps its previous bytes;
#   - SIGTERM, SIGINT or SIGHUP at any moment of a run leaves either the
#     whole previous set or the whole new one, and no temporary;
#   - two runs at once into one directory (a list and the same list
#     reversed) leave the whole set of one of them.
# A set is compared byte for byte with what a clean run of each list writes,
# plain and with --piece-size.
#
# usage: step_commit_test.sh VORNIX_BITMAPS [ROUNDS]
set -uo pipefail
step=$(realpath "$1")
rounds=${2:-100}
work=$(mktemp -d)
chmod 755 "$work"
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
"$step" --help >/dev/null || { echo "FAIL: $step does not run"; exit 1; }

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# 120 bitmap files, each of its own width, height and size, so that no
# file of one list's set equals a file of the other's.
list_a=()
for i in $(seq 1 120); do
  name=b$i.bin
  # shellcheck disable=SC2059
  printf "\\0\\$(printf %o $((i % 250 + 1)))\\0\\$(printf %o $((i * 7 % 250 + 1)))" >"$name"
  head -c 12 /dev/zero >>"$name"
  head -c $((i * 37 % 3000 + 100)) /dev/urandom >>"$name"
  list_a+=("$name")
done
chmod 644 ./*.bin
list_b=()
for ((i = ${#list_a[@]} - 1; i >= 0; i--)); do list_b+=("${list_a[i]}"); done
modes=(plain pieces)
# step_command DIR MODE ARGUMENTS...: sets `command` to the step into DIR,
# plain or in pieces.
step_command() {
  local dir=$1 mode=$2
  shift 2
  command=("$step" -o "$dir")
  [ "$mode" = pieces ] && command+=(--piece-size 30 --pieces 5)
  command+=("$@")
}

# sets/MODE-LIST: the set a clean run writes; its files, in a fixed order.
set_files() { # dir
  (cd "$1" && find . -maxdepth 1 -type f ! -name .vornix-bitmaps.lock | sort)
}
fingerprint() { # dir
  local files
  mapfile -t files < <(set_files "$1")
  (cd "$1" && printf '%s\n' "${files[@]}" && cat "${files[@]}") | cksum
}
declare -A prints
for mode in "${modes[@]}"; do
  for list in a b; do
    declare -n names=list_$list
    mkdir -p "sets/$mode-$list"
    step_command "sets/$mode-$list" "$mode" "${names[@]}"
    "${command[@]}" || fail "clean $mode run of list $list"
    rm -f "sets/$mode-$list/.vornix-bitmaps.lock"
    prints[$mode-$list]=$(fingerprint "sets/$mode-$list")
    unset -n names
  done
done

# What a set in `dir` is: "a", "b" or, when its files are mixed, which
# file comes from where.
which_set() { # dir mode
  local print
  print=$(fingerprint "$1")
  [ "$print" = "${prints[$2-a]}" ] && { echo a; return; }
  [ "$print" = "${prints[$2-b]}" ] && { echo b; return; }
  local file
  for file in $(set_files "sets/$2-a"); do
    if cmp -s "$1/$file" "sets/$2-a/$file"; then
      printf '%s ' "$file:a"
    elif cmp -s "$1/$file" "sets/$2-b/$file"; then
      printf '%s ' "$file:b"
    else
      printf '%s ' "$file:neither"
    fi
  done
}
no_temporaries() { # dir, what
  local left
  left=$(find "$1" "$TMPDIR" -name '.?*.vornix-*' | head -3)
  [ -z "$left" ] || fail "$2: temporaries left: $left"
  rm -f "$1"/.*.vornix-* "$TMPDIR"/.*.vornix-*
}
export TMPDIR=$work/tmp
mkdir -m 1777 "$TMPDIR"

# ---- An output that cannot be written: status 1, the file named, nothing
# replaced. Each row: name, mode, what goes wrong, extra options, the name
# the message gives. `unwritable` runs as another user, since root may
# write any file.
as_nobody=()
if [ "$(id -u)" = 0 ]; then
  if command -v setpriv >/dev/null; then
    as_nobody=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
  fi
fi
failure_case() { # name mode problem option... -- message
  local name=$1 mode=$2 problem=$3
  shift 3
  local options=()
  while [ "$1" != -- ]; do
    options+=("$1")
    shift
  done
  local dir=$work/case-$name
  local named=$2
  [ "${named:0:1}" = / ] || named=$dir/$named
  rm -rf "$dir" && cp -a "sets/$mode-a" "$dir" && chmod 777 "$dir"
  local runner=()
  case $problem in
    unwritable)
      [ "$(id -u)" != 0 ] || [ ${#as_nobody[@]} -gt 0 ] ||
        { echo "skipped: $name (needs setpriv to run as another user)"; return; }
      runner=("${as_nobody[@]}")
      [ "$(id -u)" = 0 ] && chown -R nobody "$dir"
      chmod 444 "$named"
      ;;
  esac
  step_command "$dir" "$mode" "${options[@]}" "${list_b[@]}"
  "${runner[@]}" "${command[@]}" 2>"$work/err"
  local status=$?
  [ "$status" = 1 ] || fail "$name: status $status"
  grep -qF "vornix-bitmaps: $named: cannot be written" "$work/err" ||
    fail "$name: $named not named: $(head -2 "$work/err")"
  [ "$problem" = unwritable ] && chmod 644 "$named"
  local set
  set=$(which_set "$dir" "$mode")
  [ "$set" = a ] || fail "$name: the previous set is not kept: $set"
  no_temporaries "$dir" "$name"
}
failure_case names_header_mode_444 plain unwritable -- bitmap_names.h
failure_case arrays_header_mode_444 pieces unwritable -- bitmap_arrays.h
failure_case last_piece_mode_444 pieces unwritable -- piece4.c
failure_case names_header_full_device plain full \
  --names-header /dev/full -- /dev/full
failure_case stamp_in_missing_dir plain stamp \
  --stamp "$work/no-such-dir/stamp" -- "$work/no-such-dir/stamp"
failure_case stamp_in_missing_dir_pieces pieces stamp \
  --stamp "$work/no-such-dir/stamp" -- "$work/no-such-dir/stamp"
failure_case arrays_header_full_device pieces full \
  --names-header /dev/full -- /dev/full

# ---- Signals at every moment of a run. Each run goes from the set it
# finds to the other list's; the delay before the signal sweeps from the
# program's start to past its end.
signal_loop() { # mode
  local mode=$1 dir=$work/signals-$1
  cp -a "sets/$mode-a" "$dir"
  local round current=a killed=0 signals=(TERM INT HUP)
  for ((round = 0; round < rounds; round++)); do
    local next=b names=("${list_b[@]}")
    [ "$current" = b ] && next=a names=("${list_a[@]}")
    local delay
    delay=$(printf "0.%03d" $((round * 37 % 12 + 1)))
    step_command "$dir" "$mode" "${names[@]}"
    timeout -s "${signals[round % 3]}" "$delay" "${command[@]}" 2>"$work/err"
    local status=$?
    local set
    set=$(which_set "$dir" "$mode")
    case $status in
      0) [ "$set" = "$next" ] || fail "$mode round $round: status 0, set $set" ;;
      124) ((killed++)) ;&
      *)
        [ "$set" = a ] || [ "$set" = b ] ||
          fail "$mode round $round (SIG${signals[round % 3]} after ${delay}s, status $status): mixed set: $set"
        ;;
    esac
    [ "$status" = 0 ] || [ "$status" = 124 ] || [ ! -s "$work/err" ] ||
      fail "$mode round $round: status $status: $(head -2 "$work/err")"
    no_temporaries "$dir" "$mode round $round"
    [ "$set" = a ] || [ "$set" = b ] && current=$set
  done
  echo "signals, $mode: $killed of $rounds runs ended by a signal"
  [ "$killed" -gt 0 ] || fail "$mode: no run was ended by a signal"
}

# ---- Two runs at once into one directory, list A and list B.
concurrency_loop() { # mode
  local mode=$1 dir=$work/concurrent-$1
  mkdir "$dir"
  local round seen_a=0 seen_b=0
  for ((round = 0; round < rounds / 2; round++)); do
    step_command "$dir" "$mode" "${list_a[@]}"
    "${command[@]}" 2>"$work/err-a" &
    local first=$!
    step_command "$dir" "$mode" "${list_b[@]}"
    "${command[@]}" 2>"$work/err-b"
    local second=$?
    wait "$first"
    local first_status=$?
    if [ "$first_status" != 0 ] || [ "$second" != 0 ]; then
      fail "$mode round $round: status $first_status and $second: $(cat "$work/err-a" "$work/err-b" | head -2)"
    fi
    local set
    set=$(which_set "$dir" "$mode")
    case $set in
      a) ((seen_a++)) ;;
      b) ((seen_b++)) ;;
      *) fail "$mode round $round: mixed set: $set" ;;
    esac
    no_temporaries "$dir" "$mode round $round"
  done
  echo "two at once, $mode: list a last $seen_a times, list b $seen_b times"
}

for mode in "${modes[@]}"; do
  signal_loop "$mode"
  concurrency_loop "$mode"
done

[ "$failures" -eq 0 ] && echo "all passed"
[ "$failures" -eq 0 ]
