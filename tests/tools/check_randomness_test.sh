#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# check-randomness earns its table: a bad option is one line and status 2, and so is a program
# that is not built or a battery that fails, refuses or reads short, on the source under test or
# on the reference, with no row and nothing on standard output; a table gives what each battery
# read. The stats battery, which needs nothing but the
# build, is run here, and ent where it is installed.
#
#   check_randomness_test.sh BUILD_DIR CHECK_RANDOMNESS
set -uo pipefail
source "$(dirname "$0")/../harness.sh"

build=$1 check_randomness=$2
make_work

# Build trees: the real programs; none; an otpad whose pads end after 24,000 lines; a pad_stats
# that fails; and, for a failure on the reference alone, an otpad of one line over and over with
# a pad_stats that tests it, but fails (picky3) or refuses (picky2) anything else.
line='ABCDE FGHIJ KLMNO PQRST UVWXY Z0123 45678 9ABCD EFGHI JKLMN'
mkdir -p "$work/none"
for tree in good short failing picky2 picky3; do
  mkdir -p "$work/$tree/tools"
  ln -s "$build/otpad" "$work/$tree/otpad"
  ln -s "$build/tools/pad_stats" "$work/$tree/tools/pad_stats"
  ln -s "$build/tools/pad2bits" "$work/$tree/tools/pad2bits"
done
rm "$work/short/otpad" "$work/failing/tools/pad_stats"
printf '#!/bin/sh\nyes "%s" | head -n 24000\nexit 1\n' "$line" >"$work/short/otpad"
printf '#!/bin/sh\necho "pad_stats: broken" >&2\nexit 3\n' >"$work/failing/tools/pad_stats"
chmod +x "$work/short/otpad" "$work/failing/tools/pad_stats"
for status in 2 3; do
  tree=$work/picky$status
  rm "$tree/otpad" "$tree/tools/pad_stats"
  printf '#!/bin/sh\nexec yes "%s"\n' "$line" >"$tree/otpad"
  cat >"$tree/tools/pad_stats" <<EOF_STATS
#!/bin/bash
IFS= read -r first
if [[ \$first == "$line" ]]; then
  { printf '%s\n' "\$first"; cat; } | "$build/tools/pad_stats"
  exit "\${PIPESTATUS[1]}"
fi
echo "pad_stats: not the pad it tests" >&2
exit $status
EOF_STATS
  chmod +x "$tree/otpad" "$tree/tools/pad_stats"
done

# Runs check-randomness with the arguments; its status is in $status, its streams in out and err.
cr() {
  status=0
  timeout 300 "$check_randomness" "$@" >"$work/out" 2>"$work/err" || status=$?
}
# The one line on standard error besides the progress notes.
complaint() { grep -v -e '^logs: ' -e '^running ' "$work/err"; }

# arguments | the complaint, after "check-randomness: "
while IFS='|' read -r args want; do
  read -ra arguments <<<"${args//GOOD/$work/good}"
  cr "${arguments[@]}"
  [[ $status == 2 && ! -s $work/out && $(cat "$work/err") == "check-randomness: $want" ]] ||
    fail "$args: status $status, stdout $(wc -c <"$work/out") bytes, stderr: $(cat "$work/err")"
done <<'EOF_CASES'
--build GOOD --bytes abc|--bytes takes a whole number from 1 up, not 'abc'
--build GOOD --bytes -1|--bytes takes a whole number from 1 up, not '-1'
--build GOOD --symbols 0|--symbols takes a whole number from 1 up, not '0'
--build GOOD --symbols -5|--symbols takes a whole number from 1 up, not '-5'
--build GOOD --symbols 1e3|--symbols takes a whole number from 1 up, not '1e3'
--build GOOD --symbols 99999999999999999999999|--symbols takes a whole number from 1 up, not '99999999999999999999999'
--build GOOD --symbols|--symbols needs a value (see --help)
--build GOOD --batteries|--batteries needs a value (see --help)
--build GOOD --batteries ,|unknown battery '' in --batteries (see --help)
--build GOOD --batteries stats,stats|--batteries names stats twice
--build GOOD --batteries dice|unknown battery 'dice' in --batteries (see --help)
--build GOOD --source urandom|--source otpad or mod36
--build GOOD --testu01 Tiny|--testu01 SmallCrush, Crush or BigCrush
--build GOOD --values 5|--values goes with --exhaustive
--build GOOD --exhaustive --values 0|--values takes a count of chunk values from 1 to 60466176, not '0'
--build GOOD --exhaustive --values 60466177|--values takes a count of chunk values from 1 to 60466176, not '60466177'
--build GOOD --frob|unknown option --frob (see --help)
--build /nonexistent/build|--build /nonexistent/build: no such directory
EOF_CASES
[[ ! -e $work/good/runs ]] || fail "a refused command line left $(ls "$work/good/runs")"

# A tree without the programs: refused before anything runs, and no logs made.
for args in "--batteries stats" "--exhaustive"; do
  read -ra arguments <<<"$args"
  cr --build "$work/none" "${arguments[@]}"
  [[ $status == 2 && ! -s $work/out && $(complaint) == "check-randomness: $work/none/"*" is not built (see --build)" &&
    ! -e $work/none/runs ]] ||
    fail "$args in a tree without programs: status $status, stderr: $(cat "$work/err")"
done

# A source that ends early, a battery that fails or refuses, on either source, and pad_stats'
# refusal of too little to test: the one line names the battery, the source and what went wrong,
# in the battery's own words where it has them, and no table is written.
# tree | arguments | the complaint, after "check-randomness: " and before "; see LOG"
while IFS='|' read -r tree args want; do
  read -ra arguments <<<"$args"
  cr --build "$work/$tree" "${arguments[@]}"
  [[ $status == 2 && ! -s $work/out && $(complaint) == "check-randomness: $want; see $work/$tree/runs/"* ]] ||
    fail "$tree $args: status $status, stdout: $(cat "$work/out"), stderr: $(cat "$work/err")"
done <<'EOF_CASES'
short|--batteries stats --symbols 2000000|stats on otpad: read 1200000 symbols of 2000000
failing|--batteries stats --symbols 1166400|stats on otpad: pad_stats ended with status 3: pad_stats: broken
picky3|--batteries stats --symbols 1166400|stats on reference: pad_stats ended with status 3: pad_stats: not the pad it tests
picky2|--batteries stats --symbols 1166400|stats on reference: pad_stats ended with status 2: pad_stats: not the pad it tests
good|--batteries stats --symbols 1000|stats on otpad: pad_stats ended with status 2: pad_stats: too little to test: the input holds 200 of the 233280 chunks (1166400 symbols) the statistics need
EOF_CASES

# Whole lines of 50 symbols, as many as pad_stats read, for otpad and the reference alike; the
# mod36 source too.
for source in otpad mod36; do
  for symbols in 1166400 1166401; do
    cr --build "$work/good" --batteries stats --symbols "$symbols" --source "$source"
    read_symbols=$((symbols + 49 - (symbols + 49) % 50))
    rows=$(grep -cE "^stats +($source|reference) +$read_symbols sym +[1-9][0-9]* " "$work/out")
    [[ $status == 0 && $rows == 2 && -z $(complaint) ]] ||
      fail "--symbols $symbols --source $source: status $status, stdout:"$'\n'"$(cat "$work/out")"$'\n'"stderr: $(cat "$work/err")"
  done
done

# ent: the bytes it counted, and a source that ends early (24,000 lines of pad are 714,000 bytes
# of bits) refused.
if command -v ent >/dev/null; then
  cr --build "$work/good" --batteries ent --bytes 5000
  [[ $status == 0 && $(grep -cE "^ent +(otpad|reference) +5000 +1 " "$work/out") == 2 ]] ||
    fail "--batteries ent --bytes 5000: status $status, stdout: $(cat "$work/out"), stderr: $(cat "$work/err")"
  cr --build "$work/short" --batteries ent --bytes 1000000
  [[ $status == 2 && ! -s $work/out &&
    $(complaint) == "check-randomness: ent on otpad: read 714000 bytes of 1000000; see "* ]] ||
    fail "ent on a source that ends early: status $status, stdout: $(cat "$work/out"), stderr: $(cat "$work/err")"
else
  echo "not checked: the ent battery (apt-get install ent)"
fi

exit $((failures > 0))
