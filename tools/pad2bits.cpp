// SPDX-License-Identifier: MIT
// pad2bits: pad text on standard input to a binary bit stream on standard output, for the bit
// batteries (ent, dieharder, PractRand, TestU01). See pad_bits.h for the mapping.

#include <unistd.h>

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "pad_bits.h"
#include "pad_text.h"
#include "platform/output.h"
#include "tool_main.h"

namespace {

// Turns pad text into packed bits in one streaming pass. PadTextMain receives the command line,
// the help and Run; Run hands ReadPadText a callback that packs each piece of symbol values and
// writes it before returning. Leftover bits and the write status outlive the callback, and Run
// turns the outcome into the exit status.
constexpr std::string_view kHelp =
    "Usage: pad2bits < PAD > BITS\n"
    "\n"
    "Reads pad text as otpad prints it (groups of five symbols of A-Z0-9, a space after each,\n"
    "a line feed after every tenth) and writes a bit stream: for each symbol value v (A = 0 ...\n"
    "9 = 35), its 5 bits if v < 32, else the 2 bits of v - 32, most significant bit first.\n"
    "Bits that do not fill a last byte are dropped.\n"
    "\n"
    "Uniform symbols give uniform, independent bits, and a bias within the values 0-31 or\n"
    "within 32-35 shows in the bits. But the bits do not record which of the two blocks a\n"
    "symbol came from: how often 32-35 (the digits 6-9) occur, and any dependence in the\n"
    "sequence of blocks, are invisible to every bit battery. A generator that gives the digits\n"
    "6-9 a total of 0.2 instead of 1/9 passes them all. So the bit batteries only complement\n"
    "the symbol-level tests (pad_stats), never replace them.\n"
    "\n"
    "Input that is not pad text is refused with its line and column and status 2. The input is\n"
    "read and checked a megabyte at a time, and only checked pieces are written out: a fault\n"
    "in the first megabyte leaves standard output empty. Status 0: all the bits were written;\n"
    "2: the input is not pad text or could not be read, or memory ran out; 3: standard output\n"
    "could not be written.\n";

constexpr std::string_view kName = "pad2bits";

int Run() {
  using namespace otpad;
  // Declared outside the callback because a piece need not end on a byte boundary: three symbols
  // below 32 give 15 bits, one byte and 7 bits over, which must lead the next piece's output.
  tools::BitCarry carry;
  std::string out;
  int write_error = 0;
  const auto failure = tools::ReadPadText(
      STDIN_FILENO, [&](std::span<const std::uint8_t> values, std::span<const std::uint8_t>) {
        // Without this, the bytes of earlier pieces would be written again.
        out.clear();
        tools::AppendBits(carry, values, out);
        write_error = WriteAll(STDOUT_FILENO, {out});
        // write_error holds only the latest result, so reading must end at the first failed write,
        // or a later success would hide it.
        return write_error == 0;
      });
  // Pieces before a fault are already written, so the status tells the caller that the stream is
  // cut short.
  if (failure) return tools::PadTextUnread(kName, *failure);
  if (write_error != 0) return tools::OutputLost(kName, write_error);
  return 0;
}

}  // namespace

int main(int argc, char** argv) { return otpad::tools::PadTextMain(argc, argv, kName, kHelp, Run); }
