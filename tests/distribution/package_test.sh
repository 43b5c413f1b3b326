#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the Debian package with the package preset in a private build directory, under the
# umask 077 of a careful packager, and checks it: its name, its control fields, its dependencies
# against what the binary links and the fonts otpad-sheet needs, its files and their modes, the
# program's version and hardening, and that dpkg installs and removes it. dpkg works on a private
# root and database, so that any user can run this; the system is not touched. The package is
# left in WORK_DIR/build for the checks of package_lint_test.sh.
#
#   package_test.sh SOURCE_DIR WORK_DIR VERSION     (exits 77, "skipped", without dpkg-dev)
set -euo pipefail

src=$1 work=$2 version=$3
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../harness.sh"
source "$here/installed_tree.sh"

run() {
  local what=$1
  shift
  if ! "$@" >"$work/log" 2>&1; then
    echo "FAIL: $what failed:" >&2
    cat "$work/log" >&2
    exit 1
  fi
}

require '%s is not installed (dpkg-dev, binutils): skipped' \
  dpkg dpkg-deb dpkg-query dpkg-buildflags dpkg-shlibdeps readelf

rm -rf "$work"
mkdir -p "$work/home"
build=$work/build
# A packager builds as a user of their own, whose files would go into the package as that user's
# unless the package says root: run as root, the build is made as nobody, where nobody can read
# the source. git reads the date of the last commit for nobody from root's repository only when
# told that it may.
builder=()
if ((EUID == 0)); then
  nobody=(setpriv --reuid=65534 --regid=65534 --clear-groups env HOME="$work/home"
    GIT_CONFIG_COUNT=1 GIT_CONFIG_KEY_0=safe.directory GIT_CONFIG_VALUE_0="$src")
  if "${nobody[@]}" test -r "$src/CMakeLists.txt"; then
    chown -R 65534:65534 "$work"
    builder=("${nobody[@]}")
  else
    echo "built as root: nobody cannot read $src, so the files' owner in the package is not tested"
  fi
fi
# The package preset, as the README builds the package, but in a directory of its own. With the
# umask 077, whatever takes its modes from the umask comes out private.
(
  umask 077
  run "configuring" "${builder[@]}" cmake -S "$src" --preset package -B "$build"
  run "building" "${builder[@]}" cmake --build "$build" --parallel "$(nproc)"
  run "cpack" "${builder[@]}" cpack --config "$build/CPackConfig.cmake" -B "$build" -G DEB
) || exit 1
# What is unpacked below is to show the modes in the package, not the umask of whoever runs this.
umask 022

arch=$(dpkg --print-architecture)
# otpad, and otpad-sheet in a package of its own where the build made it, so that otpad's users
# need nothing but libc and libstdc++.
packages=(otpad)
[[ ! -x $build/otpad-sheet ]] || packages+=(otpad-sheet)
made=$(cd "$build" && find . -maxdepth 1 -name '*.deb' -printf '%f\n' | LC_ALL=C sort | tr '\n' ' ')
expected_debs=$(for package in "${packages[@]}"; do echo "${package}_${version}_${arch}.deb"; done |
  LC_ALL=C sort | tr '\n' ' ')
[[ $made == "$expected_debs" ]] || fail "cpack made '$made', not '$expected_debs'"

declare -A synopses=(
  [otpad]="One-time pads you can check by hand"
  [otpad-sheet]="Printable PDF sheets of one-time pads"
)
declare -A parts=([otpad]=otpad [otpad-sheet]=sheet)

# Checks one package: its control fields, files and modes, its dependencies against what its
# program links, and its tree unpacked.
check_package() {
  local package=$1 deb=$2
  if [[ ! -f $deb ]]; then
    fail "no $(basename "$deb")"
    return
  fi
  field() { dpkg-deb --field "$deb" "$1"; }
  [[ $(field Package) == "$package" ]] || fail "Package is '$(field Package)', not $package"
  [[ $(field Version) == "$version" ]] || fail "$package: Version is '$(field Version)', not $version"
  [[ $(field Architecture) == "$arch" ]] || fail "$package: Architecture is '$(field Architecture)'"
  [[ $(field Section) == utils ]] || fail "$package: Section is '$(field Section)'"
  [[ $(field Priority) == optional ]] || fail "$package: Priority is '$(field Priority)'"
  # The completions it installs are loaded by bash only through bash-completion.
  [[ ", $(field Recommends)," == *", bash-completion,"* ]] ||
    fail "$package: Recommends is '$(field Recommends)', without bash-completion"
  [[ $(field Maintainer) =~ ^[^\<]+\ \<[^@\>]+@[^\>]+\>$ ]] ||
    fail "$package: Maintainer '$(field Maintainer)' is not 'Name <address>'"
  local description synopsis line
  description=$(field Description)
  synopsis=${description%%$'\n'*}
  [[ $synopsis == "${synopses[$package]}" ]] || fail "$package: the synopsis is '$synopsis'"
  [[ $description == *$'\n '?* ]] || fail "$package: the description has no long description"
  while IFS= read -r line; do
    ((${#line} <= 80)) || fail "$package: a description line is longer than 80 columns: $line"
  done <<<"$description"

  # Files, owners and modes as dpkg will unpack them, whatever the umask of the build.
  local perms owner path want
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
      fail "the control file $path of $package has the mode $perms, not -rw-r--r--"
  done < <(dpkg-deb --ctrl-tarfile "$deb" | tar -tvf -)

  local unpacked=$work/unpacked-$package
  dpkg-deb --extract "$deb" "$unpacked"
  check_installed_tree "$unpacked" /usr vendor-completions "$src" "$build" "${parts[$package]}"
  local binary=$unpacked/usr/bin/$package
  ! readelf -S "$binary" | grep -q '\.symtab' || fail "/usr/bin/$package is not stripped"
  if [[ $package == otpad ]]; then
    bash "$here/version_test.sh" "$binary" "$version" >"$work/log" 2>&1 ||
      fail "/usr/bin/otpad: $(cat "$work/log")"
  fi
  # As Debian builds programs: linked dynamically, position-independent, with full RELRO.
  readelf -d "$binary" | grep -q '(NEEDED)' || fail "/usr/bin/$package is not linked dynamically"
  [[ $(readelf -h "$binary" | sed -n 's/^ *Type: *\([A-Z]*\).*/\1/p') == DYN ]] ||
    fail "/usr/bin/$package is not position-independent"
  readelf -lW "$binary" | grep -q GNU_RELRO || fail "/usr/bin/$package has no RELRO segment"
  readelf -d "$binary" | grep -q 'FLAGS.*NOW' || fail "/usr/bin/$package is not bound immediately"
  readelf -S "$binary" | grep -q '\.comment' && fail "/usr/bin/$package keeps a .comment section"

  # Every shared library the binary needs must come from a package in Depends.
  local depends needed library owners found owner
  depends=$(field Depends)
  needed=$(readelf -d "$binary" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
  for library in $needed; do
    owners=$(dpkg-query --search "*/$library" 2>/dev/null | sed 's/[:,].*//' | sort -u)
    [[ -n $owners ]] || fail "no installed package holds $library"
    found=0
    for owner in $owners; do
      [[ ", $depends," == *", $owner ("* || ", $depends," == *", $owner,"* ]] && found=1
    done
    ((found)) || fail "$library comes from $owners, which Depends ('$depends') does not name"
  done
  if [[ $package == otpad ]]; then
    [[ $depends != *cairo* && $depends != *fontconfig* && $depends != *pango* ]] ||
      fail "otpad depends on what only otpad-sheet needs: $depends"
  else
    # The four faces otpad-sheet refuses to run without must come from a package in Depends.
    local font
    for font in DejaVuSans.ttf DejaVuSans-Bold.ttf DejaVuSansMono.ttf DejaVuSansMono-Bold.ttf; do
      owners=$(dpkg-query --search "*/$font" 2>/dev/null | sed 's/[:,].*//' | sort -u)
      # Where the fonts are not installed, the package that Debian ships them in.
      [[ -n $owners ]] || owners=fonts-dejavu-core
      found=0
      for owner in $owners; do
        [[ ", $depends," == *", $owner ("* || ", $depends," == *", $owner,"* ]] && found=1
      done
      ((found)) || fail "$font comes from $owners, which Depends ('$depends') does not name"
    done
  fi
}

for package in "${packages[@]}"; do
  check_package "$package" "$build/${package}_${version}_${arch}.deb"
done

# dpkg -i and dpkg -r, into a private root with a private database that holds only the packages
# the packages depend on, taken from this machine's database, so that dpkg checks the versions.
admin=$work/dpkg
root=$work/root
mkdir -p "$admin/info" "$admin/updates" "$admin/triggers" "$root"
touch "$admin/available" "$admin/status"
depends=$(for package in "${packages[@]}"; do
  dpkg-deb --field "$build/${package}_${version}_${arch}.deb" Depends
done | tr ',|' '\n')
dependencies=$(sed 's/(.*//; s/[[:space:]]//g; /^$/d' <<<"$depends" | sort -u)
for package in $dependencies; do
  if dpkg-query --status "$package" >>"$admin/status" 2>/dev/null; then
    echo >>"$admin/status"
    touch "$admin/info/$(dpkg-query --showformat='${binary:Package}' --show "$package").list"
  fi
done
# --force-not-root: a packager's tests run as a normal user, whose PATH (Debian's is
# /usr/local/bin:/usr/bin:/bin) lacks the sbin directories, where dpkg looks for ldconfig and
# start-stop-daemon before it installs anything.
dpkg_private=(env PATH="$PATH:/usr/local/sbin:/usr/sbin:/sbin" dpkg --admindir="$admin"
  --instdir="$root" --log="$work/dpkg.log" --force-not-root)
debs=()
for package in "${packages[@]}"; do debs+=("$build/${package}_${version}_${arch}.deb"); done
run "dpkg -i" "${dpkg_private[@]}" --install "${debs[@]}"
for package in "${packages[@]}"; do
  status=$(dpkg-query --admindir="$admin" --showformat='${Status}' --show "$package")
  [[ $status == "install ok installed" ]] || fail "after dpkg -i, $package is '$status'"
done
check_installed_tree "$root" /usr vendor-completions "$src" "$build"
# Every file under /usr/share/doc that a man page names is where it says.
for page in "$root"/usr/share/man/man1/*.1.gz; do
  for file in $(zcat "$page" | sed -n 's/^\.IR* \(\/usr\/share\/doc\/[^ ]*\).*/\1/p' | sed 's/\\-/-/g'); do
    [[ -e $root$file ]] || fail "$(basename "$page" .gz) names $file, which the package does not install"
  done
done
run "dpkg -r" "${dpkg_private[@]}" --remove "${packages[@]}"
left=$(cd "$root" && find . ! -type d)
[[ -z $left ]] || fail "dpkg -r left behind: $left"

echo "${packages[*]}: $failures failed"
((failures == 0))
