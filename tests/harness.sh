# SPDX-License-Identifier: MIT
# shellcheck shell=bash
# Sourced by the shell tests for what each of them starts with:
#   fail MESSAGE...   reports a failure on standard error and counts it in $failures;
#   make_work         sets $work to a new directory, removed when the script exits;
#   require FORMAT TOOL...
#                     skips the test (status 77) unless every TOOL is installed, saying why
#                     with the printf FORMAT, whose %s is the missing tool.
# Sourcing it also gives every program the test starts a home and XDG directories of its own
# (HOME, XDG_CACHE_HOME, XDG_CONFIG_HOME, XDG_DATA_HOME, XDG_STATE_HOME), new, empty and removed
# when the script exits, so that no test reads or writes the machine's or the user's; and it
# takes away a SOURCE_DATE_EPOCH of the caller's (a package build sets one), so that every sheet
# is undated unless its test dates it.
# The caller sets its own shell options and prints its own summary from $failures.

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

harness_dir=$(mktemp -d)
trap 'rm -rf "$harness_dir"' EXIT
export HOME=$harness_dir/home XDG_CACHE_HOME=$harness_dir/cache XDG_CONFIG_HOME=$harness_dir/config
export XDG_DATA_HOME=$harness_dir/data XDG_STATE_HOME=$harness_dir/state
mkdir "$HOME" "$XDG_CACHE_HOME" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_STATE_HOME"
unset SOURCE_DATE_EPOCH

make_work() {
  work=$harness_dir/work
  mkdir "$work"
}

require() {
  local format=$1 tool
  shift
  for tool in "$@"; do
    if ! command -v "$tool" >/dev/null; then
      # shellcheck disable=SC2059 # the format is the caller's message
      printf "$format\n" "$tool"
      exit 77
    fi
  done
}
