#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Checks the Installed-Size of the packages that package_test.sh left in WORK_DIR against
# dpkg-gencontrol's own count of their files, as a Debian build would write it: each package's
# tree unpacked with its DEBIAN directory, as dpkg-gencontrol sees it when it writes
# DEBIAN/control into it.
#
#   installed_size_test.sh WORK_DIR   (exits 77, "skipped", without dpkg-dev or without a package)
set -euo pipefail
export LC_ALL=C
source "$(dirname "$0")/../harness.sh"

work=$1
require '%s is not installed (dpkg-dev): skipped' dpkg-deb dpkg-gencontrol
shopt -s nullglob
debs=("$work"/build/otpad_*.deb "$work"/build/otpad-sheet_*.deb)
if ((${#debs[@]} == 0)); then
  echo "package_test.sh left no package in $work/build (was it skipped?): skipped"
  exit 77
fi

scratch=$work/installed-size
rm -rf "$scratch"
mkdir -p "$scratch/debian"
# dpkg-gencontrol reads a source package's control and changelog (the one that the package
# carries); only the packages' trees count towards the size.
echo $'Source: otpad\nMaintainer: otpad maintainers <maintainers@otpad.invalid>' \
  >"$scratch/debian/control"
for deb in "${debs[@]}"; do
  package=$(dpkg-deb --field "$deb" Package)
  printf '\nPackage: %s\nArchitecture: any\nDescription: otpad\n otpad\n' "$package" \
    >>"$scratch/debian/control"
  dpkg-deb --extract "$deb" "$scratch/debian/$package"
  mkdir "$scratch/debian/$package/DEBIAN"
done
gzip -dc "$scratch/debian/otpad/usr/share/doc/otpad/changelog.gz" >"$scratch/debian/changelog"

failures=0
for deb in "${debs[@]}"; do
  package=$(dpkg-deb --field "$deb" Package)
  counted=$(cd "$scratch" && dpkg-gencontrol -p"$package" -P"debian/$package" -O 2>"$scratch/log" |
    sed -n 's/^Installed-Size: //p')
  stated=$(dpkg-deb --field "$deb" Installed-Size)
  if [[ -z $counted ]]; then
    echo "FAIL: dpkg-gencontrol counted nothing for $package: $(cat "$scratch/log")" >&2
    failures=$((failures + 1))
  elif [[ $stated != "$counted" ]]; then
    echo "FAIL: $package states Installed-Size: $stated; dpkg-gencontrol counts $counted" >&2
    failures=$((failures + 1))
  else
    echo "$package: Installed-Size: $stated, as dpkg-gencontrol counts"
  fi
done
echo "installed sizes: $failures failed"
((failures == 0))
