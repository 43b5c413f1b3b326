# SPDX-License-Identifier: MIT
# shellcheck shell=bash
# Sourced by the shell tests for what each of them starts with:
#   fail MESSAGE...   reports a failure on standard error and counts it in $failures;
#   make_work         sets $work to a new directory, removed when the script exits;
#   own_home          gives every program the script starts a HOME and XDG directories of its
#                     own, inside $work (call make_work first): nothing they cache or keep, such
#                     as fontconfig's cache, lands in the user's;
#   require FORMAT TOOL...
#                     skips the test (status 77) unless every TOOL is installed, saying why
#                     with the printf FORMAT, whose %s is the missing tool.
# The caller sets its own shell options and prints its own summary from $failures.

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

make_work() {
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
}

own_home() {
  export HOME=$work/home XDG_CACHE_HOME=$work/cache XDG_CONFIG_HOME=$work/config \
    XDG_DATA_HOME=$work/data
  mkdir -p "$HOME" "$XDG_CACHE_HOME" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME"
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
