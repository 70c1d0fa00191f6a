#!/usr/bin/env python3
"""Checks a demo render: peaks near -3 dBFS and no clipping, a tail rendered
until it has died below -90 dBFS, and no silent stretch in the music.
Usage: demo_check.py <render.wav> <seconds of music>"""
import array, math, struct, sys

def read_float_wav(path):
    data = open(path, 'rb').read()
    pos, fmt, samples = 12, None, None
    while pos + 8 <= len(data):
        chunk, size = data[pos:pos + 4], struct.unpack('<I', data[pos + 4:pos + 8])[0]
        body = data[pos + 8:pos + 8 + size]
        if chunk == b'fmt ':
            fmt = struct.unpack('<HHIIHH', body[:16])
        elif chunk == b'data':
            samples = array.array('f')
            samples.frombytes(body)
        pos += 8 + size + (size & 1)
    if fmt is None or samples is None or fmt[0] != 3 or fmt[5] != 32:
        sys.exit(f'{path}: not a 32-bit float WAV')
    return fmt[1], fmt[2], samples

def dbfs(x):
    return 20.0 * math.log10(x) if x > 0.0 else -999.0

channels, rate, x = read_float_wav(sys.argv[1])
music = float(sys.argv[2])
frames = len(x) // channels
seconds = frames / rate
peak = max(abs(v) for v in x)
tail = max(abs(v) for v in x[-int(0.5 * rate) * channels:])
print(f'{seconds:.2f} s, peak {dbfs(peak):.2f} dBFS, last 0.5 s {dbfs(tail):.1f} dBFS')

failures = []
if peak >= 1.0:
    failures.append('the render clips')
if not -4.0 <= dbfs(peak) <= -2.0:
    failures.append(f'peak {dbfs(peak):.2f} dBFS is not near -3 dBFS')
if tail >= 10 ** (-90 / 20):
    failures.append(f'the render ends at {dbfs(tail):.1f} dBFS, above -90 dBFS')
if not music + 1.0 < seconds < music + 30.5:
    failures.append(f'{seconds:.2f} s is no music of {music} s with its tail')
# Every half second of the music sounds (the first bar's arpeggio included).
step = int(0.5 * rate)
for start in range(0, int(music * rate) - step, step):
    if max(abs(v) for v in x[start * channels:(start + step) * channels]) < 0.01:
        failures.append(f'silence at {start / rate:.1f} s')
        break
if failures:
    sys.exit('; '.join(failures))
