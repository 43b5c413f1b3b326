#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Checks the README's worked example of encrypting and decrypting by hand: every value, sum and
# difference in its two tables, and that otpad gives the same ciphertext and plaintext.
#
#   hand_check_test.sh README OTPAD_BINARY
set -euo pipefail
source "$(dirname "$0")/../harness.sh"

readme=$1 binary=$2
alphabet=ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789

value_of() {
  ((${#1} == 1)) || return 1
  local prefix=${alphabet%%"$1"*}
  ((${#prefix} < 36)) || return 1
  echo "${#prefix}"
}

# Prints the rows of the Markdown table whose first column holds $1, one row a line: the label,
# a tab, then the cells separated by spaces.
table_with() {
  awk -v first="$1" '
    function flush(   i, cells, k, label, out) {
      if (!hit) return
      for (i = 2; i < n; i++) {
        k = split(rows[i], cells, "|")
        label = cells[2]; gsub(/^ +| +$/, "", label)
        out = ""
        for (j = 3; j < k; j++) { gsub(/^ +| +$/, "", cells[j]); out = out (j > 3 ? " " : "") cells[j] }
        print label "\t" out
      }
      done = 1
    }
    /^\|/ { rows[n++] = $0; if (index($0, "| " first " |") == 1 && n == 3) hit = 1; next }
    { if (!done) flush(); n = 0; hit = 0 }
    END { if (!done) flush() }
  ' "$readme"
}

# Reads the table into the arrays labels and cells (cells[i] holds row i's cells).
read_table() {
  labels=() cells=()
  local label rest
  while IFS=$'\t' read -r label rest; do
    labels+=("$label")
    cells+=("$rest")
  done < <(table_with "$1")
}

expect_labels() {
  local want=("$@") got
  got=$(printf '%s|' "${labels[@]}")
  [[ $got == "$(printf '%s|' "${want[@]}")" ]] ||
    fail "the table starting with '${want[0]}' has the rows '$got'"
}

# Checks the table just read: the symbols of its first and third rows and their values, their
# combination with `op` (+ or -), the reduction into 0..35, and the resulting symbols. Sets
# `runs` to the three symbol runs: first row, third row, last row.
check_table() {
  local op=$1
  local -a first second av bv sv rv rs
  read -ra first <<<"${cells[0]}"
  read -ra av <<<"${cells[1]}"
  read -ra second <<<"${cells[2]}"
  read -ra bv <<<"${cells[3]}"
  read -ra sv <<<"${cells[4]}"
  read -ra rv <<<"${cells[5]}"
  read -ra rs <<<"${cells[6]}"
  local i n=${#first[@]}
  ((n > 0)) || fail "the table '${labels[0]}' is empty"
  for ((i = 0; i < n; i++)); do
    local a b s r
    a=$(value_of "${first[i]}") || fail "'${first[i]}' is not a symbol"
    b=$(value_of "${second[i]}") || fail "'${second[i]}' is not a symbol"
    [[ ${av[i]-} == "$a" ]] || fail "column $((i + 1)): ${first[i]} has the value $a, not ${av[i]-}"
    [[ ${bv[i]-} == "$b" ]] || fail "column $((i + 1)): ${second[i]} has the value $b, not ${bv[i]-}"
    if [[ $op == + ]]; then s=$((a + b)); else s=$((a - b)); fi
    [[ ${sv[i]-} == "$s" ]] || fail "column $((i + 1)): $a $op $b is $s, not ${sv[i]-}"
    r=$(((s % 36 + 36) % 36))
    [[ ${rv[i]-} == "$r" ]] || fail "column $((i + 1)): $s reduces to $r, not ${rv[i]-}"
    [[ ${rs[i]-} == "${alphabet:r:1}" ]] ||
      fail "column $((i + 1)): the symbol of $r is ${alphabet:r:1}, not ${rs[i]-}"
  done
  runs=("$(printf '%s' "${first[@]}")" "$(printf '%s' "${second[@]}")" "$(printf '%s' "${rs[@]}")")
}

read_table "message symbol"
expect_labels "message symbol" "its value" "key symbol" "its value" sum \
  "less 36 if 36 or more" "ciphertext symbol"
check_table +
message=${runs[0]} key=${runs[1]} ciphertext=${runs[2]}
actual=$("$binary" -encrypt "$message" -key "$key" | tr -d ' ')
[[ $actual == "$ciphertext" ]] || fail "otpad encrypts $message with $key as $actual, not $ciphertext"

read_table "ciphertext symbol"
expect_labels "ciphertext symbol" "its value" "key symbol" "its value" difference \
  "plus 36 if below 0" "message symbol"
check_table -
ciphertext2=${runs[0]} key2=${runs[1]} message2=${runs[2]}
actual=$("$binary" -decrypt "$ciphertext2" -key "$key2")
[[ $actual == "$message2" ]] || fail "otpad decrypts $ciphertext2 with $key2 as $actual, not $message2"
[[ $ciphertext2 == "$ciphertext" && $key2 == "$key" && $message2 == "$message" ]] ||
  fail "the two tables do not show the same example"

echo "$readme: hand check of $message with $key, $failures failed"
((failures == 0))
