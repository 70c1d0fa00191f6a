#!/usr/bin/env python3
# The worst audio block with and without a writing thread, over several runs
# of bench_audio_wait (cases described at the top of
# bench/processor/AudioThreadWaitBench.cpp), the cases interleaved round by
# round. A virtual or shared machine now and then stalls any block for
# milliseconds, whatever it does; such a stall lands in one run's worst and
# seldom in every run's, so the minimum over the runs of each run's worst is
# what the blocks themselves cost, and the median shows how often the machine
# stalls. The ratios compare those minima.
#
#   python3 bench/audio_wait_rounds.py build [--rounds 7] [--cpu 6,7] [--cases 0,1,2,4]
import argparse
import json
import os
import statistics
import subprocess
import sys

BLOCK_US = 128 / 48000 * 1e6
COUNTERS = ("worst_us", "p999_us", "median_us", "worst_cpu_us", "waited_blocks", "audio_locks")


def run_case(binary, case, cpu):
    cmd = [binary, "--benchmark_filter=AudioBlockWorst/%d/" % case, "--benchmark_format=json"]
    if cpu:
        cmd = ["taskset", "-c", cpu] + cmd
    out = subprocess.run(cmd, check=True, capture_output=True, text=True).stdout
    (bench,) = json.loads(out)["benchmarks"]
    return {k: float(bench[k]) for k in COUNTERS}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("--rounds", type=int, default=7)
    parser.add_argument("--cpu", default="6,7", help="taskset list, empty for none")
    parser.add_argument("--cases", default="0,1,2,4")
    args = parser.parse_args()

    binary = os.path.join(args.build, "bench", "processor", "bench_audio_wait")
    cases = [int(c) for c in args.cases.split(",")]
    runs = {c: [] for c in cases}
    for r in range(args.rounds):
        for c in cases:
            runs[c].append(run_case(binary, c, args.cpu))
            print("round %d case /%d: worst %.0f us" % (r + 1, c, runs[c][-1]["worst_us"]), file=sys.stderr)

    def over_runs(c, key, f):
        return f([run[key] for run in runs[c]])

    print("case  worst us (min, median, max)     p99.9 us (min, median)  median us  waits  shared locks")
    for c in cases:
        print("/%d    %7.0f %7.0f %8.0f          %7.0f %7.0f        %7.1f   %4.0f   %4.0f"
              % (c, over_runs(c, "worst_us", min), over_runs(c, "worst_us", statistics.median),
                 over_runs(c, "worst_us", max), over_runs(c, "p999_us", min),
                 over_runs(c, "p999_us", statistics.median), over_runs(c, "median_us", statistics.median),
                 over_runs(c, "waited_blocks", max), over_runs(c, "audio_locks", max)))
    best = {c: over_runs(c, "worst_us", min) for c in cases}
    for writer in (1, 2, 3):
        for base in (0, 4):
            if writer in best and base in best:
                print("worst /%d against /%d: %.2f x" % (writer, base, best[writer] / best[base]))
    for c in cases:
        print("worst /%d as a share of the block (%.0f us): %.2f" % (c, BLOCK_US, best[c] / BLOCK_US))


if __name__ == "__main__":
    main()
