#!/usr/bin/env python3
"""Writes console.mid: eight bars for the whole console, the multi-mode example of the README.

Each MIDI channel is a part with its own program: lead on 1 (Trompeta), bass on 2 (Bajo slap),
an organ on 3 (Organo, all four operators carriers), a pad on 4 (Colchon calido), a marimba
arpeggio on 5, drums on 10 (General MIDI notes: kick, snare, hats, clap, toms, crash). MIDI 6 is
left free: with the drums on it plays them too. For channel 3's special mode, MIDI 11-13 hold the
three upper notes of the organ's chords (operators 1-3) while MIDI 3 holds the root (operator 4);
in the normal mode 11-13 are not listened to and MIDI 3 plays the organ on its own.

    python3 tools/examples/make_console_song.py [OUT.mid]   (default: console.mid next to this script)
"""
import pathlib
import struct
import sys

TICKS = 480  # per quarter note
BPM = 140
BAR = 4 * TICKS
EIGHTH = TICKS // 2
SIXTEENTH = TICKS // 4

PROGRAMS = {1: 14, 2: 0, 3: 10, 4: 19, 5: 32}
# Dm, Bb, C, A: two bars each.
ROOTS = [38, 34, 36, 33]
CHORDS = [(62, 65, 69), (62, 65, 70), (64, 67, 72), (61, 64, 69)]
LEAD = [  # (bar, eighth, length in eighths, note)
    (0, 0, 3, 74), (0, 3, 1, 76), (0, 4, 4, 77), (1, 0, 2, 76), (1, 2, 2, 74), (1, 4, 4, 69),
    (2, 0, 3, 70), (2, 3, 1, 72), (2, 4, 4, 74), (3, 0, 2, 72), (3, 2, 2, 70), (3, 4, 4, 65),
    (4, 0, 3, 72), (4, 3, 1, 74), (4, 4, 4, 76), (5, 0, 2, 79), (5, 2, 2, 77), (5, 4, 4, 76),
    (6, 0, 2, 73), (6, 2, 2, 76), (6, 4, 2, 81), (6, 6, 2, 79), (7, 0, 8, 74),
]
KICK, SNARE, CLAP, CLOSED_HAT, OPEN_HAT, LOW_TOM, MID_TOM, HIGH_TOM, CRASH = 36, 38, 39, 42, 46, 41, 45, 48, 49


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


def program(channel, number):
    return [(0, 0, bytes([0xC0 | (channel - 1), number]))]


def drums():
    """One hit at a time, as the DAC plays them: nothing lands on another hit's tick."""
    hits = []
    for bar in range(8):
        start = bar * BAR
        fill = bar == 7
        for step in range(8):
            tick = start + step * EIGHTH
            if fill and step >= 4:
                hits.append((tick, (HIGH_TOM, MID_TOM, LOW_TOM, LOW_TOM)[step - 4]))
            elif step in (0, 5) and not fill:
                hits.append((tick, KICK))
            elif step in (2, 6):
                hits.append((tick, CLAP if bar % 4 == 3 and step == 6 else SNARE))
            elif step == 7 and bar % 2 == 1:
                hits.append((tick, OPEN_HAT))
            else:
                hits.append((tick, CLOSED_HAT))
        if bar in (0, 4):
            hits[-8] = (start, CRASH)
    events = []
    for tick, pitch in hits:
        events += note(10, tick, 60, pitch, 100)
    return events


def song():
    tempo = 60_000_000 // BPM
    meta = [(0, 0, b"\xff\x03\x07console"), (0, 0, b"\xff\x51\x03" + tempo.to_bytes(3, "big")),
            (0, 0, b"\xff\x58\x04\x04\x02\x18\x08")]
    parts = {channel: program(channel, number) for channel, number in PROGRAMS.items()}
    operators = {11: [], 12: [], 13: []}
    for bar, eighth, length, pitch in LEAD:
        parts[1] += note(1, bar * BAR + eighth * EIGHTH, length * EIGHTH - 30, pitch, 100)
    for bar in range(8):
        start = bar * BAR
        root = ROOTS[bar // 2]
        chord = CHORDS[bar // 2]
        for step in range(8):
            pitch = root + (12 if step % 2 == 1 else 0)
            parts[2] += note(2, start + step * EIGHTH, EIGHTH - 60, pitch, 110)
        parts[3] += note(3, start, BAR - 60, root + 24, 80)
        for channel, pitch in zip((11, 12, 13), chord):
            operators[channel] += note(channel, start, BAR - 60, pitch, 80)
        if bar % 2 == 0:
            parts[4] += note(4, start, 2 * BAR - 60, chord[1] - 12, 70)
        for step in range(16):
            parts[5] += note(5, start + step * SIXTEENTH, SIXTEENTH - 20, chord[step % 3] + 12, 64 + 16 * (step % 4 == 0))
    tracks = [meta] + [parts[c] for c in sorted(parts)] + [operators[c] for c in sorted(operators)] + [drums()]
    header = b"MThd" + struct.pack(">IHHH", 6, 1, len(tracks), TICKS)
    return header + b"".join(track(t) for t in tracks)


if __name__ == "__main__":
    out = pathlib.Path(sys.argv[1]) if len(sys.argv) > 1 else pathlib.Path(__file__).with_name("console.mid")
    out.write_bytes(song())
    print(f"wrote {out}")
