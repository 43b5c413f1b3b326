#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Makes the source tarball with cpack from a configured build tree and checks it as a
# distribution would fetch it: one otpad-VERSION.tar.xz, every file under otpad-VERSION/, the
# whole source tree without the repository and build trees, and a release build from it alone.
#
#   source_package_test.sh BUILD_DIR WORK_DIR VERSION   (exits 77, "skipped", without tar or xz)
set -euo pipefail
export LC_ALL=C
source "$(dirname "$0")/../harness.sh"

build=$1 work=$2 version=$3
require '%s is not installed: skipped' tar xz cpack

rm -rf "$work"
mkdir -p "$work/out"
if ! cpack --config "$build/CPackSourceConfig.cmake" -B "$work/out" >"$work/log" 2>&1; then
  echo "FAIL: cpack failed:" >&2
  cat "$work/log" >&2
  exit 1
fi
made=$(cd "$work/out" && find . -maxdepth 1 -type f | sed 's|^\./||')
top=otpad-$version
[[ $made == "$top.tar.xz" ]] || fail "cpack made '$made', not $top.tar.xz alone"
tarball=$work/out/$top.tar.xz
[[ -f $tarball ]] || exit 1

# The tree as the tarball holds it against the tree of the sources, both without the top folder.
src=$(sed -n 's/^CMAKE_HOME_DIRECTORY:INTERNAL=//p' "$build/CMakeCache.txt")
listed=$(tar -tJf "$tarball")
outside=$(grep -v "^$top/" <<<"$listed" || true)
[[ -z $outside ]] || fail "entries outside $top/:"$'\n'"$outside"
packed=$(grep -v '/$' <<<"$listed" | sed "s|^$top/||" | sort)
expected=$(cd "$src" && find . \( -path ./.git -o -path ./build -o -path ./.cache \) -prune -o \
  ! -type d ! -name compile_commands.json ! -name '*~' -print | sed 's|^\./||' | sort)
missing=$(comm -13 <(printf '%s\n' "$packed") <(printf '%s\n' "$expected"))
extra=$(comm -23 <(printf '%s\n' "$packed") <(printf '%s\n' "$expected"))
[[ -z $missing ]] || fail "the tarball lacks:"$'\n'"$missing"
[[ -z $extra ]] || fail "the tarball holds what the sources do not:"$'\n'"$extra"
for file in CMakeLists.txt CMakePresets.json LICENSE NEWS.md README.md man/otpad.1.in; do
  grep -qx "$file" <<<"$packed" || fail "the tarball has no $file"
done

# A release build from the unpacked tarball alone, as the README tells.
tar -xJf "$tarball" -C "$work"
if ! (cd "$work/$top" && cmake --workflow --preset release) >"$work/log" 2>&1; then
  fail "the release build from $top.tar.xz failed:"$'\n'"$(tail -n 40 "$work/log")"
else
  out=$("$work/$top/build/release/otpad" -encrypt "attack at dawn" -key "ABCDE FGHIJ KLMNO")
  [[ $out == "AUVDG PG0LJ 6Y" ]] || fail "otpad built from $top.tar.xz encrypts as '$out'"
fi

echo "$top.tar.xz: $failures failed"
((failures == 0))
