#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# exhaustive_check on the words of a few values: every chunk loop the processor runs is checked
# and reported by name, a generator that is wrong on purpose fails with status 1, also through
# check-randomness, the check runs where no thread may start, and its command line is strict.
#
#   exhaustive_check_test.sh EXHAUSTIVE_CHECK EXHAUSTIVE_CHECK_WRONG CHECK_RANDOMNESS
#
# EXHAUSTIVE_CHECK_WRONG is the check built on a generator that is handed word 1000 (of the value
# 14) twice.
set -uo pipefail
source "$(dirname "$0")/../harness.sh"

exhaustive_check=$1 wrong=$2 check_randomness=$3
make_work

# The check's lines in FILE, with the times and threads left out.
normalised() { sed -E 's/in [0-9.]+ s on [0-9]+ threads$/in # s on # threads/' "$@"; }

# The loops this machine should run, as the kernel reports the processor: each vector loop needs
# its instructions and the kernel's saving of their registers, which is when /proc/cpuinfo lists
# them.
loops=(scalar)
avx2=0 avx512=0
flags=$(grep -m 1 '^flags' /proc/cpuinfo)
if [[ $(uname -m) == x86_64 && " $flags " == *" avx2 "* ]]; then
  loops+=(AVX2)
  avx2=1
fi
if [[ $(uname -m) == x86_64 && " $flags " == *" avx512f "* && " $flags " == *" avx512bw "* &&
  " $flags " == *" avx512vbmi "* ]]; then
  loops+=(AVX-512)
  avx512=1
fi
ran=$(printf '%s, ' "${loops[@]}")
ran=${ran%, }

# values | words | rejected: the words of the first K values, 72 for each of those that have 72
# (the value 0 among them: its word 0 is rejected).
while IFS='|' read -r values words rejected; do
  # A run that went past its values could take hours here: cut it short.
  timeout 120 "$exhaustive_check" --values "$values" >"$work/out" 2>"$work/err"
  status=$?
  want=()
  for loop in "${loops[@]}"; do
    want+=("$loop loop: $words words gave $((values * 71)) chunks ($rejected rejected) in # s on # threads")
    want+=("$loop loop: the first $values of the 60466176 chunk values came exactly 71 times, and no other: PASSED")
  done
  ((avx2)) || want+=("AVX2 loop: not run: this machine does not run it")
  ((avx512)) || want+=("AVX-512 loop: not run: this machine does not run it")
  want+=("every chunk loop this machine runs ($ran): PASSED")
  got=$(normalised "$work/out")
  [[ $status == 0 && $got == "$(printf '%s\n' "${want[@]}")" && ! -s $work/err ]] ||
    fail "--values $values: status $status, stdout:"$'\n'"$(cat "$work/out")"$'\n'"stderr: $(cat "$work/err")"
done <<'EOF_CASES'
1|72|1
1000|71031|31
EOF_CASES

# The wrong generator: value 14 comes 72 times, and each loop, and the whole, FAILED, status 1:
# from the check itself, and from check-randomness --exhaustive, which passes the check's status
# on.
want=()
for loop in "${loops[@]}"; do
  want+=("$loop loop: value 14 came 72 times")
  want+=("$loop loop: 71031 words gave 71001 chunks (30 rejected) in # s on # threads")
  want+=("$loop loop: 1 of the first 1000 values did not come 71 times (from 71 to 72), and 0 others came: FAILED")
done
((avx2)) || want+=("AVX2 loop: not run: this machine does not run it")
((avx512)) || want+=("AVX-512 loop: not run: this machine does not run it")
want+=("chunk loops that failed: $ran (of $ran): FAILED")
mkdir -p "$work/build/tools"
ln -s "$wrong" "$work/build/tools/exhaustive_check"
timeout 120 "$wrong" --values 1000 >"$work/out" 2>"$work/err"
status=$?
[[ $status == 1 && $(normalised "$work/out") == "$(printf '%s\n' "${want[@]}")" && ! -s $work/err ]] ||
  fail "the wrong generator: status $status, stdout:"$'\n'"$(cat "$work/out")"$'\n'"stderr: $(cat "$work/err")"
for check in wrong right; do
  [[ $check == right ]] && ln -sf "$exhaustive_check" "$work/build/tools/exhaustive_check"
  timeout 120 "$check_randomness" --build "$work/build" --exhaustive --values 1000 >"$work/out" 2>"$work/err"
  status=$?
  verdict=$(tail -n 1 "$work/out")
  if [[ $check == wrong ]]; then
    [[ $status == 1 && $verdict == *": FAILED" ]] ||
      fail "check-randomness --exhaustive on the wrong generator: status $status, last line: $verdict"
  else
    [[ $status == 0 && $verdict == "every chunk loop this machine runs ($ran): PASSED" ]] ||
      fail "check-randomness --exhaustive --values 1000: status $status, last line: $verdict"
  fi
  [[ ! -s $work/err && $(head -n 1 "$work/out") == "exhaustive check on "*" cores:" ]] ||
    fail "check-randomness --exhaustive ($check): stderr: $(cat "$work/err")"
done

# Where no thread may start, under a limit of one process for the user (which root is not held
# to: the run is then made as nobody), the check runs on its own thread. The leak checker of a
# sanitized build needs a thread of its own at exit.
as_user=()
((EUID == 0)) && as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
if "${as_user[@]}" true 2>/dev/null; then
  ASAN_OPTIONS=detect_leaks=0 timeout 120 "${as_user[@]}" prlimit --nproc=1 "$exhaustive_check" \
    --values 1000 >"$work/out" 2>"$work/err"
  status=$?
  [[ $status == 0 && $(grep -c "in [0-9.]* s on 1 threads$" "$work/out") == "${#loops[@]}" &&
    $(tail -n 1 "$work/out") == *": PASSED" && ! -s $work/err ]] ||
    fail "with no thread to start: status $status, stdout: $(cat "$work/out"), stderr: $(cat "$work/err")"
else
  echo "not checked: a run as nobody (setpriv cannot switch users here)"
fi

# A bad command line: the usage on standard error, status 2, nothing run. One taken would run
# the whole check, for hours here: it is cut short, and fails with status 124.
for args in "--values 0" "--values 60466177" "--values 12x" "--values -5" "--values" "extra" \
  "--values 1 --values 2"; do
  read -ra arguments <<<"$args"
  timeout 30 "$exhaustive_check" "${arguments[@]}" >"$work/out" 2>"$work/err"
  status=$?
  if [[ $status != 2 || -s $work/out ]] || ! grep -q "^Usage: exhaustive_check" "$work/err"; then
    fail "$args: status $status, stdout $(wc -c <"$work/out") bytes, stderr: $(cat "$work/err")"
  fi
done
timeout 30 "$exhaustive_check" --help >"$work/out" 2>"$work/err"
status=$?
if [[ $status != 0 || -s $work/err ]] || ! grep -q "3: standard output" "$work/out"; then
  fail "--help: status $status, stdout: $(cat "$work/out")"
fi

exit $((failures > 0))
