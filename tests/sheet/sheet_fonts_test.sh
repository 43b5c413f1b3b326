#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# otpad-sheet's fonts are its own: it reads four files from one directory, each once, and never
# reads or writes the machine's font setup, nor calls fontconfig to load or make one. A
# fontconfig setup whose cache lists no DejaVu, or that maps "DejaVu Sans Mono" to another face,
# changes nothing, and no run writes a file. Each directory of fonts that cannot serve (through
# OTPAD_SHEET_FONT_DIR), damaged files among them, is refused with one line naming the file,
# status 1 and nothing on standard output. A face replaced or rewritten while runs go on gives
# each the whole PDF or one line. The environment's font and shaping variables change nothing;
# a home without a cache and too few file descriptors or processes give the whole PDF or one line
# and its status, never a library's text or a signal. Exits 77 (skipped) when qpdf, pdffonts or
# the fonts are missing.
#
#   sheet_fonts_test.sh OTPAD_SHEET OTPAD OTPAD_SHEET_UNSANITIZED FONT_DIR FONT_SURGERY \
#     FONTCONFIG_CALLS_SO
#
# The third is the same program built without the sanitizers, for the runs under limits on
# descriptors and processes, which the sanitizers' own threads and files would not start under.
# FONT_DIR is the directory the build reads the fonts from; FONT_SURGERY writes damaged copies of
# its files, and FONTCONFIG_CALLS_SO counts a run's calls to fontconfig.
set -euo pipefail
source "$(dirname "$0")/../harness.sh"

sheet=$1 otpad=$2 unsanitized=$3 fonts=$4 fontconfig_calls=$6
surgery=$5 # used by the rows of damaged files, through eval
export surgery
require 'SKIP: %s is missing (apt-get install poppler-utils qpdf fontconfig)' qpdf pdffonts fc-cache \
  fc-list
faces=(DejaVuSansMono.ttf DejaVuSansMono-Bold.ttf DejaVuSans.ttf DejaVuSans-Bold.ttf)
for face in "${faces[@]}" DejaVuSansMono-Oblique.ttf DejaVuSerif.ttf DejaVuSansCondensed-Bold.ttf; do
  [[ -f $fonts/$face ]] || {
    echo "SKIP: no $face in $fonts (apt-get install fonts-dejavu-core)"
    exit 77
  }
done
make_work
trap 'echo "FAIL: line $LINENO: $BASH_COMMAND (status $?)" >&2' ERR

"$otpad" -generate -chunks 250 >"$work/pad"
p="otpad-sheet: "

# A whole PDF on $work/out: status 0 ($1), nothing on standard error, qpdf accepts it, and the
# pad is set in DejaVu Sans Mono, the words in DejaVu Sans, and nothing else.
whole() {
  local status=$1
  ((status == 0)) && [[ ! -s $work/err ]] && qpdf --check "$work/out" >/dev/null 2>&1 &&
    pdffonts "$work/out" | tail -n +3 | sed 's/^[A-Z]\{6\}+//; s/ .*//' | sort -u |
    paste -sd ' ' | grep -qx 'DejaVuSans DejaVuSans-Bold DejaVuSansMono\( DejaVuSansMono-Bold\)\?'
}
# What a run gave, for a failure's message.
gave() {
  echo "status $1, $(wc -c <"$work/out") bytes on standard output, standard error:"
  cat "$work/err"
}
# Runs otpad-sheet on the pad, the arguments the environment's assignments and the command.
run() {
  status=0
  env "$@" <"$work/pad" >"$work/out" 2>"$work/err" || status=$?
}

# A fontconfig setup of its own in $work/$1: the directory $2 of fonts, an empty cache directory,
# and the rest of the file as $3.
fontconfig_setup() {
  local name=$1 dir=$2 extra=${3:-}
  mkdir -p "$work/$name/cache"
  cat >"$work/$name/fonts.conf" <<END
<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">
<fontconfig>
  <dir>$dir</dir>
  <cachedir>$work/$name/cache</cachedir>
  $extra
</fontconfig>
END
}
mkdir "$work/copies"
cp "${faces[@]/#/$fonts/}" "$work/copies/"

# A stale cache: built while the directory held no font, then the fonts copied in and the
# directory's time put back, so that fontconfig trusts the cache and lists no DejaVu.
mkdir "$work/stale-fonts"
fontconfig_setup stale "$work/stale-fonts"
FONTCONFIG_FILE=$work/stale/fonts.conf fc-cache "$work/stale-fonts"
touch -r "$work/stale-fonts" "$work/stale-time"
cp "${faces[@]/#/$fonts/}" "$work/stale-fonts/"
touch -r "$work/stale-time" "$work/stale-fonts"
if FONTCONFIG_FILE=$work/stale/fonts.conf fc-list | grep -q DejaVu; then
  echo "not checked: fontconfig saw through the stale cache"
else
  run FONTCONFIG_FILE="$work/stale/fonts.conf" "$sheet"
  whole "$status" || fail "a stale fontconfig cache: $(gave "$status")"
fi

# An alias: a setup that makes "DejaVu Sans Mono" DejaVu Serif, for every lookup.
mkdir "$work/alias-fonts"
cp "${faces[@]/#/$fonts/}" "$fonts/DejaVuSerif.ttf" "$work/alias-fonts/"
fontconfig_setup alias "$work/alias-fonts" '<match target="pattern">
    <test name="family"><string>DejaVu Sans Mono</string></test>
    <edit name="family" mode="assign" binding="strong"><string>DejaVu Serif</string></edit>
  </match>'
if ! FONTCONFIG_FILE=$work/alias/fonts.conf fc-match "DejaVu Sans Mono" | grep -q "DejaVu Serif"; then
  echo "not checked: fontconfig did not take the alias"
else
  run FONTCONFIG_FILE="$work/alias/fonts.conf" "$sheet"
  whole "$status" || fail "\"DejaVu Sans Mono\" mapped to DejaVu Serif: $(gave "$status")"
fi

# No file written: a home, a cache and a fontconfig setup whose cache directory is empty stay
# empty. (fontconfig, had it been asked, would have scanned the copies and cached them.)
mkdir "$work/empty-home" "$work/empty-cache"
fontconfig_setup written "$work/copies"
run HOME="$work/empty-home" XDG_CACHE_HOME="$work/empty-cache" \
  FONTCONFIG_FILE="$work/written/fonts.conf" "$sheet"
whole "$status" || fail "a private home and fontconfig setup: $(gave "$status")"
for dir in "$work/empty-home" "$work/empty-cache" "$work/written/cache"; do
  [[ -z $(ls -A "$dir") ]] || fail "the run wrote into ${dir#"$work"/}: $(ls -A "$dir")"
done

# Directories of fonts that cannot serve. Each row: name | how to make the directory $d from the
# copies of the four faces | the file named | the rest of the line after the file.
missing_end="): install fonts-dejavu-core (Debian: apt-get install fonts-dejavu-core), or set OTPAD_SHEET_FONT_DIR to a directory that holds it"
damaged_end=") is damaged or unreadable"
dirs=(
  "no DejaVuSans.ttf|rm \$d/DejaVuSans.ttf|DejaVuSans.ttf|${p}cannot find the font file @ (DejaVu Sans${missing_end}"
  "no bold mono|rm \$d/DejaVuSansMono-Bold.ttf|DejaVuSansMono-Bold.ttf|${p}cannot find the font file @ (DejaVu Sans Mono Bold${missing_end}"
  "an empty directory|rm \$d/*|DejaVuSansMono.ttf|${p}cannot find the font file @ (DejaVu Sans Mono${missing_end}"
  "an oblique face|cp $fonts/DejaVuSansMono-Oblique.ttf \$d/DejaVuSansMono.ttf|DejaVuSansMono.ttf|${p}the font file @ holds DejaVu Sans Mono Oblique, not DejaVu Sans Mono"
  "another family|cp $fonts/DejaVuSerif.ttf \$d/DejaVuSans.ttf|DejaVuSans.ttf|${p}the font file @ holds DejaVu Serif, not DejaVu Sans"
  "a condensed face|cp $fonts/DejaVuSansCondensed-Bold.ttf \$d/DejaVuSans-Bold.ttf|DejaVuSans-Bold.ttf|${p}the font file @ holds DejaVu Sans Condensed Bold, not DejaVu Sans Bold"
  "a damaged file|dd if=/dev/zero of=\$d/DejaVuSansMono.ttf bs=4096 count=1 conv=notrunc status=none|DejaVuSansMono.ttf|${p}cannot make the PDF: the font file @ (DejaVu Sans Mono${damaged_end}"
  "an empty file|: >\$d/DejaVuSans-Bold.ttf|DejaVuSans-Bold.ttf|${p}cannot make the PDF: the font file @ (DejaVu Sans Bold${damaged_end}"
  "a directory|rm \$d/DejaVuSans.ttf; mkdir \$d/DejaVuSans.ttf|DejaVuSans.ttf|${p}cannot make the PDF: the font file @ (DejaVu Sans${damaged_end}"
  "a pipe|rm \$d/DejaVuSansMono.ttf; mkfifo \$d/DejaVuSansMono.ttf|DejaVuSansMono.ttf|${p}cannot make the PDF: the font file @ (DejaVu Sans Mono${damaged_end}"
)
# Damaged files, which FreeType opens as the right face: each lacks something the sheet needs.
# name | face | what font_surgery does to it | the end of the line after "is damaged: "
damaged=(
  "glyf zeroed|DejaVuSansMono.ttf|zero glyf|its glyph for U+0041 (A) draws nothing"
  "glyf random|DejaVuSansMono.ttf|random glyf 1|its glyph for U+0041 (A) cannot be read"
  "glyf random, a word face|DejaVuSans.ttf|random glyf 2|its glyph for U+0021 (!) cannot be read"
  "cmap zeroed|DejaVuSans.ttf|zero cmap|its table of characters cannot be read"
  "loca past the end|DejaVuSans-Bold.ttf|fill loca ff|its glyph for U+0021 (!) draws nothing"
  "hmtx huge|DejaVuSans.ttf|fill hmtx 7f|its glyph for U+0020 is 15.937 em wide"
  "mono glyphs of another width|DejaVuSansMono.ttf|set hmtx 12 0500|its glyph for U+0041 (A) is 0.625 em wide"
  "hhea counting more widths than glyphs|DejaVuSans.ttf|set hhea 34 ffff|its table of widths does not fit its glyphs"
  "hhea counting no width|DejaVuSansMono-Bold.ttf|set hhea 34 0000|its table of widths does not fit its glyphs"
  "OS/2 zeroed|DejaVuSans-Bold.ttf|zero OS/2|its style flags and weight are not those of its name"
  "OS/2 saying italic|DejaVuSansMono.ttf|set OS/2 62 0001|its style flags and weight are not those of its name"
  "head.macStyle saying italic|DejaVuSans.ttf|set head 44 0002|its style flags and weight are not those of its name"
  "head.macStyle saying bold|DejaVuSansMono.ttf|set head 44 0001|its style flags and weight are not those of its name"
  "a collection|DejaVuSansMono.ttf|collection|it holds a collection of faces, not one"
  "a glyph made of itself|DejaVuSans.ttf|composite 41 41|its glyph for U+0041 (A) cannot be read"
  "zero drawn as O|DejaVuSansMono.ttf|composite 30 4F|its glyphs for U+004F (O) and U+0030 (0) are the same"
  "GPOS zeroed|DejaVuSans.ttf|zero GPOS|HarfBuzz cannot read its tables of glyph classes, substitutions or positions"
)
declare -A face_names=([DejaVuSansMono.ttf]="DejaVu Sans Mono"
  [DejaVuSansMono-Bold.ttf]="DejaVu Sans Mono Bold" [DejaVuSans.ttf]="DejaVu Sans"
  [DejaVuSans-Bold.ttf]="DejaVu Sans Bold")
for row in "${damaged[@]}"; do
  IFS='|' read -r name face surgery_args end <<<"$row"
  dirs+=("$name|\"\$surgery\" $fonts/$face \$d/$face $surgery_args|$face|${p}the font file @ (${face_names[$face]}) is damaged: $end")
done
dirs+=("head zeroed|\"\$surgery\" $fonts/DejaVuSansMono.ttf \$d/DejaVuSansMono.ttf zero head|DejaVuSansMono.ttf|${p}cannot make the PDF: the font file @ (DejaVu Sans Mono${damaged_end}")
for row in "${dirs[@]}"; do
  IFS='|' read -r name make file expected <<<"$row"
  d=$work/dir-${name//[^A-Za-z0-9]/-}
  cp -r "$work/copies" "$d"
  eval "$make"
  expected=${expected/@/$d/$file}
  run OTPAD_SHEET_FONT_DIR="$d" timeout 60 "$sheet"
  if ((status != 1)) || [[ -s $work/out || $(cat "$work/err") != "$expected" ]]; then
    fail "fonts: $name: $(gave "$status")"$'\n'"not status 1 and"$'\n'"$expected"
  fi
done
# A pipe under a font's name with a writer holding it open, ready to send the right face: it is no
# file, and is not read.
d=$work/dir-a-pipe-with-a-writer
cp -r "$work/copies" "$d"
rm "$d/DejaVuSans.ttf"
mkfifo "$d/DejaVuSans.ttf"
cat "$fonts/DejaVuSans.ttf" >"$d/DejaVuSans.ttf" &
writer=$!
run OTPAD_SHEET_FONT_DIR="$d" timeout 60 "$sheet"
expected="${p}cannot make the PDF: the font file $d/DejaVuSans.ttf (DejaVu Sans${damaged_end}"
if ((status != 1)) || [[ -s $work/out || $(cat "$work/err") != "$expected" ]]; then
  fail "fonts: a pipe with a writer: $(gave "$status")"$'\n'"not status 1 and"$'\n'"$expected"
fi
kill "$writer" 2>/dev/null || true
wait "$writer" 2>/dev/null || true

# A directory whose name would not show as itself on one line (a line feed, an escape) is named
# in the escaped, double-quoted form of otpad's messages: the message stays one line, and no
# escape reaches the terminal.
d=$work/$'line\nfeed \x1b[31mred'
mkdir "$d"
run OTPAD_SHEET_FONT_DIR="$d" "$sheet"
expected="${p}cannot find the font file \"$work/line\\nfeed \\x1b[31mred/DejaVuSansMono.ttf\" (DejaVu Sans Mono${missing_end}"
if ((status != 1)) || [[ -s $work/out || $(cat "$work/err") != "$expected" ]]; then
  fail "fonts: a directory with a line feed and an escape: $(gave "$status" | od -c | head -n 3)"$'\n'"not status 1 and"$'\n'"$expected"
fi

# The directory named, with or without a slash at its end, is the one read; and an empty
# OTPAD_SHEET_FONT_DIR is as none.
for dir in "$work/copies" "$work/copies/" ""; do
  run OTPAD_SHEET_FONT_DIR="$dir" "$sheet"
  whole "$status" || fail "fonts from '$dir': $(gave "$status")"
done
run OTPAD_SHEET_FONT_DIR="$work/dir-an-empty-directory" "$sheet" --help
((status == 0)) || fail "--help needs no fonts: $(gave "$status")"

# The environment: fontconfig's, GLib's, FreeType's and HarfBuzz's variables (HB_SHAPER_LIST
# could make HarfBuzz shape with its fallback shaper, which knows nothing of the faces' tables),
# a home with no cache. Each gives the same PDF as a run without, with nothing on standard error.
# (timeout: a setup read from /dev/zero would never end.)
"$sheet" --title "Alice to Bob" <"$work/pad" >"$work/plain.pdf"
environments=(
  "FC_DEBUG=1" "FC_DEBUG=65535" "FONTCONFIG_FILE=/dev/zero" "FONTCONFIG_FILE="
  "FONTCONFIG_FILE=/nonexistent" "FONTCONFIG_PATH=/nonexistent" "FONTCONFIG_SYSROOT=/nonexistent"
  "-u HOME -u XDG_CACHE_HOME" "HOME=/nonexistent XDG_CACHE_HOME=/nonexistent"
  "G_DEBUG=fatal-warnings,fatal-criticals" "G_MESSAGES_DEBUG=all"
  "HB_SHAPER_LIST=fallback" "HB_OPTIONS=uniscribe-bug-compatible:aat"
  "FREETYPE_PROPERTIES=truetype:interpreter-version=35"
)
for environment in "${environments[@]}"; do
  # shellcheck disable=SC2086 # each is several words for env
  run $environment timeout 60 "$sheet" --title "Alice to Bob"
  if ! whole "$status" || ! cmp -s "$work/out" "$work/plain.pdf"; then
    fail "$environment: $(gave "$status")"
  fi
done
# FC_DEBUG with a refused title: the one line, and nothing on standard output.
run FC_DEBUG=65535 "$sheet" --title 中 # U+4E2D, which DejaVu lacks
if ((status != 2)) || [[ -s $work/out || $(wc -l <"$work/err") != 1 ]]; then
  fail "FC_DEBUG and a refused title: $(gave "$status")"
fi

# No call to fontconfig that reads, makes or changes a font setup, though cairo links it: the
# shim that counts them sees fc-match's, and none of a sheet's with every page and a title in
# two directions.
: >"$work/fc-match-calls"
OTPAD_FONTCONFIG_CALLS=$work/fc-match-calls LD_PRELOAD=$fontconfig_calls fc-match sans >/dev/null
[[ -s $work/fc-match-calls ]] || fail "the count of fontconfig's calls saw none of fc-match's"
: >"$work/calls"
run OTPAD_FONTCONFIG_CALLS="$work/calls" LD_PRELOAD="$fontconfig_calls" "$unsanitized" --table \
  --dice --worksheet --title "Pad פנקס 12"
whole "$status" || fail "counting fontconfig's calls: $(gave "$status")"
[[ ! -s $work/calls ]] || fail "a run called fontconfig: $(sort "$work/calls" | uniq -c | paste -sd ' ')"

# A face replaced while runs go on, by another face renamed over it and back, and rewritten in
# place: every run reads each file once, and gives the whole PDF in the four DejaVu faces, or one
# line and status 1 (the face it found, or a file cut short); never a signal. Four runs at a time.
mkdir "$work/moving"
cp "${faces[@]/#/$fonts/}" "$work/moving/"
export sheet work p
# shellcheck disable=SC2317 # run by xargs
one_moving() {
  local out=$work/moving-$1.pdf err=$work/moving-$1.err status=0
  OTPAD_SHEET_FONT_DIR=$work/moving "$sheet" <"$work/pad" >"$out" 2>"$err" || status=$?
  if ((status == 0)); then
    local found
    found=$(pdffonts "$out" 2>/dev/null | tail -n +3 | sed 's/^[A-Z]\{6\}+//; s/ .*//' | sort -u | paste -sd ' ')
    if [[ -s $err || $found != "DejaVuSans DejaVuSans-Bold DejaVuSansMono DejaVuSansMono-Bold" ]] ||
      ! qpdf --check "$out" >/dev/null 2>&1; then
      echo "status 0 with the faces '$found', standard error: $(head -c 200 "$err")"
    else
      echo whole
    fi
  elif ((status != 1)) || [[ -s $out || $(wc -l <"$err") != 1 ]] || ! grep -q "^$p" "$err"; then
    echo "status $status, $(wc -c <"$out") bytes, standard error: $(head -c 200 "$err")"
  else
    echo refused
    sed "s|^${p}||; s|$work/moving/||" "$err" >>"$work/moving-refusals"
  fi
  rm -f "$out" "$err"
}
export -f one_moving
for way in renamed rewritten; do
  (
    serif=$fonts/DejaVuSerif.ttf right=$fonts/DejaVuSans.ttf
    while :; do
      if [[ $way == renamed ]]; then
        cp "$serif" "$work/moving/.next" && mv -f "$work/moving/.next" "$work/moving/DejaVuSans.ttf"
        cp "$right" "$work/moving/.next" && mv -f "$work/moving/.next" "$work/moving/DejaVuSans.ttf"
      else
        cat "$serif" >"$work/moving/DejaVuSans.ttf"
        cat "$right" >"$work/moving/DejaVuSans.ttf"
      fi
    done
  ) &
  mover=$!
  seq 1 80 | xargs -P 4 -I{} bash -c 'one_moving {}' >"$work/moving-outcomes"
  kill "$mover"
  wait "$mover" 2>/dev/null || true
  bad=$({ grep -v -x -e whole -e refused "$work/moving-outcomes" || true; } | sort | uniq -c | head -n 5)
  [[ -z $bad ]] || fail "DejaVuSans.ttf $way while runs go on:"$'\n'"$bad"
  echo "DejaVuSans.ttf $way while 80 runs go on: $(sort "$work/moving-outcomes" | uniq -c | paste -sd ' ')"
  cp "$fonts/DejaVuSans.ttf" "$work/moving/"
done
echo "the refusals: $(sed 's/: .*//' "$work/moving-refusals" | sort | uniq -c | paste -sd ';')"

# Closed standard streams: without standard error the PDF is still made; without standard output
# the write fails, and /dev/null, which the libraries' output goes to, does not take its place.
status=0
"$sheet" <"$work/pad" >"$work/out" 2>&- || status=$?
: >"$work/err"
whole "$status" || fail "standard error closed: $(gave "$status")"
status=0
"$sheet" <"$work/pad" >&- 2>"$work/err" || status=$?
expected="${p}cannot write to standard output: bad file descriptor"
if ((status != 1)) || [[ $(cat "$work/err") != "$expected" ]]; then
  fail "standard output closed: status $status, standard error: $(cat "$work/err")"
fi

# Too few file descriptors: from the least limit under which --help runs, each run gives the whole
# PDF, the same bytes as without a limit, or one line and status 1; a few more descriptors give
# the whole PDF. A refusal that blames a font that is there would be wrong.
least_nofile=3
until prlimit --nofile="$least_nofile" "$unsanitized" --help >/dev/null 2>&1; do
  least_nofile=$((least_nofile + 1))
  ((least_nofile < 64)) || {
    fail "--help does not run under 64 descriptors"
    break
  }
done
"$unsanitized" <"$work/pad" >"$work/reference.pdf"
wholes=0
for ((n = least_nofile; n < least_nofile + 6; n++)); do
  run prlimit --nofile="$n" "$unsanitized"
  if whole "$status" && cmp -s "$work/out" "$work/reference.pdf"; then
    wholes=$((wholes + 1))
  elif ((status != 1)) || [[ -s $work/out || $(wc -l <"$work/err") != 1 ]] ||
    ! grep -q "^${p}" "$work/err" || grep -q "find the font" "$work/err"; then
    fail "$n file descriptors: $(gave "$status")"
  fi
done
((wholes > 0)) || fail "no whole PDF under $least_nofile to $((least_nofile + 5)) descriptors"

# Too few processes for a thread, as a user (root's processes are not limited): the program
# starts none, so the whole PDF comes out, the same bytes as without a limit. The program is
# copied where that user can run it.
if ((EUID == 0)) && ! command -v setpriv >/dev/null; then
  echo "not checked: a limit on processes (no setpriv to run as another user)"
else
  as_user=()
  if ((EUID == 0)); then
    chmod 711 "$harness_dir" "$work"
    mkdir -m 755 "$work/bin"
    cp "$unsanitized" "$work/bin/otpad-sheet"
    unsanitized=$work/bin/otpad-sheet
    as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
  fi
  for n in 1 2; do
    run HOME=/nonexistent "${as_user[@]}" prlimit --nproc="$n" "$unsanitized"
    if ! whole "$status" || ! cmp -s "$work/out" "$work/reference.pdf"; then
      fail "at most $n processes: $(gave "$status")"
    fi
  done
fi

echo "otpad-sheet's fonts: $failures failed"
((failures == 0))
