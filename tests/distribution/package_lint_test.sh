#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Checks the packages that package_test.sh left in WORK_DIR with Debian's own tools, as a Debian
# maintainer would:
#   lintian: no error and no warning, with the pedantic and informational tags shown;
#   hardening-check: the program is PIE, stack-protected, fortified, with RELRO and BIND_NOW.
#
#   package_lint_test.sh lintian|hardening-check WORK_DIR   (exits 77, "skipped", without the
#                                                            tool or without a package)
set -euo pipefail
source "$(dirname "$0")/../harness.sh"

tool=$1 work=$2
require "%s is not installed (apt-get install ${tool/hardening-check/devscripts}): skipped" \
  "$tool"
shopt -s nullglob
debs=("$work"/build/otpad_*.deb "$work"/build/otpad-sheet_*.deb)
if ((${#debs[@]} == 0)); then
  echo "package_test.sh left no package in $work/build (was it skipped?): skipped"
  exit 77
fi

check_lintian() {
  local deb=$1 status=0 output
  # --fail-on is lintian's own verdict; the tags are checked as well, so that an option's change
  # of meaning cannot hide one.
  output=$(lintian --pedantic --info --display-info --fail-on error,warning "$deb" 2>&1) ||
    status=$?
  printf '%s\n' "$output"
  if ((status != 0)) || grep -q '^[EW]: ' <<<"$output"; then
    echo "FAIL: lintian reports errors or warnings on $(basename "$deb") (status $status)" >&2
    return 1
  fi
}

check_hardening() {
  local deb=$1 unpacked=$work/lint-unpacked status=0 output feature fortify commands unfortified
  rm -rf "$unpacked"
  dpkg-deb --extract "$deb" "$unpacked"
  local binary
  binary=$(find "$unpacked/usr/bin" -type f | head -n 1)
  # Control-flow protection is not among Debian 12's hardening flags on every architecture.
  output=$(hardening-check --nocfprotection "$binary" 2>&1) || status=$?
  printf '%s\n' "$output"
  for feature in "Position Independent Executable" "Stack protected" "Read-only relocations" \
    "Immediate binding"; do
    grep -q "^ $feature: yes" <<<"$output" || {
      echo "FAIL: hardening-check: $feature is not 'yes'" >&2
      return 1
    }
  done
  fortify=$(sed -n 's/^ Fortify Source functions: //p' <<<"$output")
  if [[ $fortify != yes* ]]; then
    # hardening-check sees fortification only in calls to the checking variants, and a program
    # whose buffers all have sizes known at run time only makes none: then the compile commands
    # must show that it was asked for.
    [[ $fortify == "no, only unprotected functions found!" ||
      $fortify == "unknown, no protectable libc functions used" ]] || {
      echo "FAIL: hardening-check: Fortify Source functions: $fortify" >&2
      return 1
    }
    commands=$work/build/compile_commands.json
    [[ -f $commands ]] || {
      echo "FAIL: no $commands to show the fortification asked for" >&2
      return 1
    }
    unfortified=$(grep '"command"' "$commands" | grep -v -- '-D_FORTIFY_SOURCE=[123]' || true)
    [[ -z $unfortified ]] || {
      echo "FAIL: compiled without _FORTIFY_SOURCE:"$'\n'"$unfortified" >&2
      return 1
    }
    echo "Fortify Source: every compile had _FORTIFY_SOURCE; no call could use a checking variant"
  elif ((status != 0)); then
    echo "FAIL: hardening-check failed (status $status)" >&2
    return 1
  fi
}

failed=0
for deb in "${debs[@]}"; do
  case $tool in
    lintian) check_lintian "$deb" || failed=1 ;;
    hardening-check) check_hardening "$deb" || failed=1 ;;
    *)
      echo "unknown tool: $tool" >&2
      exit 2
      ;;
  esac
done
((failed == 0)) || exit 1
echo "$tool: $(cd "$work/build" && echo otpad*.deb) pass"
