#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Checks an otpad built for another machine, run under qemu-user, against the native build: its
# pads have the exact layout and uniform symbols, and messages encrypted by either build decrypt
# with the other. A fault of byte order or word size in the chunk loop, or a loop that only one
# machine runs, shows here. qemu-user maps no vDSO, so the system call serves the random bytes.
#
#   cross_test.sh [--dynamic] FOREIGN_OTPAD QEMU NATIVE_OTPAD
# for example
#   cross_test.sh build/release-aarch64/otpad qemu-aarch64-static build/release/otpad
# The foreign program must be static, unless --dynamic allows a dynamically linked one (for a C
# library that cannot link a static PIE); qemu then finds the target's libraries in the
# directory that QEMU_LD_PREFIX names (/usr/s390x-linux-gnu, say).
set -euo pipefail
source "$(dirname "$0")/../harness.sh"

static=1
if [[ ${1-} == --dynamic ]]; then
  static=0
  shift
fi
foreign=$1 qemu=$2 native=$3
require '%s is not installed: skipped' "$qemu" readelf
# Each check counts as failed when it reported one failure or more.
passed=0 failed=0
check() {
  local before=$failures
  "$@"
  if ((failures == before)); then passed=$((passed + 1)); else failed=$((failed + 1)); fi
}
run_foreign() { "$qemu" "$foreign" "$@"; }

machine() { readelf -h "$1" | sed -n 's/^ *Machine: *//p'; }
foreign_machine=$(machine "$foreign")
native_machine=$(machine "$native")

# Really of another machine, and static as released.
built_as_released() {
  [[ $foreign_machine != "$native_machine" ]] ||
    fail "$foreign is for this machine ($native_machine)"
  if ((static)); then
    ! readelf -lW "$foreign" | grep -q 'INTERP' || fail "$foreign asks for a dynamic loader"
  fi
  readelf -hW "$foreign" | grep -q 'DYN (' || fail "$foreign is not position-independent"
}
check built_as_released

# The layout of a pad of `chunks` groups as otpad prints it, every symbol as X: groups of five
# followed by a space, every tenth by a line feed instead, then the line feed of the output.
layout() {
  awk -v chunks="$1" 'BEGIN {
    for (i = 1; i <= chunks; i++) printf "%s", (i % 10 == 0 ? "XXXXX\n" : "XXXXX ")
    print ""
  }'
}
as_layout() { tr 'A-Z0-9' 'X'; }

pad_of_25() {
  local pad
  pad=$(run_foreign -generate -chunks 25 | as_layout; echo .)
  [[ $pad == "$(layout 25; echo .)" ]] ||
    fail "-generate -chunks 25 is not 25 groups of five in lines of ten:"$'\n'"${pad%.}"
}
check pad_of_25

# The default pad, and one large enough for many blocks of random words: the layout, and every
# symbol near its share. 600,000 symbols give each an expected 16,667, with a standard deviation
# of 127, so a bound of 5 % (6.5 deviations) does not fail by chance.
large_pads() {
  local pad counts expected low high
  pad=$(run_foreign -generate | as_layout; echo .)
  [[ $pad == "$(layout 200; echo .)" ]] || fail "the default pad is not 200 groups"
  local file
  file=$(mktemp)
  run_foreign -generate -chunks 120000 >"$file"
  cmp -s <(as_layout <"$file") <(layout 120000) || fail "a pad of 120000 groups is out of shape"
  counts=$(tr -cd 'A-Z0-9' <"$file" | fold -w 1 | sort | uniq -c)
  rm -f "$file"
  [[ $(wc -l <<<"$counts") -eq 36 ]] || fail "not all 36 symbols in 600,000"
  expected=$((600000 / 36)) low=$((expected * 95 / 100)) high=$((expected * 105 / 100))
  while read -r count symbol; do
    ((count >= low && count <= high)) ||
      fail "$symbol appears $count times in 600,000 symbols, not about $expected"
  done <<<"$counts"
}
check large_pads

message="meet me at the old mill at nine 0123456789"
plaintext=MEETMEATTHEOLDMILLATNINE0123456789

# Either build decrypts what the other encrypted, with a pad from the foreign build; with one key
# both builds write the same ciphertext.
round_trip_with_key() {
  local key ours theirs
  key=$(run_foreign -generate -chunks 10)
  ours=$(run_foreign -encrypt "$message" -key "$key")
  theirs=$("$native" -encrypt "$message" -key "$key")
  [[ $ours == "$theirs" ]] || fail "the ciphertexts differ: '$ours' here, '$theirs' natively"
  [[ $("$native" -decrypt "$ours" -key "$key") == "$plaintext" ]] ||
    fail "the native build does not decrypt '$ours' with '$key'"
  [[ $(run_foreign -decrypt "$theirs" -key "$key") == "$plaintext" ]] ||
    fail "the foreign build does not decrypt '$theirs' with '$key'"
}
check round_trip_with_key

# Without a key the foreign build makes one and prints it before the ciphertext.
round_trip_new_key() {
  local output key ciphertext
  output=$(run_foreign -encrypt "$message")
  [[ $(sed -n 1p <<<"$output") == "GENERATED NEW KEY SINCE NONE WAS SPECIFIED:" ]] ||
    fail "no generated key in: $output"
  key=$(sed -n '2,/^$/p' <<<"$output")
  ciphertext=$(tail -n 1 <<<"$output")
  [[ $("$native" -decrypt "$ciphertext" -key "$key") == "$plaintext" ]] ||
    fail "the native build does not decrypt '$ciphertext' with the generated '$key'"
}
check round_trip_new_key

echo "$foreign ($foreign_machine) under $qemu"
echo "cross: $passed passed, $failed failed"
((failed == 0))
