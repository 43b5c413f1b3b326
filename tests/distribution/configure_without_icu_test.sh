#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Configures the tests in a tree of their own as if ICU were not installed: the configure step
# must stop and name the Debian package to install, not end in CMake's list of missing variables.
#
#   configure_without_icu_test.sh SOURCE_DIR WORK_DIR CXX_COMPILER
set -euo pipefail
source "$(dirname "$0")/../harness.sh"

src=$1 work=$2 compiler=$3
rm -rf "$work"
mkdir -p "$work"
status=0
cmake -S "$src" -B "$work/build" -DCMAKE_CXX_COMPILER="$compiler" -DOTPAD_BUILD_TESTS=ON \
  -DCMAKE_DISABLE_FIND_PACKAGE_ICU=TRUE >"$work/log" 2>&1 || status=$?
# CMake wraps a message's lines; the words are what count.
said=$(tr -s ' \n' '  ' <"$work/log")
((status != 0)) || fail "the configure step went on without ICU"
[[ $said == *"need ICU, which was not found (on Debian: apt-get install libicu-dev)"* ]] ||
  fail "the configure step did not name libicu-dev:"$'\n'"$(cat "$work/log")"
[[ $said != *"Failed to find all ICU components"* && $said != *"called with REQUIRED"* ]] ||
  fail "CMake's own complaint about ICU came first:"$'\n'"$(cat "$work/log")"
echo "configuring without ICU: $failures failed"
((failures == 0))
