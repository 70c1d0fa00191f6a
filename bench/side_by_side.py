#!/usr/bin/env python3
# CPU cost of a few held notes through the VST entry, Morvanta against another
# plug-in (Debian's amsynth by default), both rendered by morvanta-host:
# CPU seconds (every thread of the host process) of a render with the notes
# held, minus the same render with none, per voice-sample; and the idle cost
# (no note) per second of audio as a fraction of a core.
#
#   python3 bench/side_by_side.py build [--rounds 7] [--seconds 8] [--cpu 7]
#
# The rounds interleave the two plug-ins and every case; the minimum of the
# rounds is reported, since a busy machine only ever adds time.
import argparse
import os
import resource
import struct
import subprocess
import sys
import tempfile

RATE = 44100


def midi_file(path, keys, seconds):
    """One track at 120 bpm (480 ticks a beat): the keys on at 0 and off after
    `seconds`; with no keys, a note-off alone there so the render lasts as long."""
    ticks = int(seconds * 2 * 480)

    def vlq(n):
        out = [n & 0x7F]
        n >>= 7
        while n:
            out.insert(0, (n & 0x7F) | 0x80)
            n >>= 7
        return bytes(out)

    body = b""
    for k in keys:
        body += vlq(0) + bytes([0x90, k, 100])
    offs = keys if keys else [0]
    for i, k in enumerate(offs):
        body += vlq(ticks if i == 0 else 0) + bytes([0x80, k, 0])
    body += vlq(0) + b"\xff\x2f\x00"
    with open(path, "wb") as f:
        f.write(b"MThd" + struct.pack(">IHHH", 6, 0, 1, 480))
        f.write(b"MTrk" + struct.pack(">I", len(body)) + body)


def state_file(path, params, other):
    def preset(name, values):
        rows = "".join('    <param name="%s" value="%s"/>\n' % kv for kv in values.items())
        return '  <Preset name="%s" id="0" version="1.0">\n%s  </Preset>\n' % (name, rows)

    with open(path, "w") as f:
        f.write('<?xml version="1.0" encoding="UTF-8"?>\n<PluginState application="Morvanta">\n')
        f.write(preset("ParametersState", params) + preset("OtherParameters", other))
        f.write("</PluginState>\n")


def cpu_of(cmd):
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    subprocess.run(cmd, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    return (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("build")
    ap.add_argument("--other", default="/usr/lib/vst/amsynth_vst.so")
    ap.add_argument("--rounds", type=int, default=7)
    ap.add_argument("--seconds", type=float, default=8.0)
    ap.add_argument("--cpu", default="7")
    args = ap.parse_args()

    host = os.path.join(args.build, "bin", "morvanta-host")
    ours = os.path.join(args.build, "plugins", "Morvanta.so")
    tmp = tempfile.mkdtemp(prefix="side-by-side-")
    env = dict(os.environ, HOME=tmp, XDG_CONFIG_HOME=os.path.join(tmp, ".config"), XDG_DATA_HOME=os.path.join(tmp, ".data"))
    os.environ.update(env)

    eight = list(range(48, 72, 3))
    files = {}
    for name, keys in (("none", []), ("one", [60]), ("eight", eight)):
        files[name] = os.path.join(tmp, name + ".mid")
        midi_file(files[name], keys, args.seconds)
    short = os.path.join(tmp, "short.mid")
    midi_file(short, [], 0.0)

    states = {}
    for name, params, other in (
        ("defaults", {}, {}),
        ("poly8", {"Layer 1 Polyphony Voices": "8"}, {}),
        ("poly8high", {"Layer 1 Polyphony Voices": "8"}, {"Sound Quality": "High"}),
        ("layers8", {"Layer %d Enabled" % L: "true" for L in range(1, 9)}, {}),
    ):
        states[name] = os.path.join(tmp, name + ".xml")
        state_file(states[name], params, other)

    def render(plugin, midi, state, tail):
        cmd = ["taskset", "-c", args.cpu, host, "render", plugin, midi, os.path.join(tmp, "out.wav"), "--tail", str(tail)]
        if state and plugin == ours:
            cmd += ["--state", states[state]]
        return cpu_of(cmd)

    # (label, plugin, midi, state, tail)
    runs = []
    for who, plugin in (("ours", ours), ("other", args.other)):
        runs += [
            (who + " none", plugin, files["none"], "defaults", 0.5),
            (who + " one", plugin, files["one"], "defaults", 0.5),
            (who + " none8", plugin, files["none"], "poly8", 0.5),
            (who + " eight", plugin, files["eight"], "poly8", 0.5),
            (who + " eightHigh", plugin, files["eight"], "poly8high", 0.5),
            (who + " idleShort", plugin, short, "layers8", 0.0),
            (who + " idleLong", plugin, files["none"], "layers8", 0.5),
        ]
    best = {}
    for r in range(args.rounds):
        for label, plugin, midi, state, tail in runs:
            t = render(plugin, midi, state, tail)
            best[label] = min(best.get(label, t), t)
        print("round %d done" % (r + 1), file=sys.stderr)

    samples = args.seconds * RATE
    print("minimum of %d interleaved rounds, %.1f s held, pinned to CPU %s" % (args.rounds, args.seconds, args.cpu))
    print("%-34s %10s %10s %7s" % ("case", "Morvanta", "other", "ratio"))
    rows = [
        ("one voice, ns per sample", "one", "none", 1),
        ("8 voices, ns per voice-sample", "eight", "none8", 8),
        ("8 voices High, ns per voice-sample", "eightHigh", "none8", 8),
    ]
    for title, held, base, voices in rows:
        o = (best["ours " + held] - best["ours " + base]) / (samples * voices) * 1e9
        a = (best["other " + held] - best["other " + base]) / (samples * voices) * 1e9
        print("%-34s %10.1f %10.1f %7.2f" % (title, o, a, o / a if a > 0 else float("nan")))
    # The idle render lasts `seconds` longer than the short one.
    o = (best["ours idleLong"] - best["ours idleShort"]) / args.seconds
    a = (best["other idleLong"] - best["other idleShort"]) / args.seconds
    print("%-34s %10.5f %10.5f %7.2f" % ("8 layers on, no note, cores", o, a, o / a if a > 0 else float("nan")))


if __name__ == "__main__":
    main()
