#!/usr/bin/env python3
"""Writes song.mid: four bars in A minor for the README's examples and their test.

Lead on MIDI channel 1, bass on 2, a three-note chord spread over 3-5, an arpeggio on 6 and a
drum pattern on 10, one track each after a tempo track (a type 1 file, as sequencers save them).
Short on purpose: every README command that bounces it runs in the test suite.

    python3 tools/examples/make_song.py [OUT.mid]    (default: song.mid next to this script)
"""
import pathlib
import struct
import sys

TICKS = 480  # per quarter note
BPM = 150
BAR = 4 * TICKS
EIGHTH = TICKS // 2

# Am, F, C, G: a bar each.
CHORDS = [(57, 60, 64), (53, 57, 60), (55, 60, 64), (55, 59, 62)]
ROOTS = [45, 41, 48, 43]
LEAD = [  # (bar, eighth, length in eighths, note)
    (0, 0, 2, 76), (0, 2, 1, 74), (0, 3, 1, 72), (0, 4, 4, 69),
    (1, 0, 2, 72), (1, 2, 2, 69), (1, 4, 2, 65), (1, 6, 2, 69),
    (2, 0, 3, 67), (2, 3, 1, 72), (2, 4, 4, 76),
    (3, 0, 2, 74), (3, 2, 2, 71), (3, 4, 4, 67),
]
KICK, SNARE, HAT = 36, 38, 42


def var_len(value):
    out = [value & 0x7F]
    value >>= 7
    while value:
        out.insert(0, 0x80 | (value & 0x7F))
        value >>= 7
    return bytes(out)


def track(events):
    """events: (tick, order, bytes); note-offs sort before note-ons at the same tick."""
    data = bytearray()
    now = 0
    for tick, _, message in sorted(events):
        data += var_len(tick - now) + message
        now = tick
    data += var_len(0) + b"\xff\x2f\x00"
    return b"MTrk" + struct.pack(">I", len(data)) + bytes(data)


def note(channel, start, length, pitch, velocity):
    """A note on MIDI channel 1-16."""
    status = channel - 1
    return [(start, 1, bytes([0x90 | status, pitch, velocity])),
            (start + length, 0, bytes([0x80 | status, pitch, 0]))]


def song():
    tempo = 60_000_000 // BPM
    meta = [(0, 0, b"\xff\x03\x04song"), (0, 0, b"\xff\x51\x03" + tempo.to_bytes(3, "big")),
            (0, 0, b"\xff\x58\x04\x04\x02\x18\x08")]
    lead, bass, arp, drums = [], [], [], []
    chord = {3: [], 4: [], 5: []}
    for bar, eighth, length, pitch in LEAD:
        lead += note(1, bar * BAR + eighth * EIGHTH, length * EIGHTH - 20, pitch, 100)
    for bar, (root, voicing) in enumerate(zip(ROOTS, CHORDS)):
        start = bar * BAR
        for step in range(8):
            pitch = root + (12 if step % 4 == 3 else 0)
            bass += note(2, start + step * EIGHTH, EIGHTH - 40, pitch, 110)
        for channel, pitch in zip((3, 4, 5), voicing):
            chord[channel] += note(channel, start, BAR - 40, pitch, 70)
        for step in range(8):
            arp += note(6, start + step * EIGHTH, EIGHTH // 2, voicing[step % 3] + 12, 60 + 8 * (step % 2 == 0))
        for beat in range(4):
            drums += note(10, start + beat * TICKS, 60, SNARE if beat % 2 else KICK, 110)
        for step in range(8):
            drums += note(10, start + step * EIGHTH, 30, HAT, 80 if step % 2 == 0 else 55)
    tracks = [meta, lead, bass, chord[3], chord[4], chord[5], arp, drums]
    header = b"MThd" + struct.pack(">IHHH", 6, 1, len(tracks), TICKS)
    return header + b"".join(track(t) for t in tracks)


if __name__ == "__main__":
    out = pathlib.Path(sys.argv[1]) if len(sys.argv) > 1 else pathlib.Path(__file__).with_name("song.mid")
    out.write_bytes(song())
    print(f"wrote {out}")
