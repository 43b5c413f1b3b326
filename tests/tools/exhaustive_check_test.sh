#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# exhaustive_check on the words of a few values: every chunk loop the processor runs is checked
# and reported by name, and its command line is strict.
#
#   exhaustive_check_test.sh EXHAUSTIVE_CHECK
set -uo pipefail
source "$(dirname "$0")/../harness.sh"

exhaustive_check=$1
make_work

# The loops this machine should run, as the kernel reports the processor: the vector loop needs
# AVX2 and the kernel's saving of its registers, which is when /proc/cpuinfo lists it.
loops=(scalar)
avx2=0
if [[ $(uname -m) == x86_64 ]] && grep -qw avx2 /proc/cpuinfo; then
  loops+=(AVX2)
  avx2=1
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
  want+=("every chunk loop this machine runs ($ran): PASSED")
  got=$(sed -E 's/in [0-9.]+ s on [0-9]+ threads$/in # s on # threads/' "$work/out")
  [[ $status == 0 && $got == "$(printf '%s\n' "${want[@]}")" && ! -s $work/err ]] ||
    fail "--values $values: status $status, stdout:"$'\n'"$(cat "$work/out")"$'\n'"stderr: $(cat "$work/err")"
done <<'EOF_CASES'
1|72|1
1000|71031|31
EOF_CASES

# A bad command line: the usage on standard error, status 2, nothing run.
for args in "--values 0" "--values 60466177" "--values 12x" "--values -5" "--values" "extra" \
  "--values 1 --values 2"; do
  read -ra arguments <<<"$args"
  "$exhaustive_check" "${arguments[@]}" >"$work/out" 2>"$work/err"
  status=$?
  if [[ $status != 2 || -s $work/out ]] || ! grep -q "^Usage: exhaustive_check" "$work/err"; then
    fail "$args: status $status, stdout $(wc -c <"$work/out") bytes, stderr: $(cat "$work/err")"
  fi
done
"$exhaustive_check" --help >"$work/out" 2>"$work/err"
status=$?
if [[ $status != 0 || -s $work/err ]] || ! grep -q "3: standard output" "$work/out"; then
  fail "--help: status $status, stdout: $(cat "$work/out")"
fi

exit $((failures > 0))
