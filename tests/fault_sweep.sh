#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Fails each system call of a representative run in turn, first to last,
# with strace's fault injection, and checks every outcome:
#   status 0 or 3: bitmap.inc is exactly what a clean run over the files the
#                  run reported found writes (3 only when standard output
#                  failed);
#   status 2:      bitmap.inc is exactly the previous file;
#   EINTR:         the call is retried and the run ends as a clean one;
#   EACCES:        on the temporary, one is made elsewhere and copied in
#                  place, or the run fails with status 2;
#   EBUSY, EXDEV, EPERM on the rename: the new file is copied in place;
#   always:        no temporary left, no crash, no hang.
# Then a second axis: the rename or the link refused (EXDEV, EPERM), so that
# the new content is copied over bitmap.inc in place, combined with each
# later call of the copy failing in turn. A failure there gives status 2;
# bitmap.inc is the previous file unless the copy had begun writing, and a
# status 0 or 3 has the exact clean output. The previous file is longer than
# the new one, so a truncation that fails unseen would leave its tail.
# A failure inside the dynamic loader, before the program runs, ends it
# with the loader's own message; such runs are counted apart.
#
# usage: fault_sweep.sh STRACE VORNIX
set -uo pipefail
strace=$1
vornix=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1

# A large, a small, a missing and a mid-sized file.
head -c 16 /dev/zero >large.bin
head -c 32768 /dev/urandom >>large.bin
printf '\0\10\0\10\0\0\0\0\0\0\0\0\0\0\0\0\252\125\252\125\252\125\252\125' >small.bin
head -c 4016 /dev/urandom >mid.bin
args=("$work/large.bin" "$work/small.bin" "$work/missing.bin" "$work/mid.bin")
printf 'the previous run\n' >previous.inc

mkdir run expected
failures=0
runs=0
loader=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# Counts the calls of `syscall` in a clean run.
count_calls() {
  cp previous.inc run/bitmap.inc
  (cd run && "$strace" -f -qq -o "$work/trace" -e trace="$1" "$vornix" "${args[@]}" \
    >/dev/null 2>&1)
  grep -c "^[0-9]* *$1(" "$work/trace" || true
}

check_run() { # syscall, error, call number
  local what="$1 #$3 = $2"
  cp previous.inc run/bitmap.inc
  (cd run && timeout 20 "$strace" -f -qq -o /dev/null -e trace="$1" \
    -e inject="$1:error=$2:when=$3" "$vornix" "${args[@]}" >"$work/out" 2>"$work/err")
  local status=$?
  runs=$((runs + 1))
  if grep -q 'error while loading shared libraries' "$work/err"; then
    loader=$((loader + 1))
    cmp -s run/bitmap.inc previous.inc || fail "$what: loader failure changed bitmap.inc"
    return
  fi
  [ -s "$work/err" ] && fail "$what: standard error: $(head -3 "$work/err")"
  # An interrupted call is retried: the run is as good as a clean one.
  if [ "$2" = EINTR ] && { [ "$status" -ne 0 ] ||
    ! cmp -s "$work/out" "$work/clean-out"; }; then
    fail "$what: status $status, $(tr '\n' ' ' <"$work/out")"
  fi
  case $status in
    0 | 3)
      # The same run with every file it reported missing really missing.
      local found=()
      local arg
      for arg in "${args[@]}"; do
        if grep -qF "ERROR: [$arg] FILE NOT FOUND" "$work/out"; then
          found+=("$work/really-missing.bin")
        else
          found+=("$arg")
        fi
      done
      (cd expected && rm -f bitmap.inc && "$vornix" "${found[@]}" >/dev/null)
      cmp -s run/bitmap.inc expected/bitmap.inc ||
        fail "$what: status $status but bitmap.inc is not the clean output"
      if [ "$status" -eq 3 ] && [ "$1" != write ] && [ "$1" != close ]; then
        fail "$what: status 3 without a failed write or close"
      fi
      ;;
    2)
      cmp -s run/bitmap.inc previous.inc ||
        fail "$what: status 2 but bitmap.inc is not the previous file"
      grep -qx 'ERROR: \[bitmap.inc\] CANNOT BE WRITTEN' "$work/out" ||
        [ "$1" = write ] || fail "$what: status 2 without its message"
      ;;
    *) fail "$what: status $status" ;;
  esac
  local left
  left=$(find run -name '*.vornix-*')
  [ -z "$left" ] || fail "$what: temporary left: $left"
  rm -f run/*.vornix-* run/.*.vornix-*
}

(cd expected && "$vornix" "${args[@]}" >"$work/clean-out") ||
  [ -s expected/bitmap.inc ] || { echo "FAIL: $vornix does not run"; exit 1; }
for syscall in openat read write pwrite64 pread64 close renameat linkat unlink fchmod \
  ftruncate fallocate; do
  calls=$(count_calls "$syscall")
  errors=(EIO ENOSPC)
  case $syscall in
    openat) errors+=(EINTR EACCES) ;;
    read | write | pwrite64 | pread64 | close) errors+=(EINTR) ;;
    # A refused rename: the new file is copied over bitmap.inc instead.
    renameat) errors+=(EBUSY EXDEV EPERM) ;;
  esac
  for error in "${errors[@]}"; do
    for ((n = 1; n <= calls; n++)); do
      check_run "$syscall" "$error" "$n"
    done
  done
  echo "$syscall: $calls calls, each failed with ${errors[*]}"
done

# The second axis.
head -c 1000000 /dev/urandom >previous.inc
# The numbers of the first and the last call of `syscall` after the refusal.
later_calls() { # refused syscall, its error, syscall
  cp previous.inc run/bitmap.inc
  (cd run && "$strace" -f -qq -o "$work/trace" -e trace="$1,$3" \
    -e inject="$1:error=$2:when=1" "$vornix" "${args[@]}" >/dev/null 2>&1)
  local calls
  calls=$(grep "^[0-9]* *\($1\|$3\)(" "$work/trace")
  local before after
  before=$(sed "/^[0-9]* *$1(/,\$d" <<<"$calls" | grep -c "^[0-9]* *$3(")
  after=$(grep -c "^[0-9]* *$3(" <<<"$calls")
  [ "$1" = "$3" ] && before=1
  echo $((before + 1)) "$after"
}
check_refused_run() { # refused syscall, its error, syscall, error, call number
  local what="$1 = $2, then $3 #$5 = $4"
  cp previous.inc run/bitmap.inc
  (cd run && timeout 20 "$strace" -f -qq -o /dev/null -e trace="$1,$3" \
    -e inject="$1:error=$2:when=1" -e inject="$3:error=$4:when=$5" \
    "$vornix" "${args[@]}" >"$work/out" 2>"$work/err")
  local status=$?
  runs=$((runs + 1))
  grep -q 'error while loading shared libraries' "$work/err" && {
    loader=$((loader + 1))
    return
  }
  [ -s "$work/err" ] && fail "$what: standard error: $(head -3 "$work/err")"
  case $status in
    0 | 3)
      cmp -s run/bitmap.inc expected/bitmap.inc ||
        fail "$what: status $status but bitmap.inc is not the clean output"
      ;;
    2)
      grep -qx 'ERROR: \[bitmap.inc\] CANNOT BE WRITTEN' "$work/out" ||
        fail "$what: status 2 without its message"
      # Only the copy's own writes, its truncation and its close may have
      # changed bitmap.inc by then.
      case $3 in
        pwrite64 | ftruncate | close) ;;
        *) cmp -s run/bitmap.inc previous.inc ||
          fail "$what: status 2 but bitmap.inc is not the previous file" ;;
      esac
      ;;
    *) fail "$what: status $status" ;;
  esac
  # A temporary that the system would not remove stays.
  local left
  left=$(find run "$work/tmp" -name '*.vornix-*')
  [ -z "$left" ] || [ "$3" = unlink ] || fail "$what: temporary left: $left"
  rm -f run/.*.vornix-* "$work"/tmp/.*.vornix-*
}
(cd expected && rm -f bitmap.inc && "$vornix" "${args[@]}" >/dev/null)
mkdir -p "$work/tmp"
export TMPDIR=$work/tmp
for refusal in renameat:EXDEV renameat:EPERM linkat:EPERM; do
  refused=${refusal%:*}
  refused_error=${refusal#*:}
  for syscall in openat pread64 pwrite64 ftruncate fallocate fstatfs close unlink; do
    read -r first last < <(later_calls "$refused" "$refused_error" "$syscall")
    errors=(EIO)
    case $syscall in pwrite64 | fallocate) errors+=(ENOSPC) ;; esac
    for error in "${errors[@]}"; do
      for ((n = first; n <= last; n++)); do
        check_refused_run "$refused" "$refused_error" "$syscall" "$error" "$n"
      done
    done
  done
  echo "$refused refused with $refused_error, then each later call failed"
done

echo "$runs runs ($loader failed in the dynamic loader), $failures failures"
[ "$failures" -eq 0 ]
