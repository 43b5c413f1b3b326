#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# A pad between two people, read back from its PDF with poppler-utils as they would read it on
# paper: which pad pages carry which direction, in both copies, and whose copy each is; the
# cover's index, which lists every page's identifier once, in order within its direction, with
# its page number, and no group of a key; the forms of a whole page, whose groups a message of a
# page's 99 key groups fills to the last form, each form going on from the one before; names in
# Hebrew and Arabic drawn right to left; the refusal of a pad too small for a page each way. Then
# the two of them on one day: Alice sends a message of 300 symbols with punctuation on her first
# page, Bob one on his, each written by the form's rule and encrypted by hand with the printed
# addition table; each finds the other's page by its identifier in the cover's index of their
# own copy and decrypts by hand, and both get what otpad -decrypt gives. Exits 77 (skipped) when
# poppler-utils are missing.
#
#   sheet_between_test.sh OTPAD_SHEET OTPAD
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../harness.sh"
source "$here/pdf_checks.sh"

sheet=$1 otpad=$2
require 'SKIP: %s is missing (apt-get install poppler-utils)' pdftotext pdfinfo
make_work
trap 'echo "FAIL: line $LINENO: $BASH_COMMAND (status $?)" >&2' ERR

arrow=$'\xe2\x86\x92'
# The text of page $2 of the PDF $1.
page_text() { pdftotext -f "$2" -l "$2" "$1" -; }
# The groups of five symbols in a text, one a line.
groups_in() { tr -s ' ' '\n' | grep -xE '[A-Z0-9]{5}' || true; }
# A pad of $1 groups whose pages all have identifiers of their own.
distinct_pad() {
  while "$otpad" -generate -chunks "$1" >"$2" &&
    [[ -n $(awk 'NR % 10 == 1 && NF { print $1 }' "$2" | sort | uniq -d) ]]; do :; done
}
# The direction a pad page's band gives, as "Alice>Bob", or "none".
direction_of() {
  local text
  text=$(page_text "$1" "$2" | grep -F ": only " | head -n 1 || true)
  if [[ $text =~ ^(.*)\ $arrow\ (.*):\ only\ (.*)\ encrypts\ with\ this\ page$ ]]; then
    [[ ${BASH_REMATCH[1]} == "${BASH_REMATCH[3]}" ]] && echo "${BASH_REMATCH[1]}>${BASH_REMATCH[2]}"
  else
    echo none
  fi
}

# Directions: pads of 2 pages, an odd number and 50 pages; the first half of the pad pages,
# rounded up, from Alice to Bob, the rest from Bob to Alice, on the same pages of both copies,
# each copy saying whose it is; and a pad a page too small.
for row in "102|2|1" "450|5|3" "5000|50|25"; do
  IFS='|' read -r groups pad_pages first_way <<<"$row"
  what="--between Alice Bob, $groups groups"
  distinct_pad "$groups" "$work/pad"
  "$sheet" --between Alice Bob <"$work/pad" >"$work/pdf" 2>"$work/err" || {
    fail "$what: status $?: $(cat "$work/err")"
    continue
  }
  per_copy=$((pad_pages + 1))
  [[ $(pdfinfo "$work/pdf" | sed -n 's/^Pages: *//p') == $((2 * per_copy)) ]] ||
    fail "$what: not $((2 * per_copy)) pages"
  for copy in 1 2; do
    owner=Alice
    ((copy == 1)) || owner=Bob
    for ((n = 1; n <= per_copy; n++)); do
      page=$(((copy - 1) * per_copy + n))
      text=$(page_text "$work/pdf" "$page")
      grep -qxF "$owner's copy" <<<"$text" || fail "$what, page $page: not headed $owner's copy"
      grep -qF "copy $copy of 2" <<<"$text" && fail "$what, page $page: says copy $copy of 2"
      if ((n == 1)); then
        expected=none
      elif ((n - 1 <= first_way)); then
        expected="Alice>Bob"
      else
        expected="Bob>Alice"
      fi
      [[ $(direction_of "$work/pdf" "$page") == "$expected" ]] ||
        fail "$what, page $page: the direction is $(direction_of "$work/pdf" "$page"), not $expected"
    done
  done
done
"$otpad" -generate -chunks 101 >"$work/small"
status=0
"$sheet" --between Alice Bob <"$work/small" >"$work/out" 2>"$work/err" || status=$?
expected="otpad-sheet: --between needs a page each way: a pad of at least 102 groups, not 101, as in: otpad -generate -chunks 200"
[[ $status == 2 && ! -s $work/out && $(cat "$work/err") == "$expected" ]] ||
  fail "a pad of 101 groups between two: status $status, $(wc -c <"$work/out") bytes, standard error: $(cat "$work/err")"

# The cover's index, of a pad whose index takes more than one page: every pad page once, in
# order of identifier within its direction's block, with its page number and under its
# direction's heading; no group on a cover page but the pages' identifiers.
# index_of PDF COVER_PAGES: "direction identifier page", a line for each entry, as printed.
index_of() {
  local pdf=$1 covers=$2 page heading=
  for ((page = 1; page <= covers; page++)); do
    pdftotext -layout -f "$page" -l "$page" "$pdf" - | while IFS= read -r line; do
      line=${line%, continued}
      if [[ $line =~ ^\ *(Pages\ by\ identifier|[^\ ]+\ $arrow\ [^\ ]+)\ *$ ]]; then
        heading=${BASH_REMATCH[1]// $arrow />}
        [[ $heading != "Pages by identifier" ]] || heading=either
        echo "heading $heading"
      elif [[ $line =~ ^\ *[A-Z0-9]{5}\ +page\ +[0-9]+ ]]; then
        # The entries of a row, left to right: one of each column.
        grep -oE '[A-Z0-9]{5} +page +[0-9]+' <<<"$line" | awk -v h="$heading" '{ print "entry", h, NR, $1, $3 }'
      fi
    done
  done
}
for between in yes no; do
  distinct_pad 40000 "$work/pad"
  options=()
  [[ $between == no ]] || options=(--between Alice Bob)
  what="the index of 400 pages${options:+ ${options[*]}}"
  "$sheet" "${options[@]}" <"$work/pad" >"$work/pdf"
  per_copy=$(($(pdfinfo "$work/pdf" | sed -n 's/^Pages: *//p') / 2))
  covers=$((per_copy - 400))
  ((covers >= 2)) || fail "$what: $covers cover pages"
  index_of "$work/pdf" "$covers" >"$work/raw-index"
  # The entries in the order they are read: down each column of a block's rows, then the next.
  awk '$1 == "heading" { block++ } $1 == "entry" { print block, $3, NR, $2, $4, $5 }' \
    "$work/raw-index" | sort -k1,1n -k2,2n -k3,3n | awk '{ print $4, $5, $6 }' >"$work/index"
  [[ $(wc -l <"$work/index") == 400 ]] || fail "$what: $(wc -l <"$work/index") entries"
  for way in either "Alice>Bob" "Bob>Alice"; do
    awk -v w="$way" '$1 == w { print $2 }' "$work/index" >"$work/listed"
    sort -c "$work/listed" 2>/dev/null || fail "$what: the block $way is not in order of identifier"
  done
  identifiers=$(awk 'NR % 10 == 1 { print $1 }' "$work/pad")
  while read -r way identifier number; do
    actual=$(sed -n "$(((number - covers - 1) * 10 + 1))p" "$work/pad" | awk '{ print $1 }')
    [[ $actual == "$identifier" ]] || fail "$what: $identifier is listed on page $number, which begins $actual"
    expected=either
    if [[ $between == yes ]]; then
      expected="Alice>Bob"
      ((number - covers <= 200)) || expected="Bob>Alice"
    fi
    [[ $way == "$expected" ]] || fail "$what: page $number listed under $way, not $expected"
  done <"$work/index"
  [[ $(awk '{ print $2 }' "$work/index" | sort) == "$(sort <<<"$identifiers")" ]] ||
    fail "$what: the index does not list every page's identifier once"
  for ((page = 1; page <= covers; page++)); do
    extra=$(page_text "$work/pdf" "$page" | groups_in | grep -vxF -f <(echo "$identifiers") || true)
    [[ -z $extra ]] || fail "$what, cover page $page: a group that is no identifier: $(head -n 1 <<<"$extra")"
  done
done

# Names in Hebrew and Arabic are drawn right to left, as titles are: a reader of the PDF reads
# each back in its order (poppler puts a right-to-left run back in the order of its text), in the
# band, the header and the cover.
hebrew=$'\xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d' arabic=$'\xd9\x85\xd8\xb1\xd8\xad\xd8\xa8\xd8\xa7'
"$otpad" -generate -chunks 200 >"$work/pad"
"$sheet" --between "$hebrew" "$arabic" <"$work/pad" >"$work/pdf"
marks=$'\xe2\x80\xab\xe2\x80\xac'
# The page's text without blanks, apostrophes and poppler's marks of a right-to-left run, which
# it puts where it sees fit.
flat() { page_text "$work/pdf" "$1" | tr -d " '$marks"; }
[[ $(flat 2) == *"only${hebrew}encryptswiththispage"* ]] ||
  fail "the band of page 2 does not read back '$hebrew' after 'only': $(page_text "$work/pdf" 2 | grep only)"
[[ $(flat 3) == *"only${arabic}encryptswiththispage"* ]] ||
  fail "the band of page 3 does not read back '$arabic' after 'only'"
[[ $(flat 1) == *"${hebrew}scopy"* && $(flat 4) == *"${arabic}scopy"* ]] ||
  fail "the copies are not headed with their owners' names"

# The forms of a whole page: with as many as a page's 99 key groups take, the last form holds the
# 99th group, and every form after the first asks where the key goes on from, and goes on with
# the group after the last of the form before.
for paper in a4 letter; do
  what="--forms, --paper $paper"
  "$otpad" -generate -chunks 200 >"$work/pad"
  for forms in 1 2 3 4 5 6 7 8 9 10 11 12; do
    "$sheet" --paper "$paper" --forms "$forms" <"$work/pad" >"$work/pdf"
    last=$(pdftotext -f $((3 + forms)) -l $((3 + forms)) "$work/pdf" - | grep -oE '^group [0-9]+$' |
      awk '{ print $2 }' | sort -n | tail -n 1)
    ((last < 99)) || break
  done
  echo "$paper: a page's 99 key groups take $forms forms of each kind"
  help_says=$("$sheet" --help | grep -oE "[0-9]+ on $paper" -i | grep -oE '^[0-9]+' || true)
  [[ $help_says == "$forms" ]] || fail "$what: --help says $help_says forms for a page, not $forms"
  next=1
  for ((n = 1; n <= forms; n++)); do
    text=$(page_text "$work/pdf" $((3 + n)))
    numbers=$(grep -oE '^group [0-9]+$' <<<"$text" | awk '{ print $2 }' | sort -n)
    [[ $(head -n 1 <<<"$numbers") == "$next" ]] || fail "$what: form $n begins with group $(head -n 1 <<<"$numbers"), not $next"
    [[ $(tail -n 1 <<<"$numbers") == $((next + $(wc -l <<<"$numbers") - 1)) ]] || fail "$what: form $n skips a group"
    next=$(($(tail -n 1 <<<"$numbers") + 1))
    grep -qF "Form for encrypting by hand, $n of $forms" <<<"$text" || fail "$what: page $((3 + n)) is not form $n of $forms"
    grep -qF "If the message goes on, the key goes on at line" <<<"$text" || fail "$what: form $n has no box for where the key goes on"
    if ((n > 1)); then
      grep -qxF "The key goes on at line" <<<"$text" || fail "$what: form $n does not ask where the key goes on from"
        grep -qF "This form goes on from form $((n - 1))," <<<"$text" || fail "$what: form $n does not go on from form $((n - 1))"
    fi
  done
  ((next > 99)) || fail "$what: $forms forms hold $((next - 1)) groups, fewer than 99"
done

# Alice and Bob on one day. Each has a copy of a pad between them, with the addition table.
distinct_pad 3000 "$work/pad"
"$sheet" --between Alice Bob --table --forms 9 <"$work/pad" >"$work/pdf"
per_copy=$(($(pdfinfo "$work/pdf" | sed -n 's/^Pages: *//p') / 2))
# The page of copy $1's that holds its $2th page.
absolute() { echo $((($1 - 1) * per_copy + $2)); }
# The addition table of copy $1, into `addition_table`.
read_table() {
  local page
  page=$(absolute "$1" $((per_copy - 18)))
  addition_table_rows "$work/pdf" "$page" >"$work/table"
  [[ $(wc -l <"$work/table") == 36 ]] || fail "copy $1: the addition table is not on page $page"
  read_addition_table "$work/table"
}
# The key of page $2 of copy $1: its groups after the identifier.
key_of() {
  page_text "$work/pdf" "$(absolute "$1" "$2")" | groups_in | tail -n +3 | tr -d '\n'
}
# Copy $1's first pad page whose band says $2 (as "Alice>Bob").
first_page_of() {
  local n
  for ((n = 2; n < per_copy; n++)); do
    [[ $(direction_of "$work/pdf" "$(absolute "$1" "$n")") == "$2" ]] && echo "$n" && return
  done
}
# The page that the cover of copy $1 lists for the identifier $2, and its direction.
look_up() {
  pdftotext -layout -f "$(absolute "$1" 1)" -l "$(absolute "$1" 1)" "$work/pdf" - |
    awk -v id="$2" -v arrow="$arrow" '
      $0 ~ " " arrow " " { heading = $1 ">" $3 }
      { for (i = 1; i + 2 <= NF; i++) if ($i == id && $(i + 1) == "page") print $(i + 2), heading }'
}
# The rule of the forms, as printed: capitals and digits, a full stop as X, nothing else.
by_rule() { tr 'a-z.' 'A-ZX' <<<"$1" | tr -cd 'A-Z0-9'; }
rule="each full stop written as X and every other sign left out"
[[ $(pdftotext -f "$(absolute 1 $((per_copy - 17)))" -l "$(absolute 1 $((per_copy - 17)))" "$work/pdf" - |
  tr '\n' ' ') == *"$rule"* ]] || fail "the first form of Alice's copy gives no rule for other signs"

words="Meet me at the old bridge at nine, by the river. Bring the papers, the key and the map! "
words+="Is 2027 the year? Come alone; tell no one. The car is blue, its number 42. "
send() {
  local sender=$1 copy=$2 way=$3 text=$4 written page key ciphertext
  written=$(by_rule "$text")
  written=${written:0:300}
  page=$(first_page_of "$copy" "$way")
  [[ -n $page ]] || fail "$sender finds no page of $way in copy $copy"
  key=$(key_of "$copy" "$page")
  read_table "$copy"
  ciphertext=$(encrypt_by_table "$written" "$key")
  [[ $ciphertext == "$("$otpad" -encrypt "$written" -key "${key:0:300}" | tr -d ' ')" ]] ||
    fail "$sender's ciphertext, by hand, is not otpad's"
  identifier=$(page_text "$work/pdf" "$(absolute "$copy" "$page")" | groups_in | head -n 1)
  sent=$ciphertext
  echo "$sender sends page $page ($identifier) of $way: $written"
  plain_sent=$written
}
receive() {
  local receiver=$1 copy=$2 way=$3 found number heading key decrypted
  found=$(look_up "$copy" "$identifier")
  read -r number heading <<<"$found"
  [[ -n $number ]] || {
    fail "$receiver finds no page $identifier on the cover of copy $copy"
    return
  }
  [[ $heading == "$way" ]] || fail "$receiver finds $identifier under $heading, not $way"
  [[ $(direction_of "$work/pdf" "$(absolute "$copy" "$number")") == "$way" ]] ||
    fail "$receiver's page $number is not one of $way"
  key=$(key_of "$copy" "$number")
  read_table "$copy"
  decrypted=$(decrypt_by_table "$sent" "$key")
  [[ $decrypted == "$("$otpad" -decrypt "$sent" -key "$key")" ]] ||
    fail "$receiver's message, decrypted by hand, is not otpad's"
  [[ $decrypted == "$plain_sent" ]] || fail "$receiver reads $decrypted"
  echo "$receiver finds page $number under $heading on the cover and reads: $decrypted"
}
send Alice 1 "Alice>Bob" "$words$words"
receive Bob 2 "Alice>Bob"
send Bob 2 "Bob>Alice" "Noted. The bridge at nine, then; I bring the map. Say 3 words: green, tree, 7. $words"
receive Alice 1 "Bob>Alice"

echo "otpad-sheet between two: $failures failed"
((failures == 0))
