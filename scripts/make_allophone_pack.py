#!/usr/bin/env python3
"""Builds an allophone pack ("sp0256al2.apac") for the speech boards from
espeak-ng's English voice.

Each of the 64 allophones of the SP0256-AL2 is spoken by espeak-ng from a
phoneme string, trimmed of its silence, cut to a length near the real chip's,
levelled and stored as unsigned 8-bit mono samples at espeak-ng's rate. The
five pauses are silence. The result is a synthesised approximation of the
chip's voice, not a recording of it.

Pack layout (little-endian): "APC2", the allophone count (2 bytes), the
sample rate (2 bytes), 4 unused bytes, then count + 1 entries of offset and
blocking time (4 bytes each; the blocking time is the length in ms), then
the samples.

Usage: make_allophone_pack.py OUTPUT [--espeak PROGRAM] [--voice VOICE]
"""

import argparse
import array
import os
import struct
import subprocess
import sys
import tempfile
import wave

# Pauses PA1 to PA5, in ms.
PAUSES = [10, 30, 50, 100, 200]

# Codes 5 to 63: the allophone's name, espeak-ng phonemes, how to cut them
# and the longest length kept in ms. "alone": the phonemes by themselves;
# "head": the phonemes before a schwa, keeping the start only (voiced stops
# and nasals say little or nothing on their own).
ALLOPHONES = [
    ("OY", "OI", "alone", 290), ("AY", "aI", "alone", 170), ("EH", "E", "alone", 70),
    ("KK3", "k", "alone", 80), ("PP", "p", "alone", 150), ("JH", "dZ@", "head", 100),
    ("NN1", "n@", "head", 170), ("IH", "I", "alone", 50), ("TT2", "t", "alone", 100),
    ("RR1", "r@", "head", 130), ("AX", "@", "alone", 50), ("MM", "m@", "head", 180),
    ("TT1", "t", "alone", 80), ("DH1", "D", "alone", 140), ("IY", "i:", "alone", 170),
    ("EY", "eI", "alone", 200), ("DD1", "d@", "head", 50), ("UW1", "u:", "alone", 60),
    ("AO", "O:", "alone", 70), ("AA", "0", "alone", 60), ("YY2", "j@", "head", 130),
    ("AE", "a", "alone", 120), ("HH1", "h", "alone", 90), ("BB1", "b@", "head", 40),
    ("TH", "T", "alone", 130), ("UH", "U", "alone", 70), ("UW2", "u:", "alone", 170),
    ("AW", "aU", "alone", 250), ("DD2", "d@", "head", 80), ("GG3", "g@", "head", 120),
    ("VV", "v", "alone", 130), ("GG1", "g@", "head", 80), ("SH", "S", "alone", 120),
    ("ZH", "Z", "alone", 130), ("RR2", "r@", "head", 80), ("FF", "f", "alone", 110),
    ("KK2", "k", "alone", 140), ("KK1", "k", "alone", 120), ("ZZ", "z", "alone", 150),
    ("NG", "@N", "tail", 200), ("LL", "l@", "head", 80), ("WW", "w@", "head", 140),
    ("XR", "e@", "alone", 250), ("WH", "w@", "head", 150), ("YY1", "j@", "head", 90),
    ("CH", "tS", "alone", 150), ("ER1", "3:", "alone", 110), ("ER2", "3:", "alone", 210),
    ("OW", "oU", "alone", 170), ("DH2", "D", "alone", 180), ("SS", "s", "alone", 90),
    ("NN2", "n@", "head", 140), ("HH2", "h", "alone", 130), ("OR", "O@", "alone", 240),
    ("AR", "A@", "alone", 200), ("YR", "I@", "alone", 250), ("GG2", "g@", "head", 40),
    ("EL", "@L", "alone", 140), ("BB2", "b@", "head", 60),
]

VOWELS = {"OY", "AY", "EH", "IH", "AX", "IY", "EY", "UW1", "AO", "AA", "AE", "UH", "UW2",
          "AW", "XR", "ER1", "ER2", "OW", "OR", "AR", "YR", "EL"}

FADE_MS = 4
THRESHOLD = 300  # a 16-bit sample quieter than this counts as silence


def speak(espeak, voice, phonemes, workdir):
    """espeak-ng's samples and rate for a phoneme string."""
    path = os.path.join(workdir, "a.wav")
    subprocess.run([espeak, "-v", voice, "-w", path, "[[" + phonemes + "]]"],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    with wave.open(path, "rb") as w:
        if w.getsampwidth() != 2 or w.getnchannels() != 1:
            raise SystemExit("espeak-ng gave an unexpected sample format")
        samples = array.array("h", w.readframes(w.getnframes()))
        if sys.byteorder == "big":
            samples.byteswap()
        return list(samples), w.getframerate()


def cut(samples, rate, mode, longest_ms):
    """The audible part, cut to at most longest_ms from its start (or end)."""
    loud = [i for i, v in enumerate(samples) if abs(v) > THRESHOLD]
    if not loud:
        return []
    part = samples[loud[0]:loud[-1] + 1]
    keep = max(1, rate * longest_ms // 1000)
    return part[-keep:] if mode == "tail" else part[:keep]


def shape(samples, rate, peak):
    """Levelled to the given peak, with short fades at both ends, as 8-bit
    unsigned bytes."""
    top = max((abs(v) for v in samples), default=0)
    gain = peak * 32767 / top if top else 0.0
    fade = max(1, rate * FADE_MS // 1000)
    n = len(samples)
    out = bytearray(n)
    for i, v in enumerate(samples):
        f = min(1.0, (i + 1) / fade, (n - i) / fade)
        s = int(round(v * gain * f / 256))
        out[i] = max(0, min(255, s + 128))
    return bytes(out)


def build(espeak, voice):
    recordings = []
    rate = None
    with tempfile.TemporaryDirectory() as workdir:
        for name, phonemes, mode, longest in ALLOPHONES:
            samples, r = speak(espeak, voice, phonemes, workdir)
            if rate is None:
                rate = r
            elif r != rate:
                raise SystemExit("espeak-ng changed its sample rate")
            part = cut(samples, rate, mode, longest)
            if not part:
                raise SystemExit("espeak-ng said nothing for " + name)
            recordings.append(shape(part, rate, 0.9 if name in VOWELS else 0.5))
    pauses = [bytes([128]) * (rate * ms // 1000) for ms in PAUSES]
    return pauses + recordings, rate


def pack(recordings, rate):
    count = len(recordings)
    table_end = 12 + 8 * (count + 1)
    head = bytearray(b"APC2" + struct.pack("<HHI", count, rate, 0))
    offset = table_end
    for k in range(count + 1):
        length = len(recordings[k]) if k < count else 0
        head += struct.pack("<II", offset, length * 1000 // rate)
        offset += length
    return bytes(head) + b"".join(recordings)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("output")
    parser.add_argument("--espeak", default="espeak-ng")
    parser.add_argument("--voice", default="en")
    args = parser.parse_args()
    recordings, rate = build(args.espeak, args.voice)
    if len(recordings) != 64:
        raise SystemExit("the allophone table is incomplete")
    data = pack(recordings, rate)
    tmp = args.output + ".tmp"
    with open(tmp, "wb") as f:
        f.write(data)
    os.replace(tmp, args.output)
    print("Wrote %s: 64 allophones at %d Hz, %d bytes" % (args.output, rate, len(data)))


if __name__ == "__main__":
    main()
