#!/usr/bin/env bash
# Installs a build into temporary DESTDIRs, with the prefixes /usr (as the Debian package does)
# and /usr/local (cmake's default), and checks each tree.
#
#   install_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail

build=$1 src=$2
here=$(cd "$(dirname "$0")" && pwd)
source "$here/installed_tree.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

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
  check_installed_tree "$root" "$prefix" "$zsh_dir" "$src"
done

echo "install into DESTDIR: $failures failed"
((failures == 0))
