#!/usr/bin/env bash
# Whole-program timings for the performance goals, as ratios measured in one run:
#   1. otpad -generate -chunks 10000000 against the kernel bound (kernel_bound.c);
#   2. otpad against the peers that draw from the kernel's secure source (a bulk Python version,
#      peer_secrets.py, and a tr | head | fold | paste pipeline over /dev/urandom);
#   3. the default run, otpad -generate, against a static C program that writes one line and
#      against /bin/true;
#   4. peak resident memory of large pads and of the cipher modes on their largest inputs.
# It builds the bench preset (build/bench) first. It needs hyperfine (Debian: apt-get install
# hyperfine), python3 and a C compiler; the test run (.ci/run) needs none of them.
#   bench/run.sh [CHUNKS]     default 10000000
# Absolute times on shared machines vary from run to run; the ratios are what to compare.
set -euo pipefail
cd "$(dirname "$0")/.."

if ! command -v hyperfine >/dev/null; then
  echo "bench/run.sh needs hyperfine: apt-get install hyperfine" >&2
  exit 1
fi
python=$(python3 -c 'import sys; print(sys.executable)')  # past any version manager's shim

cmake --workflow --preset bench >/dev/null
otpad=build/bench/otpad
probes=build/bench/bench
chunks=${1:-10000000}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# hyperfine ARGS... -- COMMANDS...: prints each command's median and its ratio to the first.
compare() {
  local options=()
  while [[ $1 != -- ]]; do options+=("$1"); shift; done
  shift
  # Its warnings about outliers are expected on a shared machine; the medians absorb them.
  if ! hyperfine -N --style none "${options[@]}" --export-json "$work/run.json" "$@" \
    >/dev/null 2>"$work/errors"; then
    cat "$work/errors" >&2
    return 1
  fi
  "$python" - "$work/run.json" <<'EOF'
import json, sys
results = json.load(open(sys.argv[1]))["results"]
base = results[0]["median"]
for r in results:
    print(f"  {r['median'] * 1000:10.2f} ms  {r['median'] / base:6.2f}x  {r['command']}")
EOF
}

echo "1. $chunks chunks against the kernel bound (ratio to the bound; goal: otpad <= 1.5x)"
compare -w 3 -r 40 -- "$probes/kernel_bound $chunks" "$otpad -generate -chunks $chunks"

echo
echo "2. $chunks chunks against the peers (ratio to otpad; goal: every peer >= 2.5x)"
symbols=$((5 * chunks))
compare -w 1 -r 10 -- "$otpad -generate -chunks $chunks" \
  "$python bench/peer_secrets.py $chunks" \
  "bash -c \"tr -dc 'A-Z0-9' </dev/urandom | head -c $symbols | fold -w 5 | paste -d ' ' - - - - - - - - - -\""

echo
echo "3. start-up: the default run (ratio to one_line; goal: otpad <= 1.15x, and <= /bin/true)"
compare -w 100 -r 3000 -- "$probes/one_line" /bin/true "$otpad -generate"

echo
echo "4. peak resident memory (goal: a pad at most its text, 6 bytes a chunk, plus 4 MiB)"
for n in 1 1000000 "$chunks"; do
  kib=$("$probes/peak_rss" "$otpad" -generate -chunks "$n")
  printf '  %10d KiB  -generate -chunks %d: %+d KiB beside the text\n' "$kib" "$n" \
    $((kib - 6 * n / 1024))
done
# The cipher modes on a quarter of, and all of, the longest text one argument can carry (128 KiB).
for key_chunks in 5461 21844; do
  key=$("$otpad" -generate -chunks "$key_chunks")
  message=${key//[^A-Z]/}
  ciphertext=$("$otpad" -encrypt "$message" -key "$key")
  for text in "$message" "$ciphertext"; do
    mode=encrypt
    if [[ $text == "$ciphertext" ]]; then mode=decrypt; fi
    kib=$("$probes/peak_rss" "$otpad" "-$mode" "$text" -key "$key")
    printf '  %10d KiB  -%s, %d + %d bytes of input\n' "$kib" "$mode" "${#text}" "${#key}"
  done
done
