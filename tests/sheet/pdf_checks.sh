# SPDX-License-Identifier: MIT
# shellcheck shell=bash
# Sourced by the tests that read otpad-sheet's PDFs back (poppler-utils):
#   outside_column PDF   prints, for each page, what lies outside the column of 480 points
#                        centred on the page, where everything is drawn: "page N: a word" for
#                        a word (of lower-case letters, as the pad's groups and the numbers at
#                        the edge are not) set past the column's edges, and "page N: ink left
#                        of the column" or "right of" for anything drawn there, words, lines
#                        and grids alike; nothing when every page keeps to it.
#   alphabet, value_of SYMBOL
#                        the pad's 36 symbols in the order of their values, and the value of one.
#   addition_table_rows PDF PAGE
#                        the rows of the addition table on the page, as pdftotext -layout reads
#                        them, each its label and its 36 cells without the spaces; nothing when
#                        the page holds none.
#   read_addition_table FILE
#                        fills the array `addition_table`, cells "row,column", from such rows.
#   encrypt_by_table MESSAGE KEY, decrypt_by_table CIPHERTEXT KEY
#                        by hand, with `addition_table`: the cell of the message symbol's row
#                        and the key symbol's column; and down the key symbol's column to the
#                        ciphertext symbol, whose row is the message symbol's.

alphabet=ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789
value_of() {
  local prefix=${alphabet%%"$1"*}
  echo "${#prefix}"
}

addition_table_rows() {
  pdftotext -layout -f "$2" -l "$2" "$1" - |
    { grep -E '^ *[A-Z0-9]( +[A-Z0-9]){36} *$' || true; } | tr -d ' '
}

declare -A addition_table
read_addition_table() {
  local row=0 line column
  while IFS= read -r line; do
    for ((column = 0; column < 36; column++)); do
      addition_table[$row,$column]=${line:column + 1:1}
    done
    row=$((row + 1))
  done <"$1"
}

encrypt_by_table() {
  local i ciphertext=""
  for ((i = 0; i < ${#1}; i++)); do
    ciphertext+=${addition_table[$(value_of "${1:i:1}"),$(value_of "${2:i:1}")]}
  done
  echo "$ciphertext"
}

decrypt_by_table() {
  local i row column message=""
  for ((i = 0; i < ${#1}; i++)); do
    column=$(value_of "${2:i:1}")
    for ((row = 0; row < 36; row++)); do
      [[ ${addition_table[$row,$column]} == "${1:i:1}" ]] && break
    done
    message+=${alphabet:row:1}
  done
  echo "$message"
}

outside_column() {
  local pdf=$1 page pages width height left right strip side x width_px dark
  pdftotext -bbox "$pdf" - | awk -F'"' '
      /<page / { left = ($2 - 480) / 2; page++ }
      /<word / && $0 ~ />[^<]*[a-z][^<]*</ && ($2 < left - 0.5 || $6 > left + 480.5) {
        sub(/.*">/, ""); sub(/<.*/, ""); print "page " page ": " $0 }'
  # The pages drawn at 72 dots an inch, a dot a point: the strips beside the column, less a
  # point and a half for the anti-aliasing of a line on its edge, hold no dot darker than light
  # grey.
  pages=$(pdfinfo "$pdf" | sed -n 's/^Pages: *//p')
  for ((page = 1; page <= pages; page++)); do
    read -r width height < <(pdfinfo -f "$page" -l "$page" "$pdf" |
      sed -n 's/^Page *[0-9]* size: *\([0-9.]*\) x \([0-9.]*\).*/\1 \2/p')
    left=$(awk -v w="$width" 'BEGIN { printf "%d", (w - 480) / 2 - 1.5 }')
    right=$(awk -v w="$width" 'BEGIN { x = (w + 480) / 2 + 1.5; printf "%d", x == int(x) ? x : int(x) + 1 }')
    height=${height%.*}
    for strip in "left 0 $left" "right $right $((${width%.*} - right))"; do
      read -r side x width_px <<<"$strip"
      dark=$(pdftoppm -r 72 -gray -f "$page" -l "$page" -x "$x" -y 0 -W "$width_px" \
        -H "$height" "$pdf" | tail -n +4 | od -An -tu1 -v |
        awk '{ for (i = 1; i <= NF; i++) if ($i < 200) n++ } END { print n + 0 }')
      ((dark == 0)) || echo "page $page: ink $side of the column ($dark dots)"
    done
  done
}
