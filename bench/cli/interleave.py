#!/usr/bin/env python3
"""Runs commands in turn, round after round, and prints the median wall and
CPU time (user + system) of each, with its ratio to the first command.

    interleave.py RUNS NAME=COMMAND [NAME=COMMAND ...]

Each round runs every command once, in an order that rotates from round to
round, so that a machine shared with other work weighs on all of them alike.
The first round is a warm-up and is not counted. Output goes to /dev/null."""
import os
import shlex
import statistics
import subprocess
import sys
import time


def run(argv):
    start = time.perf_counter()
    child = subprocess.Popen(argv, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                             stderr=subprocess.DEVNULL)
    _, status, usage = os.wait4(child.pid, 0)
    wall = time.perf_counter() - start
    if status != 0:
        sys.exit(f"interleave: {' '.join(argv)} failed ({status})")
    return wall * 1000, (usage.ru_utime + usage.ru_stime) * 1000, usage.ru_maxrss


def main():
    runs = int(sys.argv[1])
    commands = [arg.split("=", 1) for arg in sys.argv[2:]]
    samples = {name: [] for name, _ in commands}
    for round_ in range(runs + 1):
        shift = round_ % len(commands)
        for name, command in commands[shift:] + commands[:shift]:
            result = run(shlex.split(command))
            if round_ > 0:
                samples[name].append(result)
    first = None
    for name, _ in commands:
        wall = statistics.median(s[0] for s in samples[name])
        cpu = statistics.median(s[1] for s in samples[name])
        rss = max(s[2] for s in samples[name]) / 1024
        if first is None:
            first = (wall, cpu)
            ratio = ""
        else:
            ratio = f"  ratio {first[0] / wall:5.2f} wall, {first[1] / cpu:5.2f} CPU (first / this)"
        print(f"  {name:24} {wall:9.1f} ms wall {cpu:9.1f} ms CPU {rss:7.1f} MiB{ratio}")


main()
