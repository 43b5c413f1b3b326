#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs a build into temporary DESTDIRs, with the prefixes /usr (as the Debian package does)
# and /usr/local (cmake's default), and checks each tree, that uninstalling removes it, what each
# component holds, and that OTPAD_ZSH_COMPLETION_DIR moves the zsh completion.
#
#   install_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail

build=$1 src=$2
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../harness.sh"
source "$here/installed_tree.sh"
make_work

for prefix in /usr /usr/local; do
  root=$work/root${prefix//\//_}
  if ! DESTDIR=$root cmake --install "$build" --prefix "$prefix" >"$work/log" 2>&1; then
    fail "cmake --install --prefix $prefix failed:"$'\n'"$(cat "$work/log")"
    continue
  fi
  # zsh on Debian reads packaged completions from vendor-completions, local ones from
  # site-functions.
  zsh_dir=site-functions
  [[ $prefix == /usr ]] && zsh_dir=vendor-completions
  check_installed_tree "$root" "$prefix" "$zsh_dir" "$src" "$build"

  # What `make uninstall` runs.
  if ! DESTDIR=$root cmake -DMANIFEST="$build/install_manifest.txt" -P "$src/cmake/uninstall.cmake" \
    >"$work/log" 2>&1; then
    fail "uninstalling from $root failed:"$'\n'"$(cat "$work/log")"
  fi
  left=$(cd "$root" && find . ! -type d)
  [[ -z $left ]] || fail "uninstalling from $root left behind:"$'\n'"$left"
done

# Each component, installed alone, holds its own files and nothing else.
components=(
  "program|bin/otpad"
  "doc|share/doc/otpad/README.md share/doc/otpad/changelog.gz share/doc/otpad/copyright share/doc/otpad/docs/addition-table.txt share/doc/otpad/docs/packaging.md share/doc/otpad/docs/performance.md share/doc/otpad/docs/randomness.md share/man/man1/otpad.1.gz"
  "completions|share/bash-completion/completions/otpad share/fish/vendor_completions.d/otpad.fish share/zsh/vendor-completions/_otpad"
)
[[ ! -x $build/otpad-sheet ]] || components+=(
  "sheet|bin/otpad-sheet share/bash-completion/completions/otpad-sheet share/doc/otpad-sheet/changelog.gz share/doc/otpad-sheet/copyright share/fish/vendor_completions.d/otpad-sheet.fish share/man/man1/otpad-sheet.1.gz share/zsh/vendor-completions/_otpad-sheet"
)
for entry in "${components[@]}"; do
  component=${entry%%|*}
  root=$work/component-$component
  if ! DESTDIR=$root cmake --install "$build" --prefix /usr --component "$component" \
    >"$work/log" 2>&1; then
    fail "cmake --install --component $component failed:"$'\n'"$(cat "$work/log")"
    continue
  fi
  expected=$(tr ' ' '\n' <<<"${entry#*|}" | sed 's|^|/usr/|' | LC_ALL=C sort)
  actual=$(cd "$root" && find . ! -type d | sed 's|^\.||' | LC_ALL=C sort)
  [[ $actual == "$expected" ]] ||
    fail "the component $component holds"$'\n'"$actual"$'\n'"instead of"$'\n'"$expected"
done

# OTPAD_ZSH_COMPLETION_DIR, relative to the prefix or absolute, wins over the prefix's default.
for dir in share/zsh/functions/Completion/Unix /opt/zsh/completions; do
  tree=$work/zsh-dir-build
  rm -rf "$tree"
  if ! cmake -S "$src" -B "$tree" -DOTPAD_ZSH_COMPLETION_DIR="$dir" >"$work/log" 2>&1; then
    fail "configuring with OTPAD_ZSH_COMPLETION_DIR=$dir failed:"$'\n'"$(cat "$work/log")"
    continue
  fi
  root=$work/zsh-dir-root
  rm -rf "$root"
  DESTDIR=$root cmake --install "$tree" --prefix /usr --component completions >"$work/log" 2>&1 ||
    fail "installing the completions with OTPAD_ZSH_COMPLETION_DIR=$dir failed"
  want=$dir/_otpad
  [[ $want == /* ]] || want=/usr/$want
  actual=$(cd "$root" && find . -name _otpad | sed 's|^\.||')
  [[ $actual == "$want" ]] ||
    fail "with OTPAD_ZSH_COMPLETION_DIR=$dir the zsh completion is at '$actual', not $want"
done

echo "install into DESTDIR: $failures failed"
((failures == 0))
