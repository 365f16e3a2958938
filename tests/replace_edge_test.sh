#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Replacing bitmap.inc at the edges, end to end: another user's link in a
# sticky directory, directories that take no new files (mode 555,
# chattr +i, a read-only bind mount), a refused rename (a bind-mounted file,
# another user's file in a sticky directory), an append-only directory,
# every signal that ends the process, no /dev/null, a broken pipe, a link to
# /dev/stdout, a long target name and a default ACL. Every case checks the
# status, bitmap.inc byte for byte (the previous file or the complete new
# one) and that no file was left that was not there before, beside it or in
# the temporary directory. Cases that need root, or a tool or file system
# feature this machine lacks, say why they are skipped.
#
# usage: replace_edge_test.sh VORNIX EXAMPLES_DIR [STRACE]
# (VORNIX_SANITIZED set: a sanitizer build, which handles SIGSEGV, SIGBUS
# and SIGFPE itself)
set -uo pipefail
vornix=$1
examples=$2
strace=${3:-}
work=$(mktemp -d)
chmod 755 "$work"
mounts=()
attributes=()
saved_protected=""
cleanup() {
  local entry
  for entry in "${attributes[@]}"; do chattr -i -a "$entry" 2>/dev/null; done
  for ((i = ${#mounts[@]} - 1; i >= 0; i--)); do umount "${mounts[i]}" 2>/dev/null; done
  [ -n "$saved_protected" ] && sysctl -q fs.protected_symlinks="$saved_protected"
  rm -rf "$work"
}
trap cleanup EXIT
cd "$work" || exit 1

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
skip() { echo "skipped: $*"; }
is_root() { [ "$(id -u)" = 0 ]; }

# The temporary directory of every run, checked to be empty afterwards.
export TMPDIR=$work/tmp
mkdir -m 1777 "$TMPDIR"

# Inputs, readable by every user.
cp "$examples/checker.bin" "$examples/smiley.bin" .
head -c 16 /dev/zero >full.bin
head -c 32768 /dev/urandom >>full.bin
chmod 644 ./*.bin
C=$work/checker.bin
S=$work/smiley.bin
long_args=()
for _ in $(seq 400); do long_args+=("$work/full.bin"); done
printf 'the previous run\n' >previous.inc

mkdir clean
reference() { # name args...: clean/NAME is what a clean run over ARGS writes
  local name=$1
  shift
  (cd clean && "$vornix" "$@" >/dev/null && mv bitmap.inc "$name") ||
    fail "clean run for $name"
}
reference both.inc "$C" "$S"
reference long.inc "${long_args[@]}"
chmod -R a+rX clean

# listing DIR...: every name in the directories, for the leftover check.
listing() { find "$@" "$TMPDIR" -mindepth 1 -maxdepth 1 2>/dev/null | sort; }

# check NAME STATUS EXPECTED-STATUS FILE EXPECTED-CONTENT BEFORE-LISTING DIR...
check() {
  local name=$1 status=$2 expected=$3 file=$4 content=$5 before=$6
  shift 6
  [ "$status" = "$expected" ] || fail "$name: status $status, expected $expected"
  cmp -s "$file" "$content" || fail "$name: $file is not $content"
  local after
  after=$(listing "$@")
  [ "$after" = "$before" ] ||
    fail "$name: files left: $(comm -13 <(echo "$before") <(echo "$after") | tr '\n' ' ')"
}

as_user() { # user command...: runs the command as another user
  local user=$1
  shift
  setpriv --reuid="$user" --regid="$(id -g "$user")" --clear-groups "$@"
}

# A program that cannot start (a build directory that another user cannot
# reach) would leave the FIFO cases below waiting for ever: it fails here.
"$vornix" >/dev/null 2>&1
[ $? = 1 ] || { echo "FAIL: $vornix does not run"; exit 1; }
if is_root; then
  # Through env, as the cases run it: setpriv itself may still reach it.
  as_user nobody env "$vornix" >/dev/null 2>&1
  [ $? = 1 ] || {
    echo "FAIL: user nobody cannot run $vornix: a directory on its path is closed to other users"
    exit 1
  }
fi

# open_hold PID: opens the write end of hold.fifo as descriptor 3, which
# waits until the run PID has opened its read end. Should the run end
# first, or not get there within 20 seconds, a watchdog opens the read end
# itself, so that nothing waits for ever, and the case fails.
open_hold() {
  local pid=$1
  local flags=$work/hold-flags
  mkdir -p "$flags" && rm -f "$flags"/*
  (
    for _ in $(seq 200); do
      [ -e "$flags/opened" ] && exit 0
      local state=Z
      read -r _ _ state _ <"/proc/$pid/stat" 2>/dev/null
      [ "$state" = Z ] && break
      sleep 0.1
    done
    [ -e "$flags/opened" ] && exit 0
    : >"$flags/gave-up"
    exec 4<hold.fifo
  ) &
  local watchdog=$!
  exec 3>hold.fifo
  : >"$flags/opened"
  wait "$watchdog"
  if [ -e "$flags/gave-up" ]; then
    fail "the run did not open its FIFO: it ended first, or took over 20 s"
    return 1
  fi
}

# 1. Another user's link in a sticky, world-writable directory, with
# fs.protected_symlinks on: refused as the shell refuses it.
if ! is_root; then
  skip "the link protection case needs root (sysctl, another user)"
elif ! saved_protected=$(sysctl -n fs.protected_symlinks 2>/dev/null) ||
  ! sysctl -q fs.protected_symlinks=1 2>/dev/null; then
  saved_protected=""
  skip "fs.protected_symlinks cannot be set here"
else
  mkdir -m 1777 sticky
  mkdir -m 700 victim
  printf 'my notes\n' >victim/notes.txt
  cp victim/notes.txt notes.expected
  as_user nobody ln -s "$work/victim/notes.txt" sticky/bitmap.inc
  if (cd sticky && echo x >bitmap.inc) 2>/dev/null; then
    fail "protected link: the shell itself was let through"
  fi
  before=$(listing sticky victim)
  (cd sticky && "$vornix" "$C" >/dev/null)
  check "protected link" $? 2 victim/notes.txt notes.expected "$before" sticky victim
  sysctl -q fs.protected_symlinks="$saved_protected"
  saved_protected=""
fi

# 3. Directories that take no new files. The file itself is writable, so
# the run writes it: a complete new file, or after a failure or a signal
# the previous one, never a cut one. `setup` makes $dir/bitmap.inc hold the
# previous run; `runner` runs a command as the case's user.
no_new_files_cases() { # label dir runner...
  local label=$1 dir=$2
  shift 2
  local before
  cp previous.inc "$dir/bitmap.inc"
  before=$(listing "$dir")
  (cd "$dir" && "$@" "$vornix" "$C" "$S" >/dev/null)
  check "$label: run" $? 0 "$dir/bitmap.inc" clean/both.inc "$before" "$dir"

  cp previous.inc "$dir/bitmap.inc"
  (cd "$dir" && ulimit -f 200 && trap '' XFSZ && "$@" "$vornix" "${long_args[@]}" >/dev/null)
  check "$label: file size limit, SIGXFSZ ignored" $? 2 "$dir/bitmap.inc" previous.inc \
    "$before" "$dir"
  { (cd "$dir" && ulimit -f 200 && exec "$@" "$vornix" "${long_args[@]}" >/dev/null); } 2>/dev/null
  check "$label: SIGXFSZ" $? $((128 + 25)) "$dir/bitmap.inc" previous.inc "$before" "$dir"

  local signal number
  for signal in INT TERM; do
    number=$(kill -l "$signal")
    rm -f hold.fifo && mkfifo -m 666 hold.fifo
    (cd "$dir" && exec "$@" env --default-signal=INT "$vornix" "${long_args[@]}" \
      "$work/hold.fifo" >/dev/null) &
    local pid=$!
    open_hold "$pid"
    kill "-$signal" "$pid"
    wait "$pid" 2>/dev/null
    local status=$?
    exec 3>&-
    rm -f hold.fifo
    check "$label: SIG$signal" "$status" $((128 + number)) "$dir/bitmap.inc" previous.inc \
      "$before" "$dir"
  done

  # A full temporary directory: the run fails and the file stays.
  if is_root && mkdir -p small && mount -t tmpfs -o size=64k,mode=1777 tmpfs small; then
    mounts+=("$work/small")
    (cd "$dir" && TMPDIR=$work/small "$@" "$vornix" "${long_args[@]}" >/dev/null)
    check "$label: full temporary directory" $? 2 "$dir/bitmap.inc" previous.inc \
      "$before" "$dir" small
    umount small && unset 'mounts[-1]'
  fi

  # A link to the file from a directory that does take files.
  mkdir -p "links-$label"
  chmod 777 "links-$label"
  ln -sf "$work/$dir/bitmap.inc" "links-$label/bitmap.inc"
  cp previous.inc "$dir/bitmap.inc"
  before=$(listing "$dir" "links-$label")
  { (cd "links-$label" && ulimit -f 200 && exec "$@" "$vornix" "${long_args[@]}" >/dev/null); } \
    2>/dev/null
  check "$label: link, SIGXFSZ" $? $((128 + 25)) "$dir/bitmap.inc" previous.inc "$before" \
    "$dir" "links-$label"
  (cd "links-$label" && "$@" "$vornix" "$C" "$S" >/dev/null)
  check "$label: link" $? 0 "$dir/bitmap.inc" clean/both.inc "$before" "$dir" "links-$label"
  [ -L "links-$label/bitmap.inc" ] || fail "$label: the link was replaced"
}

if is_root; then
  mkdir ro-dir
  cp previous.inc ro-dir/bitmap.inc
  chown nobody ro-dir/bitmap.inc
  chmod 555 ro-dir
  no_new_files_cases "mode 555, as another user" ro-dir \
    setpriv --reuid=nobody --regid=nogroup --clear-groups
  chmod 755 ro-dir

  mkdir immutable
  if chattr +i immutable 2>/dev/null; then
    attributes+=("$work/immutable")
    chattr -i immutable
    : >immutable/bitmap.inc
    chattr +i immutable
    no_new_files_cases "chattr +i" immutable env
    chattr -i immutable
  else
    skip "chattr +i: the file system takes no attributes"
  fi

  # A read-only bind mount of a directory, with a writable file bound over
  # one of its names, as a container's volumes give it.
  mkdir bound-source bound
  : >bound-source/bitmap.inc
  cp previous.inc host.inc
  if mount --bind bound-source bound && mounts+=("$work/bound") &&
    mount -o remount,bind,ro bound && mount --bind host.inc bound/bitmap.inc; then
    mounts+=("$work/bound/bitmap.inc")
    no_new_files_cases "read-only bind mount" bound env
    cmp -s host.inc bound/bitmap.inc || fail "read-only bind mount: the host file differs"
  else
    skip "read-only bind mount: mount refused"
  fi
else
  skip "directories that take no new files: need root (another user, chattr, mounts)"
fi

# 6. The rename refused: a bind-mounted single file (EBUSY) and another
# user's writable file in a sticky directory (EPERM). The shell writes
# them, and so does the run.
if is_root; then
  mkdir single
  cp previous.inc single-host.inc
  : >single/bitmap.inc
  if mount --bind single-host.inc single/bitmap.inc; then
    mounts+=("$work/single/bitmap.inc")
    before=$(listing single)
    (cd single && "$vornix" "$C" "$S" >/dev/null)
    check "bind-mounted file" $? 0 single-host.inc clean/both.inc "$before" single
    umount single/bitmap.inc && unset 'mounts[-1]'
  else
    skip "bind-mounted file: mount refused"
  fi
  mkdir -m 1777 shared
  cp previous.inc shared/bitmap.inc
  chown nobody shared/bitmap.inc
  chmod 666 shared/bitmap.inc
  before=$(listing shared)
  (cd shared && as_user daemon "$vornix" "$C" "$S" >/dev/null)
  check "another user's file in a sticky directory" $? 0 shared/bitmap.inc clean/both.inc \
    "$before" shared
  [ "$(stat -c %U shared/bitmap.inc)" = nobody ] || fail "sticky directory: owner changed"
else
  skip "refused renames: need root (mounts, other users)"
fi

# 5. An append-only directory: an existing file is written in place, a new
# one linked in; nothing is added beside them.
mkdir append
if is_root && chattr +a append 2>/dev/null; then
  attributes+=("$work/append")
  chattr -a append
  cp previous.inc append/bitmap.inc
  chattr +a append
  before=$(listing append)
  (cd append && "$vornix" "$C" "$S" >/dev/null)
  check "append-only directory" $? 0 append/bitmap.inc clean/both.inc "$before" append
  for _ in 1 2 3; do (cd append && "$vornix" "$C" "$S" >/dev/null); done
  check "append-only directory, three more runs" $? 0 append/bitmap.inc clean/both.inc \
    "$before" append
  chattr -a append
  rm append/bitmap.inc
  chattr +a append
  before=$(listing append)
  (cd append && "$vornix" "$C" "$S" >/dev/null)
  after=$(listing append)
  cmp -s append/bitmap.inc clean/both.inc || fail "append-only directory, new file: content"
  [ "$after" = "$(printf '%s\n%s' "$before" append/bitmap.inc | sed '/^$/d' | sort)" ] ||
    fail "append-only directory, new file: files left: $after"
  chattr -a append
else
  skip "append-only directory: needs root and chattr"
fi

# 5. Every signal whose default action ends the process removes the
# temporary and then ends it by that signal, while the run waits on an
# input. On a file system with unnamed temporaries there is no name to
# remove, so the cases run again with the unnamed one refused (strace
# injects EOPNOTSUPP into that open), which gives a named one.
signals=(HUP INT QUIT ILL TRAP ABRT USR1 USR2 PIPE ALRM TERM XCPU XFSZ VTALRM PROF SYS
         RTMIN RTMIN+3 RTMAX)
# A sanitizer keeps its own handlers for these, which report and exit, and
# vornix leaves a handler it finds in place.
if [ -n "${VORNIX_SANITIZED:-}" ]; then
  skip "SIGSEGV, SIGBUS, SIGFPE: the sanitizers handle them in this build"
else
  signals+=(SEGV BUS FPE)
fi
tmpfile_call=""
if [ -n "$strace" ]; then
  mkdir count
  cp previous.inc count/bitmap.inc
  tmpfile_call=$(cd count && "$strace" -qq -o "$work/trace" -e trace=openat "$vornix" "$C" \
    >/dev/null 2>&1; grep -n 'O_TMPFILE' "$work/trace" | head -1 | cut -d: -f1)
fi
signal_case() { # signal, named|unnamed
  local signal=$1 kind=$2 number
  number=$(kill -l "$signal")
  mkdir -p "signal-$kind"
  cp previous.inc "signal-$kind/bitmap.inc"
  local before
  before=$(listing "signal-$kind")
  rm -f hold.fifo && mkfifo hold.fifo
  local runner=()
  if [ "$kind" = named ]; then
    runner=("$strace" -qq -o /dev/null -e trace=openat
            -e inject="openat:error=EOPNOTSUPP:when=$tmpfile_call")
  fi
  (cd "signal-$kind" && exec env --default-signal=INT "${runner[@]}" "$vornix" "$C" \
    "$work/hold.fifo" "$S" >/dev/null 2>"$work/run.err") &
  local pid=$!
  open_hold "$pid"
  local target=$pid
  if [ "$kind" = named ]; then
    # The signal goes to the program, not to strace.
    target=$(pgrep -P "$pid" -x vornix || echo "$pid")
    local left
    left=$(find "signal-$kind" -name '.bitmap.inc.vornix-*')
    [ -n "$left" ] || fail "SIG$signal ($kind): no named temporary during the run"
  fi
  kill "-$signal" "$target"
  wait "$pid" 2>/dev/null
  local status=$?
  exec 3>&-
  check "SIG$signal ($kind)" "$status" $((128 + number)) "signal-$kind/bitmap.inc" \
    previous.inc "$before" "signal-$kind"
}
for signal in "${signals[@]}"; do signal_case "$signal" unnamed; done
if [ -n "$tmpfile_call" ]; then
  for signal in "${signals[@]}"; do signal_case "$signal" named; done
else
  skip "named temporaries under signals: no strace, or no O_TMPFILE here"
fi

# 4. No /dev/null and standard output closed: the messages are lost, never
# written into bitmap.inc.
reference missing.inc "$C" missing.bin "$S"
if is_root && unshare -m true 2>/dev/null; then
  mkdir nodev
  before=$(listing nodev)
  (cd nodev && unshare -m sh -c 'mount -t tmpfs none /dev && exec "$0" "$@" >&-' \
    "$vornix" "$C" missing.bin "$S")
  check "no /dev, standard output closed" $? 3 nodev/bitmap.inc clean/missing.inc \
    "$(printf '%s\n%s' "$before" nodev/bitmap.inc | sed '/^$/d' | sort)" nodev
else
  skip "no /dev: needs root and unshare -m"
fi

# 8. A reader that leaves early: the output is in place every time, and the
# pipeline sees SIGPIPE.
mkdir piped
for try in $(seq 20); do
  cp previous.inc piped/bitmap.inc
  before=$(listing piped)
  (cd piped && "$vornix" missing.bin "$C" "$S" "${long_args[@]:0:20}" | grep -q ERROR)
  status=${PIPESTATUS[0]}
  reference piped.inc missing.bin "$C" "$S" "${long_args[@]:0:20}"
  # grep may read everything before it leaves, or leave before the end.
  [ "$status" = 0 ] || [ "$status" = 141 ] || fail "broken pipe, try $try: status $status"
  check "broken pipe, try $try" 0 0 piped/bitmap.inc clean/piped.inc "$before" piped
done
rm -f clean/piped.inc

# 7. bitmap.inc a link to /dev/stdout, standard output a pipe: the output
# is written into the pipe, after no message, before the final empty line.
mkdir stdout-link
ln -s /dev/stdout stdout-link/bitmap.inc
(cd stdout-link && "$vornix" "$C" "$S" | cat >"$work/piped.out")
[ "${PIPESTATUS[0]}" = 0 ] || fail "link to /dev/stdout: status ${PIPESTATUS[0]}"
cat clean/both.inc <(echo) | cmp -s - piped.out || fail "link to /dev/stdout: what the pipe got"
[ -L stdout-link/bitmap.inc ] || fail "link to /dev/stdout: the link was replaced"

# A link to nothing: writing through it creates the file it names, but a
# run ended by a signal leaves no file there.
mkdir -p dangling/elsewhere
ln -s elsewhere/new.inc dangling/bitmap.inc
before=$(listing dangling dangling/elsewhere)
rm -f hold.fifo && mkfifo hold.fifo
(cd dangling && exec "$vornix" "$C" "$work/hold.fifo" >/dev/null) &
pid=$!
open_hold "$pid"
kill -TERM "$pid"
wait "$pid" 2>/dev/null
status=$?
exec 3>&-
[ "$status" = 143 ] || fail "dangling link, SIGTERM: status $status"
[ "$(listing dangling dangling/elsewhere)" = "$before" ] ||
  fail "dangling link, SIGTERM: files left: $(ls -A dangling/elsewhere)"
(cd dangling && "$vornix" "$C" "$S" >/dev/null)
check "dangling link" $? 0 dangling/elsewhere/new.inc clean/both.inc \
  "$(printf '%s\n%s' "$before" dangling/elsewhere/new.inc | sed '/^$/d' | sort)" \
  dangling dangling/elsewhere

# 7. A link to a file whose name has 242 to 255 bytes.
mkdir -p long-names/target
for length in 242 250 255; do
  name=$(printf 'n%.0s' $(seq "$length"))
  cp previous.inc "long-names/target/$name"
  ln -sfn "target/$name" long-names/bitmap.inc
  before=$(listing long-names long-names/target)
  (cd long-names && "$vornix" "$C" "$S" >/dev/null)
  check "target name of $length bytes" $? 0 "long-names/target/$name" clean/both.inc \
    "$before" long-names long-names/target
  rm "long-names/target/$name"
done

# 7. A new bitmap.inc in a directory with a default ACL gets what any new
# file gets there; a replaced one keeps its permission bits.
mkdir acl
if setfacl -d -m u::rw,g::rw,o::r acl 2>/dev/null; then
  (cd acl && umask 077 && touch reference && "$vornix" "$C" >/dev/null)
  [ "$(stat -c %a acl/bitmap.inc)" = "$(stat -c %a acl/reference)" ] ||
    fail "default ACL: mode $(stat -c %a acl/bitmap.inc), a new file gets $(stat -c %a acl/reference)"
  [ "$(getfacl -c acl/bitmap.inc 2>/dev/null)" = "$(getfacl -c acl/reference 2>/dev/null)" ] ||
    fail "default ACL: the ACL differs from a new file's"
  chmod 604 acl/bitmap.inc
  (cd acl && "$vornix" "$C" >/dev/null)
  [ "$(stat -c %a acl/bitmap.inc)" = 604 ] || fail "default ACL: replaced file's mode not kept"
else
  skip "default ACL: the file system takes no ACLs"
fi

if [ "$failures" -ne 0 ]; then
  echo "$failures failures"
  exit 1
fi
echo "all edge cases passed"
