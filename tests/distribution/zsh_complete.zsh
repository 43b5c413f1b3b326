#!/usr/bin/env zsh
# SPDX-License-Identifier: MIT
# Asks an interactive zsh, on a pseudo-terminal, what it completes for each command line given,
# with the completion function in DIR on its fpath and nothing else configured.
#
#   zsh -f zsh_complete.zsh DIR LINE...
#
# For each LINE, prints the line, a tab, and the matches that the completion offered, sorted and
# separated by spaces.
zmodload zsh/zpty || exit 1

dir=$1
shift

# The child's compadd reports every match it adds on a line of its own, and the completion ends
# with a marker, so that the matches can be read back from the terminal.
setup="
PROMPT='' RPROMPT='' PS2=''
fpath=(${(q)dir} \$fpath)
autoload -Uz compinit && compinit -u -D
zstyle ':completion:*' insert-tab false
zstyle ':completion:*' list-grouped false
bindkey '^I' complete-word
compadd() {
  if [[ \${@[1,(i)(-|--)]} == *-(O|A|D)\\ * ]]; then builtin compadd \"\$@\"; return; fi
  local -a hits
  builtin compadd -A hits \"\$@\"
  (( \$#hits )) && print -r -l -- '<<match '\$^hits
  builtin compadd \"\$@\"
}
# _main_complete empties comppostfuncs before it calls them: put the marker back each time.
otpad_test_done() { print -r -- '<<end>>'; comppostfuncs=(otpad_test_done) }
comppostfuncs=(otpad_test_done)
print '<<ready''>>'
"

zpty session zsh -f -i
zpty -w session "$setup"
zpty -r session output '*<<ready>>*' || exit 1

for line in "$@"; do
  zpty -n -w session "$line"$'\t'
  all=
  while zpty -r session chunk; do
    all+=$chunk
    [[ $all == *'<<end>>'* ]] && break
  done
  matches=(${(f)"$(print -r -- "$all" | tr -d '\r' | sed -n 's/^.*<<match \(.*\)$/\1/p')"})
  print -r -- "$line"$'\t'"${(j: :)${(@o)matches}}"
  # Clear the line for the next one.
  zpty -n -w session $'\C-e\C-u'
done
zpty -d session
