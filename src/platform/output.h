#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace otpad {

// Writes the pieces to `fd` as one write: one writev call, continued after a partial write or an
// interruption until everything is out. Returns 0, or the errno of the write that failed.
// SIGPIPE is left at whatever action the process has, so a closed pipe normally ends the process.
int WriteAll(int fd, std::initializer_list<std::string_view> pieces);

// The system's text for an errno value in lower case, as the program's messages show it:
// "no space left on device".
std::string ErrorText(int error);

}  // namespace otpad
