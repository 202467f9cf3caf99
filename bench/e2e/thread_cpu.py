#!/usr/bin/python3
"""CPU seconds per thread of one gridpack run, from the software clock.

    /usr/bin/python3 bench/e2e/thread_cpu.py [--frequency HZ] [--runs N] -- COMMAND...

Runs COMMAND under `perf record -e cpu-clock` (hardware counters are not
available on every machine, the software clock is), counts the samples of
each thread and prints a Markdown table: one row per thread role (the main
thread, the writer, the inflate helpers, and the eight batch workers
together with their busiest one), CPU seconds as samples / frequency, the
share of the run's CPU, and the total. gridpack names its threads
(gp-worker-N, gp-writer, gp-inflate...), so roles come from the names; the
main thread is the unnamed thread that ran the most. With --runs N the
figures are the median of N runs.
"""
import argparse
import os
import re
import statistics
import subprocess
import sys
import tempfile


def profile(command, frequency):
    """{(tid, name): samples} and the process id of one run."""
    with tempfile.TemporaryDirectory() as tmp:
        data = os.path.join(tmp, "perf.data")
        subprocess.run(["perf", "record", "-q", "-e", "cpu-clock", "-F", str(frequency), "-o", data,
                        "--"] + command, check=True, stdout=subprocess.DEVNULL)
        report = subprocess.run(["perf", "report", "-i", data, "--stdio", "--sort", "pid,comm", "-n"],
                                check=True, capture_output=True, text=True).stdout
    samples = {}
    for line in report.splitlines():
        m = re.match(r"^\s*[\d.]+%\s+(\d+)\s+(\d+):(\S+)\s+(\S+)\s*$", line)
        if m:
            tid, comm = int(m.group(2)), m.group(4)
            samples[(tid, comm)] = samples.get((tid, comm), 0) + int(m.group(1))
    # The main thread is the one gridpack does not name (gp-...) that ran the
    # most; the lowest thread id is not it once thread ids wrap around.
    unnamed = {}
    for (tid, comm), count in samples.items():
        if not comm.startswith("gp-"):
            unnamed[tid] = unnamed.get(tid, 0) + count
    process_id = max(unnamed, key=unnamed.get) if unnamed else 0
    return samples, process_id


def role_of(tid, comm, process_id):
    if tid == process_id:
        return "main"
    m = re.match(r"^(gp-[a-z]+)", comm)
    return m.group(1) if m else "other (" + comm + ")"


def summarise(samples, process_id, frequency):
    """{role: (total seconds, busiest thread seconds, threads)}."""
    roles = {}
    for (tid, comm), count in samples.items():
        seconds = count / frequency
        total, busiest, threads = roles.get(role_of(tid, comm, process_id), (0.0, 0.0, 0))
        roles[role_of(tid, comm, process_id)] = (total + seconds, max(busiest, seconds), threads + 1)
    return roles


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--frequency", type=int, default=1000)
    parser.add_argument("--runs", type=int, default=1)
    parser.add_argument("command", nargs="+")
    args = parser.parse_args()

    runs = []
    for _ in range(args.runs):
        samples, process_id = profile(args.command, args.frequency)
        runs.append(summarise(samples, process_id, args.frequency))
    roles = sorted({role for run in runs for role in run}, key=lambda r: (r != "main", r))

    def median(role, field):
        return statistics.median(run.get(role, (0.0, 0.0, 0))[field] for run in runs)

    total = sum(median(role, 0) for role in roles)
    print("| thread | threads | CPU (s) | busiest thread (s) | share of CPU |")
    print("|---|---:|---:|---:|---:|")
    for role in roles:
        print("| %s | %d | %.2f | %.2f | %.0f%% |" % (role, median(role, 2), median(role, 0),
                                                    median(role, 1), 100 * median(role, 0) / total))
    print("| all | | %.2f | | |" % total)
    return 0


if __name__ == "__main__":
    sys.exit(main())
