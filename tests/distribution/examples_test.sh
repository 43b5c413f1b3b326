#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs the otpad sessions shown in a document and compares what they print with what the document
# says they print: the ```console blocks of a Markdown file, or the .EX/.EE blocks of a man page.
#
#   examples_test.sh markdown|man DOCUMENT OTPAD_BINARY
#
# In a block, "$ " starts a command and "> " continues it; the lines up to the next command are
# its output (standard output and standard error, as a terminal shows them). A command whose
# output is random (-generate, or -encrypt without -key, unless piped into something else) is
# compared by shape, every symbol standing for any symbol; every other one exactly. Trailing
# blanks are ignored, because editors strip them from documents. Commands that do not start with
# otpad are not run.
set -euo pipefail
source "$(dirname "$0")/../harness.sh"

format=$1 document=$2 binary=$3
bindir=$(cd "$(dirname "$binary")" && pwd)
make_work
commands=0

unescape() {
  if [[ $format == man ]]; then
    local line=$1
    line=${line//\\-/-}
    line=${line//\\(dq/\"}
    line=${line//\\&/}
    line=${line//\\e/\\}
    printf '%s\n' "$line"
  else
    printf '%s\n' "$1"
  fi
}

normalise() { sed -e 's/[[:blank:]]*$//' "$1"; }
shape() { normalise "$1" | tr 'A-Z0-9' 'X'; }

check() {
  local command=$1 expected=$2
  if [[ $command != otpad\ * && $command != otpad ]]; then
    echo "not replayed: $command"
    return
  fi
  commands=$((commands + 1))
  printf '%s' "$expected" >"$work/expected"
  (cd "$work" && PATH="$bindir:$PATH" bash -c "$command" >"$work/actual" 2>&1) || true
  local compare=normalise how=exactly
  if [[ $command != *"|"* && ($command == *-generate* ||
    ($command == *-encrypt* && $command != *-key*)) ]]; then
    compare=shape how="in shape"
  fi
  if ! diff -u --label "$document" --label "what otpad prints" \
    <($compare "$work/expected") <($compare "$work/actual") >"$work/diff"; then
    fail "$document: the output of this command differs ($how):"$'\n'"$command"$'\n'"$(cat "$work/diff")"
  fi
}

in_block=0 command="" expected="" have_command=0
flush() {
  ((have_command)) && check "$command" "$expected"
  have_command=0 command="" expected=""
}

while IFS= read -r raw || [[ -n $raw ]]; do
  if ((!in_block)); then
    if [[ $format == markdown && $raw == '```console' ]] || [[ $format == man && $raw == .EX ]]; then
      in_block=1
    fi
    continue
  fi
  if [[ $format == markdown && $raw == '```' ]] || [[ $format == man && $raw == .EE ]]; then
    flush
    in_block=0
    continue
  fi
  line=$(unescape "$raw")
  if [[ $line == '$ '* ]]; then
    flush
    command=${line#'$ '} have_command=1
  elif [[ $line == '> '* && -z $expected ]] && ((have_command)); then
    command+=$'\n'${line#'> '}
  elif ((have_command)); then
    expected+=$line$'\n'
  else
    fail "$document: output before any command in a session: $line"
  fi
done <"$document"

if ((commands == 0)); then
  fail "$document: no otpad session found"
fi
echo "$document: $commands commands checked, $failures failed"
((failures == 0))
