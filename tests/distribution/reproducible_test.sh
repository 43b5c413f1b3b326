#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the Debian packages and the source tarball twice, from two copies of the source that
# differ in everything that must not matter, and checks that the two builds are the same byte
# for byte. The copies are unpacked from the source tarball that BUILD_DIR's cpack makes, at two
# paths, under the umasks 022 and 077, in two time zones and locales, with their files dated at
# two different times, as two checkouts would be; where git is installed each is made a
# repository with one commit, dated as the source's last commit, so that their date comes from
# git as a checkout's does. Each copy is built as the README tells: the package workflow, then
# cpack with CPackSourceConfig.cmake.
#
# Every file in the packages and the tarball, and their ar members, must carry the date of the
# source: its last commit's time (a git checkout) or else the release date at 00:00 UTC; an
# explicit SOURCE_DATE_EPOCH wins over both.
#
#   reproducible_test.sh SOURCE_DIR BUILD_DIR WORK_DIR VERSION RELEASE_DATE
#                        (exits 77, "skipped", without tar, xz or dpkg-dev)
set -euo pipefail
export LC_ALL=C
# The date under test is the one the build finds by itself.
unset SOURCE_DATE_EPOCH
source "$(dirname "$0")/../harness.sh"

src=$1 build=$2 work=$3 version=$4 release_date=$5
require '%s is not installed (tar, xz-utils, dpkg-dev, coreutils): skipped' \
  tar xz cpack dpkg-deb dpkg-buildflags dpkg-shlibdeps sha256sum
# Runs a command with its output in LOG, which is shown if it fails.
run() {
  local what=$1 log=$2
  shift 2
  if ! "$@" >"$log" 2>&1; then
    echo "FAIL: $what failed:" >&2
    tail -n 40 "$log" >&2
    exit 1
  fi
}

have_git=0
! command -v git >/dev/null || have_git=1
release_epoch=$(date -u -d "$release_date 00:00:00" +%s)
epoch=$release_epoch
if ((have_git)) && [[ -e $src/.git ]]; then
  top_level=$(git -C "$src" rev-parse --show-toplevel 2>/dev/null) || top_level=""
  if [[ -n $top_level && $(cd "$top_level" && pwd -P) == $(cd "$src" && pwd -P) ]]; then
    epoch=$(git -C "$src" log -1 --format=%ct)
  fi
fi
utc_date() { TZ=UTC date -d "@$1" '+%Y-%m-%d %H:%M:%S'; }

# Checks the dates of a package: its first ar member's and every entry's of its files.
check_deb_dates() {
  local deb=$1 want=$2 member dates
  member=$(dd if="$deb" bs=1 skip=24 count=12 status=none | tr -d ' ')
  [[ $member == "$want" ]] ||
    fail "$(basename "$deb"): the ar member debian-binary is dated $member, not $want"
  dates=$(dpkg-deb --fsys-tarfile "$deb" | TZ=UTC tar -tv --full-time | awk '{print $4, $5}' |
    sort -u)
  [[ $dates == "$(utc_date "$want")" ]] ||
    fail "$(basename "$deb"): its files are dated"$'\n'"$dates"$'\n'"not $(utc_date "$want")"
}

rm -rf "$work"
mkdir -p "$work"
tarball_name=otpad-$version.tar.xz
run "cpack (the source tarball)" "$work/log" cpack --config "$build/CPackSourceConfig.cmake" \
  -B "$work/source"
tarball=$work/source/$tarball_name
[[ -f $tarball ]] || {
  echo "FAIL: cpack made no $tarball_name" >&2
  exit 1
}

# The tarball itself: every entry owned by 0:0, dated as the source, with a mode that no umask
# chose, and the entries of each directory in the order of their names.
listing=$(TZ=UTC tar -tvJf "$tarball" --full-time)
odd=$(awk -v date="$(utc_date "$epoch")" '
  $2 != "0/0" || $4 " " $5 != date ||
    ($1 != "-rw-r--r--" && $1 != "-rwxr-xr-x" && $1 != "drwxr-xr-x")' <<<"$listing")
[[ -z $odd ]] || fail "entries of $tarball_name not owned by 0/0, dated $(utc_date "$epoch")" \
  "and 0644 or 0755:"$'\n'"$odd"
unsorted=$(awk '{
    path = $6; sub("/$", "", path)
    parent = path; sub("/[^/]*$", "", parent); name = substr(path, length(parent) + 2)
    if (parent in last && name < last[parent]) print path " after " last[parent]
    last[parent] = name
  }' <<<"$listing")
[[ -z $unsorted ]] || fail "$tarball_name is not sorted by name:"$'\n'"$unsorted"

# Builds one copy: NAME UMASK TZ LOCALE DATE (of its files)
build_copy() {
  local name=$1 mask=$2 zone=$3 locale=$4 date=$5
  local dir=$work/$name copy
  (
    umask "$mask"
    export TZ=$zone LC_ALL=$locale
    mkdir -p "$dir"
    tar -xJf "$tarball" -C "$dir" --no-same-permissions --no-same-owner
    copy=$dir/otpad-$version
    if ((have_git)); then
      (
        cd "$copy"
        export GIT_CONFIG_GLOBAL=/dev/null GIT_CONFIG_NOSYSTEM=1
        export GIT_AUTHOR_DATE="@$epoch +0000" GIT_COMMITTER_DATE="@$epoch +0000"
        git_=(git -c init.defaultBranch=main -c user.name=otpad -c user.email=otpad@otpad.invalid
          -c commit.gpgsign=false -c core.hooksPath=/dev/null)
        "${git_[@]}" init -q
        "${git_[@]}" add -A
        "${git_[@]}" commit -q -m "the source"
      ) >"$dir/git.log" 2>&1 || {
        echo "FAIL: making $copy a repository failed:" >&2
        cat "$dir/git.log" >&2
        exit 1
      }
    fi
    find "$copy" -path "$copy/.git" -prune -o -exec touch -h -d "$date" {} +
    cd "$copy"
    run "the package workflow in $copy" "$dir/workflow.log" cmake --workflow --preset package
    run "cpack (the source tarball) in $copy" "$dir/source.log" \
      cpack --config build/package/CPackSourceConfig.cmake -B "$dir/source"
  ) || exit 1
}

build_copy first 022 UTC C now
build_copy "second/at/another-path" 077 Pacific/Kiritimati C.UTF-8 "2001-02-03 04:05:06"
first=$work/first/otpad-$version
second="$work/second/at/another-path/otpad-$version"

# The packages the first build made, which the second must have made too.
debs=$(cd "$first/build/package" && find . -maxdepth 1 -name '*.deb' -printf '%f\n' | sort)
[[ -n $debs ]] || fail "the package workflow made no .deb"
for deb in $debs; do
  if [[ ! -f "$second/build/package/$deb" ]]; then
    fail "the second build made no $deb"
    continue
  fi
  sums=$(cd "$first/build/package" && sha256sum "$deb")$'\n'$(cd "$second/build/package" &&
    sha256sum "$deb")
  echo "$sums"
  [[ $(cut -d' ' -f1 <<<"$sums" | sort -u | wc -l) == 1 ]] || fail "the two builds' $deb differ"
  check_deb_dates "$first/build/package/$deb" "$epoch"
done
sums=$(sha256sum "$tarball" "$work/first/source/$tarball_name" \
  "$work/second/at/another-path/source/$tarball_name")
echo "$sums"
[[ $(cut -d' ' -f1 <<<"$sums" | sort -u | wc -l) == 1 ]] ||
  fail "the source tarballs from the source and from the two copies differ"

# The date's other two sources, packed again from the first build: SOURCE_DATE_EPOCH from the
# environment, three days ahead of the clock as a release date may be (dpkg-deb only clamps
# later dates down to it), and the release date where the source is no repository of its own
# (the copy lies inside this build tree, which may well be in one).
otpad_deb=otpad_${version}_$(dpkg --print-architecture).deb
ahead=$(($(date +%s) + 3 * 86400))
run "cpack with SOURCE_DATE_EPOCH" "$work/log" env SOURCE_DATE_EPOCH=$ahead \
  cpack --config "$first/build/package/CPackConfig.cmake" -B "$work/explicit"
check_deb_dates "$work/explicit/$otpad_deb" "$ahead"
if ((have_git)); then
  mv "$first/.git" "$first/.git-moved"
  run "cpack without the repository" "$work/log" \
    cpack --config "$first/build/package/CPackConfig.cmake" -B "$work/release-date"
  check_deb_dates "$work/release-date/$otpad_deb" "$release_epoch"
fi

echo "reproducible packages and tarball: $failures failed"
((failures == 0))
