# SPDX-License-Identifier: MIT
# bash completion for otpad: its five option names, with one dash or two.

_otpad() {
  COMPREPLY=()
  # bash splits the line at the characters of COMP_WORDBREAKS too, so "-key=abc" and "x=y" arrive
  # as three words each. The words that otpad will see are rebuilt from COMP_LINE: a word that no
  # blank separates from the one before belongs to it. Without COMP_LINE (a caller that sets
  # COMP_WORDS alone) the words are taken as they are.
  # COMP_POINT counts bytes, so the line is cut in bytes too.
  local LC_ALL=C line i word args=() rest
  if [[ -v COMP_LINE ]]; then
    line=${COMP_LINE:0:${COMP_POINT:-${#COMP_LINE}}}
  else
    line="${COMP_WORDS[*]:0:COMP_CWORD+1}"
  fi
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
  local cur=${args[${#args[@]} - 1]} last=$((${#args[@]} - 1)) name names

  # Walk the arguments before the cursor as otpad parses them, so that no option is offered where
  # otpad would not read one: in the value of -chunks, -encrypt, -decrypt or -key, after "--", or
  # after the first argument that is not an option.
  i=1
  while ((i < last)); do
    word=${args[i]}
    case $word in
      -- | - | [!-]*) return 0 ;;
      *=*)
        i=$((i + 1))
        continue
        ;;
    esac
    name=${word#-}
    name=${name#-}
    case $name in
      chunks | encrypt | decrypt | key) ((i += 2)) ;;
      *) ((i += 1)) ;;
    esac
  done
  ((i == last)) || return 0

  case $cur in
    *=*) return 0 ;;
    --*) names='--chunks --decrypt --encrypt --generate --key' ;;
    "" | -*) names='-chunks -decrypt -encrypt -generate -key' ;;
    *) return 0 ;;
  esac
  mapfile -t COMPREPLY < <(compgen -W "$names" -- "$cur")
  return 0
}

complete -F _otpad otpad
