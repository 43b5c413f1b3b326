# SPDX-License-Identifier: MIT
# fish completion for otpad: its options, with one dash as its usage writes them (or two, once
# "--" is typed), and never a file, for otpad reads none.

# Where the word under the cursor stands, as otpad reads its arguments: "option" where it reads
# an option; "value" in the value of -chunks, -encrypt, -decrypt or -key; "none" after "--" or
# after the first argument that is not an option. The words are split from the line as typed:
# the tokens that fish gives keep the file of a redirection ("< file") but drop its operator,
# and a redirection is no argument of otpad.
function __otpad_position
    set -l line (commandline -pc | string collect)
    set -l words (string match -ra -- '(?:[^\s\'"\\\\]|\\\\.|\'[^\']*\'|"(?:[^"\\\\]|\\\\.)*")+' $line)
    # The word under the cursor, unless the line ends in a blank.
    string match -qr -- '\s$' $line; or set -e words[-1]
    set -l i 2
    while test $i -le (count $words)
        set -l word (string unescape -- $words[$i])
        if string match -qr -- '^([0-9]*|&)(<|>|>>)\??$' $words[$i]
            # An operator alone: its file is the next word.
            set i (math $i + 2)
            continue
        else if string match -qr -- '^([0-9]*|&)[<>]' $words[$i]
            set i (math $i + 1)
            continue
        end
        if contains -- $word -- -; or not string match -q -- '-*' $word
            echo none
            return
        end
        if not string match -q -- '*=*' $word; and string match -qr -- '^--?(chunks|encrypt|decrypt|key)$' $word
            if test $i -eq (count $words)
                echo value
                return
            end
            set i (math $i + 1)
        end
        set i (math $i + 1)
    end
    echo option
end

# Whether the word under the cursor is where otpad reads an option and has the dashes given,
# "-" or "--": a word of one dash is offered the names as the usage writes them.
function __otpad_option_with
    test (__otpad_position) = option; or return
    set -l word (commandline -ct)
    if test $argv[1] = --
        string match -q -- '--*' $word
    else
        not string match -q -- '--*' $word
    end
end

complete -c otpad -f
set -l one '__otpad_option_with -'
complete -c otpad -n $one -o generate -d 'Generate a new one-time pad'
complete -c otpad -n $one -o chunks -x -d 'Number of five-symbol groups in the pad (default 200)'
complete -c otpad -n $one -o encrypt -x -d 'Encrypt a message'
complete -c otpad -n $one -o decrypt -x -d 'Decrypt a ciphertext'
complete -c otpad -n $one -o key -x -d 'The pad to encrypt or decrypt with'
complete -c otpad -n $one -o help -d 'Show the options and exit'
complete -c otpad -n $one -o h -d 'Show the options and exit'
set -l two '__otpad_option_with --'
complete -c otpad -n $two -l generate -d 'Generate a new one-time pad'
complete -c otpad -n $two -l chunks -x -d 'Number of five-symbol groups in the pad (default 200)'
complete -c otpad -n $two -l encrypt -x -d 'Encrypt a message'
complete -c otpad -n $two -l decrypt -x -d 'Decrypt a ciphertext'
complete -c otpad -n $two -l key -x -d 'The pad to encrypt or decrypt with'
complete -c otpad -n $two -l help -d 'Show the options and exit'
