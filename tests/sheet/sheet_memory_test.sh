#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Memory running out at each place where otpad-sheet, or a library below it, allocates: the
# allocation-failure shim fails one allocation of a run of a small pad with every extra page,
# and every such run gives the whole PDF (status 0, the same bytes as the run without a failure,
# nothing on standard error) or "otpad-sheet: not enough memory", status 2 and nothing on
# standard output.
#
# Spared, never failed, are the allocations of the libraries that take no failure as something
# to report, and so can only be given room beforehand (the program checks the room before any of
# them runs): GLib, which ends the process by design, with GObject and Pango on top of it, which
# take none from the libraries they call either; and fontconfig, which Pango sets the words
# through, and which under a failed allocation crashes (in FcConfigAppFontAddFile,
# FcConfigSubstituteWithPat, FcConfigSetCurrent) or adds a face that FreeType opened only in
# part, so that words go missing from the page.
#
# A run makes some 35,000 allocations that may fail, from some 140 places (its caller and
# theirs), too many to fail one by one in a test of seconds: the first and the last allocation
# from each place are failed, and with --every, every one (some ten minutes on 6 cores). What
# the libraries here are known to do wrong is counted apart (the list below) and told.
#
#   sheet_memory_test.sh OTPAD_SHEET_UNSANITIZED OTPAD ALLOC_FAIL_SO [--every]
#
# Every run has its own HOME and XDG directories (otpad-sheet reads and writes none of them, nor
# any font setup or cache).
set -uo pipefail
source "$(dirname "$0")/../harness.sh"

sheet=$1 otpad=$2 shim=$3 every=${4:-}
make_work
jobs=6
# The same run makes the same allocations only at the same addresses: some of the libraries'
# tables are laid out by them.
same_addresses=(setarch "$(uname -m)" -R)
"${same_addresses[@]}" true 2>/dev/null || {
  echo "SKIP: setarch cannot turn off address-space randomisation here"
  exit 77
}

# run DIR [VARIABLE=VALUE...]: otpad-sheet with every extra page on the pad, in DIR, which gets
# its own home; standard output, standard error and the status are left in DIR.
run() {
  local dir=$1
  shift
  mkdir -p "$dir/home" "$dir/cache" "$dir/config"
  local status=0
  "${same_addresses[@]}" env HOME="$dir/home" XDG_CACHE_HOME="$dir/cache" XDG_CONFIG_HOME="$dir/config" \
    XDG_DATA_HOME="$dir/home" LD_PRELOAD="$shim" "$@" \
    timeout 60 "$sheet" --table --dice --worksheet --title "Alice to Bob" \
    <"$work/pad" >"$dir/out" 2>"$dir/err" || status=$?
  echo "$status" >"$dir/status"
}

# One run with its Nth allocation failed; prints a line, with where the allocation was, for a
# run that went wrong.
# shellcheck disable=SC2317 # run by xargs
one() {
  local n=$1 dir=$work/runs/$1 status problem=
  run "$dir" OTPAD_FAIL_ALLOCATION="$n" OTPAD_ALLOCATION_TRACE="$dir/trace"
  status=$(cat "$dir/status")
  if [[ $status == 0 ]]; then
    if ! cmp -s "$dir/out" "$work/reference/out" || [[ -s $dir/err ]]; then
      problem="status 0 with $(wc -c <"$dir/out") bytes (the whole PDF has"
      problem+=" $(wc -c <"$work/reference/out"))"
    fi
  elif [[ $status != 2 || -s $dir/out || $(cat "$dir/err") != "otpad-sheet: not enough memory" ]]; then
    problem="status $status, $(wc -c <"$dir/out") bytes on standard output"
  fi
  if [[ -n $problem ]]; then
    local err trace known
    err=$(head -n 3 "$dir/err" | cut -c 1-200 | tr '\n' '|')
    # The frames as "libcairo.so.2(+0x224f4)", one after the other.
    trace=$(sed 's/^.*\///; s/\[0x[0-9a-f]*\]$//' "$dir/trace" 2>/dev/null | tr '\n' ' ')
    known=$(while IFS='|' read -r signature why; do
      [[ $trace == *"$signature"* ]] && echo "known: $why" && break
    done <"$work/known")
    echo "${known:-allocation $n: $problem, standard error: $err; failed in: ${trace:0:400}}"
  fi
  rm -rf "$dir"
}

# What the libraries of this machine are known to do wrong when an allocation fails, which the
# program cannot see: the failed call's stack, in part | what then goes wrong. A run that goes
# wrong so is counted apart, and told once.
cat >"$work/known" <<'EOF_KNOWN'
libcairo.so.2(+0x224f4) libcairo.so.2(+0x1f0e2) libcairo.so.2(+0x1f7bd)|cairo (1.16.0 of Debian 12) drops a failed allocation while setting out a scaled font's first glyphs and reports success: the word is missing from the page, status 0
EOF_KNOWN

"$otpad" -generate -chunks 12 >"$work/pad"
# The run without a failure, twice, which lists the places.
run "$work/reference" OTPAD_ALLOCATION_SITES="$work/sites"
run "$work/again" OTPAD_ALLOCATION_SITES="$work/sites-again"
if [[ $(cat "$work/reference/status") != 0 || -s $work/reference/err ||
  ! -s $work/reference/out ]]; then
  fail "without a failure: status $(cat "$work/reference/status"), stderr: $(cat "$work/reference/err")"
  exit 1
fi
total=$(wc -l <"$work/sites")
# The Nth allocation is the same from run to run only if the runs make the same allocations.
cmp -s "$work/sites" "$work/sites-again" ||
  fail "two runs made different allocations: $total and $(wc -l <"$work/sites-again")"
if [[ $every == --every ]]; then
  awk '{ print NR }' "$work/sites" >"$work/chosen"
else
  awk '{ if (!($1 in first)) first[$1] = NR; last[$1] = NR }
    END { for (s in first) { print first[s]; print last[s] } }' "$work/sites" |
    sort -nu >"$work/chosen"
fi

export -f one run
export work sheet shim
export same_addresses_text="${same_addresses[*]}"
mkdir "$work/runs"
# shellcheck disable=SC2016 # expanded by the workers
xargs -P "$jobs" -I{} bash -c 'read -ra same_addresses <<<"$same_addresses_text"; one {}' <"$work/chosen" >"$work/outcomes"
grep '^known: ' "$work/outcomes" | sort | uniq -c
grep -v '^known: ' "$work/outcomes" >"$work/bad"
sort -n -k 2 "$work/bad" | head -n 20 | while read -r line; do echo "FAIL: $line"; done >&2
failures=$((failures + $(wc -l <"$work/bad")))
echo "otpad-sheet with one of $(wc -l <"$work/chosen") of its $total allocations failed:" \
  "$failures went wrong"
exit $((failures > 0))
