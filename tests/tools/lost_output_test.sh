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

# Inputs: a pad that nothing is flagged in, as small as pad_stats tests, from a fixed generator
# (x = 16807 x mod 2^31 - 1, exact in awk's arithmetic); and one line over and over, which
# pad_stats flags.
awk 'BEGIN {
  x = 20240611; a = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"
  for (l = 0; l < 23328; l++) {
    line = ""
    for (g = 0; g < 50; g++) {
      x = (x * 16807) % 2147483647
      line = line substr(a, int(x * 36 / 2147483647) + 1, 1) (g % 5 < 4 || g == 49 ? "" : " ")
    }
    print line
  }
}' >"$work/pad"
yes 'ABCDE FGHIJ KLMNO PQRST UVWXY Z0123 45678 9ABCD EFGHI JKLMN' | head -n 23328 >"$work/cycle"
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
check-randomness|none|0|--build BUILD --batteries stats --symbols 1166400
check-randomness|none|-|--build BUILD --exhaustive
EOF_CASES

exit $((failures > 0))
