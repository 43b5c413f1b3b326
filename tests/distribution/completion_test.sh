#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Loads a program's shell completion into a clean shell and asks it to complete command lines.
#
#   completion_test.sh bash|zsh|fish PROGRAM COMPLETIONS_DIR BINARY
#
# PROGRAM is otpad or otpad-sheet, BINARY the program built, whose own list of its options must
# be the one completed. zsh and fish exit 77 ("skipped") where the shell is not installed.
#
# Only the program's option names are ever offered (otpad's with one dash or two, otpad-sheet's
# with two), the sizes of otpad-sheet's --paper in its value, and only where the program would
# read an option: not in an option's value (in either of the two names of otpad-sheet's
# --between), after "--", or after the first non-option. A redirection is no argument, wherever
# it stands: options are offered after it, and the files of "<" and ">" in it.
set -euo pipefail
export LC_ALL=C

shell=$1 program=$2 dir=$(cd "$3" && pwd) binary=$4
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../harness.sh"
make_work

# Files for the completions of redirections, in the directory the shells complete in.
echo "the pad" >"$work/pad.txt"
: >"$work/sheet.pdf"

case $program in
  otpad)
    single='-chunks -decrypt -encrypt -generate -key'
    double='--chunks --decrypt --encrypt --generate --key'
    # The option names that the program itself lists must be the ones completed.
    listed=$("$binary" 2>&1 >/dev/null | sed -n 's/^  \(-[a-z]*\).*/\1/p' | sort | tr '\n' ' ')
    [[ $listed == "$single " ]] || fail "otpad lists the options '$listed', the test expects '$single'"
    bash_function=_otpad
    ;;
  otpad-sheet)
    all='--between --copies --dice --forms --help --paper --table --title --version --worksheet'
    listed=$("$binary" --help | sed -n 's/^  \(--[a-z]*\).*/\1/p' | sort | tr '\n' ' ')
    [[ $listed == "$all " ]] || fail "otpad-sheet lists the options '$listed', the test expects '$all'"
    bash_function=_otpad_sheet
    ;;
  *)
    echo "unknown program: $program" >&2
    exit 2
    ;;
esac

# Each case: the command line up to the cursor as typed (words separated by single spaces), then
# the expected completions.
case $shell/$program in
  bash/otpad)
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
    ;;
  bash/otpad-sheet)
    # A file name after a redirection is left to readline's own completion of file names, which
    # the function asks for with compopt: the test's compopt says so.
    files="[compopt -o default]"
    cases=(
      "otpad-sheet |$all"
      "otpad-sheet -|$all"
      "otpad-sheet --|$all"
      "otpad-sheet --t|--table --title"
      "otpad-sheet --ti|--title"
      "otpad-sheet --wor|--worksheet"
      "otpad-sheet -c|"
      "otpad-sheet --x|"
      "otpad-sheet --paper |a4 letter"
      "otpad-sheet --paper l|letter"
      "otpad-sheet --pa |a4 letter"
      "otpad-sheet --p a|a4"
      "otpad-sheet --paper x|"
      "otpad-sheet --paper=|a4 letter"
      "otpad-sheet --paper=l|letter"
      "otpad-sheet --pa=|a4 letter"
      "otpad-sheet --paper -|"
      "otpad-sheet --copies |"
      "otpad-sheet --copies -|"
      "otpad-sheet --co -|"
      "otpad-sheet --copies=|"
      "otpad-sheet --title |"
      "otpad-sheet --title -|"
      "otpad-sheet --ti -|"
      "otpad-sheet --title=|"
      "otpad-sheet --title=x -|$all"
      "otpad-sheet --title x=y -|$all"
      "otpad-sheet --copies 3 --p|--paper"
      "otpad-sheet --table -|$all"
      "otpad-sheet --b|--between"
      "otpad-sheet --f|--forms"
      "otpad-sheet --between |"
      "otpad-sheet --between Alice |"
      "otpad-sheet --between Alice -|"
      "otpad-sheet --between Alice Bob -|$all"
      "otpad-sheet --bet Alice Bob --p|--paper"
      "otpad-sheet --between=Alice |"
      "otpad-sheet --between=Alice -|"
      "otpad-sheet --between=Alice Bob -|$all"
      "otpad-sheet --between pa |"
      "otpad-sheet --between --paper |"
      "otpad-sheet --between=--paper |"
      "otpad-sheet --between --paper x -|$all"
      "otpad-sheet --between Alice --paper |"
      "otpad-sheet --forms |"
      "otpad-sheet --forms -|"
      "otpad-sheet --forms=|"
      "otpad-sheet --forms 3 -|$all"
      "otpad-sheet --fo=3 -|$all"
      "otpad-sheet --f 3 --w|--worksheet"
      "otpad-sheet --worksheet -|$all"
      "otpad-sheet -- -|"
      "otpad-sheet - -|"
      "otpad-sheet pad.txt -|"
      "otpad-sheet < pad.txt --ti|--title"
      "otpad-sheet --title <pad.txt x -|$all"
      "otpad-sheet --between < pad.txt Alice Bob -|$all"
      "otpad-sheet --between Alice 2>err |"
      "otpad-sheet --paper > sheet.pdf |a4 letter"
      "otpad-sheet <pad.txt --ti|--title"
      "otpad-sheet --dice 2>err --ti|--title"
      "otpad-sheet < |$files"
      "otpad-sheet < p|$files"
      "otpad-sheet <p|$files"
      "otpad-sheet --table > |$files"
      "otpad-sheet >sh|$files"
      "otpad-sheet --title x 2>>e|$files"
      "otpad-sheet --between Alice < |$files"
      "otpad-sheet -- > |$files"
      "otpad-sheet <<< |"
    )
    ;;
  zsh/otpad)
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
    ;;
  zsh/otpad-sheet)
    # zsh offers no option that is already on the line.
    except() {
      local list=" $all "
      list=${list/ $1 / } && list=${list# } && echo "${list% }"
    }
    cases=(
      "otpad-sheet |$all"
      "otpad-sheet -|$all"
      "otpad-sheet --t|--table --title"
      "otpad-sheet --w|--worksheet"
      "otpad-sheet --paper |a4 letter"
      "otpad-sheet --pa |a4 letter"
      "otpad-sheet --paper=|a4 letter"
      "otpad-sheet --paper=l|letter"
      "otpad-sheet --pa=l|letter"
      "otpad-sheet --copies |"
      "otpad-sheet --copies -|"
      "otpad-sheet --co -|"
      "otpad-sheet --title -|"
      "otpad-sheet --title --paper |$(except --title)"
      "otpad-sheet --title x -|$(except --title)"
      "otpad-sheet --ti x --p|--paper"
      "otpad-sheet --table -|$(except --table)"
      "otpad-sheet --b|--between"
      "otpad-sheet --f|--forms"
      "otpad-sheet --between |"
      "otpad-sheet --between Alice |"
      "otpad-sheet --between Alice -|"
      "otpad-sheet --between Alice Bob -|$(except --between)"
      "otpad-sheet --bet Alice Bob --p|--paper"
      "otpad-sheet --between=Alice |"
      "otpad-sheet --between=Alice Bob -|$(except --between)"
      "otpad-sheet --between pa |"
      "otpad-sheet --between --paper |"
      "otpad-sheet --between Alice --paper |"
      "otpad-sheet --forms |"
      "otpad-sheet --forms -|"
      "otpad-sheet --forms 3 -|$(except --forms)"
      "otpad-sheet --fo=3 -|$(except --forms)"
      "otpad-sheet --f 3 --w|--worksheet"
      "otpad-sheet --worksheet -|$(except --worksheet)"
      "otpad-sheet --help -|"
      "otpad-sheet -- -|"
      "otpad-sheet pad.txt -|"
      "otpad-sheet < pad.txt --ti|--title"
      "otpad-sheet --title < pad.txt x -|$(except --title)"
      "otpad-sheet --between Alice < pad.txt |"
      "otpad-sheet --table > sh|sheet.pdf"
    )
    ;;
  fish/otpad)
    cases=(
      "otpad -|$single -h -help"
      "otpad --|$double --help"
      "otpad -g|-generate"
      "otpad --k|--key"
      "otpad -h|-h -help"
      "otpad -x|"
      "otpad |"
      "otpad -generate -c|-chunks"
      "otpad -key |"
      "otpad -key -|"
      "otpad --encrypt -|"
      "otpad -encrypt message -k|-key"
      "otpad -encrypt 'a b' -k|-key"
      "otpad -chunks=5 -e|-encrypt"
      "otpad -encrypt x=y -|$single -h -help"
      "otpad -chunks 5 --g|--generate"
      "otpad -- -|"
      "otpad - -g|"
      "otpad stop -g|"
      "otpad < pad.txt -g|-generate"
      "otpad -generate 2> err -k|-key"
      "otpad -generate >sh|sheet.pdf"
    )
    ;;
  fish/otpad-sheet)
    cases=(
      "otpad-sheet -|$all"
      "otpad-sheet --|$all"
      "otpad-sheet --t|--table --title"
      "otpad-sheet -c|"
      "otpad-sheet |"
      "otpad-sheet --paper |a4 letter"
      "otpad-sheet --paper l|letter"
      "otpad-sheet --pa |a4 letter"
      "otpad-sheet --paper=|--paper=a4 --paper=letter"
      "otpad-sheet --pa=l|--pa=letter"
      "otpad-sheet --paper -|"
      "otpad-sheet --copies |"
      "otpad-sheet --copies -|"
      "otpad-sheet --ti -|"
      "otpad-sheet --copies=|"
      "otpad-sheet --title=x -|$all"
      "otpad-sheet --title 'a b' --w|--worksheet"
      "otpad-sheet --table -|$all"
      "otpad-sheet --b|--between"
      "otpad-sheet --f|--forms"
      "otpad-sheet --between -|"
      "otpad-sheet --between Alice -|"
      "otpad-sheet --between Alice Bob -|$all"
      "otpad-sheet --bet Alice Bob --p|--paper"
      "otpad-sheet --between=Alice -|"
      "otpad-sheet --between=Alice Bob -|$all"
      "otpad-sheet --between pa |"
      "otpad-sheet --between pa l|"
      "otpad-sheet --between --paper |"
      "otpad-sheet --between --paper l|"
      "otpad-sheet --between Alice --paper |"
      "otpad-sheet --between Alice --paper -|"
      "otpad-sheet --forms -|"
      "otpad-sheet --forms=|"
      "otpad-sheet --forms 3 -|$all"
      "otpad-sheet --fo=3 -|$all"
      "otpad-sheet --f 3 --w|--worksheet"
      "otpad-sheet --worksheet -|$all"
      "otpad-sheet -- -|"
      "otpad-sheet pad.txt -|"
      "otpad-sheet < pad.txt --ti|--title"
      "otpad-sheet <pad.txt --ti|--title"
      "otpad-sheet --title < pad.txt x -|$all"
      "otpad-sheet --between Alice < pad.txt -|"
      "otpad-sheet --table > sh|sheet.pdf"
    )
    ;;
  *)
    echo "unknown shell: $shell" >&2
    exit 2
    ;;
esac

# The completions of a case, sorted, each followed by a space.
sorted() { tr ' ' '\n' <<<"$1" | sed '/^$/d' | sort | tr '\n' ' '; }

if [[ $shell == bash ]]; then
  # bash hands the completion the line split at blanks and also around the characters "=", "<"
  # and ">" (of COMP_WORDBREAKS), and so does the test.
  for case in "${cases[@]}"; do
    line=${case%%|*} want=${case#*|}
    # A clean, non-login bash, as a user's shell would load the file.
    got=$(cd "$work" && bash --norc --noprofile -c '
      source "$1" || exit 1
      compopt() { printf "[compopt %s]\n" "$*"; }
      COMP_LINE=$2 COMP_POINT=${#2} COMP_WORDS=()
      read -ra blank_split <<<"$2"
      for part in "${blank_split[@]}"; do
        while [[ $part =~ ^([^=<>]*)([=<>]+)(.*)$ ]]; do
          [[ -z ${BASH_REMATCH[1]} ]] || COMP_WORDS+=("${BASH_REMATCH[1]}")
          COMP_WORDS+=("${BASH_REMATCH[2]}")
          part=${BASH_REMATCH[3]}
        done
        [[ -z $part ]] || COMP_WORDS+=("$part")
      done
      [[ $2 == *" " ]] && COMP_WORDS+=("")
      COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
      "$3"
      ((${#COMPREPLY[@]} == 0)) || printf "%s\n" "${COMPREPLY[@]}"
    ' bash "$dir/$program.bash" "$line" "$bash_function" | sort | tr '\n' ' ')
    [[ $got == "${want:+$want }" ]] || fail "bash completes '$line' as '$got', not '$want'"
  done
  registered=$(bash --norc --noprofile -c 'source "$1" && complete -p "$2"' bash \
    "$dir/$program.bash" "$program")
  [[ $registered == "complete -F $bash_function $program" ]] || fail "bash registers '$registered'"

  # Lines typed into an interactive bash on a terminal, where readline puts the completion in
  # place: each line runs the program, here a function that shows its arguments and what it
  # reads from a redirection. Each case: the keys typed, then the arguments the program gets.
  if [[ $program == otpad ]]; then
    typed=(
      "otpad -g\t|<-generate>"
      "otpad -chunks=5 --e\tx|<-chunks=5><--encrypt><x>"
    )
  else
    typed=(
      "otpad-sheet --paper=l\t|<--paper=letter>"
      "otpad-sheet --pa l\t|<--pa><letter>"
      "otpad-sheet --ti\t\"x y\" --w\t|<--title><x y><--worksheet>"
      "otpad-sheet --table < p\t|<--table>the pad"
      "otpad-sheet --bet\tA B --pa\tl\t|<--between><A><B><--paper><letter>"
      "otpad-sheet --between=A B --fo\t3|<--between=A><B><--forms><3>"
    )
  fi
  if command -v script >/dev/null; then
    {
      # The marker is written in two pieces, so that the terminal's echo of what is typed holds
      # no marker.
      printf '%s\n' "PS1='' PS2=''" "source ${dir@Q}/$program.bash" \
        "$program() { printf 'RAN''>'; printf '<%s>' \"\$@\"; [[ -t 0 ]] || printf %s \"\$(cat)\"; echo; }"
      for case in "${typed[@]}"; do printf '%b\n' "${case%%|*}"; done
      echo exit
    } >"$work/keys"
    (cd "$work" && INPUTRC=/dev/null TERM=dumb timeout 60 \
      script -qec 'bash --norc --noprofile -i' /dev/null <"$work/keys" >"$work/screen") ||
      fail "the interactive bash did not finish"
    ran=$(tr -d '\r' <"$work/screen" | sed -n 's/^.*RAN>//p')
    want=$(for case in "${typed[@]}"; do echo "${case#*|}"; done)
    [[ $ran == "$want" ]] ||
      fail "in an interactive bash, the lines typed ran as"$'\n'"$ran"$'\n'"not"$'\n'"$want"
  else
    echo "not checked: completion in an interactive bash (script is missing)"
  fi
elif [[ $shell == zsh ]]; then
  if ! command -v zsh >/dev/null; then
    echo "zsh is not installed: skipped"
    exit 77
  fi
  lines=()
  for case in "${cases[@]}"; do lines+=("${case%%|*}"); done
  results=$(cd "$work" && timeout 60 zsh -f "$here/zsh_complete.zsh" "$dir" "${lines[@]}") ||
    fail "zsh did not finish completing"
  for case in "${cases[@]}"; do
    line=${case%%|*} want=${case#*|}
    got=$(awk -F '\t' -v line="$line" '$1 == line { print $2; exit }' <<<"$results")
    [[ $(sorted "$got") == "$(sorted "$want")" ]] ||
      fail "zsh completes '$line' as '$got', not '$want'"
  done
else
  if ! command -v fish >/dev/null; then
    echo "fish is not installed (apt-get install fish): skipped"
    exit 77
  fi
  lines=()
  for case in "${cases[@]}"; do lines+=("${case%%|*}"); done
  # Without configuration, so that nothing but the file completes; the matches without their
  # descriptions. (The script is fish's.)
  # shellcheck disable=SC2016
  results=$(cd "$work" && timeout 60 fish --no-config -c '
    source $argv[1]; or exit 1
    for line in $argv[2..-1]
      set -l matches (complete --do-complete=$line | string replace -r "\t.*" "")
      printf "%s\t%s\n" $line "$matches"
    end' "$dir/$program.fish" "${lines[@]}") || fail "fish did not finish completing"
  for case in "${cases[@]}"; do
    line=${case%%|*} want=${case#*|}
    got=$(awk -F '\t' -v line="$line" '$1 == line { print $2; exit }' <<<"$results")
    [[ $(sorted "$got") == "$(sorted "$want")" ]] ||
      fail "fish completes '$line' as '$got', not '$want'"
  done
  # Every option is shown with what it does.
  # shellcheck disable=SC2016
  offered=$(fish --no-config -c 'source $argv[1]; complete --do-complete="$argv[2] -"' \
    "$dir/$program.fish" "$program")
  bare=$(grep -v $'\t.' <<<"$offered" || true)
  [[ -z $bare ]] || fail "fish offers options without a description: $bare"
fi

echo "$shell completion of $program: ${#cases[@]} command lines, $failures failed"
((failures == 0))
