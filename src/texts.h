// SPDX-License-Identifier: MIT
#pragma once

#include <string_view>

// Every text the program itself shows. Results and the modes' own messages go to standard output,
// everything about the command line and the random source to standard error. These texts are
// part of the interface: scripts match them, so they change only on purpose. The option parser's
// own message formats live with it, in platform/flags.cpp.
namespace otpad::texts {

// Help texts of the five options.
inline constexpr std::string_view kHelpGenerate = "Generate a new One-Time Pad using CSPRNG";
inline constexpr std::string_view kHelpChunks = "Specify the amount of chunks to generate";
inline constexpr std::string_view kHelpEncrypt =
    "Specify a message you wish to encrypt (use quotes if you have spaces)";
inline constexpr std::string_view kHelpDecrypt =
    "Specify a message you wish to decrypt (use quotes if you have spaces)";
inline constexpr std::string_view kHelpKey =
    "The specify a key for encryption (optional) and decryption (required) (use quotes if you "
    "have spaces)";

// The program name in the usage header when the system passes none.
inline constexpr std::string_view kDefaultProgramName = "otpad";

// Returned by the cipher in place of a result.
inline constexpr std::string_view kEncryptKeyTooShort = "KEY TOO SHORT TO ENCRYPT MESSAGE";
inline constexpr std::string_view kDecryptKeyTooShort = "KEY TOO SHORT TO DECRYPT MESSAGE";

// Standard output of the encrypt and decrypt modes.
inline constexpr std::string_view kGeneratedKeyAnnouncement =
    "GENERATED NEW KEY SINCE NONE WAS SPECIFIED:";
inline constexpr std::string_view kPleaseSupplyKey = "PLEASE SUPPLY A KEY";

// Standard error of the random source: the crash report's first line is kRandomFailurePrefix and
// the failure ("open /dev/urandom: no such file or directory"); the slow-start warning is one line.
inline constexpr std::string_view kRandomFailurePrefix =
    "fatal error: secure random source failed: ";
// What stands at /dev/urandom is not the kernel's random device (a file, /dev/zero, a FIFO).
inline constexpr std::string_view kNotARandomDevice = "not a random device";
inline constexpr std::string_view kRandomSlowWarning =
    "secure random: blocked for 60 seconds waiting to read random data from the kernel\n";

// Standard error of the generate mode and of a failed result write; each is one whole line.
inline constexpr std::string_view kProgramPrefix = "otpad: ";
// "otpad: N chunks is more than " + what bounds the memory + ": the limit is L".
inline constexpr std::string_view kChunksTooLarge = " chunks is more than ";
inline constexpr std::string_view kChunksLimit = ": the limit is ";
inline constexpr std::string_view kBoundPhysical = "this machine's memory can hold";
inline constexpr std::string_view kBoundAvailable = "the memory available now can hold";
inline constexpr std::string_view kBoundCgroup = "this process's memory cgroup allows";
inline constexpr std::string_view kBoundAddressSpace = "the address-space limit (ulimit -v) allows";
inline constexpr std::string_view kBoundDataSize = "the data-size limit (ulimit -d) allows";
inline constexpr std::string_view kBoundAssumed = "this machine can hold";
inline constexpr std::string_view kChunksNoMemory = "not enough memory for a pad of ";
inline constexpr std::string_view kWriteFailed = "cannot write to standard output: ";
// Standard error when memory runs out in the cipher modes, or before any mode runs.
inline constexpr std::string_view kEncryptNoMemory = "not enough memory to encrypt the message";
inline constexpr std::string_view kDecryptNoMemory = "not enough memory to decrypt the message";
inline constexpr std::string_view kNoMemory = "not enough memory";

}  // namespace otpad::texts
