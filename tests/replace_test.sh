#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# How bitmap.inc is replaced, end to end: a run that fails or is ended by a
# signal leaves the previous file exactly as it was and no temporary; a
# reader or a second run never sees a mix; standard output that cannot be
# written gives status 3 with a complete bitmap.inc; links, hard links,
# permissions and an input named bitmap.inc.
#
# usage: replace_test.sh VORNIX EXAMPLES_DIR
set -uo pipefail
vornix=$1
examples=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

expect_file() { # name, expected file
  cmp -s "$1" "$2" || fail "$1 differs from $2"
}
no_leftovers() { # what
  local left
  left=$(find . -name '*.vornix-*' | head -5)
  [ -z "$left" ] || fail "$1: temporaries left: $left"
}

# Inputs: 2000 copies of a full-size bitmap make a long run.
head -c 16 /dev/zero >full.bin
head -c 32768 /dev/urandom >>full.bin
cp "$examples/checker.bin" "$examples/smiley.bin" .
C=$work/checker.bin
S=$work/smiley.bin
long_args=()
for _ in $(seq 2000); do long_args+=("$work/full.bin"); done

# reference NAME ARGS...: clean/NAME is what a clean run over ARGS writes.
mkdir clean
reference() {
  local name=$1
  shift
  (cd clean && "$vornix" "$@" >/dev/null && mv bitmap.inc "$name") ||
    fail "clean run for $name"
}
reference both.inc "$C" "$S"
reference smiley.inc "$S"
printf 'the previous run\n' >previous.inc

# A signal ends a long run at three points: while it waits on its first
# input, in the middle, and before its last input. A FIFO holds the run at
# that point, so the signal lands while the temporary is being written.
signal_case() { # signal name, number, position of the FIFO
  local name=$1 number=$2 position=$3
  cp previous.inc bitmap.inc
  rm -f hold.fifo && mkfifo hold.fifo
  local args=("${long_args[@]:0:$position}" hold.fifo "${long_args[@]:$position}")
  # Asynchronous commands start with SIGINT ignored; a user's run does not.
  env --default-signal=INT "$vornix" "${args[@]}" >run.out 2>run.err &
  local pid=$!
  # Opening the FIFO for writing waits until vornix opens it for reading.
  exec 3>hold.fifo
  kill "-$name" "$pid"
  wait "$pid"
  local status=$?
  exec 3>&-
  [ "$status" -eq $((128 + number)) ] ||
    fail "SIG$name at $position: status $status, not death by the signal"
  expect_file bitmap.inc previous.inc
  if [ "$name" = KILL ]; then
    # Nothing can clean up after SIGKILL: at most the named temporary stays.
    find . -name 'bitmap.inc.vornix-*' -delete
  fi
  no_leftovers "SIG$name at $position"
  [ -s run.err ] && fail "SIG$name at $position: standard error: $(cat run.err)"
}
for position in 0 1000 2000; do
  signal_case INT 2 "$position"
  signal_case TERM 15 "$position"
  signal_case HUP 1 "$position"
  signal_case KILL 9 "$position"
done

# A reader that goes away costs the messages, not the output: bitmap.inc is
# replaced, then the run ends by SIGPIPE, as a pipeline expects. With
# SIGPIPE ignored its status says the messages were lost.
missing_args=()
for i in $(seq 20000); do missing_args+=("m$i.bin"); done
reference with-missing.inc "$C" "$S" "${missing_args[@]}"
cp previous.inc bitmap.inc
"$vornix" "$C" "$S" "${missing_args[@]}" | head -1 >/dev/null
status=${PIPESTATUS[0]}
[ "$status" -eq 141 ] || fail "broken pipe: status $status, not SIGPIPE"
expect_file bitmap.inc clean/with-missing.inc
no_leftovers "broken pipe"
cp previous.inc bitmap.inc
(
  trap '' PIPE
  "$vornix" "$C" "$S" "${missing_args[@]}" | head -1 >/dev/null
  exit "${PIPESTATUS[0]}"
)
status=$?
[ "$status" -eq 3 ] || fail "broken pipe, SIGPIPE ignored: status $status"
expect_file bitmap.inc clean/with-missing.inc

# Standard output closed or full: status 3, bitmap.inc complete.
for how in closed full; do
  rm -f bitmap.inc
  if [ "$how" = closed ]; then
    "$vornix" "$C" "$S" m1.bin m2.bin >&-
  else
    "$vornix" "$C" "$S" m1.bin m2.bin >/dev/full
  fi
  status=$?
  [ "$status" -eq 3 ] || fail "standard output $how: status $status"
  reference two-missing.inc "$C" "$S" m1.bin m2.bin
  expect_file bitmap.inc clean/two-missing.inc
done
# A closed standard input and error do not become files either.
rm -f bitmap.inc
"$vornix" "$C" "$S" <&- 2>&- >run.out
[ $? -eq 0 ] || fail "closed standard input and error"
expect_file bitmap.inc clean/both.inc

# Standard output redirected into bitmap.inc itself.
"$vornix" "$C" "$S" >bitmap.inc
[ $? -eq 0 ] || fail "output into bitmap.inc: status"
expect_file bitmap.inc clean/both.inc

# An input named bitmap.inc is read as it was before the run.
cp "$S" bitmap.inc
"$vornix" "$C" bitmap.inc >/dev/null || fail "input named bitmap.inc"
expect_file bitmap.inc clean/both.inc

# Two runs at once, with different inputs: the result is one of the two.
for round in 1 2 3 4 5; do
  rm -f bitmap.inc
  "$vornix" "$C" "$S" "${long_args[@]:0:300}" >/dev/null &
  first=$!
  "$vornix" "$S" "${long_args[@]:0:300}" >/dev/null &
  second=$!
  wait "$first" || fail "concurrent run $round: first status"
  wait "$second" || fail "concurrent run $round: second status"
  if [ "$round" = 1 ]; then
    reference one.inc "$C" "$S" "${long_args[@]:0:300}"
    reference other.inc "$S" "${long_args[@]:0:300}"
  fi
  cmp -s bitmap.inc clean/one.inc || cmp -s bitmap.inc clean/other.inc ||
    fail "concurrent run $round: bitmap.inc is neither run's output"
  no_leftovers "concurrent run $round"
done

# A reader during a run sees the previous file, then the new one, whole:
# once while the run waits on an input, once while it writes.
reference long.inc "${long_args[@]:0:500}" /dev/null "${long_args[@]:0:500}"
cp previous.inc bitmap.inc
rm -f hold.fifo && mkfifo hold.fifo
"$vornix" "${long_args[@]:0:500}" hold.fifo "${long_args[@]:0:500}" >/dev/null &
pid=$!
exec 3>hold.fifo
for _ in $(seq 50); do
  cmp -s bitmap.inc previous.inc || fail "reader saw a changed file during the run"
done
exec 3>&-
wait "$pid" || fail "run with a reader: status"
expect_file bitmap.inc clean/long.inc
cp previous.inc bitmap.inc
"$vornix" "${long_args[@]:0:500}" /dev/null "${long_args[@]:0:500}" >/dev/null &
pid=$!
reads=0
while kill -0 "$pid" 2>/dev/null; do
  cp bitmap.inc seen.inc 2>/dev/null || fail "reader found no bitmap.inc"
  cmp -s seen.inc previous.inc || cmp -s seen.inc clean/long.inc ||
    fail "reader saw a partial bitmap.inc"
  reads=$((reads + 1))
done
wait "$pid" || fail "run with a busy reader: status"
[ "$reads" -gt 0 ] || echo "note: the run ended before the reader looked"
expect_file bitmap.inc clean/long.inc

# A hard link keeps the old content; the permission bits carry over.
cp previous.inc bitmap.inc
chmod 640 bitmap.inc
ln bitmap.inc other-name.inc
"$vornix" "$C" "$S" >/dev/null || fail "hard link: status"
expect_file bitmap.inc clean/both.inc
expect_file other-name.inc previous.inc
[ "$(stat -c %a bitmap.inc)" = 640 ] || fail "permission bits not kept"
rm -f other-name.inc bitmap.inc
(umask 027 && "$vornix" "$S" >/dev/null)
[ "$(stat -c %a bitmap.inc)" = 640 ] || fail "a new file ignores the umask"

# A symbolic link stays a link, and its target is replaced; the temporary
# is made beside the target. A dangling link gets its target created.
mkdir -p elsewhere
cp previous.inc elsewhere/target.inc
rm -f bitmap.inc
ln -s elsewhere/target.inc bitmap.inc
"$vornix" "$C" "$S" >/dev/null || fail "symbolic link: status"
[ -L bitmap.inc ] || fail "symbolic link replaced by a file"
expect_file elsewhere/target.inc clean/both.inc
rm -f bitmap.inc elsewhere/target.inc
ln -s elsewhere/new.inc bitmap.inc
"$vornix" "$S" >/dev/null || fail "dangling link: status"
[ -L bitmap.inc ] || fail "dangling link replaced by a file"
expect_file elsewhere/new.inc clean/smiley.inc
rm -f bitmap.inc
no_leftovers "links"

# A write that fails part way (a file size limit, SIGXFSZ ignored) and one
# that is ended by SIGXFSZ: both keep the previous file.
cp previous.inc bitmap.inc
(ulimit -f 200 && trap '' XFSZ && "$vornix" "${long_args[@]:0:10}" >run.out)
status=$?
[ "$status" -eq 2 ] || fail "file size limit: status $status"
expect_file bitmap.inc previous.inc
(ulimit -f 200 && exec "$vornix" "${long_args[@]:0:10}" >run.out)
status=$?
[ "$status" -eq $((128 + 25)) ] || fail "SIGXFSZ: status $status"
expect_file bitmap.inc previous.inc
no_leftovers "file size limit"

if [ "$failures" -ne 0 ]; then
  echo "$failures failures"
  exit 1
fi
echo "all replacement cases passed"
