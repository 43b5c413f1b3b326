#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Every randomness tool says when what it found is lost: with standard output on /dev/full or
# closed, one line on standard error, "TOOL: cannot write to standard output: REASON", and
# status 3, which none of their verdicts has. Written out, each case has its own status.
#
#   lost_output_test.sh BUILD_DIR CHECK_RANDOMNESS
set -uo pipefail
source "$(dirname "$0")/../harness.sh"

build=$1 check_randomness=$2
make_work

# Inputs: a short pad that nothing is flagged in, and one line over and over, which pad_stats
# flags.
printf 'ABCDE FGHIJ KLMNO PQRST UVWXY Z0123 45678 9ABCD EFGHI JKLMN\nABCDE FGHIJ \n' >"$work/pad"
for ((i = 0; i < 2000; i++)); do
  printf 'ABCDE FGHIJ KLMNO PQRST UVWXY Z0123 45678 9ABCD EFGHI JKLMN\n'
done >"$work/cycle"
: >"$work/none"

# Runs a case with standard output as $1 says (a file, full or closed); its status is in $status.
run_case() {
  local out=$1
  shift
  # A run that ignored the lost output would go on to the whole exhaustive check: cut it short.
  case $out in
    file) timeout 120 "$@" <"$work/$input" >"$work/out" 2>"$work/err" ;;
    full) timeout 120 "$@" <"$work/$input" >/dev/full 2>"$work/err" ;;
    closed) timeout 120 "$@" <"$work/$input" >&- 2>"$work/err" ;;
  esac
  status=$?
  # check-randomness leaves its logs in the build tree.
  local logs
  logs=$(sed -n 's/^logs: //p' "$work/err")
  if [[ -n $logs ]]; then rm -rf "$logs"; fi
}

# tool | standard input | status when written (- for a run too long to make here) | arguments
while IFS='|' read -r tool input written args; do
  case $tool in
    check-randomness) program=$check_randomness ;;
    *) program=$build/tools/$tool ;;
  esac
  read -ra arguments <<<"${args//BUILD/$build}"
  name="$tool ${args//BUILD/build}"
  if [[ $written != - ]]; then
    run_case file "$program" "${arguments[@]}"
    [[ $status == "$written" && -s $work/out ]] ||
      fail "$name, written: status $status (want $written), $(wc -c <"$work/out") bytes," \
        "stderr: $(cat "$work/err")"
  fi
  for out in full closed; do
    run_case "$out" "$program" "${arguments[@]}"
    reason="no space left on device"
    [[ $out == closed ]] && reason="bad file descriptor"
    want="$tool: cannot write to standard output: $reason"
    # The line is the last on standard error and the only one about the output; check-randomness
    # reports its progress there before it.
    last=$(tail -n 1 "$work/err")
    others=$(grep -civ -e '^logs: ' -e '^running ' "$work/err")
    [[ $status == 3 && $last == "$want" && $others == 1 ]] ||
      fail "$name, stdout $out: status $status (want 3), stderr: $(cat "$work/err")"
  done
done <<'EOF_CASES'
pad2bits|pad|0|
pad2bits|none|0|--help
pad_stats|pad|0|
pad_stats|cycle|1|
pad_stats|none|0|--help
exhaustive_check|none|0|--values 1000
exhaustive_check|none|0|--help
check-randomness|none|0|--help
check-randomness|none|0|--build BUILD --batteries stats --symbols 100
check-randomness|none|-|--build BUILD --exhaustive
EOF_CASES

exit $((failures > 0))
