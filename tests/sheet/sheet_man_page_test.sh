#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Lints the man page of otpad-sheet and checks what it must hold: the version, every option in
# the synopsis and in OPTIONS, every exit status, SOURCE_DATE_EPOCH, what becomes of a last
# group alone on its page, where printing leaves copies, the section on working on paper, and a
# layout that fits an 80-column terminal.
#
#   sheet_man_page_test.sh MAN_PAGE VERSION
set -euo pipefail
source "$(dirname "$0")/../harness.sh"

page=$1 version=$2
require 'SKIP: %s is missing (apt-get install groff-base)' groff

warnings=$(groff -man -ww -z "$page" 2>&1) || fail "groff failed on $page"
[[ -z $warnings ]] || fail "groff warns about $page:"$'\n'"$warnings"
if command -v mandoc >/dev/null; then
  warnings=$(mandoc -Tlint -Wwarning "$page" 2>&1) || fail "mandoc -Tlint:"$'\n'"$warnings"
fi

th=$(grep -m1 '^\.TH ' "$page")
[[ $th == ".TH OTPAD-SHEET 1 "*" \"otpad $version\""* ]] ||
  fail "the title line '$th' does not name otpad $version"

sections=$(sed -n 's/^\.SH "\{0,1\}\([^"]*\)"\{0,1\}$/\1/p' "$page" | tr '\n' '|')
want='NAME|SYNOPSIS|DESCRIPTION|OPTIONS|EXIT STATUS|ENVIRONMENT|FILES|EXAMPLES|WORKING ON PAPER|SECURITY|SEE ALSO|'
[[ $sections == "$want" ]] || fail "the sections are '$sections', not '$want'"

section() { awk -v name="$1" '/^\.SH / { on = ($0 == ".SH " name || $0 == ".SH \"" name "\""); next } on' "$page"; }

for option in copies title paper table dice worksheet help version; do
  section SYNOPSIS | grep -q "\\\\-\\\\-$option\\b" || fail "--$option is not in the SYNOPSIS"
  section OPTIONS | grep -A1 '^\.TP' | grep -q "^\.B[IR]\{0,1\} \\\\-\\\\-$option\\b" ||
    fail "--$option has no entry in OPTIONS"
done
for variable in SOURCE_DATE_EPOCH OTPAD_SHEET_FONT_DIR; do
  section ENVIRONMENT | grep -q "^\.B $variable\$" || fail "ENVIRONMENT has no $variable"
done
for status in 0 1 2; do
  section "EXIT STATUS" | grep -A1 '^\.TP' | grep -qx "\.B $status" ||
    fail "the exit status $status has no entry in EXIT STATUS"
done
# The messages that end a run, under the status they give.
for entry in "1:cannot write to standard output:" "1:cannot find the font file" \
  "1:cannot read the font file" "1:the font file" "1:cannot make the PDF:" \
  "1:the font file F (...) is damaged:" \
  "2:not enough memory" "2:the pad is a single group"; do
  status=${entry%%:*} text=${entry#*:}
  section "EXIT STATUS" | awk -v s=".B $status" '/^\.TP/ { getline; on = ($0 == s); next } on' |
    grep -qF "otpad\\-sheet: $text" || fail "EXIT STATUS does not give '$text' under $status"
done
# What becomes of a last group that would stand alone on its page, as the program says it.
section DESCRIPTION | tr '\n' ' ' | grep -qF "otpad\-sheet: group 401, the last, is left off: alone on page 5 it would be an identifier with no key after it" ||
  fail "DESCRIPTION does not say that a last group alone on its page is left off"
# Where a printed pad can stay behind.
for text in PreserveJobFiles /var/spool/cups; do
  section SECURITY | grep -qF "$text" || fail "SECURITY does not mention $text"
done
# What the section on paper must say, each as a word the page uses.
for text in "two copies" "in person" "each direction" "one message" "in clear" "fresh page" \
  "length of the message" "Destroy" "tmpfs" "dice"; do
  section "WORKING ON PAPER" | grep -q "$text" || fail "WORKING ON PAPER does not mention $text"
done

width=$(groff -man -Tutf8 -rLL=78n -P-cbou "$page" 2>/dev/null | LC_ALL=C.UTF-8 wc -L)
((width <= 80)) || fail "the page renders $width columns wide at a width of 80"

echo "$page: $failures failed"
((failures == 0))
