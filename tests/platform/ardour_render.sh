#!/bin/sh
# Renders a plug-in module in Ardour's headless Lua session (a third-party
# Linux host) on the dummy audio backend, without a display: the host scans
# the module, puts it on a MIDI track, lists its parameters, plays notes into
# it and records its first two outputs to files. Checks that the module was
# found and instantiated, the number of parameters it listed, and that the
# recorded audio is not silent.
# Usage: ardour_render.sh <plugin.so> <expected name> <expected parameter count>
# KEEP=1 keeps the temporary folder (home, session, takes) for a look.
set -eu
if [ $# -ne 3 ]; then
    echo "usage: ardour_render.sh <plugin.so> <expected name> <expected parameter count>" >&2
    exit 2
fi
here=$(cd "$(dirname "$0")" && pwd)
. "$here/ardour_home.sh"
if [ -z "$scanner" ] || [ -z "$lua" ]; then
    echo "Ardour is not installed (scripts/install-deps.sh installs ardour)" >&2
    exit 1
fi

# Everything the host writes (preferences, plug-in cache, session) stays in work.
work=
trap 'if [ -n "${KEEP:-}" ]; then echo "kept $work"; elif [ -n "$work" ]; then rm -rf "$work"; fi' EXIT
ardour_home "$1"
unset DISPLAY WAYLAND_DISPLAY

status=0
timeout 120 "$lua" "$here/ardour_render.lua" "$work/vst" "$module" "$work/session" > "$work/render.log" 2>&1 || status=$?
cat "$work/render.log"
fail() {
    echo "FAILED: $*" >&2
    exit 1
}
[ "$status" -eq 0 ] || fail "the host exited with status $status"
grep -q '^RENDER DONE$' "$work/render.log" || fail "the host did not finish the render"
grep -qF "FOUND $2 | " "$work/render.log" || fail "the host did not find \"$2\""
grep -qF "INSTANCE $2 | " "$work/render.log" || fail "no instance of \"$2\""

params=$(grep -c '^PARAM [0-9]* | ' "$work/render.log" || true)
[ "$params" -eq "$3" ] || fail "the host listed $params parameters, expected $3"
grep -qx "PARAMS $3" "$work/render.log" || fail "parameter count line missing"
grep -q '^PARAM [0-9]* |  | ' "$work/render.log" && fail "a parameter without a name"

takes=$(sed -n 's/^TAKE //p' "$work/render.log")
[ -n "$takes" ] || fail "nothing was recorded"
# Peak of each recorded file (32-bit float or 16/24-bit integer WAV).
printf '%s\n' "$takes" | python3 -c '
import struct, sys
loudest = 0.0
for path in sys.stdin.read().splitlines():
    data = open(path, "rb").read()
    assert data[:4] == b"RIFF" and data[8:12] == b"WAVE", path + ": not a WAV file"
    pos, fmt, samples = 12, None, None
    while pos + 8 <= len(data):
        kind, size = data[pos:pos + 4], struct.unpack("<I", data[pos + 4:pos + 8])[0]
        body = data[pos + 8:pos + 8 + size]
        if kind == b"fmt ":
            fmt = struct.unpack("<HHIIHH", body[:16])
        elif kind == b"data":
            samples = body
        pos += 8 + size + (size & 1)
    assert fmt is not None and samples is not None, path + ": no format or data"
    code, bits = fmt[0], fmt[5]
    if code == 3 and bits == 32:
        values = [abs(v) for v in struct.unpack("<%df" % (len(samples) // 4), samples[:len(samples) // 4 * 4])]
    elif code in (1, 0xFFFE) and bits in (16, 24):
        width = bits // 8
        values = [abs(int.from_bytes(samples[i:i + width], "little", signed=True)) / float(1 << (bits - 1))
                  for i in range(0, len(samples) - width + 1, width)]
    else:
        sys.exit(path + ": unexpected format %r" % (fmt,))
    peak = max(values, default=0.0)
    print("%s: %d samples, peak %.4f" % (path, len(values), peak))
    loudest = max(loudest, peak)
sys.exit(0 if loudest > 0.01 else "the recording is silent")
' || fail "the recorded audio"
echo "rendered $params parameters and audio through Ardour"
