#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The release date's reading in cmake/source_date.cmake: every day of the calendar gives its
# seconds since 1970 as date(1) counts them, leading zeros and leap days included, and a day
# that no month has is refused.
#
#   source_date_test.sh SOURCE_DIR
set -uo pipefail
source "$(dirname "$0")/../harness.sh"

src=$1
make_work
cat >"$work/epoch.cmake" <<EOF_CMAKE
include("$src/cmake/source_date.cmake")
otpad_date_epoch(epoch "\${DATE}")
message("\${epoch}")
EOF_CMAKE

for date in 1970-01-01 2000-02-29 2024-02-29 2025-08-09 2025-09-08 2026-12-20 2100-02-28 \
  2400-02-29 1999-12-31; do
  got=$(cmake -DDATE="$date" -P "$work/epoch.cmake" 2>&1)
  want=$(date -u -d "$date 00:00:00" +%s)
  [[ $got == "$want" ]] || fail "$date: '$got', not $want"
done

# date | the end of the refusal
while IFS='|' read -r date want; do
  if got=$(cmake -DDATE="$date" -P "$work/epoch.cmake" 2>&1); then
    fail "$date was taken: $got"
  elif [[ $got != *"the date '$date' $want"* ]]; then
    fail "$date: $got"
  fi
done <<'EOF_CASES'
2025-02-31|has no such day: its month has 28
2025-02-29|has no such day: its month has 28
2100-02-29|has no such day: its month has 28
2024-02-30|has no such day: its month has 29
2025-04-31|has no such day: its month has 30
2025-01-32|has no such day: its month has 31
2025-01-00|has no such day: its month has 31
2025-13-01|has no such month
2025-00-10|has no such month
2025-1-10|is not YYYY-MM-DD
EOF_CASES

exit $((failures > 0))
