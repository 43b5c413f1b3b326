#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs otpad-sheet as a user would and checks what it says: bad input (a pad whose pages share an
# identifier, and a pad of one group, included), bad options and a bad SOURCE_DATE_EPOCH each
# give status 2, one line on standard error and nothing on standard output; a last group alone
# on its page is left off with a note; a terminal on standard output is refused; a
# failed write gives status 1, for --help and --version too; a pad typed on a terminal is
# announced; --help and --version; and the process is not dumpable while it holds the pad.
#
#   sheet_cli_test.sh OTPAD_SHEET OTPAD VERSION
set -euo pipefail
source "$(dirname "$0")/../harness.sh"

sheet=$1 otpad=$2 version=$3
make_work
# A command that fails where none should stops the script: say which.
trap 'echo "FAIL: line $LINENO: $BASH_COMMAND (status $?)" >&2' ERR

"$otpad" -generate -chunks 12 >"$work/pad"
p="otpad-sheet: "
see=" (see otpad-sheet --help)"

# name | standard input (a file in $work) | the arguments, separated by ';' | the message
cases=(
  "lower case|lower||${p}line 1, column 7: a small letter is not one of the pad's symbols A-Z and 0-9 (a pad is in capitals)"
  "short group|short||${p}line 2, column 13: this group has 3 symbols, not 5"
  "long group|long||${p}line 1, column 1: this group has 6 symbols, not 5"
  "one group|one||${p}the pad is a single group, an identifier with no key after it: generate a pad of at least 2 groups, as in: otpad -generate -chunks 100"
  "no groups|spaces||${p}line 3, column 1: no groups at all: the input holds no pad"
  "empty|empty||${p}line 1, column 1: no groups at all: the input holds no pad"
  "CRLF line ends|crlf||${p}line 1, column 60: a carriage return is not one of the pad's symbols A-Z and 0-9 (a pad has Unix line ends)"
  "otpad -encrypt's output|encrypted||${p}line 1, column 1: this group has 9 symbols, not 5"
  "a tab|tab||${p}line 1, column 6: a tab is not one of the pad's symbols A-Z and 0-9"
  "UTF-8|utf8||${p}line 1, column 3: U+00D8 is not one of the pad's symbols A-Z and 0-9"
  "more than 16 MiB|huge||${p}standard input holds more than 16 MiB, far more than a pad of 100000 groups"
  "a directory|/||${p}cannot read standard input: is a directory"
  "copies 0|pad|--copies;0|${p}--copies must be a whole number from 1 to 10, not '0'${see}"
  "copies 11|pad|--copies=11|${p}--copies must be a whole number from 1 to 10, not '11'${see}"
  "copies without value|pad|--copies|${p}--copies needs a value${see}"
  "paper legal|pad|--paper=legal|${p}--paper must be a4 or letter, not 'legal'${see}"
  "unknown option|pad|--colour|${p}unknown option '--colour'${see}"
  "otpad's options|pad|-generate|${p}unknown option '-generate'${see}"
  "one dash|pad|-copies;3|${p}unknown option '-copies' (options take two dashes: --copies)${see}"
  "one dash and a value|pad|-title=x|${p}unknown option '-title' (options take two dashes: --title)${see}"
  "one dash, one letter|pad|-t|${p}unknown option '-t' (options take two dashes: --title or --table)${see}"
  "switch with a value|pad|--dice=2|${p}--dice takes no value${see}"
  "ambiguous|pad|--t|${p}ambiguous option '--t'${see}"
  "a file argument|pad|pad.txt|${p}unexpected argument 'pad.txt': the pad is read from standard input${see}"
  "title too long|pad|--title=$(printf '%061d' 0)|${p}--title is longer than 60 characters${see}"
  "title without glyph|pad|--title;Alice 一 Bob|${p}--title holds U+4E00, which the font cannot print${see}"
  "title turned round|pad|--title;$(printf 'Alice \xe2\x80\xae boB')|${p}--title holds U+202E, an invisible format character${see}"
  "title with a hidden space|pad|--title=$(printf 'Ali\xe2\x80\x8bce')|${p}--title holds U+200B, an invisible format character${see}"
  "title of stacked marks|pad|--title;a$(for ((i = 0; i < 50; i++)); do printf '\xcc\x81'; done)|${p}--title has marks that reach beyond its line, off the top of the page or onto the line below: use fewer combining marks on a character${see}"
  "title of marks below|pad|--title;Bob a$(printf '\xcc\xa5\xcc\xa5\xcc\xa5')|${p}--title has marks that reach beyond its line, off the top of the page or onto the line below: use fewer combining marks on a character${see}"
  "title of a mark alone|pad|--title;$(printf '\xcc\x81')|${p}--title begins with U+0301, a combining mark with nothing before it to combine with${see}"
  "title of two lines|pad|--title;$(printf 'Alice\xe2\x80\xa8Bob')|${p}--title holds U+2028, a line or paragraph separator${see}"
  "pages with one identifier|shared||${p}pages 3 and 17 have the same identifier A005K, so the identifier sent would not say which page was used: generate a new pad"
  "the last page's identifier|shared_last||${p}pages 1 and 3 have the same identifier A0000, so the identifier sent would not say which page was used: generate a new pad"
)
printf 'ABCDE fGHIJ\n' >"$work/lower"
printf 'ABCDE FGHIJ KLMNO PQRST UVWXY Z0123 45678 9ABCD EFGHI JKLMN\nOPQRS TUVWX QRS\n' >"$work/short"
printf 'ABCDEF\n' >"$work/long"
"$otpad" -generate -chunks 1 >"$work/one"
printf '   \n\n' >"$work/spaces"
: >"$work/empty"
sed 's/$/\r/' "$work/pad" >"$work/crlf"
"$otpad" -encrypt "meet at nine" >"$work/encrypted"
printf 'ABCDE\tFGHIJ\n' >"$work/tab"
printf 'AB\xc3\x98DE\n' >"$work/utf8"
head -c $((16 * 1024 * 1024 + 1)) /dev/zero | tr '\0' ' ' >"$work/huge"
# Pads of groups all different ("A" and a count in base 36), but for the first group of a page.
pad_of() {
  awk -v groups="$1" -v from="$2" -v to="$3" 'BEGIN {
    digits = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"
    for (i = 0; i < groups; i++) {
      n = i == to ? from : i
      group = ""
      for (d = 0; d < 4; d++) { group = substr(digits, n % 36 + 1, 1) group; n = int(n / 36) }
      printf "A%s%s", group, (i % 10 == 9 || i == groups - 1) ? "\n" : " "
    }
  }'
}
pad_of 1750 200 1600 >"$work/shared"    # pages 3 and 17 of 18
pad_of 202 0 200 >"$work/shared_last"   # the third page holds two groups

for case in "${cases[@]}"; do
  IFS='|' read -r name input args message <<<"$case"
  argv=()
  [[ -z $args ]] || IFS=';' read -ra argv <<<"$args"
  [[ $input == /* ]] || input=$work/$input
  status=0
  "$sheet" "${argv[@]}" <"$input" >"$work/out" 2>"$work/err" || status=$?
  ((status == 2)) || fail "$name: status $status, not 2"
  [[ ! -s $work/out ]] || fail "$name: $(wc -c <"$work/out") bytes on standard output"
  [[ $(cat "$work/err") == "$message" && $(wc -l <"$work/err") == 1 ]] ||
    fail "$name: standard error is"$'\n'"$(cat "$work/err")"$'\n'"not"$'\n'"$message"
done

# A last group that would stand alone on its page, an identifier with no key, is left off: the
# sheet is made, status 0, and one line says so. Its identifier is not compared with the others.
for row in "401|5" "101|2" "201|3"; do
  IFS='|' read -r groups page <<<"$row"
  "$otpad" -generate -chunks "$groups" >"$work/left-off"
  # The group left off has the identifier of the first page: no refusal for a shared one.
  first=$(head -c 5 "$work/left-off")
  sed -i "\$s/[A-Z0-9]\{5\}/$first/" "$work/left-off"
  status=0
  "$sheet" <"$work/left-off" >"$work/out" 2>"$work/err" || status=$?
  ((status == 0)) || fail "$groups groups: status $status: $(cat "$work/err")"
  [[ $(head -c 5 "$work/out") == %PDF- ]] || fail "$groups groups: no PDF on standard output"
  message="${p}group $groups, the last, is left off: alone on page $page it would be an identifier with no key after it"
  [[ $(cat "$work/err") == "$message" ]] ||
    fail "$groups groups: standard error is"$'\n'"$(cat "$work/err")"$'\n'"not"$'\n'"$message"
done

# SOURCE_DATE_EPOCH, when set, is the date in the PDF: anything but whole seconds is refused.
for epoch in -1 1.5 now 1e9 ' 1' 253402300800; do
  status=0
  SOURCE_DATE_EPOCH=$epoch "$sheet" <"$work/pad" >"$work/out" 2>"$work/err" || status=$?
  message="${p}SOURCE_DATE_EPOCH must be a whole number of seconds since 1970 from 0 to 253402300799, not '$epoch'"
  ((status == 2)) || fail "SOURCE_DATE_EPOCH=$epoch: status $status, not 2"
  [[ ! -s $work/out ]] || fail "SOURCE_DATE_EPOCH=$epoch: $(wc -c <"$work/out") bytes on standard output"
  [[ $(cat "$work/err") == "$message" ]] ||
    fail "SOURCE_DATE_EPOCH=$epoch: standard error is"$'\n'"$(cat "$work/err")"
done
# A value that would break the message's line is shown escaped.
status=0
SOURCE_DATE_EPOCH=$'1\n2' "$sheet" <"$work/pad" >"$work/out" 2>"$work/err" || status=$?
((status == 2)) || fail "SOURCE_DATE_EPOCH of two lines: status $status, not 2"
[[ $(cat "$work/err") == "${p}SOURCE_DATE_EPOCH must be a whole number of seconds since 1970 from 0 to 253402300799, not \"1\\n2\"" ]] ||
  fail "SOURCE_DATE_EPOCH of two lines: standard error is"$'\n'"$(cat "$work/err")"
# Set but empty, it is as if unset.
SOURCE_DATE_EPOCH='' "$sheet" <"$work/pad" >"$work/out" 2>"$work/err" ||
  fail "SOURCE_DATE_EPOCH empty: status $?, $(cat "$work/err")"

# A terminal on standard output is refused before anything is read, whatever standard input is;
# with the terminal on standard input as well, the refusal is all that is said.
if command -v script >/dev/null; then
  refusal="${p}standard output is a terminal: otpad-sheet writes a PDF, so redirect it to a file or a printer, as in: otpad -generate | otpad-sheet > pads.pdf, or: otpad -generate | otpad-sheet | lp"
  for input in "</dev/null" ""; do
    status=0
    script -qec "$(printf '%q' "$sheet") $input 2>$(printf '%q' "$work/err")" /dev/null \
      </dev/null >"$work/out" || status=$?
    ((status == 2)) || fail "on a terminal (input '$input'): status $status, not 2"
    [[ $(cat "$work/err") == "$refusal" ]] ||
      fail "on a terminal (input '$input'), standard error is: $(cat "$work/err")"
  done
else
  echo "not checked: a terminal on standard output (script is missing)"
fi

# A pad typed on a terminal: before reading, one line says how to end it; the pad ends with
# Ctrl-D at the start of a line, and its PDF is the one it gives from a file. Read from a file
# or a pipe, nothing is said.
reading="${p}reading the pad from the terminal; end it with Ctrl-D on a line of its own"
"$sheet" <"$work/pad" >"$work/from-file.pdf" 2>"$work/err" || fail "from a file: status $?"
[[ ! -s $work/err ]] || fail "reading a file, standard error is: $(cat "$work/err")"
"$otpad" -generate -chunks 12 | "$sheet" >"$work/out" 2>"$work/err" || fail "from a pipe: status $?"
[[ ! -s $work/err ]] || fail "reading a pipe, standard error is: $(cat "$work/err")"
if command -v script >/dev/null; then
  # The keys reach the terminal through a FIFO, so that the pad is typed only once the line is
  # there, or the wait for it has given up.
  mkfifo "$work/keys"
  script -qec "$(printf '%q' "$sheet") >$(printf '%q' "$work/typed.pdf") 2>$(printf '%q' "$work/err")" \
    /dev/null <"$work/keys" >"$work/screen" &
  pid=$!
  exec 3>"$work/keys"
  for ((i = 0; i < 3000; i++)); do
    [[ -s $work/err ]] && break
    sleep 0.01
  done
  [[ $(cat "$work/err") == "$reading" ]] ||
    fail "before a pad is typed on a terminal, standard error is"$'\n'"$(cat "$work/err")"$'\n'"not"$'\n'"$reading"
  cat "$work/pad" >&3
  printf '\004' >&3
  exec 3>&-
  status=0
  wait "$pid" || status=$?
  ((status == 0)) || fail "a pad typed on a terminal: status $status: $(cat "$work/err")"
  [[ $(cat "$work/err") == "$reading" ]] ||
    fail "after a pad typed on a terminal, standard error is"$'\n'"$(cat "$work/err")"
  cmp -s "$work/typed.pdf" "$work/from-file.pdf" ||
    fail "the PDF of a pad typed on a terminal is not that of the same pad in a file"
else
  echo "not checked: a pad typed on a terminal (script is missing)"
fi

# A write that fails: status 1 and the system's reason.
status=0
"$sheet" <"$work/pad" >/dev/full 2>"$work/err" || status=$?
((status == 1)) || fail "on /dev/full: status $status, not 1"
[[ $(cat "$work/err") == "${p}cannot write to standard output: no space left on device" ]] ||
  fail "on /dev/full, standard error is: $(cat "$work/err")"

# --help and --version say so too when their text cannot be written: to a full device, or to a
# standard output that is closed.
for option in --help --version; do
  for target in full closed; do
    status=0
    if [[ $target == full ]]; then
      "$sheet" "$option" >/dev/full 2>"$work/err" || status=$?
      reason="no space left on device"
    else
      "$sheet" "$option" >&- 2>"$work/err" || status=$?
      reason="bad file descriptor"
    fi
    ((status == 1)) || fail "$option, standard output $target: status $status, not 1"
    [[ $(cat "$work/err") == "${p}cannot write to standard output: $reason" ]] ||
      fail "$option, standard output $target: standard error is: $(cat "$work/err")"
  done
done

# --help names every option; --version the version; both on standard output, status 0.
"$sheet" --help >"$work/out" 2>"$work/err" || fail "--help: status $?"
[[ ! -s $work/err ]] || fail "--help wrote to standard error"
for option in copies title paper table dice worksheet help version; do
  grep -q -- "^  --$option\\b" "$work/out" || fail "--help does not list --$option"
done
[[ $("$sheet" --version) == "otpad-sheet $version" ]] || fail "--version: $("$sheet" --version)"

# While it holds the pad, the process is not dumpable: its /proc files belong to root, not to
# the user running it. It runs as nobody, held in its read of standard input by a FIFO.
if ((EUID == 0)) && command -v setpriv >/dev/null; then
  mkfifo "$work/fifo"
  setpriv --reuid=65534 --regid=65534 --clear-groups "$sheet" <"$work/fifo" >"$work/out" &
  pid=$!
  exec 3>"$work/fifo"
  # Wait, by count rather than by time, until one of its threads reads standard input: read(2)
  # is call 0.
  for ((i = 0; i < 2000; i++)); do
    cut -d' ' -f1-2 "/proc/$pid"/task/*/syscall 2>/dev/null | grep -qx "0 0x0" && break
    sleep 0.01
  done
  owner=$(stat -c %U "/proc/$pid/mem")
  [[ $owner == root ]] || fail "while reading the pad, /proc/PID/mem belongs to $owner: dumpable"
  cat "$work/pad" >&3
  exec 3>&-
  wait "$pid" || fail "the run as nobody failed: status $?"
else
  echo "not checked: non-dumpable (needs root and setpriv)"
fi

echo "otpad-sheet command line: $failures failed"
((failures == 0))
