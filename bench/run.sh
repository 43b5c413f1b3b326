#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Whole-program timings for the performance goals, as ratios measured in one run:
#   1. otpad -generate against the floor (floor.c, also at otpad's 4 random bytes a chunk; each
#      the faster of its runs through the vDSO and through the system call) and the kernel bound
#      (kernel_bound.c), for 10^5 to 10^8 chunks, interleaved (interleave.py);
#   2. otpad against the peers that draw from the kernel's secure source (a bulk Python version,
#      peer_secrets.py, and a tr | head | fold | paste pipeline over /dev/urandom);
#   3. the default run, otpad -generate, against a static C program that writes one line and
#      against /bin/true;
#   4. peak resident memory of large pads and of the cipher modes on their largest inputs;
#   5. the cipher modes on the longest inputs one argument carries, against a static C program
#      that is handed the same arguments and writes one line, interleaved.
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

echo "1. -generate against the floor (floor.c; goal at 10^7 chunks: otpad <= 1.35x the floor"
echo "   and <= 1.08x the draw's floor, floor.c at otpad's 4.0017 random bytes a chunk). Each"
echo "   floor is the faster of its two paths to the kernel's generator, the vDSO's getrandom"
echo "   and the system call: which is faster depends on the kernel. The table's ratios are to"
echo "   its first line"
for n in 100000 1000000 10000000 100000000; do
  rounds=40
  # A second a run, and the runs that scatter most: the kernel's zeroing of 600 MB of fresh pages
  # takes from 0.1 to 0.7 seconds on a shared machine.
  if ((n >= 100000000)); then rounds=20; fi
  echo "  $n chunks:"
  "$python" bench/interleave.py -w 2 -r "$rounds" -j "$work/floors.json" -- \
    "$probes/floor" vdso "$n" ::: "$probes/floor" syscall "$n" \
    ::: "$probes/floor" vdso "$n" 4.0017 ::: "$probes/floor" syscall "$n" 4.0017 \
    ::: "$probes/kernel_bound" "$n" ::: "$otpad" -generate -chunks "$n"
  "$python" - "$work/floors.json" <<'EOF'
import json, sys
medians = [median for _, median in json.load(open(sys.argv[1]))]
vdso, syscall, draw_vdso, draw_syscall, _, otpad = medians
for name, by_vdso, by_syscall in (("the floor", vdso, syscall),
                                  ("the draw's floor", draw_vdso, draw_syscall)):
    faster, path = (by_vdso, "vdso") if by_vdso <= by_syscall else (by_syscall, "syscall")
    print(f"    {name}: {path} (vdso/syscall {by_vdso / by_syscall:.2f}x),"
          f" otpad {otpad / faster:.2f}x it")
EOF
done

echo
echo "2. $chunks chunks against the peers (ratio to otpad; goal: every peer >= 2.5x)"
symbols=$((5 * chunks))
compare -w 1 -r 10 -- "$otpad -generate -chunks $chunks" \
  "$python bench/peer_secrets.py $chunks" \
  "bash -c \"tr -dc 'A-Z0-9' </dev/urandom | head -c $symbols | fold -w 5 | paste -d ' ' - - - - - - - - - -\""

echo
echo "3. start-up: the default run (ratio to one_line; goal: otpad <= 1.15x, and <= /bin/true),"
echo "   each program as a file just written, and as one read back from disk"
# Interleaved, like the pads: hyperfine's runs of one command after the other let a change in the
# machine's pace between them move the ratio by several hundredths. A program starts faster from
# a file whose pages came into the page cache by being written than from one the kernel read back
# (fewer page faults: 31 against 36 for otpad, 24 against 26 for one_line), so a build that
# rewrote one program and not the other moved the ratio by up to a tenth. Here all three are
# copied, so that they are in the same state, and timed again once evicted from the cache.
mkdir "$work/startup"
cp "$probes/one_line" /bin/true "$otpad" "$work/startup/"
for state in "just written" "read back from disk"; do
  if [[ $state != "just written" ]]; then
    "$python" - "$work/startup"/* <<'EOF'
import os, sys
for path in sys.argv[1:]:
    fd = os.open(path, os.O_RDONLY)
    os.fsync(fd)
    os.posix_fadvise(fd, 0, 0, os.POSIX_FADV_DONTNEED)
    os.close(fd)
EOF
  fi
  echo "  $state:"
  "$python" bench/interleave.py -w 100 -r 2000 -l one_line -l /bin/true -l "otpad -generate" -- \
    "$work/startup/one_line" ::: "$work/startup/true" ::: "$work/startup/otpad" -generate
done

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

echo
echo "5. the cipher modes on 131071-byte inputs, the longest one argument carries (ratio to one_line"
echo "   handed the same arguments; goal: otpad <= 3.0x, the keyless encrypt <= that plus its pad)"
# A key cut from a pad, and a message of the same shape in lower case: 109226 symbols each.
"$otpad" -generate -chunks 21846 | head -c 131071 >"$work/key"
"$otpad" -generate -chunks 21846 | head -c 131071 | tr '[:upper:]' '[:lower:]' >"$work/message"
"$otpad" -encrypt "$(<"$work/message")" -key "$(<"$work/key")" | tr -d '\n' >"$work/ciphertext"
message=$(<"$work/message")
spaces=${message//[^ ]/}
pad_chunks=$(((${#message} - ${#spaces} + 4) / 5))
for mode in encrypt decrypt; do
  text=message
  if [[ $mode == decrypt ]]; then text=ciphertext; fi
  echo "  -$mode, $(wc -c <"$work/$text") + $(wc -c <"$work/key") bytes:"
  "$python" bench/interleave.py -w 20 -r 300 -l "one_line -$mode TEXT -key KEY" \
    -l "otpad -$mode TEXT -key KEY" -- "$probes/one_line" "-$mode" "@$work/$text" -key "@$work/key" \
    ::: "$otpad" "-$mode" "@$work/$text" -key "@$work/key"
done
echo "  -encrypt without a key, $(wc -c <"$work/message") bytes, and its pad alone:"
"$python" bench/interleave.py -w 20 -r 300 -l "one_line -encrypt TEXT" -l "otpad -encrypt TEXT" \
  -l "otpad -generate -chunks $pad_chunks" -- "$probes/one_line" -encrypt "@$work/message" \
  ::: "$otpad" -encrypt "@$work/message" ::: "$otpad" -generate -chunks "$pad_chunks"
