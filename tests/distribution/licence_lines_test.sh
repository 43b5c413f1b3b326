#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Every source file of the project names its licence in one of its first three lines.
#
#   licence_lines_test.sh SOURCE_DIR
set -euo pipefail

src=$1
missing=0
while IFS= read -r -d '' file; do
  if ! head -n 3 "$file" | grep -q 'SPDX-License-Identifier: MIT'; then
    echo "FAIL: ${file#"$src"/} has no SPDX-License-Identifier line" >&2
    missing=$((missing + 1))
  fi
done < <(find "$src" \( -path "$src/build" -o -path "$src/.git" -o -path "$src/.cache" \) -prune -o \
  -type f \( -name '*.cpp' -o -name '*.h' -o -name '*.c' -o -name '*.inc' -o -name '*.sh' \
  -o -name '*.py' -o -name '*.cmake' -o -name 'CMakeLists.txt' -o -name '*.in' -o -name '*.zsh' \
  -o -name '*.bash' -o -name '_otpad' -o -name '*.dict' \) -print0)
((missing == 0)) || exit 1
echo "every source file names its licence"
