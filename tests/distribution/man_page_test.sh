#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Lints the man page (groff, and mandoc where installed) and checks what it must hold: the
# project's version, its sections in order, every option in the synopsis and in OPTIONS, every
# exit status, a layout that fits an 80-column terminal, and no word hyphenated at a line's end
# (options, symbols and messages are literal text).
#
#   man_page_test.sh MAN_PAGE VERSION
set -euo pipefail
source "$(dirname "$0")/../harness.sh"

page=$1 version=$2
require '%s is not installed (groff-base): skipped' groff

warnings=$(groff -man -ww -z "$page" 2>&1) || fail "groff failed on $page"
[[ -z $warnings ]] || fail "groff warns about $page:"$'\n'"$warnings"

th=$(grep -m1 '^\.TH ' "$page")
[[ $th == ".TH OTPAD 1 "*" \"otpad $version\""* ]] ||
  fail "the title line '$th' does not name otpad $version"

sections=$(sed -n 's/^\.SH "\{0,1\}\([^"]*\)"\{0,1\}$/\1/p' "$page" | tr '\n' '|')
want='NAME|SYNOPSIS|DESCRIPTION|OPTIONS|EXIT STATUS|FILES|EXAMPLES|SECURITY|COPYRIGHT|SEE ALSO|'
[[ $sections == "$want" ]] || fail "the sections are '$sections', not '$want'"

# The lines of one section, from its .SH to the next.
section() { awk -v name="$1" '/^\.SH / { on = ($0 == ".SH " name) ; next } on' "$page"; }

for option in generate chunks encrypt decrypt key; do
  section SYNOPSIS | grep -q "\\\\-$option\\b" || fail "-$option is not in the SYNOPSIS"
  section OPTIONS | grep -A1 '^\.TP' | grep -q "^\.BI\{0,1\} \\\\-$option\\b" ||
    fail "-$option has no entry in OPTIONS"
done
for status in 0 1 2; do
  section "EXIT STATUS" | grep -A1 '^\.TP' | grep -qx "\.B $status" ||
    fail "the exit status $status has no entry in EXIT STATUS"
done
for text in "KEY TOO SHORT TO ENCRYPT MESSAGE" "KEY TOO SHORT TO DECRYPT MESSAGE" \
  "PLEASE SUPPLY A KEY" "SIGPIPE"; do
  section "EXIT STATUS" | grep -q "$text" || fail "EXIT STATUS does not mention $text"
done

# man sets the line length two columns short of the terminal.
width=$(groff -man -Tutf8 -rLL=78n -P-cbou "$page" 2>/dev/null | LC_ALL=C.UTF-8 wc -L)
((width <= 80)) || fail "the page renders $width columns wide at a width of 80"

# groff marks a hyphenation with U+2010 at the line's end; the page's own hyphens are U+002D.
for columns in 60 80 100 132; do
  broken=$(groff -man -Tutf8 -rLL=$((columns - 2))n -P-cbou "$page" 2>/dev/null |
    grep $'\xe2\x80\x90$' || true)
  [[ -z $broken ]] || fail "at $columns columns, words are hyphenated:"$'\n'"$broken"
done

if command -v mandoc >/dev/null; then
  lint=$(mandoc -Tlint -W warning "$page" 2>&1) || fail "mandoc finds faults in $page:"$'\n'"$lint"
fi

echo "$page: $failures failed"
((failures == 0))
