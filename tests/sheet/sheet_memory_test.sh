#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Memory running out at each place where otpad-sheet, or any library below it, allocates: the
# allocation-failure shim fails one allocation of a run, and every such run gives the whole PDF
# (status 0, the same bytes as the run without a failure, nothing on standard error) or
# "otpad-sheet: not enough memory", status 2 and nothing on standard output. No library is
# spared. cairo writes some parts of a file otherwise when an allocation fails, as a glyph's
# characters in a span of their own rather than in the font's table: a PDF of other bytes whose
# pages draw and read back the same (pdftoppm, pdftotext -bbox) is counted apart, and told. Two runs are swept: a small pad with every extra page and a left-to-right title, and
# one with a title of both directions, Hebrew with points and Arabic, which FriBidi orders and
# HarfBuzz shapes with more of the faces' tables, and is dated (SOURCE_DATE_EPOCH), as a
# reproducible build dates its sheets.
#
# A run makes some 40,000 allocations that may fail, most of them cairo's as it draws, from some
# 200 places (its caller and theirs), too many to fail one by one in a test of seconds: the first
# and the last allocation from each place are failed, and with --every, every one (some eight
# minutes on 6 cores). What the libraries here are known to do wrong is counted apart (the list
# below) and told. Not swept: a right-to-left title with brackets, as FriBidi 1.0.8 does not
# check the allocation it makes for each pair of brackets in such a line, and ends the process
# with SIGSEGV when it fails (the program does not ask FriBidi about a left-to-right line, such
# as all of its own words).
#
#   sheet_memory_test.sh OTPAD_SHEET_UNSANITIZED OTPAD ALLOC_FAIL_SO [--every]
#
# Every run has its own HOME and XDG directories (otpad-sheet reads and writes none of them, nor
# any font setup or cache).
set -uo pipefail
source "$(dirname "$0")/../harness.sh"

sheet=$1 otpad=$2 shim=$3 every=${4:-}
require 'SKIP: %s is missing (apt-get install poppler-utils)' pdftoppm pdftotext
make_work
jobs=6
# The same run makes the same allocations only at the same addresses: some of the libraries'
# tables are laid out by them.
same_addresses=(setarch "$(uname -m)" -R)
"${same_addresses[@]}" true 2>/dev/null || {
  echo "SKIP: setarch cannot turn off address-space randomisation here"
  exit 77
}

# run DIR [VARIABLE=VALUE...]: otpad-sheet with the options of the case ($options, words
# separated by ';') and its date ($date, SOURCE_DATE_EPOCH's value, or none when empty) on the
# pad, in DIR, which gets its own home; standard output, standard error and the status are left
# in DIR.
run() {
  local dir=$1 arguments
  shift
  IFS=';' read -ra arguments <<<"$options"
  mkdir -p "$dir/home" "$dir/cache" "$dir/config"
  local status=0
  "${same_addresses[@]}" env HOME="$dir/home" XDG_CACHE_HOME="$dir/cache" XDG_CONFIG_HOME="$dir/config" \
    XDG_DATA_HOME="$dir/home" ${date:+SOURCE_DATE_EPOCH="$date"} LD_PRELOAD="$shim" "$@" \
    timeout 60 "$sheet" "${arguments[@]}" <"$work/pad" >"$dir/out" 2>"$dir/err" || status=$?
  echo "$status" >"$dir/status"
}

# What a reader sees of the PDF $1: a digest of its pages drawn and of its words and their places.
# shellcheck disable=SC2317 # run by xargs
seen() {
  { pdftoppm -r 50 -gray "$1" | md5sum && pdftotext -bbox "$1" - | md5sum; } 2>/dev/null |
    paste -sd ' '
}

# One run with its Nth allocation failed; prints a line, with where the allocation was, for a
# run that went wrong.
# shellcheck disable=SC2317 # run by xargs
one() {
  local n=$1 dir=$case_dir/runs/$1 status problem=
  run "$dir" OTPAD_FAIL_ALLOCATION="$n" OTPAD_ALLOCATION_TRACE="$dir/trace"
  status=$(cat "$dir/status")
  if [[ $status == 0 && ! -s $dir/err ]] && ! cmp -s "$dir/out" "$case_dir/reference/out" &&
    [[ $(seen "$dir/out") == "$(cat "$case_dir/reference/seen")" ]]; then
    echo "the same pages in other bytes"
    rm -rf "$dir"
    return
  elif [[ $status == 0 ]]; then
    if ! cmp -s "$dir/out" "$case_dir/reference/out" || [[ -s $dir/err ]]; then
      problem="status 0 with $(wc -c <"$dir/out") bytes (the whole PDF has"
      problem+=" $(wc -c <"$case_dir/reference/out"))"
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
export -f one run seen
export work sheet shim
export same_addresses_text="${same_addresses[*]}"
# name | SOURCE_DATE_EPOCH, or nothing | the options, separated by ';'
cases=(
  "every extra page||--table;--dice;--worksheet;--title;Alice to Bob"
  "a title of both directions|1700000000|--title;שָׁלוֹם مَرْحَبًا 12 Pad"
)
for row in "${cases[@]}"; do
  IFS='|' read -r name date options <<<"$row"
  case_dir=$work/case-${name//[^a-z]/-}
  mkdir -p "$case_dir/runs"
  export case_dir date options
  # The run without a failure, twice, which lists the places.
  run "$case_dir/reference" OTPAD_ALLOCATION_SITES="$case_dir/sites"
  run "$case_dir/again" OTPAD_ALLOCATION_SITES="$case_dir/sites-again"
  if [[ $(cat "$case_dir/reference/status") != 0 || -s $case_dir/reference/err ||
    ! -s $case_dir/reference/out ]]; then
    fail "$name, without a failure: status $(cat "$case_dir/reference/status"), stderr: $(cat "$case_dir/reference/err")"
    continue
  fi
  seen "$case_dir/reference/out" >"$case_dir/reference/seen"
  total=$(wc -l <"$case_dir/sites")
  # The Nth allocation is the same from run to run only if the runs make the same allocations.
  cmp -s "$case_dir/sites" "$case_dir/sites-again" ||
    fail "$name: two runs made different allocations: $total and $(wc -l <"$case_dir/sites-again")"
  if [[ $every == --every ]]; then
    awk '{ print NR }' "$case_dir/sites" >"$case_dir/chosen"
  else
    awk '{ if (!($1 in first)) first[$1] = NR; last[$1] = NR }
      END { for (s in first) { print first[s]; print last[s] } }' "$case_dir/sites" |
      sort -nu >"$case_dir/chosen"
  fi
  # shellcheck disable=SC2016 # expanded by the workers
  xargs -P "$jobs" -I{} bash -c 'read -ra same_addresses <<<"$same_addresses_text"; one {}' \
    <"$case_dir/chosen" >"$case_dir/outcomes"
  grep -e '^known: ' -e '^the same pages' "$case_dir/outcomes" | sort | uniq -c
  grep -v -e '^known: ' -e '^the same pages' "$case_dir/outcomes" >"$case_dir/bad"
  sort -n -k 2 "$case_dir/bad" | head -n 20 | while read -r line; do echo "FAIL: $name: $line"; done >&2
  wrong=$(wc -l <"$case_dir/bad")
  failures=$((failures + wrong))
  echo "otpad-sheet, $name, with one of $(wc -l <"$case_dir/chosen") of its $total allocations" \
    "failed: $wrong went wrong"
done
exit $((failures > 0))
