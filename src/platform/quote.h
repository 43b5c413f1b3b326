// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <string_view>

namespace otpad {

// The %q form of a value in the option parser's messages: the text in double quotes, with '"' and
// '\' escaped by a backslash, printable characters (unicode::IsPrint) as they are, \a \b \f \n \r
// \t \v for those controls, \xhh for other bytes below 0x20, DEL and every byte that does not start
// a valid UTF-8 sequence, and \uhhhh or \Uhhhhhhhh for any other character. Hex digits are lower
// case.
std::string Quote(std::string_view text);

}  // namespace otpad
