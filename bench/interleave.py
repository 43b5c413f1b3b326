# SPDX-License-Identifier: MIT
"""interleave.py [-w WARMUP] [-r ROUNDS] [-j JSON] COMMAND [::: COMMAND ...]: timed, interleaved.

Each round runs every command once, in an order that rotates from round to round, so that a shared
machine's slow and fast spells fall on all of them alike. Prints each command's median and its
ratio to the first command's. Standard output goes to /dev/null. An argument @PATH stands for the
contents of the file PATH (arguments of 128 KiB are awkward to pass through a second command line).
With -j, the medians in seconds also go to the file JSON, as a list of [label, median] in order.
"""
import argparse
import json
import os
import statistics
import sys
import time


def expand(argument):
    if argument.startswith("@"):
        with open(argument[1:], "rb") as text:
            return os.fsencode(text.read().decode("utf-8", "surrogateescape"))
    return os.fsencode(argument)


def run_once(argv, null):
    start = time.perf_counter()
    pid = os.posix_spawnp(argv[0], argv, os.environ, file_actions=[(os.POSIX_SPAWN_DUP2, null, 1)])
    _, status = os.waitpid(pid, 0)
    elapsed = time.perf_counter() - start
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit(f"interleave.py: {os.fsdecode(argv[0])} failed with status {status}")
    return elapsed


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("-w", "--warmup", type=int, default=3)
    parser.add_argument("-r", "--rounds", type=int, default=30)
    parser.add_argument("-l", "--label", action="append", default=[],
                        help="the name to print for each command, in order")
    parser.add_argument("-j", "--json", help="a file to write the medians to")
    parser.add_argument("command", nargs=argparse.REMAINDER)
    options = parser.parse_args()

    words = options.command[1:] if options.command[:1] == ["--"] else options.command
    commands = [[]]
    for word in words:
        if word == ":::":
            commands.append([])
        else:
            commands[-1].append(word)
    commands = [c for c in commands if c]
    labels = options.label + [" ".join(c) for c in commands][len(options.label):]
    commands = [[expand(a) for a in c] for c in commands]

    null = os.open(os.devnull, os.O_WRONLY)
    times = [[] for _ in commands]
    for round_ in range(options.warmup + options.rounds):
        for k in range(len(commands)):
            i = (round_ + k) % len(commands)
            elapsed = run_once(commands[i], null)
            if round_ >= options.warmup:
                times[i].append(elapsed)
    medians = [statistics.median(t) for t in times]
    for label, median in zip(labels, medians):
        print(f"  {median * 1000:10.3f} ms  {median / medians[0]:6.2f}x  {label}")
    if options.json:
        with open(options.json, "w") as out:
            json.dump([[label, median] for label, median in zip(labels, medians)], out)


if __name__ == "__main__":
    main()
