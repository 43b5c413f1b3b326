// SPDX-License-Identifier: MIT
#pragma once

namespace otpad::sheet {

// While it lives, descriptors 1 and 2 lead to /dev/null, so that nothing cairo, fontconfig, Pango
// or GLib prints (fontconfig's FC_DEBUG text goes to standard output) can reach the PDF or add to
// the program's one line on standard error. Standard output and error are kept aside meanwhile
// and put back when it goes, after the C library's buffers have been emptied into /dev/null. When
// they cannot be set aside, nothing is changed and error() says why.
class StreamsAside {
 public:
  StreamsAside();
  StreamsAside(const StreamsAside&) = delete;
  StreamsAside& operator=(const StreamsAside&) = delete;
  ~StreamsAside();

  // 0, or the errno of the failure to set the streams aside.
  [[nodiscard]] int error() const { return error_; }

 private:
  // Puts standard output and error back and closes what kept them.
  void Restore() const;

  int out_ = -1;
  int err_ = -1;  // -1 too when standard error was closed: it is closed again
  int error_ = 0;
};

}  // namespace otpad::sheet
