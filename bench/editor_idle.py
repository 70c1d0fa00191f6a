#!/usr/bin/env python3
"""What an open, untouched editor costs: processor time and wake-ups of every
thread of the host process, per plug-in, from the scheduler's own nanosecond
counters (/proc/PID/task/TID/schedstat) rather than the 10 ms ticks of
/proc/PID/stat.

Each session runs `morvanta-host editor PLUGIN` (needs an X display: run it
under `xvfb-run -a`), opens the editor, lets it settle, and then counts for
the window. The plug-ins take turns within every round, and the first one
changes from round to round, so a machine that grows busier weighs on all of
them alike. Modes: `idle` (the editor open, no audio, as before a host starts
its engine), `silence` (the editor open while the host's own audio thread
renders silence in real time, as every host does) and `closed` (silence
rendered with the editor never opened: what `silence` costs without it).

    xvfb-run -a bench/editor_idle.py build/bin/morvanta-host \\
        ours=build/plugins/Morvanta.so other=/usr/lib/vst/amsynth_vst.so \\
        --rounds 5 --seconds 30

Prints one line per session and then, per plug-in and mode, the median
cores (processor seconds per second, all threads) with the lowest and
highest, and for each thread (by its name) the median cores and wake-ups per
second (switches onto a processor).
"""
import argparse
import os
import statistics
import subprocess
import sys
import tempfile
import time


def threads(pid):
    """{tid: (name, runtime ns, times run)} for every thread of pid."""
    out = {}
    base = "/proc/%d/task" % pid
    for tid in os.listdir(base):
        try:
            with open("%s/%s/schedstat" % (base, tid)) as f:
                run_ns, _wait_ns, slices = (int(x) for x in f.read().split())
            with open("%s/%s/comm" % (base, tid)) as f:
                name = f.read().strip()
        except (OSError, ValueError):
            continue  # the thread ended meanwhile
        out[int(tid)] = (name, run_ns, slices)
    return out


def session(host, plugin, mode, settle, seconds):
    home = tempfile.mkdtemp(prefix="editor_idle.")
    env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=home + "/.config", XDG_DATA_HOME=home + "/.local/share")
    proc = subprocess.Popen([host, "editor", plugin], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                            stderr=subprocess.DEVNULL, env=env, text=True, bufsize=1)

    def ask(line):
        proc.stdin.write(line + "\n")
        proc.stdin.flush()
        answer = proc.stdout.readline().strip()
        if not answer.startswith("ok"):
            raise RuntimeError("%s: %r answered %r" % (plugin, line, answer))

    try:
        first = proc.stdout.readline()
        if not first.startswith("window"):
            raise RuntimeError("%s: the host did not start (%r)" % (plugin, first))
        if mode != "closed":
            ask("open")
        if mode != "idle":
            ask("audio on 48000 256")
        time.sleep(settle)
        before, t0 = threads(proc.pid), time.monotonic()
        time.sleep(seconds)
        after, t1 = threads(proc.pid), time.monotonic()
        ask("rect" if mode == "idle" else "audio off")
        proc.stdin.write("quit\n")
        proc.stdin.flush()
        proc.wait(timeout=30)
    finally:
        if proc.poll() is None:
            proc.kill()
            proc.wait()
    wall = t1 - t0
    per_thread = {}
    seen = {}
    for tid in sorted(after):
        name, run_ns, slices = after[tid]
        _, run0, slices0 = before.get(tid, (name, 0, 0))  # a thread started meanwhile counts from 0
        # Threads of one name are told apart by the order they were made in.
        seen[name] = seen.get(name, 0) + 1
        key = name if seen[name] == 1 else "%s #%d" % (name, seen[name])
        per_thread[key] = ((run_ns - run0) / 1e9 / wall, (slices - slices0) / wall)
    return per_thread, os.getloadavg()[0]


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("host")
    ap.add_argument("plugins", nargs="+", help="NAME=PATH")
    ap.add_argument("--rounds", type=int, default=5)
    ap.add_argument("--seconds", type=float, default=30.0, help="counting window of each session")
    ap.add_argument("--settle", type=float, default=8.0, help="seconds after opening before counting")
    ap.add_argument("--modes", default="idle,silence,closed")
    a = ap.parse_args()

    plugins = [p.split("=", 1) for p in a.plugins]
    modes = a.modes.split(",")
    results = {}
    for r in range(a.rounds):
        order = plugins[r % len(plugins):] + plugins[:r % len(plugins)]
        for mode in modes:
            for name, path in order:
                per_thread, load = session(a.host, path, mode, a.settle, a.seconds)
                results.setdefault((name, mode), []).append(per_thread)
                print("round %d %-8s %-7s cores %.5f  wakes/s %5.1f  load %.1f" %
                      (r + 1, name, mode, sum(c for c, _ in per_thread.values()),
                       sum(w for _, w in per_thread.values()), load), flush=True)

    print()
    for mode in modes:
        for name, _ in plugins:
            runs = results[(name, mode)]
            c = [sum(x for x, _ in run.values()) for run in runs]
            print("%-8s %-7s cores median %.5f (%.5f .. %.5f, %d runs)" %
                  (name, mode, statistics.median(c), min(c), max(c), len(c)))
            for t in sorted({t for run in runs for t in run}):
                c = [run.get(t, (0.0, 0.0))[0] for run in runs]
                w = [run.get(t, (0.0, 0.0))[1] for run in runs]
                if max(w) >= 0.05:
                    print("    %-18s cores %.5f (%.5f .. %.5f)  wakes/s %6.1f (%.1f .. %.1f)" %
                          (t, statistics.median(c), min(c), max(c), statistics.median(w), min(w), max(w)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
