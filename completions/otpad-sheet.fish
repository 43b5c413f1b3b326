# SPDX-License-Identifier: MIT
# fish completion for otpad-sheet: its long options and the sizes of --paper. fish itself
# completes the files of "< pad" and "> sheet.pdf"; otpad-sheet takes no file argument.

# The option that $argv[1], a long option's name as typed after "--", names if it takes a value:
# any beginning that names one option alone ("pa" is paper; "t" could be title or table).
function __otpad_sheet_value_option
    set -l name $argv[1]
    set -l length (string length -- "$name")
    test $length -gt 0; or return 1
    for option in between copies forms paper title
        if test "$name" = (string sub -l $length -- $option)
            test $option = title -a $length -lt 2; and return 1
            echo $option
            return 0
        end
    end
    return 1
end

# Where the word under the cursor stands, as otpad-sheet reads its arguments: "option" where it
# reads an option; "paper" in the value of --paper, "value" in that of --copies, --title, --forms
# or in either name of --between (its value and the argument after it); "none" after "--", after
# the first argument that is not an option, or after a second name of --between that begins with
# "-", which otpad-sheet refuses. The words are split from the line as typed: the tokens that
# fish gives keep the file of a redirection ("< pad") but drop its operator, and a redirection is
# no argument of otpad-sheet.
function __otpad_sheet_position
    set -l line (commandline -pc | string collect)
    set -l tokens (string match -ra -- '(?:[^\s\'"\\\\]|\\\\.|\'[^\']*\'|"(?:[^"\\\\]|\\\\.)*")+' $line)
    set -l current (commandline -ct)
    # The word under the cursor, unless the line ends in a blank.
    string match -qr -- '\s$' $line; or set -e tokens[-1]
    # The arguments before the cursor.
    set -l words
    set -l i 2
    while test $i -le (count $tokens)
        if string match -qr -- '^([0-9]*|&)(<|>|>>)\??$' $tokens[$i]
            # An operator alone: its file is the next word.
            set i (math $i + 1)
        else if not string match -qr -- '^([0-9]*|&)[<>]' $tokens[$i]
            set -a words (string unescape -- $tokens[$i])
        end
        set i (math $i + 1)
    end
    set -l count (count $words)
    set i 1
    while test $i -le $count
        set -l word $words[$i]
        set i (math $i + 1)
        if contains -- $word -- -; or not string match -q -- '-*' $word
            echo none
            return
        end
        string match -q -- '--*' $word; or continue
        set -l option (__otpad_sheet_value_option (string replace -r -- '^--([^=]*).*' '$1' $word))
        or continue
        # The values are $words[$i] on, as many as the option takes and "=" does not hold.
        set -l values 1
        test $option = between; and set values 2
        string match -q -- '*=*' $word; and set values (math $values - 1)
        if test (math $i + $values) -gt (math $count + 1)
            # A value that starts with "-" is no size of paper.
            if test $option = paper; and not string match -q -- '-*' $current
                echo paper
            else
                echo value
            end
            return
        end
        if test $option = between; and string match -q -- '-*' $words[(math $i + $values - 1)]
            echo none
            return
        end
        set i (math $i + $values)
    end
    # A value attached with "=".
    if string match -qr -- '^--[^=]+=' $current
        set -l option (__otpad_sheet_value_option (string replace -r -- '^--([^=]*)=.*' '$1' $current))
        test "$option" = paper; and echo paper; or echo value
        return
    end
    echo option
end

# The sizes of paper, after "--paper=" (or "--pa=") where the word under the cursor has it.
function __otpad_sheet_papers
    set -l prefix (string match -r -- '^--[^=]+=' (commandline -ct))
    printf "%s\t%s\n" "$prefix"a4 "210 x 297 mm" "$prefix"letter "8.5 x 11 inches"
end

complete -c otpad-sheet -f
set -l option 'test (__otpad_sheet_position) = option'
complete -c otpad-sheet -n $option -l copies -x -d 'Print N identical copies of the pad, 1 to 10 (default 2)'
complete -c otpad-sheet -n $option -l title -x -d 'Print TEXT on every page, such as "Alice to Bob"'
complete -c otpad-sheet -n $option -l between -x -d 'A pad for two people, half its pages for each to encrypt with; a copy each'
complete -c otpad-sheet -n $option -l paper -x -d 'The paper size, a4 or letter (default a4)'
complete -c otpad-sheet -n $option -l table -d 'Add the 36 x 36 addition table'
complete -c otpad-sheet -n $option -l dice -d 'Add the dice page: a pad made by hand with two dice'
complete -c otpad-sheet -n $option -l forms -x -d 'Add N forms of each kind, for encrypting and decrypting by hand, 1 to 20'
complete -c otpad-sheet -n $option -l worksheet -d 'Add a form for encrypting and one for decrypting by hand, the same as --forms 1'
complete -c otpad-sheet -n $option -l help -d 'Show the usage and exit'
complete -c otpad-sheet -n $option -l version -d 'Show the version and exit'
complete -c otpad-sheet -n 'test (__otpad_sheet_position) = paper' -a '(__otpad_sheet_papers)'
