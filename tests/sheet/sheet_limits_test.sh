#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# otpad-sheet where what it reads or the memory it has gives out: a read of standard input or of a
# font file that fails part way, with EIO, is a failure to read, never a short input taken as
# whole; a non-blocking standard input with a slow writer is waited for; and a sheet larger than
# the memory cgroup it runs in allows is refused with "not enough memory" before it is drawn, where
# it used to be killed part way with nothing said. Every failure is one line on standard error, a
# status, and nothing on standard output.
#
#   sheet_limits_test.sh OTPAD_SHEET_UNSANITIZED OTPAD READ_FAIL_SO NONBLOCKING FONT_DIR
#
# The program is the one built without the sanitizers, which replace read(2) themselves and
# would not run in a small cgroup. The memory cgroup is a child of this process's own, in the v1
# memory hierarchy or in the cgroup2 one where this cgroup already hands the memory controller to
# its children; where none can be made (an ordinary user, say) that part is not checked, and says
# so. The cgroup is removed at the end.
set -uo pipefail
source "$(dirname "$0")/../harness.sh"

sheet=$1 otpad=$2 read_fail=$3 nonblocking=$4 fonts=$5
make_work
p="otpad-sheet: "

"$otpad" -generate -chunks 2000 >"$work/pad"
"$sheet" --table <"$work/pad" >"$work/reference.pdf" 2>"$work/err" ||
  fail "without a limit: $(cat "$work/err")"

# run VARIABLE=VALUE... -- ARGUMENTS...: the program on the pad, its status in $status.
run() {
  local environment=()
  while [[ $1 != -- ]]; do
    environment+=("$1")
    shift
  done
  shift
  status=0
  env "${environment[@]}" "$sheet" "$@" <"$work/pad" >"$work/out" 2>"$work/err" || status=$?
}
# refused STATUS LINE WHAT: the run gave STATUS, LINE alone on standard error and nothing else.
refused() {
  if [[ $status != "$1" || -s $work/out || $(cat "$work/err") != "$2" ]]; then
    fail "$3: status $status, $(wc -c <"$work/out") bytes on standard output, standard error: $(head -c 300 "$work/err")"$'\n'"not status $1 and: $2"
  fi
}

# A read that fails part way: at its start, and on, up to the last bytes of the pad; of a font
# file, after its first 64 KiB too.
for after in 0 3000 $(($(wc -c <"$work/pad") - 10)); do
  run LD_PRELOAD="$read_fail" OTPAD_READ_FAIL_FD=0 OTPAD_READ_FAIL_AFTER=$after -- --table
  refused 2 "${p}cannot read standard input: input/output error" "standard input failing after $after bytes"
done
for after in 0 3000 70000; do
  run LD_PRELOAD="$read_fail" OTPAD_READ_FAIL_PATH=/DejaVuSans.ttf OTPAD_READ_FAIL_AFTER=$after -- --table
  refused 1 "${p}cannot read the font file $fonts/DejaVuSans.ttf (DejaVu Sans): input/output error" \
    "DejaVuSans.ttf failing after $after bytes"
done

# Standard input left non-blocking, its writer slow: the program waits for the pad.
status=0
{
  sleep 0.3
  head -c 1000 "$work/pad"
  sleep 0.3
  tail -c +1001 "$work/pad"
} | "$nonblocking" 0 -- "$sheet" --table >"$work/out" 2>"$work/err" || status=$?
if [[ $status != 0 || -s $work/err ]] || ! cmp -s "$work/out" "$work/reference.pdf"; then
  fail "a non-blocking standard input: status $status, standard error: $(head -c 300 "$work/err")"
fi

# A memory cgroup of the test's own, under this process's, in $cgroup; or false, with the reason
# there is none in $why.
cgroup='' why=''
make_cgroup() {
  local base relative
  base=$(awk '$9 == "cgroup" && $4 == "/" && $NF ~ /(^|,)memory(,|$)/ { print $5; exit }' /proc/self/mountinfo)
  relative=$(awk -F: '$2 ~ /(^|,)memory(,|$)/ { print $3 }' /proc/self/cgroup)
  if [[ -z $base || -z $relative ]]; then
    base=$(awk '$9 == "cgroup2" && $4 == "/" { print $5; exit }' /proc/self/mountinfo)
    relative=$(awk -F: '$1 == "0" { print $3 }' /proc/self/cgroup)
    if [[ -z $base ]] || ! grep -qw memory "$base$relative/cgroup.subtree_control" 2>/dev/null; then
      why="no memory cgroup hierarchy whose controller this cgroup hands to its children"
      return 1
    fi
  fi
  local directory=$base${relative%/}/otpad-sheet-test-$$
  if ! mkdir "$directory" 2>/dev/null; then
    why="cannot make a cgroup under $base$relative"
    return 1
  fi
  cgroup=$directory
}
# in_cgroup BYTES ARGUMENTS...: the program under a memory limit of BYTES, its status in $status.
in_cgroup() {
  local limit=$1 directory=${cgroup:?no cgroup}
  shift
  if [[ -f $directory/memory.limit_in_bytes ]]; then
    echo "$limit" >"$directory/memory.limit_in_bytes"
  else
    echo "$limit" >"$directory/memory.max"
  fi
  status=0
  # shellcheck disable=SC2016 # expanded by the inner shell
  bash -c 'echo $$ >"$1/cgroup.procs" && shift && exec "$@"' _ "$directory" "$sheet" "$@" \
    <"$work/big" >"$work/out" 2>"$work/err" || status=$?
}
if ! make_cgroup; then
  echo "not checked: a sheet too large for its memory cgroup ($why)"
else
  trap 'rmdir "${cgroup:?}" 2>/dev/null; rm -rf "$harness_dir"' EXIT
  # A pad of 100,000 groups in ten copies with every page: a PDF of some 21 MB, which the program
  # gathers whole, and 37 MiB at its peak.
  "$otpad" -generate -chunks 100000 >"$work/big"
  while [[ -n $(awk 'NR % 10 == 1 { print $1 }' "$work/big" | sort | uniq -d) ]]; do
    "$otpad" -generate -chunks 100000 >"$work/big"
  done
  for mib in 8 16 24; do
    in_cgroup $((mib << 20)) --copies 10 --table --dice --worksheet
    refused 2 "${p}not enough memory" "a cgroup of $mib MiB"
  done
  in_cgroup $((256 << 20)) --copies 10 --table --dice --worksheet
  [[ $status == 0 && ! -s $work/err && $(head -c 5 "$work/out") == %PDF- ]] ||
    fail "a cgroup of 256 MiB: status $status, standard error: $(head -c 300 "$work/err")"
fi

echo "otpad-sheet under limits: $failures failed"
((failures == 0))
