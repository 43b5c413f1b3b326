#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Reads otpad-sheet's PDFs back with real PDF tools: every group of the pad, in order, on the
# pages of every copy (pdftotext), the page count (pdfinfo), the file's structure (qpdf --check),
# the fonts embedded (pdffonts), words and drawing inside the column (pdftoppm), the addition and
# dice tables as printed, the same bytes for the same pad with no date of making but
# SOURCE_DATE_EPOCH's, and the heading of a blank title. A PDF is written only when it is whole:
# limits on the address space from the least under which the program starts give the whole file
# or a refusal with nothing on standard output. (The fonts, and the other limits, are
# sheet_fonts_test.sh's.) Exits 77 (skipped) when poppler-utils or qpdf are missing.
#
#   sheet_pdf_test.sh OTPAD_SHEET OTPAD OTPAD_SHEET_UNSANITIZED
#
# The third is the same program built without the sanitizers, which do not start under a limit
# on the address space.
set -euo pipefail
source "$(dirname "$0")/../harness.sh"
source "$(dirname "$0")/pdf_checks.sh"

sheet=$1 otpad=$2 unsanitized=$3
require 'SKIP: %s is missing (apt-get install poppler-utils qpdf)' pdftotext pdfinfo pdffonts pdftoppm qpdf
make_work
# A command that fails where none should stops the script: say which.
trap 'echo "FAIL: line $LINENO: $BASH_COMMAND (status $?)" >&2' ERR

# otpad-sheet never looks at fontconfig's setup. Should it ever, it finds one of the test's own,
# whose cache directory must still be empty at the end: no run under a limit may leave a cache.
mkdir "$work/fontcache"
cat >"$work/fonts.conf" <<END
<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">
<fontconfig>
  <dir>/usr/share/fonts</dir>
  <cachedir>$work/fontcache</cachedir>
</fontconfig>
END
export FONTCONFIG_FILE=$work/fonts.conf

groups_per_page=100

# The words of a text that are groups: exactly five symbols.
groups_in() { tr -s ' ' '\n' | grep -xE '[A-Z0-9]{5}' || true; }

# The file's structure and fonts: every font embedded, as a subset, the pad's mono among them.
check_file() {
  local pdf=$1 what=$2 expected_pages=$3 fonts
  qpdf --check "$pdf" >"$work/qpdf" 2>&1 || fail "$what: qpdf --check:"$'\n'"$(cat "$work/qpdf")"
  local pages
  pages=$(pdfinfo "$pdf" | sed -n 's/^Pages: *//p')
  [[ $pages == "$expected_pages" ]] || fail "$what: $pages pages, not $expected_pages"
  fonts=$(pdffonts "$pdf" | tail -n +3)
  [[ -n $fonts ]] || fail "$what: pdffonts lists no font"
  grep -qE '^[A-Z]{6}\+DejaVuSansMono(-Bold)? ' <<<"$fonts" ||
    fail "$what: DejaVu Sans Mono is not embedded as a subset:"$'\n'"$fonts"
  # Columns: name, type, encoding, emb, sub, uni, object, generation.
  awk '$(NF-4) != "yes" || $(NF-3) != "yes" { exit 1 }' <<<"$fonts" ||
    fail "$what: a font is not embedded as a subset:"$'\n'"$fonts"
  # The words are set in DejaVu Sans alone, with no fallback on another font.
  awk '$1 !~ /^[A-Z][A-Z][A-Z][A-Z][A-Z][A-Z]\+DejaVuSans(Mono)?(-Bold)?$/ { exit 1 }' <<<"$fonts" ||
    fail "$what: a font is not DejaVu Sans or DejaVu Sans Mono:"$'\n'"$fonts"
  # Every word lies within the column of 480 points centred on the page (paragraphs are broken
  # at its width), and so does everything drawn, the grids and lines too.
  local outside
  outside=$(outside_column "$pdf")
  [[ -z $outside ]] || fail "$what: outside the column:"$'\n'"$(head -n 3 <<<"$outside")"
}

# Round trip: each pad page holds its identifier (set apart at the top) and then all of its
# groups, in order, on the same page of every copy, after the copy's cover. A last group that
# would stand alone on its page is left off, and said so.
for chunks in 2 9 10 11 101 1000; do
  what="$chunks chunks"
  "$otpad" -generate -chunks "$chunks" >"$work/pad"
  printed=$((chunks % groups_per_page == 1 ? chunks - 1 : chunks))
  note=""
  ((printed == chunks)) || note="otpad-sheet: group $chunks, the last, is left off: alone on page"
  status=0
  "$sheet" --title "Alice to Bob" <"$work/pad" >"$work/pdf" 2>"$work/err" || status=$?
  if ((status != 0)) || [[ $(head -c ${#note} "$work/err") != "$note" ]] ||
    { [[ -z $note ]] && [[ -s $work/err ]]; }; then
    fail "$what: status $status, stderr: $(cat "$work/err")"
    continue
  fi
  pad_pages=$(((printed + groups_per_page - 1) / groups_per_page))
  per_copy=$((pad_pages + 1))
  check_file "$work/pdf" "$what" $((2 * per_copy))
  pdftotext "$work/pdf" "$work/text"
  groups_in <"$work/pad" >"$work/groups"
  [[ $(wc -l <"$work/groups") == "$chunks" ]] || fail "$what: otpad made $(wc -l <"$work/groups") groups"
  sed -i "$((printed + 1)),\$d" "$work/groups"
  for ((page = 1; page <= 2 * per_copy; page++)); do
    copy=$(((page - 1) / per_copy + 1))
    number=$(((page - 1) % per_copy + 1))
    # pdftotext ends every page with a form feed.
    awk -v page="$page" 'BEGIN { RS = "\f" } NR == page' "$work/text" >"$work/page"
    if ((number == 1)); then
      # The cover: the identifiers of the pages in its index, and no other group.
      expected=$(awk -v per=$groups_per_page 'NR % per == 1' "$work/groups" | sort)
      [[ $(groups_in <"$work/page" | sort) == "$expected" ]] ||
        fail "$what, page $page: the cover's groups are not the pages' identifiers"
      continue
    fi
    first=$(((number - 2) * groups_per_page + 1))
    expected=$(sed -n "${first},$((first + groups_per_page - 1))p" "$work/groups")
    expected=$(head -n 1 <<<"$expected")$'\n'$expected
    actual=$(groups_in <"$work/page")
    [[ $actual == "$expected" ]] ||
      fail "$what, page $page: the groups read back differ:"$'\n'"$(diff <(echo "$expected") <(echo "$actual") | sed -n 1,10p)"
    for text in "Alice to Bob" "copy $copy of 2" "page $number of $per_copy" "IDENTIFIER"; do
      grep -qF "$text" "$work/page" || fail "$what, page $page: no '$text'"
    done
  done
done

# Everything added, three copies on letter: page count, paper, and the tables and forms as
# printed.
what="--copies 3 --paper letter --table --dice --worksheet"
"$otpad" -generate -chunks 250 >"$work/pad"
# The row labels of each form, from its first band: where a symbol and its value go, and the
# step of arithmetic.
encrypt_rows=("message symbol" "its value" "key symbol" "its value" "sum, − 36 if ≥ 36" "ciphertext")
decrypt_rows=("ciphertext symbol" "its value" "key symbol" "its value" "difference, + 36 if < 0"
  "message symbol")
# The checks of the form on page $1, the $2th page of its copy $3, headed $4, whose rows are
# the rest of the arguments.
check_form() {
  local page=$1 number=$2 copy=$3 heading=$4 rows symbols values
  shift 4
  pdftotext -f "$page" -l "$page" "$work/pdf" - >"$work/form"
  for text in "$heading" "copy $copy of 3" "page $number of 8"; do
    grep -qxF "$text" "$work/form" || fail "$what, page $page: no '$text'"
  done
  rows=$(grep -xF -f <(printf '%s\n' "$@") "$work/form" | head -n "$#")
  [[ $rows == "$(printf '%s\n' "$@")" ]] ||
    fail "$what, page $page: the rows of the form read back as"$'\n'"$rows"
  # The values: the symbols in two rows of eighteen, each over its value.
  pdftotext -layout -f "$page" -l "$page" "$work/pdf" - >"$work/layout"
  symbols=$({ grep -E '^ *([A-Z0-9] +){17}[A-Z0-9] *$' "$work/layout" || true; } | tr -d ' \n')
  values=$({ grep -E '^ *([0-9]+ +){17}[0-9]+ *$' "$work/layout" || true; } |
    tr -s ' \n' '\n' | { grep . || true; } | paste -sd ' ')
  [[ $symbols == "$alphabet" ]] || fail "$what, page $page: the symbols of the values are $symbols"
  [[ $values == "$(seq -s ' ' 0 35)" ]] || fail "$what, page $page: the values are '$values'"
}
# The decrypting form's worked example on page $1: every value and step of it, and otpad's own
# answer.
check_example() {
  local page=$1 text pattern c c_value k k_value difference
  text=$(pdftotext -f "$page" -l "$page" "$work/pdf" - | tr '\n' ' ' | sed 's/−/-/g')
  pattern='the ciphertext symbol (.) \(value ([0-9]+)\) under the key symbol (.) \(value ([0-9]+)\): '
  pattern+='([0-9]+) - ([0-9]+) = -([0-9]+), below 0, and -([0-9]+) \+ 36 = ([0-9]+), '
  pattern+='the message symbol (.)\.'
  if [[ ! $text =~ $pattern ]]; then
    fail "$what, page $page: no worked example in:"$'\n'"$text"
    return
  fi
  local -a step=("${BASH_REMATCH[@]:1}")
  c=${step[0]} c_value=${step[1]} k=${step[2]} k_value=${step[3]}
  difference=$((c_value - k_value))
  [[ $c_value == "$(value_of "$c")" && $k_value == "$(value_of "$k")" &&
    ${step[4]} == "$c_value" && ${step[5]} == "$k_value" && $difference -lt 0 &&
    ${step[6]} == $((-difference)) && ${step[7]} == $((-difference)) &&
    ${step[8]} == $((difference + 36)) && ${alphabet:difference + 36:1} == "${step[9]}" ]] ||
    fail "$what, page $page: the worked example is wrong: ${step[*]}"
  [[ $("$otpad" -decrypt "$c" -key "$k") == "${step[9]}" ]] ||
    fail "$what, page $page: otpad decrypts $c under $k otherwise than the example's ${step[9]}"
}
if "$sheet" --copies 3 --paper letter --table --dice --worksheet <"$work/pad" >"$work/pdf"; then
  check_file "$work/pdf" "$what" 24
  size=$(pdfinfo "$work/pdf" | sed -n 's/^Page size: *//p')
  [[ $size == "612 x 792 pts (letter)" ]] || fail "$what: the page size is $size"
  for copy in 0 1 2; do
    table=$((copy * 8 + 5)) dice=$((copy * 8 + 6)) encrypt=$((copy * 8 + 7)) decrypt=$((copy * 8 + 8))
    # Every row of the table as -layout prints it: its label, then the 36 cells.
    addition_table_rows "$work/pdf" "$table" >"$work/rows"
    expected=$(for ((m = 0; m < 36; m++)); do
      row=${alphabet:m:1}
      for ((k = 0; k < 36; k++)); do row+=${alphabet:(m + k) % 36:1}; done
      echo "$row"
    done)
    [[ $(cat "$work/rows") == "$expected" ]] ||
      fail "$what, page $table: the addition table reads back as"$'\n'"$(cat "$work/rows")"
    pdftotext -f "$table" -l "$table" "$work/pdf" - | grep -q "^Decrypt: go down the column" ||
      fail "$what, page $table: no line on decrypting"
    # The dice table: six rows of six symbols, A to 9 in reading order.
    rows=$(pdftotext -layout -f "$dice" -l "$dice" "$work/pdf" - |
      { grep -E '^ *([A-Z0-9] +){5}[A-Z0-9] *$' || true; } | tr -d ' \n')
    [[ $rows == "$alphabet" ]] || fail "$what, page $dice: the dice table reads back as $rows"
    check_form "$encrypt" 7 $((copy + 1)) "Form for encrypting by hand" "${encrypt_rows[@]}"
    check_form "$decrypt" 8 $((copy + 1)) "Form for decrypting by hand" "${decrypt_rows[@]}"
    check_example "$decrypt"
  done
else
  fail "$what: status $?"
fi

# The PDF says nothing of when it was made: the same pad gives the same bytes a second later,
# and no date is recorded anywhere in the file (its objects uncompressed by qpdf), unless
# SOURCE_DATE_EPOCH gives one, which is then the date, in UTC, whatever the time zone.
"$otpad" -generate -chunks 120 >"$work/pad"
"$sheet" --table <"$work/pad" >"$work/first.pdf"
sleep 1.1
"$sheet" --table <"$work/pad" >"$work/second.pdf"
cmp -s "$work/first.pdf" "$work/second.pdf" ||
  fail "two runs of the same pad differ: $(cmp "$work/first.pdf" "$work/second.pdf")"
qpdf --qdf --object-streams=disable "$work/first.pdf" "$work/qdf.pdf"
dates=$(grep -a -E 'CreationDate|ModDate' "$work/qdf.pdf" || true)
[[ -z $dates ]] || fail "the PDF records a date: $dates"
for epoch in 0 1700000000; do
  SOURCE_DATE_EPOCH=$epoch TZ=America/Chicago "$sheet" <"$work/pad" >"$work/first.pdf"
  sleep 1.1
  SOURCE_DATE_EPOCH=$epoch TZ=Asia/Tokyo "$sheet" <"$work/pad" >"$work/second.pdf"
  cmp -s "$work/first.pdf" "$work/second.pdf" ||
    fail "SOURCE_DATE_EPOCH=$epoch: two runs differ: $(cmp "$work/first.pdf" "$work/second.pdf")"
  dates=$(TZ=UTC pdfinfo -isodates "$work/first.pdf" | grep -E '^(CreationDate|ModDate):' || true)
  want=$(date -u -d "@$epoch" +'CreationDate:    %Y-%m-%dT%H:%M:%SZ')
  [[ $dates == "$want" ]] || fail "SOURCE_DATE_EPOCH=$epoch: the dates are '$dates', not '$want'"
done

# A title of blanks is no title: the default heading, on the pages and as the PDF's /Title.
"$otpad" -generate -chunks 3 >"$work/pad"
for title in "   " $'\xc2\xa0\xe3\x80\x80'; do
  "$sheet" --title "$title" <"$work/pad" >"$work/pdf"
  info_title=$(pdfinfo "$work/pdf" | sed -n 's/^Title: *//p')
  [[ $info_title == "One-time pad" ]] || fail "--title '$title': /Title is '$info_title'"
  pdftotext -l 1 "$work/pdf" - | grep -qx "One-time pad" ||
    fail "--title '$title': the first page is not headed 'One-time pad'"
done

# Titles in four scripts, whose words Pango sets: the PDF's /Title is the title; the first line
# of the first page reads back as the title, in the order it was typed (poppler wraps a
# right-to-left run in U+202B ... U+202C, which are dropped here); and the title's glyphs, taken
# from the left for a left-to-right title and from the right for a right-to-left one, are its
# characters in order. A Hebrew title ending in "!" runs from right to left as a whole, its "!"
# leftmost; poppler's text of such a line puts the punctuation out of order, so of that title
# only the glyphs are checked.
# title | the direction of its line | "text" where the text read back is compared
titles=(
  "Alice to Bob|ltr|text"
  "Привет, мир|ltr|text"
  "שלום עולם|rtl|text"
  "مرحبا بالعالم|rtl|text"
  "שלום, עולם!|rtl|"
)
embedding=$'\xe2\x80\xab' pop=$'\xe2\x80\xac'
"$otpad" -generate -chunks 3 >"$work/pad"
for row in "${titles[@]}"; do
  IFS='|' read -r title direction compare <<<"$row"
  what="--title '$title'"
  if ! "$sheet" --title "$title" <"$work/pad" >"$work/pdf"; then
    fail "$what: status $?"
    continue
  fi
  check_file "$work/pdf" "$what" 4
  info_title=$(pdfinfo "$work/pdf" | sed -n 's/^Title: *//p')
  [[ $info_title == "$title" ]] || fail "$what: /Title is '$info_title'"
  line=$(pdftotext -l 1 "$work/pdf" - | head -n 1)
  line=${line//$embedding/} line=${line//$pop/}
  [[ -z $compare || $line == "$title" ]] || fail "$what: the first line reads back as '$line'"
  # The words of the title's line: the highest on the page (the copy and page number beside it
  # are set smaller), as "xMin text".
  pdftotext -bbox -l 1 "$work/pdf" - |
    sed -n 's/.*<word xMin="\([^"]*\)" yMin="\([^"]*\)"[^>]*>\(.*\)<\/word>/\2 \1 \3/p' >"$work/words"
  order=-n
  [[ $direction == ltr ]] || order=-rn
  glyphs=$(awk 'NR == 1 || $1 < top { top = $1 } { y[NR] = $1; line[NR] = $2 " " $3 }
      END { for (i = 1; i <= NR; i++) if (y[i] == top) print line[i] }' "$work/words" |
    sort -k1,1 "$order" | cut -d ' ' -f 2- | tr -d '\n')
  [[ $glyphs == "${title// /}" ]] ||
    fail "$what: the glyphs of the title's line, $direction, are '$glyphs'"
done

# Memory: limits on the address space from the least under which the program starts (it shows
# --help) to the least under which it gives the whole PDF, and limits between. Each run gives the
# whole file (status 0, nothing on standard error, the pages, and the bytes of a run under 256
# MiB; qpdf accepts it) or refuses (status 2, the one line, nothing on standard output), and at
# least one refuses. The largest pad takes ten seconds to draw: it is run only in the first
# megabytes above the start, where runs fail on their first pages, and its size is not known.

# Runs the unsanitized program with $options on $pad under an address space of $1 KiB.
limited() {
  status=0
  (ulimit -v "$1" && exec "$unsanitized" "${options[@]}") <"$pad" >"$work/out" 2>"$work/err" ||
    status=$?
}
starts() { (ulimit -v "$1" && exec "$unsanitized" --help) >/dev/null 2>&1; }
whole() {
  ((status == 0)) && [[ ! -s $work/err ]] &&
    [[ $(qpdf --show-npages "$work/out" 2>/dev/null) == "$pages" ]] &&
    [[ $size == any || $(wc -c <"$work/out") == "$size" ]] &&
    qpdf --check "$work/out" >/dev/null 2>&1
}
gives_whole() {
  limited "$1"
  whole
}
# The least limit in KiB, to 64 KiB, in ($2, $3] under which the command $1 succeeds, given that
# it does under $3.
least() {
  local command=$1 low=$2 high=$3 middle
  while ((high - low > 64)); do
    middle=$(((low + high) / 2))
    if "$command" "$middle"; then high=$middle; else low=$middle; fi
  done
  echo "$high"
}

# A pad whose pages have distinct identifiers (their first groups: the first group of every tenth
# line), which a sheet refuses otherwise: one of 1000 pages shares one about once in 120 pads.
distinct_pad() {
  local chunks=$1 file=$2
  while "$otpad" -generate -chunks "$chunks" >"$file" &&
    [[ -n $(awk 'NR % 10 == 1 && NF { print $1 }' "$file" | sort | uniq -d) ]]; do :; done
}
for chunks in 12 10000 100000; do distinct_pad "$chunks" "$work/pad-$chunks"; done
start=$(least starts 0 $((1 << 20)))
no_memory="otpad-sheet: not enough memory"
# chunks | the options, separated by ';' | the pages | how far above the start the limits go, in
# KiB, or empty: up to the least limit that gives the whole PDF | in how many steps
sweeps=(
  "12||4||24"
  "10000|--copies;2;--table;--paper;letter;--title;Alice to Bob|204||16"
  "100000|--copies;10;--table;--dice;--worksheet|10090|4096|16"
)
for sweep in "${sweeps[@]}"; do
  IFS='|' read -r chunks args pages span steps <<<"$sweep"
  options=()
  [[ -z $args ]] || IFS=';' read -ra options <<<"$args"
  pad=$work/pad-$chunks
  what="$chunks chunks${options:+ ${options[*]}}"
  size=any
  if [[ -z $span ]]; then
    gives_whole $((1 << 18)) || {
      fail "$what: no whole PDF under 256 MiB (status $status)"
      continue
    }
    size=$(wc -c <"$work/out")
    span=$(($(least gives_whole "$start" $((1 << 18))) - start))
    echo "$what: starts under $start KiB, gives the PDF under $((start + span)) KiB"
  fi
  refusals=0
  for ((step = 0; step <= steps; step++)); do
    limit=$((start + span * step / steps))
    limited "$limit"
    whole && continue
    refusals=$((refusals + 1))
    if ((status != 2)) || [[ -s $work/out || $(cat "$work/err") != "$no_memory" ]]; then
      got="$(wc -c <"$work/out") bytes"
      got+=" and $(qpdf --show-npages "$work/out" 2>/dev/null || echo no) pages"
      fail "$what under $limit KiB: status $status, $got on standard output, standard error:"$'\n'"$(cat "$work/err")"
    fi
  done
  ((refusals > 0)) || fail "$what: no run from $start to $((start + span)) KiB ran out of memory"
done

# Every limit in small steps, on the address space (ulimit -v, 4 KiB) and on the data segment
# (ulimit -d, which counts only writable mappings, 8 KiB), from the least under which the program
# starts to a little above the least under which it gives the whole PDF of a small pad with every
# extra page: the font files are read and opened, and Pango made ready, in these megabytes. Each
# run gives the same bytes as a run without a limit, or the one refusal; the runs go side by side.
fine_limit() {
  local kind=$1 limit=$2 out err status=0
  out=$(mktemp -p "$work") err=$(mktemp -p "$work")
  (ulimit "$kind" "$limit" && exec "$unsanitized" "${fine_options[@]}") <"$work/pad-12" >"$out" \
    2>"$err" || status=$?
  if ((status == 0)) && [[ ! -s $err ]] && cmp -s "$out" "$work/fine.pdf"; then
    echo "$limit whole"
  elif ((status == 2)) && [[ ! -s $out && $(cat "$err") == "$no_memory" ]]; then
    echo "$limit refused"
  else
    echo "$limit status $status, $(wc -c <"$out") bytes on standard output, standard error: $(head -c 300 "$err")"
  fi
  rm -f "$out" "$err"
}
fine_options=(--table --dice --worksheet --title "Alice to Bob")
"$unsanitized" "${fine_options[@]}" <"$work/pad-12" >"$work/fine.pdf"
export -f fine_limit
export work unsanitized no_memory
fine_options_text=$(printf '%q ' "${fine_options[@]}")
for sweep in "-v 4" "-d 8"; do
  read -r kind step <<<"$sweep"
  fine_starts() { (ulimit "$kind" "$1" && exec "$unsanitized" --help) >/dev/null 2>&1; }
  fine_whole() {
    (ulimit "$kind" "$1" && exec "$unsanitized" "${fine_options[@]}") <"$work/pad-12" 2>/dev/null |
      cmp -s - "$work/fine.pdf"
  }
  fine_start=$(least fine_starts 0 $((1 << 20)))
  fine_end=$(($(least fine_whole "$fine_start" $((1 << 18))) + 256))
  seq "$fine_start" "$step" "$fine_end" |
    xargs -P "$(nproc)" -n 1 bash -c "fine_options=($fine_options_text); fine_limit $kind \"\$1\"" _ \
      >"$work/fine"
  awk '{ print $2 }' "$work/fine" | sort | uniq -c | awk '{ printf "%s %s; ", $1, $2 }' |
    sed "s/; $/ under ulimit $kind from $fine_start to $fine_end KiB\n/"
  what="small pad, every extra page, ulimit $kind in steps of $step KiB"
  bad=$(grep -Ev '^[0-9]+ (whole|refused)$' "$work/fine" | sort -n | head -n 5 || true)
  [[ -z $bad ]] || fail "$what:"$'\n'"$bad"
  grep -q ' refused$' "$work/fine" || fail "$what: no run ran out of memory"
  grep -q ' whole$' "$work/fine" || fail "$what: no run gave the PDF"
done

[[ -z $(ls -A "$work/fontcache") ]] ||
  fail "a run wrote fontconfig's cache: $(ls -A "$work/fontcache")"

echo "otpad-sheet PDFs: $failures failed"
((failures == 0))
