#!/usr/bin/env python3
"""Synthesises the export completion chime: two soft bell tones (a rising major sixth) with a gentle
decay, 16-bit mono PCM at 44.1 kHz. Usage: tools/make_completion_chime.py app/assets/audio/vessa_dorvalink.wav"""

import math
import struct
import sys
import wave

RATE = 44100
LENGTH_S = 1.6


def bell(t, frequency):
    # A struck bell: the fundamental plus two quieter inharmonic partials, each fading at its own pace.
    partials = ((1.0, 1.0, 2.2), (2.76, 0.35, 3.5), (5.4, 0.12, 6.0))
    value = 0.0
    for ratio, gain, decay in partials:
        value += gain * math.sin(2 * math.pi * frequency * ratio * t) * math.exp(-decay * t)
    attack = min(1.0, t / 0.004)
    return value * attack


def sample(i):
    t = i / RATE
    value = 0.55 * bell(t, 659.25)  # E5
    second = t - 0.14
    if second > 0:
        value += 0.5 * bell(second, 1108.73)  # C#6
    tail = min(1.0, (LENGTH_S - t) / 0.25)  # fade out the last quarter second
    return value * max(0.0, tail) * 0.6


def main(path):
    frames = bytearray()
    for i in range(int(RATE * LENGTH_S)):
        frames += struct.pack("<h", int(max(-1.0, min(1.0, sample(i))) * 32767))
    with wave.open(path, "wb") as out:
        out.setnchannels(1)
        out.setsampwidth(2)
        out.setframerate(RATE)
        out.writeframes(bytes(frames))


if __name__ == "__main__":
    main(sys.argv[1])
