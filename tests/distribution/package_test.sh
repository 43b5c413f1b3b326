#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the Debian package with the package preset in a private build directory, under the
# umask 077 of a careful packager, and checks it: its name, its control fields, its dependencies
# against what the binary links, its files and their modes, the program's version and hardening,
# and that dpkg installs and removes it. dpkg works on a private root and database, so that any
# user can run this; the system is not touched. The package is left in WORK_DIR/build for the
# checks of package_lint_test.sh.
#
#   package_test.sh SOURCE_DIR WORK_DIR VERSION     (exits 77, "skipped", without dpkg-dev)
set -euo pipefail

src=$1 work=$2 version=$3
here=$(cd "$(dirname "$0")" && pwd)
source "$here/installed_tree.sh"

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
run() {
  local what=$1
  shift
  if ! "$@" >"$work/log" 2>&1; then
    echo "FAIL: $what failed:" >&2
    cat "$work/log" >&2
    exit 1
  fi
}

for tool in dpkg dpkg-deb dpkg-query dpkg-buildflags dpkg-shlibdeps readelf; do
  if ! command -v "$tool" >/dev/null; then
    echo "$tool is not installed (dpkg-dev, binutils): skipped"
    exit 77
  fi
done

rm -rf "$work"
mkdir -p "$work"
build=$work/build
# The package preset, as the README builds the package, but in a directory of its own. With the
# umask 077, whatever takes its modes from the umask comes out private.
(
  umask 077
  run "configuring" cmake -S "$src" --preset package -B "$build"
  run "building" cmake --build "$build" --parallel "$(nproc)"
  run "cpack" cpack --config "$build/CPackConfig.cmake" -B "$build" -G DEB
) || exit 1
# What is unpacked below is to show the modes in the package, not the umask of whoever runs this.
umask 022

arch=$(dpkg --print-architecture)
deb=$build/otpad_${version}_${arch}.deb
if [[ ! -f $deb ]]; then
  fail "no $(basename "$deb"); cpack made: $(cd "$build" && ls -- *.deb 2>/dev/null)"
  exit 1
fi

# Control fields.
field() { dpkg-deb --field "$deb" "$1"; }
[[ $(field Package) == otpad ]] || fail "Package is '$(field Package)'"
[[ $(field Version) == "$version" ]] || fail "Version is '$(field Version)', not $version"
[[ $(field Architecture) == "$arch" ]] || fail "Architecture is '$(field Architecture)'"
[[ $(field Section) == utils ]] || fail "Section is '$(field Section)'"
[[ $(field Priority) == optional ]] || fail "Priority is '$(field Priority)'"
[[ $(field Maintainer) =~ ^[^\<]+\ \<[^@\>]+@[^\>]+\>$ ]] ||
  fail "Maintainer '$(field Maintainer)' is not 'Name <address>'"
description=$(field Description)
synopsis=${description%%$'\n'*}
[[ $synopsis == "One-time pads you can check by hand" ]] || fail "the synopsis is '$synopsis'"
[[ $description == *$'\n '?* ]] || fail "the description has no long description"
while IFS= read -r line; do
  ((${#line} <= 80)) || fail "a description line is longer than 80 columns: $line"
done <<<"$description"

# Files, owners and modes as dpkg will unpack them, whatever the umask of the build.
while read -r perms owner _ _ _ path; do
  [[ $owner == root/root ]] || fail "$path is owned by $owner"
  case $perms in
    d*) want=drwxr-xr-x ;;
    *) [[ $path == ./usr/bin/* ]] && want=-rwxr-xr-x || want=-rw-r--r-- ;;
  esac
  [[ $perms == "$want" ]] || fail "$path has the mode $perms, not $want"
done < <(dpkg-deb --contents "$deb")
while read -r perms _ _ _ _ path; do
  [[ $perms == d* || $perms == -rw-r--r-- ]] ||
    fail "the control file $path has the mode $perms, not -rw-r--r--"
done < <(dpkg-deb --ctrl-tarfile "$deb" | tar -tvf -)

unpacked=$work/unpacked
dpkg-deb --extract "$deb" "$unpacked"
check_installed_tree "$unpacked" /usr vendor-completions "$src" "$build"
binary=$unpacked/usr/bin/otpad
! readelf -S "$binary" | grep -q '\.symtab' || fail "/usr/bin/otpad is not stripped"
bash "$here/version_test.sh" "$binary" "$version" >"$work/log" 2>&1 ||
  fail "/usr/bin/otpad: $(cat "$work/log")"
# As Debian builds programs: linked dynamically, position-independent, with full RELRO.
readelf -d "$binary" | grep -q '(NEEDED)' || fail "/usr/bin/otpad is not linked dynamically"
[[ $(readelf -h "$binary" | sed -n 's/^ *Type: *\([A-Z]*\).*/\1/p') == DYN ]] ||
  fail "/usr/bin/otpad is not position-independent"
readelf -lW "$binary" | grep -q GNU_RELRO || fail "/usr/bin/otpad has no RELRO segment"
readelf -d "$binary" | grep -q 'FLAGS.*NOW' || fail "/usr/bin/otpad is not bound immediately"

# Every shared library the binary needs must come from a package in Depends; a static binary
# needs none and depends on nothing.
depends=$(field Depends)
needed=$(readelf -d "$binary" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
if [[ -z $needed ]]; then
  [[ -z $depends ]] || fail "a static binary, yet Depends is '$depends'"
fi
for library in $needed; do
  owners=$(dpkg-query --search "*/$library" 2>/dev/null | sed 's/[:,].*//' | sort -u)
  [[ -n $owners ]] || fail "no installed package holds $library"
  found=0
  for owner in $owners; do
    [[ ", $depends," == *", $owner ("* || ", $depends," == *", $owner,"* ]] && found=1
  done
  ((found)) || fail "$library comes from $owners, which Depends ('$depends') does not name"
done

# dpkg -i and dpkg -r, into a private root with a private database that holds only the packages
# the package depends on, taken from this machine's database, so that dpkg checks the versions.
admin=$work/dpkg
root=$work/root
mkdir -p "$admin/info" "$admin/updates" "$admin/triggers" "$root"
touch "$admin/available" "$admin/status"
dependencies=$(tr ',|' '\n' <<<"$depends" | sed 's/(.*//; s/[[:space:]]//g; /^$/d' | sort -u)
for package in $dependencies; do
  if dpkg-query --status "$package" >>"$admin/status" 2>/dev/null; then
    echo >>"$admin/status"
    touch "$admin/info/$(dpkg-query --showformat='${binary:Package}' --show "$package").list"
  fi
done
# --force-not-root: a packager's tests run as a normal user.
dpkg_private=(dpkg --admindir="$admin" --instdir="$root" --log="$work/dpkg.log" --force-not-root)
run "dpkg -i" "${dpkg_private[@]}" --install "$deb"
status=$(dpkg-query --admindir="$admin" --showformat='${Status}' --show otpad)
[[ $status == "install ok installed" ]] || fail "after dpkg -i, otpad is '$status'"
check_installed_tree "$root" /usr vendor-completions "$src" "$build"
run "dpkg -r" "${dpkg_private[@]}" --remove otpad
left=$(cd "$root" && find . ! -type d)
[[ -z $left ]] || fail "dpkg -r left behind: $left"

echo "$(basename "$deb"): $failures failed"
((failures == 0))
