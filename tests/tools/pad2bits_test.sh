#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The commands' side of pad2bits and pad_stats: exact bytes out for pad text, and for anything
# else a message with line and column on standard error, status 2 and nothing on standard output;
# an input that cannot be read is said to be so, and too little to test is refused.
#
#   pad2bits_test.sh PAD2BITS PAD_STATS
set -uo pipefail
source "$(dirname "$0")/../harness.sh"

pad2bits=$1 pad_stats=$2
make_work

# input (printf format) | expected bytes in hex
while IFS='|' read -r input want; do
  # shellcheck disable=SC2059 # the input is a printf format on purpose
  printf "$input" | "$pad2bits" >"$work/out" 2>"$work/err"
  status=$?
  got=$(od -An -v -tx1 "$work/out" | tr -d ' \n')
  [[ $status == 0 && $got == "$want" && ! -s $work/err ]] ||
    fail "pad2bits on '$input': status $status, bytes '$got' (want '$want'), stderr: $(cat "$work/err")"
done <<'EOF_CASES'
|
BCDEF \n|088642
6789Z 99999 \n|1bcf
55555 AAAAA \n\n|ffffff800000
EOF_CASES

# input (printf format) | the message after the program's name
while IFS='|' read -r input want; do
  for tool in pad2bits pad_stats; do
    # shellcheck disable=SC2059
    printf "$input" | "${!tool}" >"$work/out" 2>"$work/err"
    status=$?
    [[ $status == 2 && ! -s $work/out && $(cat "$work/err") == "$tool: $want" ]] ||
      fail "$tool on '$input': status $status, stdout $(wc -c <"$work/out") bytes, stderr: $(cat "$work/err")"
  done
done <<'EOF_CASES'
abcde \n|line 1, column 1: a small letter is not one of the pad's symbols A-Z and 0-9 (a pad is in capitals)
ABCDE FGHIJ\n|line 1, column 12: expected a space after the group, found a line feed
ABCDE \nFGHI JKLMN \n|line 2, column 1: this group has 4 symbols, not 5
ABCDE \r\n|line 1, column 7: a carriage return is not one of the pad's symbols A-Z and 0-9 (a pad has Unix line ends)
ABCDE FG|line 1, column 7: this group has 2 symbols, not 5
EOF_CASES

# A read that fails is no fault in the pad: standard input | the message after the program's name
while IFS='|' read -r input want; do
  for tool in pad2bits pad_stats; do
    case $input in
      directory) "${!tool}" </ >"$work/out" 2>"$work/err" ;;
      closed) "${!tool}" <&- >"$work/out" 2>"$work/err" ;;
    esac
    status=$?
    [[ $status == 2 && ! -s $work/out && $(cat "$work/err") == "$tool: $want" ]] ||
      fail "$tool on a $input: status $status, stdout $(wc -c <"$work/out") bytes, stderr: $(cat "$work/err")"
  done
done <<'EOF_CASES'
directory|cannot read standard input: is a directory
closed|cannot read standard input: bad file descriptor
EOF_CASES

# A refusal far into the input, read from a pipe: the pieces read well before it reach standard
# output, never a byte of the bad one.
{
  for ((i = 0; i < 60000; i++)); do
    printf 'ABCDE FGHIJ KLMNO PQRST UVWXY Z0123 45678 9ABCD EFGHI JKLMN\n'
  done
  printf 'ABCDE\n'
} >"$work/long"
"$pad2bits" < <(cat "$work/long") >"$work/out" 2>"$work/err"
status=$?
[[ $status == 2 && $(cat "$work/err") == "pad2bits: line 60001, column 6: expected a space after the group, found a line feed" ]] ||
  fail "pad2bits on a long input with a fault at its end: status $status, stderr: $(cat "$work/err")"
written=$(wc -c <"$work/out")
((written > 0 && written <= 60000 * 50 * 168 / 36 / 8)) ||
  fail "pad2bits wrote $written bytes of a long input with a fault at its end"

# Nothing to test is no pass, and neither is too little: pad_stats refuses an input without a
# group, which pad2bits turns into no bits, and one that leaves a statistic short (all but the
# whole chunk's must be computed). 233,280 chunks of whole lines are the least; one a line leaves
# the later chunks of a line none.
line='ABCDE FGHIJ KLMNO PQRST UVWXY Z0123 45678 9ABCD EFGHI JKLMN'
: >"$work/empty"
printf '\n\n' >"$work/empty_lines"
printf 'AAAAA ' >"$work/one"
{
  yes "$line" | head -n 3
  printf 'ABCDE FGHIJ KLMNO PQRST UVWXY \n'
} >"$work/35"
{
  yes "$line" | head -n 23327
  printf '%s \n' "${line% *}"
} >"$work/233279"
yes 'ABCDE ' | head -n 233280 >"$work/one_a_line"
# input | the message after "pad_stats: "
while IFS='|' read -r input want; do
  "$pad_stats" <"$work/$input" >"$work/out" 2>"$work/err"
  status=$?
  [[ $status == 2 && ! -s $work/out && $(cat "$work/err") == "pad_stats: $want" ]] ||
    fail "pad_stats on $input: status $status, stdout: $(head -c 300 "$work/out"), stderr: $(cat "$work/err")"
done <<'EOF_CASES'
empty|the input holds no group: there is nothing to test
empty_lines|the input holds no group: there is nothing to test
one|too little to test: the input holds 1 of the 233280 chunks (1166400 symbols) the statistics need
35|too little to test: the input holds 35 of the 233280 chunks (1166400 symbols) the statistics need
233279|too little to test: the input holds 233279 of the 233280 chunks (1166400 symbols) the statistics need
one_a_line|too little to test: symbols of chunk 2 of a line has 0 of the 180 counts it needs
EOF_CASES

# A group that runs on for megabytes is refused where it began, in the first megabyte: nothing
# is written, as the help says.
head -c 3000000 /dev/zero | tr '\0' A | "$pad2bits" >"$work/out" 2>"$work/err"
status=$?
[[ $status == 2 && ! -s $work/out ]] ||
  fail "pad2bits on 3,000,000 A: status $status, $(wc -c <"$work/out") bytes, stderr: $(cat "$work/err")"

for tool in pad2bits pad_stats; do
  "${!tool}" --help >"$work/out" 2>"$work/err" || fail "$tool --help: status $?"
  "${!tool}" extra </dev/null >"$work/out2" 2>"$work/err"
  status=$?
  [[ $status == 2 && ! -s $work/out2 ]] || fail "$tool with an argument: status $status"
done
"$pad2bits" --help | tr '\n' ' ' | grep -q "only complement the symbol-level tests" ||
  fail "pad2bits --help does not say that the bit batteries only complement the symbol tests"

# pad_stats on one line over and over, the least it tests: every symbol as often as every
# other, but each position of a chunk holds only ten of them.
yes "$line" | head -n 23328 >"$work/cycle"
"$pad_stats" <"$work/cycle" >"$work/out" 2>"$work/err"
status=$?
if [[ $status != 1 ]] || ! grep -q "^symbols at position 1 of a chunk .*FLAGGED" "$work/out"; then
  fail "pad_stats on a repeating line: status $status, $(cat "$work/out")"
fi

exit $((failures > 0))
