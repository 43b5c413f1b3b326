# shellcheck shell=bash
# Sourced by the install and package tests: checks an installed tree of otpad.
#
#   check_installed_tree ROOT PREFIX ZSH_DIR SOURCE_DIR
#
# ROOT is the directory the tree was installed into (a DESTDIR, an unpacked package), PREFIX the
# install prefix inside it ("/usr"), ZSH_DIR the directory under PREFIX/share/zsh that the zsh
# completion belongs in. Calls `fail` (defined by the caller) for every fault found.

check_installed_tree() {
  local root=$1 prefix=$2 zsh_dir=$3 src=$4
  local base=$root$prefix
  local expected actual

  expected=$(printf '%s\n' \
    "$prefix/bin/otpad" \
    "$prefix/share/bash-completion/completions/otpad" \
    "$prefix/share/doc/otpad/README.md" \
    "$prefix/share/doc/otpad/addition-table.txt" \
    "$prefix/share/man/man1/otpad.1.gz" \
    "$prefix/share/zsh/$zsh_dir/_otpad" | LC_ALL=C sort)
  actual=$(cd "$root" && find . ! -type d | sed 's|^\.||' | LC_ALL=C sort)
  [[ $actual == "$expected" ]] ||
    fail "$root holds"$'\n'"$actual"$'\n'"instead of"$'\n'"$expected"

  local file mode
  while IFS= read -r file; do
    [[ -e $root$file ]] || continue
    mode=$(stat -c %a "$root$file")
    if [[ $file == */bin/otpad ]]; then
      [[ $mode == 755 ]] || fail "$file has the mode $mode, not 755"
    else
      [[ $mode == 644 ]] || fail "$file has the mode $mode, not 644"
    fi
  done <<<"$expected"

  local out
  out=$("$base/bin/otpad" -encrypt "attack at dawn" -key "ABCDE FGHIJ KLMNO" 2>&1) ||
    fail "the installed otpad failed: $out"
  [[ $out == "AUVDG PG0LJ 6Y" ]] || fail "the installed otpad encrypts as '$out'"

  local page=$base/share/man/man1/otpad.1.gz
  if [[ -f $page ]]; then
    gzip -t "$page" || fail "$page is not a valid gzip file"
    gzip -dc "$page" | cmp -s - "$src/man/otpad.1" || fail "$page is not man/otpad.1"
    # Byte 3 holds the flags (8: a file name follows), bytes 4 to 7 the time stamp: gzip -n
    # leaves both out, so that two builds of the package are the same.
    local header
    header=$(od -An -tx1 -j3 -N5 "$page" | tr -d ' \n')
    [[ $header == 0000000000 ]] || fail "$page records a file name or a time stamp ($header)"
    local found
    found=$(man -M "$base/share/man" -w otpad 2>&1) || true
    [[ $found == "$page" ]] || fail "man looks up otpad as '$found', not $page"
  fi

  local completion=$base/share/bash-completion/completions/otpad
  if [[ -f $completion ]]; then
    cmp -s "$completion" "$src/completions/otpad.bash" ||
      fail "$completion is not completions/otpad.bash"
    out=$(bash --norc --noprofile -c \
      'source "$1" && COMP_WORDS=(otpad -g) COMP_CWORD=1 && _otpad && echo "${COMPREPLY[*]}"' \
      bash "$completion" 2>&1)
    [[ $out == -generate ]] || fail "the installed bash completion completes 'otpad -g' as '$out'"
  fi
  [[ ! -f $base/share/zsh/$zsh_dir/_otpad ]] ||
    cmp -s "$base/share/zsh/$zsh_dir/_otpad" "$src/completions/_otpad" ||
    fail "the installed zsh completion is not completions/_otpad"
  for file in README.md docs/addition-table.txt; do
    [[ ! -f $base/share/doc/otpad/${file#docs/} ]] ||
      cmp -s "$base/share/doc/otpad/${file#docs/}" "$src/$file" ||
      fail "the installed ${file#docs/} is not $file"
  done
}
