#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Reads back, with poppler-utils, the pages a pair works from on paper, and checks that they are
# enough on their own: every page keeps to the column on A4 and on letter, grids and lines too;
# each pad page has its marks of use; each form asks for the identifier once, says what to do
# with a longer message and works an example that otpad agrees with; the dice page's words; and a
# message longer than one form, encrypted and decrypted by hand from nothing but the printed
# pad page and addition table, gives what otpad gives; and the title stays on its line, clear
# of the top of the paper and of the copy and page beside it. Exits 77 (skipped) when poppler-utils are
# missing.
#
#   sheet_pages_test.sh OTPAD_SHEET OTPAD
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../harness.sh"
source "$here/pdf_checks.sh"

sheet=$1 otpad=$2
require 'SKIP: %s is missing (apt-get install poppler-utils)' pdftotext pdfinfo pdftoppm
make_work
# A command that fails where none should stops the script: say which.
trap 'echo "FAIL: line $LINENO: $BASH_COMMAND (status $?)" >&2' ERR

# The text of page $2 of the PDF $1, its lines joined, with true minus signs as hyphens.
page_text() { pdftotext -f "$2" -l "$2" "$1" - | tr '\n' ' ' | sed 's/−/-/g'; }

# Each copy: the cover (1), three pad pages, the table (5), the dice page (6) and the two forms
# (7, 8).
"$otpad" -generate -chunks 250 >"$work/pad"
for paper in a4 letter; do
  what="--paper $paper"
  if ! "$sheet" --paper "$paper" --table --dice --worksheet --title "Alice to Bob" \
    <"$work/pad" >"$work/$paper.pdf"; then
    fail "$what: status $?"
    continue
  fi
  outside=$(outside_column "$work/$paper.pdf")
  [[ -z $outside ]] || fail "$what: drawn outside the column:"$'\n'"$outside"
done
pdf=$work/a4.pdf
[[ -s $pdf ]] || {
  echo "otpad-sheet pages: $failures failed"
  exit 1
}

# Every pad page, in both copies, has a box to mark it used, with a line for the date, and one
# to mark it destroyed.
for page in 2 3 4 10 11 12; do
  pdftotext -f "$page" -l "$page" "$pdf" "$work/page"
  for mark in "used on" "destroyed"; do
    grep -qxF "$mark" "$work/page" || fail "pad page $page: no '$mark' to mark"
  done
done

# The forms: the identifier asked for once, as the pad page's (there is no other number of a pad
# page to ask for), and what to do with a message longer than the form.
longer="A longer message goes on the next form: note in the box at the foot where the key goes on, "
longer+="and start the next form from there. One longer than the page's 99 key groups is sent as "
longer+="two messages, on two pages."
for page in 7 8; do
  text=$(page_text "$pdf" "$page")
  [[ $(grep -o "Identifier" <<<"$text" | wc -l) == 1 ]] ||
    fail "form on page $page: the identifier is not asked for once:"$'\n'"$text"
  [[ $text == *"Identifier of the pad page, "* ]] || fail "form on page $page: no identifier to fill in"
  [[ $text != *"Pad page"* ]] || fail "form on page $page: still asks for a 'Pad page'"
  [[ $text == *"$longer"* ]] || fail "form on page $page: nothing on a longer message"
done

# The encrypting form's rule for what is not one of the pad's symbols, and its worked example: a
# phrase written out by the rule, then every value and step of the sum on its last symbol, which
# passes 35, and otpad's own answer.
text=$(page_text "$pdf" 7)
rule="Write the message one symbol to a box, in the pad's symbols only: capitals and digits, "
rule+="without spaces, each full stop written as X and every other sign left out."
[[ $text == *"$rule"* ]] || fail "the encrypting form does not give the rule for other signs"
# The rule, as the test reads it: capitals, digits, X for a full stop, nothing else.
by_rule() { tr 'a-z.' 'A-ZX' <<<"$1" | tr -cd 'A-Z0-9'; }
pattern='For example, "([^"]*)" is written ([A-Z0-9]+), and its last symbol, '
if [[ $text =~ $pattern ]]; then
  [[ ${BASH_REMATCH[2]} == "$(by_rule "${BASH_REMATCH[1]}")" ]] ||
    fail "the example '${BASH_REMATCH[1]}' is written ${BASH_REMATCH[2]}, not by the rule"
  written=${BASH_REMATCH[2]}
else
  fail "the encrypting form writes out no example by the rule:"$'\n'"$text"
  written=
fi
pattern='the message symbol (.) \(value ([0-9]+)\), under the key symbol (.) \(value ([0-9]+)\): '
pattern+='([0-9]+) \+ ([0-9]+) = ([0-9]+), 36 or more, and ([0-9]+) - 36 = ([0-9]+), '
pattern+='the ciphertext symbol (.)\.'
if [[ $text =~ $pattern ]]; then
  [[ ${BASH_REMATCH[1]} == "${written: -1}" ]] ||
    fail "the example works on ${BASH_REMATCH[1]}, not the last symbol of $written"
  step=("${BASH_REMATCH[@]:1}")
  m=${step[0]} m_value=${step[1]} k=${step[2]} k_value=${step[3]}
  sum=$((m_value + k_value))
  [[ $m_value == "$(value_of "$m")" && $k_value == "$(value_of "$k")" &&
    ${step[4]} == "$m_value" && ${step[5]} == "$k_value" && ${step[6]} == "$sum" &&
    $sum -ge 36 && ${step[7]} == "$sum" && ${step[8]} == $((sum - 36)) &&
    ${alphabet:sum-36:1} == "${step[9]}" ]] ||
    fail "the encrypting form's worked example is wrong: ${step[*]}"
  [[ $("$otpad" -encrypt "$m" -key "$k") == "${step[9]}" ]] ||
    fail "otpad encrypts $m under $k otherwise than the example's ${step[9]}"
else
  fail "the encrypting form has no worked example in:"$'\n'"$text"
fi

# The dice page counts the outcomes of a throw of the pair, not throws.
text=$(page_text "$pdf" 6)
[[ $text == *"The 36 outcomes of the pair give the 36 symbols, each exactly once"* ]] ||
  fail "the dice page reads:"$'\n'"$text"

# By hand, from the printed pages alone: a message of 72 symbols, more than one form's 60, under
# the key of the second pad page, the groups after its identifier, with the addition table: the
# row of the message symbol and the column of the key symbol meet at the ciphertext symbol.
# Decrypting goes down the key's column to the ciphertext symbol, whose row is the message's.
message=MEETATTHEOLDBRIDGEATNINEPMBRINGTHEPAPERSANDTHEKEYS2027ANDCOMEALONE0K9XYZ
addition_table_rows "$pdf" 5 >"$work/table"
[[ $(wc -l <"$work/table") == 36 ]] || fail "the addition table reads back as $(wc -l <"$work/table") rows"
page_groups=$(pdftotext -f 3 -l 3 "$pdf" - | tr -s ' ' '\n' | grep -xE '[A-Z0-9]{5}')
identifier=$(head -n 1 <<<"$page_groups")
# The identifier is printed twice, in its box and as the first group of the first line.
key=$(tail -n +3 <<<"$page_groups" | tr -d '\n')
[[ $(sed -n 2p <<<"$page_groups") == "$identifier" ]] || fail "pad page 2 does not begin with its identifier"
read_addition_table "$work/table"
ciphertext=$(encrypt_by_table "$message" "$key")
expected=$("$otpad" -encrypt "$message" -key "${key:0:${#message}}" | tr -d ' ')
[[ $ciphertext == "$expected" ]] ||
  fail "encrypted by hand from the pages: $ciphertext; otpad -encrypt: $expected"
decrypted=$(decrypt_by_table "$ciphertext" "$key")
[[ $decrypted == "$message" ]] || fail "decrypted by hand from the pages: $decrypted"
# The page as printed, identifier and all, is not the key: pasted whole it gives another text.
whole=$(sed -n '2,$p' <<<"$page_groups" | tr -d '\n')
[[ $("$otpad" -encrypt "$message" -key "${whole:0:${#message}}" | tr -d ' ') != "$expected" ]] ||
  fail "the key with its identifier gives the same ciphertext"

# The title stays on its line. Marks above and below, as Vietnamese and others stack them, are
# drawn below the top 40 points of the paper; the widest title of 60 symbols, beside the widest
# "copy 10 of 10" and "page 1 of 10", is set small enough to end before them.
"$otpad" -generate -chunks 3 >"$work/short"
for title in "Ǻ Ễ Ộ Ừ ą̧ ỵ" "Ṩ̃ ẫ̈ á́́"; do
  if ! "$sheet" --title "$title" <"$work/short" >"$work/title.pdf"; then
    fail "--title '$title': status $?"
    continue
  fi
  dark=$(pdftoppm -r 72 -gray -l 1 -x 0 -y 0 -W 595 -H 40 "$work/title.pdf" | tail -n +4 |
    od -An -tu1 -v | awk '{ for (i = 1; i <= NF; i++) if ($i < 200) n++ } END { print n + 0 }')
  ((dark == 0)) || fail "--title '$title': $dark dots drawn in the top 40 points"
done
# Just within the limit above and just past it: a capital with five acute accents, whose ink
# reaches 20.5 points above its baseline (of the 22 allowed), and with six, 24.4.
five=A$'\xcc\x81\xcc\x81\xcc\x81\xcc\x81\xcc\x81'
if "$sheet" --title "$five" <"$work/short" >"$work/title.pdf" 2>"$work/err"; then
  dark=$(pdftoppm -r 72 -gray -l 1 -x 0 -y 0 -W 595 -H 40 "$work/title.pdf" | tail -n +4 |
    od -An -tu1 -v | awk '{ for (i = 1; i <= NF; i++) if ($i < 200) n++ } END { print n + 0 }')
  ((dark == 0)) || fail "A with five acute accents: $dark dots drawn in the top 40 points"
else
  fail "A with five acute accents is refused: $(cat "$work/err")"
fi
status=0
"$sheet" --title "$five"$'\xcc\x81' <"$work/short" >"$work/title.pdf" 2>"$work/err" || status=$?
expected="otpad-sheet: --title has marks that reach beyond its line, off the top of the page or onto the line below: use fewer combining marks on a character (see otpad-sheet --help)"
[[ $status == 2 && ! -s $work/title.pdf && $(cat "$work/err") == "$expected" ]] ||
  fail "A with six acute accents: status $status, standard error: $(cat "$work/err")"

# A title whose last mark hangs past its advance is set smaller by its ink, not its advance: 22 W,
# two l and an i under a double breve are 404.7 points wide at 16 points, short of the 407.1 the
# title has beside "page 1 of 2", but its breve reaches 412.0. The blank between the title's ink
# and the numbers, drawn at four dots a point, is the 16 points the header keeps.
hanging=$(printf 'W%.0s' {1..22})ll$'i\xcd\x9d'
if "$sheet" --title "$hanging" <"$work/short" >"$work/title.pdf" 2>"$work/err"; then
  gap=$(pdftoppm -r 288 -gray -l 1 -x 0 -y 160 -W 2381 -H 140 "$work/title.pdf" | tail -n +4 |
    od -An -tu1 -v -w2381 | awk '
      { for (x = 1; x <= NF; x++) if ($x < 128) dark[x] = 1 }
      END {
        for (x = 1; x <= 2381; x++) if (dark[x]) { if (seen && x - last - 1 > gap) gap = x - last - 1; last = x; seen = 1 }
        printf "%.1f", gap / 4
      }')
  awk -v g="$gap" 'BEGIN { exit !(g >= 15) }' ||
    fail "a title whose mark hangs past its advance: $gap points between its ink and the numbers"
else
  fail "a title whose mark hangs past its advance: $(cat "$work/err")"
fi

wide=$(printf 'W%.0s' {1..60})
"$otpad" -generate -chunks 1000 >"$work/long"
if "$sheet" --copies 10 --title "$wide" <"$work/long" >"$work/title.pdf"; then
  # The words of the header of page 1, above its rule 88 points from the top, as "xMin xMax
  # text".
  pdftotext -bbox -l 1 "$work/title.pdf" - |
    sed -n 's/.*<word xMin="\([^"]*\)" yMin="\([^"]*\)" xMax="\([^"]*\)"[^>]*>\(.*\)<\/word>/\2 \1 \3 \4/p' |
    awk '$1 < 88 { print $2, $3, $4 }' >"$work/words"
  title_end=$(awk -v t="$wide" '$3 == t { print $2 }' "$work/words")
  right_start=$(awk '$3 == "copy" || $3 == "page" { print $1 }' "$work/words" | sort -n | head -n 1)
  if [[ -z $title_end || -z $right_start ]]; then
    fail "a title of 60 W: the header reads back as"$'\n'"$(head -n 8 "$work/words")"
  else
    awk -v a="$title_end" -v b="$right_start" 'BEGIN { exit !(a + 4 <= b) }' ||
      fail "a title of 60 W ends at $title_end, over 'copy 10 of 10' and 'page' from $right_start"
  fi
  outside=$(outside_column "$work/title.pdf")
  [[ -z $outside ]] || fail "a title of 60 W: drawn outside the column:"$'\n'"$(head -n 3 <<<"$outside")"
else
  fail "a title of 60 W: status $?"
fi

echo "otpad-sheet pages: $failures failed"
((failures == 0))
