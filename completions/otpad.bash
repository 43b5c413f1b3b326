# bash completion for otpad: its five option names, with one dash or two.

_otpad() {
  COMPREPLY=()
  local cur=${COMP_WORDS[COMP_CWORD]} word name names i=1

  # Walk the words before the cursor as otpad parses them, so that no option is offered where
  # otpad would not read one: in the value of -chunks, -encrypt, -decrypt or -key, after "--",
  # or after the first word that is not an option. bash splits "-key=abc" into "-key", "=" and
  # "abc".
  while ((i < COMP_CWORD)); do
    word=${COMP_WORDS[i]}
    case $word in
      -- | - | [!-]*) return 0 ;;
    esac
    if [[ ${COMP_WORDS[i + 1]-} == "=" ]]; then
      ((i += 3))
      continue
    fi
    name=${word#-}
    name=${name#-}
    case $name in
      chunks | encrypt | decrypt | key) ((i += 2)) ;;
      *) ((i += 1)) ;;
    esac
  done
  ((i == COMP_CWORD)) || return 0

  case $cur in
    --*) names='--chunks --decrypt --encrypt --generate --key' ;;
    "" | -*) names='-chunks -decrypt -encrypt -generate -key' ;;
    *) return 0 ;;
  esac
  mapfile -t COMPREPLY < <(compgen -W "$names" -- "$cur")
  return 0
}

complete -F _otpad otpad
