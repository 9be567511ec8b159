#!/usr/bin/env bash
# Seed corpus for the WAV reader: small files made by sox in each layout the
# reader accepts or must refuse, plus reshaped ones (an extra chunk before the
# samples, a longer format chunk, the samples before the format).
set -euo pipefail
out="$1"
rm -rf "$out"
mkdir -p "$out"
make() { local name="$1"; shift; sox "$@" -n "$@" "$out/$name" synth 40s sine 440 2>/dev/null; }
make u8-mono.wav -r 8000 -b 8 -c 1
make u8-stereo.wav -r 11025 -b 8 -c 2
make s16-mono.wav -r 22050 -b 16 -c 1
make s16-stereo.wav -r 44100 -b 16 -c 2
make ulaw.wav -r 8000 -e u-law -c 1
make s24.wav -r 8000 -b 24 -c 2
python3 - "$out" <<'PY'
import struct, sys, os
out = sys.argv[1]
raw = open(os.path.join(out, "s16-stereo.wav"), "rb").read()
fmt = raw[12:12 + 8 + 16]
data = raw[36:]
def riff(*chunks):
    body = b"WAVE" + b"".join(chunks)
    return b"RIFF" + struct.pack("<I", len(body)) + body
info = b"INFOICMT" + struct.pack("<I", 5) + b"seed\0"
listc = b"LIST" + struct.pack("<I", len(info)) + info
fmt18 = b"fmt " + struct.pack("<I", 18) + fmt[8:] + b"\0\0"
odd = b"junk" + struct.pack("<I", 3) + b"abc\0"
for name, content in {
    "list.wav": riff(fmt, listc, data),
    "fmt18.wav": riff(fmt18, data),
    "odd.wav": riff(fmt, odd, data),
    "datafirst.wav": riff(data, fmt),
    "short.wav": riff(fmt, data)[:-7],
}.items():
    open(os.path.join(out, name), "wb").write(content)
PY
touch "$out.stamp"
