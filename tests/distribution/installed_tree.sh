# SPDX-License-Identifier: MIT
# shellcheck shell=bash
# Sourced by the install and package tests: checks an installed tree of otpad.
#
#   check_installed_tree ROOT PREFIX ZSH_DIR SOURCE_DIR BUILD_DIR [PARTS]
#
# ROOT is the directory the tree was installed into (a DESTDIR, an unpacked package), PREFIX the
# install prefix inside it ("/usr"), ZSH_DIR the directory under PREFIX/share/zsh that the zsh
# completion belongs in, BUILD_DIR the build tree it came from (where the man page was written).
# PARTS says what the tree holds: "otpad", "sheet" (otpad-sheet, which needs cairo) or both; by
# default otpad, and the sheet too where the build made it. Calls `fail` (defined by the caller)
# for every fault found.

check_installed_tree() {
  local root=$1 prefix=$2 zsh_dir=$3 src=$4 build=$5 parts=${6-}
  local base=$root$prefix
  local expected="" actual
  if [[ -z $parts ]]; then
    parts=otpad
    [[ ! -x $build/otpad-sheet ]] || parts="otpad sheet"
  fi
  local with_otpad=0 with_sheet=0
  [[ " $parts " != *" otpad "* ]] || with_otpad=1
  [[ " $parts " != *" sheet "* ]] || with_sheet=1

  ((!with_otpad)) || expected=$(printf '%s\n' \
    "$prefix/bin/otpad" \
    "$prefix/share/bash-completion/completions/otpad" \
    "$prefix/share/doc/otpad/README.md" \
    "$prefix/share/doc/otpad/changelog.gz" \
    "$prefix/share/doc/otpad/copyright" \
    "$prefix/share/doc/otpad/docs/addition-table.txt" \
    "$prefix/share/doc/otpad/docs/packaging.md" \
    "$prefix/share/doc/otpad/docs/performance.md" \
    "$prefix/share/doc/otpad/docs/randomness.md" \
    "$prefix/share/fish/vendor_completions.d/otpad.fish" \
    "$prefix/share/man/man1/otpad.1.gz" \
    "$prefix/share/zsh/$zsh_dir/_otpad")
  if ((with_sheet)); then
    expected=$(printf '%s\n' "$expected" "$prefix/bin/otpad-sheet" \
      "$prefix/share/bash-completion/completions/otpad-sheet" \
      "$prefix/share/doc/otpad-sheet/changelog.gz" "$prefix/share/doc/otpad-sheet/copyright" \
      "$prefix/share/fish/vendor_completions.d/otpad-sheet.fish" \
      "$prefix/share/man/man1/otpad-sheet.1.gz" \
      "$prefix/share/zsh/$zsh_dir/_otpad-sheet")
  fi
  expected=$(sed '/^$/d' <<<"$expected" | LC_ALL=C sort)
  actual=$(cd "$root" && find . ! -type d | sed 's|^\.||' | LC_ALL=C sort)
  [[ $actual == "$expected" ]] ||
    fail "$root holds"$'\n'"$actual"$'\n'"instead of"$'\n'"$expected"

  local file mode
  while IFS= read -r file; do
    [[ -e $root$file ]] || continue
    mode=$(stat -c %a "$root$file")
    if [[ $file == */bin/otpad || $file == */bin/otpad-sheet ]]; then
      [[ $mode == 755 ]] || fail "$file has the mode $mode, not 755"
    else
      [[ $mode == 644 ]] || fail "$file has the mode $mode, not 644"
    fi
  done <<<"$expected"

  local out
  if ((with_otpad)); then
    out=$("$base/bin/otpad" -encrypt "attack at dawn" -key "ABCDE FGHIJ KLMNO" 2>&1) ||
      fail "the installed otpad failed: $out"
    [[ $out == "AUVDG PG0LJ 6Y" ]] || fail "the installed otpad encrypts as '$out'"
  fi
  if ((with_sheet)); then
    out=$(echo "ABCDE FGHIJ" | "$base/bin/otpad-sheet" 2>&1 |
      LC_ALL=C sed -n '1s/^\(.\{0,5\}\).*/\1/p') ||
      fail "the installed otpad-sheet failed: $out"
    [[ $out == %PDF- ]] || fail "the installed otpad-sheet writes '$out', not a PDF"
    local sheet_page=$base/share/man/man1/otpad-sheet.1.gz
    [[ ! -f $sheet_page ]] || gzip -dc "$sheet_page" | cmp -s - "$build/src/sheet/otpad-sheet.1" ||
      fail "$sheet_page is not the otpad-sheet.1 of $build"
  fi

  local page=$base/share/man/man1/otpad.1.gz gz header
  for gz in "$page" "$base/share/doc/otpad/changelog.gz" \
    "$base/share/doc/otpad-sheet/changelog.gz"; do
    [[ -f $gz ]] || continue
    gzip -t "$gz" || fail "$gz is not a valid gzip file"
    # Byte 3 holds the flags (8: a file name follows), bytes 4 to 7 the time stamp: gzip -n
    # leaves both out, so that two builds of the package are the same.
    header=$(od -An -tx1 -j3 -N5 "$gz" | tr -d ' \n')
    [[ $header == 0000000000 ]] || fail "$gz records a file name or a time stamp ($header)"
  done
  if [[ -f $page ]]; then
    gzip -dc "$page" | cmp -s - "$build/otpad.1" || fail "$page is not the otpad.1 of $build"
    local found
    found=$(man -M "$base/share/man" -w otpad 2>&1) || true
    [[ $found == "$page" ]] || fail "man looks up otpad as '$found', not $page"
  fi

  # Each program's completions are the files of completions/, and each shell finds them where
  # they are: bash loads its file, fish looks the program's file up by name.
  local program typed want completion
  for program in otpad otpad-sheet; do
    if [[ $program == otpad ]]; then
      typed=-g want=-generate
    else
      typed=--pa want=--paper
    fi
    completion=$base/share/bash-completion/completions/$program
    if [[ -f $completion ]]; then
      cmp -s "$completion" "$src/completions/$program.bash" ||
        fail "$completion is not completions/$program.bash"
      out=$(bash --norc --noprofile -c \
        'source "$1" && COMP_WORDS=("$2" "$3") COMP_CWORD=1 &&
         handler=$(complete -p "$2") && handler=${handler#*-F } && ${handler%% *} &&
         echo "${COMPREPLY[*]}"' bash "$completion" "$program" "$typed" 2>&1)
      [[ $out == "$want" ]] ||
        fail "the installed bash completion completes '$program $typed' as '$out'"
    fi
    completion=$base/share/zsh/$zsh_dir/_$program
    [[ ! -f $completion ]] || cmp -s "$completion" "$src/completions/_$program" ||
      fail "the installed zsh completion $completion is not completions/_$program"
    completion=$base/share/fish/vendor_completions.d/$program.fish
    if [[ -f $completion ]]; then
      cmp -s "$completion" "$src/completions/$program.fish" ||
        fail "$completion is not completions/$program.fish"
      if command -v fish >/dev/null; then
        # fish looks in vendor_completions.d under each directory of XDG_DATA_DIRS, for a
        # program on the PATH; the user's own configuration is left out.
        local home
        home=$(mktemp -d)
        # shellcheck disable=SC2016
        out=$(env HOME="$home" XDG_CONFIG_HOME="$home" XDG_DATA_HOME="$home" \
          XDG_DATA_DIRS="$base/share" PATH="$base/bin:$PATH" fish -c \
          'complete --do-complete="$argv[1] $argv[2]" | string replace -r "\t.*" ""' \
          "$program" "$typed" 2>&1) || true
        rm -rf "$home"
        [[ $out == "$want" ]] ||
          fail "the installed fish completion completes '$program $typed' as '$out'"
      fi
    fi
  done
  check_licence_and_news "$base/share/doc/otpad" "$src" "$build"
  check_licence_and_news "$base/share/doc/otpad-sheet" "$src" "$build"
  local doc=$base/share/doc/otpad
  for file in docs/addition-table.txt docs/packaging.md docs/performance.md docs/randomness.md; do
    [[ ! -f $doc/$file ]] || cmp -s "$doc/$file" "$src/$file" || fail "the installed $file is not $file"
  done
  # The README as it is, but for its link to the licence, which is the copyright file there.
  [[ ! -f $doc/README.md ]] ||
    sed 's/\[copyright\](copyright)/[LICENSE](LICENSE)/' "$doc/README.md" | cmp -s - "$src/README.md" ||
    fail "the installed README.md is not README.md with its licence linked to copyright"
  check_links "$root"
}

# Every relative link of every Markdown file under ROOT leads to a file under ROOT: the guides
# read as installed, in share/doc, have no dead links.
check_links() {
  local root md link file target
  root=$(realpath -m "$1")
  while IFS= read -r md; do
    while IFS= read -r link; do
      file=${link%%#*}
      [[ -n $file ]] || continue # a place in the same file
      target=$(realpath -m "$(dirname "$md")/$file")
      [[ $target == "$root"/* && -f $target ]] ||
        fail "${md#"$root"} links to $link, which is not in the installed tree"
    done < <(grep -oE '\]\([^)]+\)' "$md" | sed 's/^](//; s/)$//; s/ .*//' |
      { grep -vE '^[a-z][a-z0-9+.-]*:' || true; })
  done < <(find "$root" -name '*.md')
}

# The copyright file in Debian's machine-readable format, holding LICENSE's holder and text; the
# changelog, which Debian tools read as a Debian changelog, of this version and holding NEWS.md.
check_licence_and_news() {
  local doc=$1 src=$2 build=$3
  local copyright=$doc/copyright
  if [[ -f $copyright ]]; then
    local field
    for field in \
      "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" \
      "Upstream-Name: otpad" "Files: *" "Copyright: 2026 the otpad authors" "License: Expat"; do
      grep -qxF "$field" "$copyright" || fail "$copyright has no line '$field'"
    done
    [[ $(head -n1 "$copyright") == Format:* ]] || fail "$copyright does not start with Format:"
    # The licence's text as the continuation lines of the License: Expat paragraph.
    local text
    text=$(sed '1,/^Copyright (c)/d; /./,$!d; s/^$/./; s/^/ /' "$src/LICENSE")
    awk '/^License: Expat$/ { n = NR } { line[NR] = $0 } END { for (i = n + 1; i <= NR; i++) print line[i] }' \
      "$copyright" | cmp -s - <(printf '%s\n' "$text") ||
      fail "$copyright does not hold the text of LICENSE after its last 'License: Expat'"
  fi
  local changelog=$doc/changelog.gz
  if [[ -f $changelog ]]; then
    gzip -dc "$changelog" | grep -qF "$(head -n1 "$src/NEWS.md")" ||
      fail "$changelog does not hold NEWS.md"
    local version
    version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
    if command -v dpkg-parsechangelog >/dev/null; then
      local parsed
      parsed=$(gzip -dc "$changelog" | dpkg-parsechangelog -l- -SVersion 2>&1) ||
        fail "dpkg-parsechangelog cannot read $changelog: $parsed"
      [[ $parsed == "$version" ]] || fail "$changelog is of the version '$parsed', not $version"
    fi
  fi
}
