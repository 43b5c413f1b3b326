# SPDX-License-Identifier: MIT
# bash completion for otpad-sheet: its long options, the sizes of --paper, and file names after a
# redirection (the pad comes in with "<", the PDF goes out with ">").

# The option that NAME, a long option's name as typed after "--", names if it takes a value:
# getopt_long takes any beginning that names one option alone ("--pa" is --paper; "--t" could
# be --title or --table and names none).
_otpad_sheet_value_option() {
  REPLY=
  [[ -n $1 ]] || return 1
  if [[ between == "$1"* ]]; then
    REPLY=between
  elif [[ copies == "$1"* ]]; then
    REPLY=copies
  elif [[ forms == "$1"* ]]; then
    REPLY=forms
  elif [[ ${#1} -ge 2 && title == "$1"* ]]; then
    REPLY=title
  elif [[ paper == "$1"* ]]; then
    REPLY=paper
  fi
  [[ -n $REPLY ]]
}

_otpad_sheet() {
  COMPREPLY=()
  # bash splits the line at the characters of COMP_WORDBREAKS too, so "--paper=a4" and "2>err"
  # arrive as three words each. The words that the command will hold are rebuilt from COMP_LINE:
  # a word that no blank separates from the one before belongs to it. Without COMP_LINE (a caller
  # that sets COMP_WORDS alone) the words are taken as they are.
  # COMP_POINT counts bytes, so the line is cut in bytes too.
  local LC_ALL=C line i word args=() rest REPLY
  if [[ -v COMP_LINE ]]; then
    line=${COMP_LINE:0:${COMP_POINT:-${#COMP_LINE}}}
  else
    line="${COMP_WORDS[*]:0:COMP_CWORD+1}"
  fi
  # What readline replaces with the completion: the end of the line after its last blank or
  # word-break character.
  local replaced=$line breaks=$' \t\n'${COMP_WORDBREAKS-}
  for ((i = 0; i < ${#breaks}; i++)); do
    replaced=${replaced##*"${breaks:i:1}"}
  done
  for ((i = 0; i <= COMP_CWORD; i++)); do
    word=${COMP_WORDS[i]-}
    rest=${line#"${line%%[![:blank:]]*}"}
    if ((i == COMP_CWORD)); then
      # The word under the cursor, up to the cursor.
      word=$rest
    elif [[ $rest != "$word"* ]]; then
      # Not the line bash split: keep its words.
      args=("${COMP_WORDS[@]:0:COMP_CWORD+1}")
      break
    fi
    if ((i > 0 && ${#rest} == ${#line})); then
      args[${#args[@]} - 1]+=$word
    else
      args+=("$word")
    fi
    line=${rest#"$word"}
  done
  local cur=${args[${#args[@]} - 1]} last=$((${#args[@]} - 1))

  # A redirection: an optional descriptor, the operator, and its file, in the same word or the
  # next. It is the shell's, and otpad-sheet never sees it: its arguments are the other words.
  local redirection='^([0-9]*|\{[A-Za-z_][A-Za-z0-9_]*\})(<<<|<<-|<<|<>|<&|<|&>>|&>|>>|>&|>\||>)(.*)$'
  local operator='' arguments=()
  if [[ $cur =~ $redirection ]]; then
    operator=${BASH_REMATCH[2]}
  fi
  for ((i = 1; i < last; i++)); do
    if [[ ${args[i]} =~ $redirection ]]; then
      if [[ -z ${BASH_REMATCH[3]} ]]; then
        ((i += 1))
        # The word under the cursor is the file.
        ((i < last)) || operator=${BASH_REMATCH[2]}
      fi
    else
      arguments+=("${args[i]}")
    fi
  done
  if [[ -n $operator ]]; then
    # A file to read or write: readline's own completion of file names, which knows quoting,
    # "~" and directories. A here-document, a here-string and a copied descriptor name no file.
    case $operator in
      '<<' | '<<-' | '<<<' | '<&' | '>&') ;;
      *) compopt -o default 2>/dev/null ;;
    esac
    return 0
  fi

  # Walk the arguments before the cursor as otpad-sheet reads them, so that no option is offered
  # where it would not read one: in a value of --copies, --title, --between (two names: the
  # option's value and the argument after it), --paper or --forms, after "--", or after the
  # first argument that is not an option. value_of is the option whose value the cursor is in.
  local value_of='' values count=${#arguments[@]}
  i=0
  while ((i < count)); do
    word=${arguments[i]}
    ((i += 1))
    case $word in
      -- | - | [!-]*) return 0 ;;
      --*) ;;
      *) continue ;;
    esac
    word=${word#--}
    _otpad_sheet_value_option "${word%%=*}" || continue
    values=1
    [[ $REPLY != between ]] || values=2
    [[ $word != *=* ]] || ((values -= 1))
    if ((i + values > count)); then
      value_of=$REPLY
      break
    fi
    # otpad-sheet refuses a second name of --between that begins with "-", and reads no further.
    [[ $REPLY != between || ${arguments[i + values - 1]} != -* ]] || return 0
    ((i += values))
  done

  local candidates=()
  if [[ -n $value_of ]]; then
    [[ $value_of != paper ]] || candidates=(a4 letter)
  else
    case $cur in
      --*=*)
        word=${cur%%=*}
        if _otpad_sheet_value_option "${word#--}" && [[ $REPLY == paper ]]; then
          candidates=("$word=a4" "$word=letter")
        fi
        ;;
      "" | -*)
        candidates=(--between --copies --dice --forms --help --paper --table --title --version
          --worksheet)
        ;;
    esac
  fi
  mapfile -t COMPREPLY < <(compgen -W "${candidates[*]}" -- "$cur")
  # readline puts each completion in place of the part after the last word-break character only,
  # so what comes before it (as "--paper=") is left out of the completions.
  local kept=$((${#cur} - ${#replaced}))
  if ((kept > 0)); then
    for i in "${!COMPREPLY[@]}"; do
      COMPREPLY[i]=${COMPREPLY[i]:kept}
    done
  fi
  return 0
}

complete -F _otpad_sheet otpad-sheet
