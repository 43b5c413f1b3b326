#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Loads otpad's shell completion into a clean shell and asks it to complete command lines.
#
#   completion_test.sh bash COMPLETIONS_DIR OTPAD_BINARY
#   completion_test.sh zsh COMPLETIONS_DIR OTPAD_BINARY   (exits 77, "skipped", without zsh)
#
# Only the five option names, with one dash or two, are ever offered, and only where otpad would
# read an option: not in an option's value, after "--", or after the first non-option.
set -euo pipefail
export LC_ALL=C

shell=$1 dir=$2 binary=$3
here=$(cd "$(dirname "$0")" && pwd)
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

single='-chunks -decrypt -encrypt -generate -key'
double='--chunks --decrypt --encrypt --generate --key'

# The option names that the program itself lists must be the ones completed.
listed=$("$binary" 2>&1 >/dev/null | sed -n 's/^  \(-[a-z]*\).*/\1/p' | sort | tr '\n' ' ')
[[ $listed == "$single " ]] || fail "otpad lists the options '$listed', the test expects '$single'"

# Each case: the command line up to the cursor as typed (words separated by single spaces), then
# the expected completions. bash hands the completion the line split at blanks and also around
# "=" (one of COMP_WORDBREAKS), and so does the test.
if [[ $shell == bash ]]; then
  cases=(
    "otpad -g|-generate"
    "otpad --g|--generate"
    "otpad -k|-key"
    "otpad --ch|--chunks"
    "otpad -|$single"
    "otpad --|$double"
    "otpad |$single"
    "otpad -x|"
    "otpad -h|"
    "otpad -generate -c|-chunks"
    "otpad -encrypt message -k|-key"
    "otpad -key |"
    "otpad -encrypt -|"
    "otpad --decrypt -|"
    "otpad -chunks=5 -e|-encrypt"
    "otpad -key=ABCDE -d|-decrypt"
    "otpad -generate=false --k|--key"
    "otpad -chunks=|"
    "otpad -key=AB|"
    "otpad -key= -|$single"
    "otpad -encrypt x=y -|$single"
    "otpad -encrypt x=y|"
    "otpad --key==x --|$double"
    "otpad -- -g|"
    "otpad - -g|"
    "otpad stop -g|"
  )
  for case in "${cases[@]}"; do
    line=${case%%|*} want=${case#*|}
    # A clean, non-login bash, as a user's shell would load the file.
    got=$(bash --norc --noprofile -c '
      source "$1" || exit 1
      shift
      COMP_LINE=$1 COMP_POINT=${#1} COMP_WORDS=()
      read -ra blank_split <<<"$1"
      for part in "${blank_split[@]}"; do
        while [[ $part =~ ^([^=]*)(=+)(.*)$ ]]; do
          [[ -z ${BASH_REMATCH[1]} ]] || COMP_WORDS+=("${BASH_REMATCH[1]}")
          COMP_WORDS+=("${BASH_REMATCH[2]}")
          part=${BASH_REMATCH[3]}
        done
        [[ -z $part ]] || COMP_WORDS+=("$part")
      done
      [[ $1 == *" " ]] && COMP_WORDS+=("")
      COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
      _otpad
      ((${#COMPREPLY[@]} == 0)) || printf "%s\n" "${COMPREPLY[@]}"
    ' bash "$dir/otpad.bash" "$line" | sort | tr '\n' ' ')
    [[ $got == "${want:+$want }" ]] || fail "bash completes '$line' as '$got', not '$want'"
  done
  registered=$(bash --norc --noprofile -c 'source "$1" && complete -p otpad' bash "$dir/otpad.bash")
  [[ $registered == "complete -F _otpad otpad" ]] || fail "bash registers '$registered'"
elif [[ $shell == zsh ]]; then
  if ! command -v zsh >/dev/null; then
    echo "zsh is not installed: skipped"
    exit 77
  fi
  cases=(
    "otpad -g|-generate"
    "otpad --gen|--generate"
    "otpad -|$double $single"
    "otpad --|$double"
    "otpad |$double $single"
    "otpad -x|"
    "otpad -generate -c|-chunks"
    "otpad -key |"
    "otpad -encrypt message -k|-key"
    "otpad -chunks=5 -e|-encrypt"
    "otpad -key= -|--chunks --decrypt --encrypt --generate -chunks -decrypt -encrypt -generate"
    "otpad -encrypt x=y -|--chunks --decrypt --generate --key -chunks -decrypt -generate -key"
    "otpad -chunks 5 --g|--generate"
    "otpad -- -|"
    "otpad stop -|"
  )
  lines=()
  for case in "${cases[@]}"; do lines+=("${case%%|*}"); done
  results=$(timeout 60 zsh -f "$here/zsh_complete.zsh" "$dir" "${lines[@]}") ||
    fail "zsh did not finish completing"
  for case in "${cases[@]}"; do
    line=${case%%|*} want=${case#*|}
    got=$(awk -F '\t' -v line="$line" '$1 == line { print $2; exit }' <<<"$results" |
      tr ' ' '\n' | sed '/^$/d' | sort | tr '\n' ' ')
    want=$(tr ' ' '\n' <<<"$want" | sed '/^$/d' | sort | tr '\n' ' ')
    [[ $got == "$want" ]] || fail "zsh completes '$line' as '$got', not '$want'"
  done
else
  echo "unknown shell: $shell" >&2
  exit 2
fi

echo "$shell completion: ${#cases[@]} command lines, $failures failed"
((failures == 0))
