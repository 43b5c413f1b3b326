#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Checks that a built otpad carries its version where `strings` finds it, in the section of its
# own that stripping keeps, and no .comment (the compilers' names, removed after linking).
#
#   version_test.sh OTPAD_BINARY VERSION
set -euo pipefail
source "$(dirname "$0")/../harness.sh"

binary=$1 version=$2
require '%s is not installed (binutils): skipped' strings readelf

found=$(strings -a "$binary" | grep -x "otpad [0-9][0-9.]*" | sort -u | tr '\n' ' ')
[[ $found == "otpad $version " ]] || fail "strings finds the versions '$found', not 'otpad $version'"
section=$(readelf -p .otpad.version "$binary" 2>&1 | sed -n 's/^ *\[ *0\] *//p')
[[ $section == "otpad $version" ]] || fail "the section .otpad.version holds '$section'"
! readelf -SW "$binary" | grep -q ' \.comment ' || fail "$binary still has a .comment section"

echo "$binary: otpad $version, $failures failed"
((failures == 0))
