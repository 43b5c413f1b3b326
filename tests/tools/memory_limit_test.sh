#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The tools under a limit on their address space (prlimit --as): each run gives what it gives
# without the limit, or says "TOOL: not enough memory", status 2, with nothing on standard
# output; never an abort. exhaustive_check runs out on its other threads too, whose failure is
# its own to report.
#
#   memory_limit_test.sh PAD2BITS PAD_STATS EXHAUSTIVE_CHECK
#
# All three built without the sanitizers, whose reservations would not start under a limit.
set -uo pipefail
source "$(dirname "$0")/../harness.sh"

# shellcheck disable=SC2034 # each is read by its name, as ${!tool}
pad2bits=$1 pad_stats=$2 exhaustive_check=$3
make_work

# Inputs: as little as pad_stats tests; enough for the table of whole chunks, which it takes from
# 2^21 chunks on (483 MB); and nothing.
line='ABCDE FGHIJ KLMNO PQRST UVWXY Z0123 45678 9ABCD EFGHI JKLMN'
yes "$line" | head -n 23328 >"$work/least"
yes "$line" | head -n 220000 >"$work/long"
: >"$work/none"

# run KIB TOOL ARGS...: the tool on $input under an address space of KIB KiB (none for 0); its
# status is in $status, its streams in out and err, the times and threads of exhaustive_check
# left out.
run() {
  local kib=$1
  shift
  local limit=()
  ((kib > 0)) && limit=(prlimit --as=$((kib * 1024)))
  "${limit[@]}" "$@" <"$work/$input" 2>"$work/err" |
    sed -E 's/in [0-9.]+ s on [0-9]+ threads$/in # s on # threads/' >"$work/out"
  status=${PIPESTATUS[0]}
}
# judge KIB NAME TOOL ARGS...: as `run`, and a failure unless the run gave what it gives without a
# limit (in want and $want_status) or NAME's one line; $outcome is then "ran" or "refused".
judge() {
  local kib=$1 tool=$2
  run "$kib" "${@:3}"
  outcome=
  if [[ $status == "$want_status" ]] && cmp -s "$work/out" "$work/want"; then
    outcome=ran
  elif [[ $status == 2 && ! -s $work/out && $(cat "$work/err") == "$tool: not enough memory" ]]; then
    outcome=refused
  else
    fail "$tool ${*:4} <$input under $kib KiB: status $status, $(wc -c <"$work/out") bytes," \
      "stderr: $(head -c 300 "$work/err")"
  fi
}

# The least address space a tool starts in: where its --help runs, KiB.
starts() {
  local kib=1024
  until prlimit --as=$((kib * 1024)) "$1" --help >/dev/null 2>&1; do
    kib=$((kib + 256))
    ((kib < 1024 * 1024)) || break
  done
  echo "$kib"
}

# Where the memory a tool needs cannot be had at all: the whole-chunk table, the check's count
# of every chunk value. tool | input | arguments | MiB
while IFS='|' read -r tool input args mib; do
  read -ra arguments <<<"$args"
  program=${!tool}
  run $((mib * 1024)) "$program" "${arguments[@]}"
  [[ $status == 2 && ! -s $work/out && $(cat "$work/err") == "$tool: not enough memory" ]] ||
    fail "$tool $args <$input under $mib MiB: status $status, stderr: $(head -c 300 "$work/err")"
done <<'EOF_CASES'
pad_stats|long||100
exhaustive_check|none|--values 1|100
EOF_CASES

# Every limit in steps from where the tool starts, until it has run a few times: each run is
# either whole or refused in one line, and both come. exhaustive_check starts as many threads as
# the limit leaves room for, and any of them may find too little for its pads.
# tool | input | arguments | step in KiB
while IFS='|' read -r tool input args step; do
  read -ra arguments <<<"$args"
  program=${!tool}
  run 0 "$program" "${arguments[@]}"
  want_status=$status
  mv "$work/out" "$work/want"
  ran=0 refused=0
  for ((kib = $(starts "$program"); ran < 4 && ran + refused < 100; kib += step)); do
    judge "$kib" "$tool" "$program" "${arguments[@]}"
    [[ $outcome == ran ]] && ran=$((ran + 1))
    [[ $outcome == refused ]] && refused=$((refused + 1))
    [[ -n $outcome ]] || break
  done
  # (A run that was neither has failed already.)
  [[ -z $outcome ]] || ((ran > 0 && refused > 0)) ||
    fail "$tool $args <$input: $ran runs whole and $refused refused, from $(starts "$program") KiB"
done <<'EOF_CASES'
pad2bits|least||512
pad_stats|least||512
exhaustive_check|none|--values 5000|8192
EOF_CASES

exit $((failures > 0))
