#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The programs run under a small stack (ulimit -s), as they may be started with: every mode of
# otpad under 24 KiB, with an empty environment, whose strings take the stack too (the C
# library's own start-up needs some 12 KiB, and otpad has run under 16 KiB); otpad-sheet with
# every extra page under 64 KiB, with a right-to-left title with points and brackets, whose
# ordering and shaping take the most of its stack (some 36 KiB); exhaustive_check, whose threads
# get stacks of that size, under 64 KiB, as the sanitizers' frames are larger.
#
#   small_stack_test.sh OTPAD EXHAUSTIVE_CHECK [OTPAD_SHEET]
#
# OTPAD and OTPAD_SHEET are built without the sanitizers.
set -uo pipefail
source "$(dirname "$0")/harness.sh"

otpad=$1 exhaustive_check=$2 sheet=${3:-}
make_work

# small KIB COMMAND...: the command under a stack of KIB KiB; its status is in $status.
small() {
  local kib=$1
  shift
  status=0
  # shellcheck disable=SC2016 # expanded by the inner shell
  env -i bash -c 'ulimit -s "$1" && shift && exec "$@"' _ "$kib" "$@" \
    <"$work/in" >"$work/out" 2>"$work/err" || status=$?
}
# check WHAT COMMAND...: the command under 24 KiB gives what it gives without a limit: the same
# bytes, or for a pad (WHAT starting with "pad") as many.
check() {
  local what=$1
  shift
  "$@" <"$work/in" >"$work/want" 2>/dev/null
  small 24 "$@"
  if [[ $what == pad* ]]; then
    [[ $(wc -c <"$work/out") == "$(wc -c <"$work/want")" ]] || status="$status, a pad of another size"
  else
    cmp -s "$work/out" "$work/want" || status="$status, other bytes"
  fi
  [[ $status == 0 && ! -s $work/err ]] ||
    fail "$what: status $status, $(wc -c <"$work/out") bytes, stderr: $(head -c 300 "$work/err")"
}

: >"$work/in"
# The arguments take the stack as well: a quarter of it at most.
message=$(head -c 20000 /dev/urandom | tr -dc 'A-Z0-9' | head -c 1000)
key=$(head -c 20000 /dev/urandom | tr -dc 'A-Z0-9' | head -c 1000)
check "pad of 1 chunk" "$otpad" -generate -chunks 1
check "pad of 100000 chunks" "$otpad" -generate -chunks 100000
check "otpad -encrypt" "$otpad" -encrypt "$message" -key "$key"
check "otpad -decrypt" "$otpad" -decrypt "$message" -key "$key"
check "pad (a fresh key) of otpad -encrypt" "$otpad" -encrypt "$message"

if [[ -n $sheet ]]; then
  mkdir -p "$work/home"
  "$otpad" -generate -chunks 12 >"$work/in"
  small 64 env HOME="$work/home" XDG_CACHE_HOME="$work/home" XDG_CONFIG_HOME="$work/home" \
    "$sheet" --table --dice --worksheet --title "שָׁלוֹם (עוֹלָם) 12"
  [[ $status == 0 && ! -s $work/err && $(head -c 5 "$work/out") == %PDF- ]] ||
    fail "otpad-sheet: status $status, $(wc -c <"$work/out") bytes, stderr: $(head -c 300 "$work/err")"
  : >"$work/in"
fi

small 64 env ASAN_OPTIONS="${ASAN_OPTIONS:-}" "$exhaustive_check" --values 1000
[[ $status == 0 && ! -s $work/err && $(tail -n 1 "$work/out") == *": PASSED" ]] ||
  fail "exhaustive_check --values 1000: status $status, stdout: $(cat "$work/out"), stderr: $(head -c 300 "$work/err")"

exit $((failures > 0))
