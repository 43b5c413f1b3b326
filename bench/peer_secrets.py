#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""peer_secrets.py CHUNKS: a careful bulk pad generator in Python, as a peer to compare with.

Random bytes come from secrets.token_bytes in bulk; bytes below 252 = 7 * 36 are kept and give
byte % 36, which is exactly uniform. The text is laid out as otpad lays it out, with strided
slice assignments, and written once.
"""
import secrets
import sys

ALPHABET = b"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"


def main():
    chunks = int(sys.argv[1])
    symbols = 5 * chunks
    table = bytes(ALPHABET[b % 36] for b in range(252)) + bytes(4)
    rejected = bytes(range(252, 256))
    drawn = bytearray()
    while len(drawn) < symbols:
        wanted = symbols - len(drawn)
        drawn += secrets.token_bytes(wanted * 256 // 252 + 64).translate(table, rejected)
    del drawn[symbols:]
    text = bytearray(6 * chunks)
    for position in range(5):
        text[position::6] = drawn[position::5]
    text[5::6] = b" " * chunks
    text[59::60] = b"\n" * (chunks // 10)
    sys.stdout.buffer.write(text + b"\n")


if __name__ == "__main__":
    main()
