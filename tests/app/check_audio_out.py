#!/usr/bin/python3
"""Checks the mix `hub run --audio-out` wrote: 48 kHz stereo 16-bit, about as long as the run, the queued click first
(about 1 kHz), then silence, then the lobby music half a second after the click (about 220 Hz)."""
import struct
import sys
import wave

path, elapsed = sys.argv[1], float(sys.argv[3]) - float(sys.argv[2])
w = wave.open(path)
assert (w.getframerate(), w.getnchannels(), w.getsampwidth()) == (48000, 2, 2), "not 48 kHz stereo 16-bit"
n = w.getnframes()
x = struct.unpack("<%dh" % (2 * n), w.readframes(n))
left, right = x[0::2], x[1::2]
seconds = n / 48000
# The run asks for 4 s of its own clock; start-up (slow under the sanitizers) is outside it, frames clamped under
# load may render less.
assert 2.5 <= seconds <= elapsed, "%.3f s of audio for a run of %.3f s" % (seconds, elapsed)
assert left == right, "the channels differ"


def crossings(a):
    return sum(1 for i in range(1, len(a)) if (a[i - 1] < 0) != (a[i] < 0))


def peak(a):
    return max((abs(v) for v in a), default=0)


first = next((i for i, v in enumerate(left) if abs(v) > 30), None)
assert first is not None, "the mix is silent"
click = crossings(left[first:first + 384])  # 8 ms
assert 12 <= click <= 20, "first sound is not the click (%d zero crossings in 8 ms)" % click
assert peak(left[first + 4800:first + 21600]) <= 30, "no gap between the click and the music"
music = left[first + 26400:first + 31200]  # 0.55 s to 0.65 s after the click
assert peak(music) > 1000 and 35 <= crossings(music) <= 52, "no music after the click"
print("audio-out: %.3f s, click at %.3f s, then the music" % (seconds, first / 48000))
