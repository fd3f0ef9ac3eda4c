#!/usr/bin/env python3
"""Writes gm-song.mid: ten bars in G major for General MIDI, the GM example of the README.

Nine parts on MIDI channels 1-16 with GM programs of their own: piano on 1 (sustain pedal down
through each bar), fingered bass on 2, a string section on 5 (hard left, expression swells), the
square lead on 8 (GM program 80, so the PSG's squares play it first; a scoop with the bend wheel,
its bend range set by RPN 0), drums on 10 (kick, snare, closed and open hat, crash), brass stabs
on 11, a flute that takes the tune over on 12, a nylon guitar arpeggio on 14 (hard right) and
voice oohs under the last two bars on 16. The file starts with the GM reset SysEx, sets each
part's volume and pan, slows from 112 to 104 and 96 bpm over the last two bars, and writes its
channel messages with running status.

    python3 tools/examples/make_gm_song.py [OUT.mid]   (default: gm-song.mid next to this script)
"""
import pathlib
import struct
import sys

TICKS = 480  # per quarter note
BAR = 4 * TICKS
QUARTER = TICKS
EIGHTH = TICKS // 2
TEMPI = [(0, 112), (8, 104), (9, 96)]  # (bar, bpm)
BARS = 10

GM_RESET = bytes([0x7E, 0x7F, 0x09, 0x01, 0xF7])

# MIDI channel 1-16: (GM program, volume, pan). Pan 0 is hard left, 127 hard right.
PARTS = {
    1: (0, 100, 56),     # Acoustic Grand Piano
    2: (33, 110, 64),    # Electric Bass (finger)
    5: (48, 84, 0),      # String Ensemble 1
    8: (80, 92, 64),     # Lead 1 (square)
    10: (0, 110, 64),    # drums: a program change on 10 picks the kit, 0 the standard one
    11: (61, 88, 96),    # Brass Section
    12: (73, 96, 40),    # Flute
    14: (24, 80, 127),   # Acoustic Guitar (nylon)
    16: (53, 72, 84),    # Voice Oohs
}

G, EM, C, D, AM = (55, 59, 62), (52, 55, 59), (52, 55, 60), (54, 57, 62), (52, 57, 60)
# A chord per bar, or two per bar as (first half, second half).
HARMONY = [G, EM, C, D, G, EM, AM, D, (C, D), G]
ROOT = {G: 43, EM: 40, C: 36, D: 38, AM: 45}
LEAD = [  # (bar, eighth, length in eighths, note)
    (0, 0, 2, 67), (0, 2, 2, 71), (0, 4, 3, 74), (0, 7, 1, 72),
    (1, 0, 4, 71), (1, 4, 2, 67), (1, 6, 2, 64),
    (2, 0, 2, 64), (2, 2, 2, 67), (2, 4, 3, 72), (2, 7, 1, 71),
    (3, 0, 4, 69), (3, 4, 4, 66),
    (4, 0, 2, 74), (4, 2, 2, 71), (4, 4, 2, 74), (4, 6, 2, 79),
    (5, 0, 3, 76), (5, 3, 1, 74), (5, 4, 4, 71),
    (6, 0, 2, 72), (6, 2, 2, 76), (6, 4, 2, 72), (6, 6, 2, 69),
    (7, 0, 3, 66), (7, 3, 1, 69), (7, 4, 4, 74),
]
FLUTE = [  # the flute answers in bars 5 and 7, then takes the tune home
    (5, 4, 2, 83), (5, 6, 2, 79),
    (7, 4, 2, 81), (7, 6, 2, 78),
    (8, 0, 2, 76), (8, 2, 2, 72), (8, 4, 2, 78), (8, 6, 2, 74),
    (9, 0, 8, 79),
]
KICK, SNARE, CLOSED_HAT, OPEN_HAT, CRASH = 36, 38, 42, 46, 49

_sequence = [0]


def event(tick, order, message):
    """order sorts events of one tick: 0 note-offs, 1 controllers and programs, 2 note-ons; within
    that, events keep the order they were made in (an RPN's controllers must stay in sequence)."""
    _sequence[0] += 1
    return (tick, order, _sequence[0], message)


def var_len(value):
    out = [value & 0x7F]
    value >>= 7
    while value:
        out.insert(0, 0x80 | (value & 0x7F))
        value >>= 7
    return bytes(out)


def track(name, events):
    """A track with running status: a channel message whose status byte is the one before it
    leaves the status out. Meta and SysEx events cancel running status, as the format asks."""
    data = bytearray(var_len(0) + b"\xff\x03" + var_len(len(name)) + name.encode())
    now = 0
    running = None
    for tick, _, _, message in sorted(events):
        data += var_len(tick - now)
        now = tick
        status = message[0]
        if status < 0xF0:
            data += message[1:] if status == running else message
            running = status
        else:
            data += message
            running = None
    data += var_len(0) + b"\xff\x2f\x00"
    return b"MTrk" + struct.pack(">I", len(data)) + bytes(data)


def note(channel, start, length, pitch, velocity, off_as_on=False):
    """A note on MIDI channel 1-16; off_as_on ends it with a velocity-0 note-on, which keeps
    running status going through a whole part."""
    status = channel - 1
    off = bytes([0x90 | status, pitch, 0]) if off_as_on else bytes([0x80 | status, pitch, 64])
    return [event(start, 2, bytes([0x90 | status, pitch, velocity])), event(start + length, 0, off)]


def cc(channel, tick, number, value):
    return event(tick, 1, bytes([0xB0 | (channel - 1), number, value]))


def bend(channel, tick, value):
    """value -8192..8191 around the centre."""
    raw = value + 8192
    return event(tick, 1, bytes([0xE0 | (channel - 1), raw & 0x7F, raw >> 7]))


def setup(channel):
    program, volume, pan = PARTS[channel]
    return [event(0, 1, bytes([0xC0 | (channel - 1), program])),
            cc(channel, 0, 7, volume), cc(channel, 0, 10, pan), cc(channel, 0, 11, 127)]


def chords_of(bar):
    """(start tick, length, chord) for each chord of a bar."""
    harmony = HARMONY[bar]
    start = bar * BAR
    if isinstance(harmony[0], tuple):
        return [(start, BAR // 2, harmony[0]), (start + BAR // 2, BAR // 2, harmony[1])]
    return [(start, BAR, harmony)]


def conductor():
    events = [event(0, 1, b"\xf0" + var_len(len(GM_RESET)) + GM_RESET),
              event(0, 1, b"\xff\x58\x04\x04\x02\x18\x08")]
    for bar, bpm in TEMPI:
        events.append(event(bar * BAR, 1, b"\xff\x51\x03" + (60_000_000 // bpm).to_bytes(3, "big")))
    return track("gm song", events)


def piano():
    """Chords on beats 1 and 3 held by the pedal, which is lifted and put down again at each
    chord change so the harmonies do not blur."""
    events = setup(1)
    for bar in range(BARS):
        for start, length, chord in chords_of(bar):
            events.append(cc(1, start, 64, 127))
            events.append(cc(1, start + length - 20, 64, 0))
            last = bar == BARS - 1
            for beat in range(0, length, 2 * QUARTER):
                for pitch in chord + (chord[0] + 12,):
                    events += note(1, start + beat, 2 * QUARTER if last else QUARTER, pitch, 76 if beat else 88)
    return track("piano", events)


def bass():
    events = setup(2)
    for bar in range(BARS):
        for start, length, chord in chords_of(bar):
            root = ROOT[chord]
            if bar == BARS - 1:
                events += note(2, start, BAR - 60, root, 110, True)
                continue
            pattern = [(0, QUARTER, root), (QUARTER, EIGHTH, root + 12), (QUARTER + EIGHTH, EIGHTH, root),
                       (2 * QUARTER, QUARTER, root + 7), (3 * QUARTER, QUARTER, root + 12)]
            for offset, length_, pitch in pattern:
                if offset < length:
                    events += note(2, start + offset, length_ - 40, pitch, 104 if offset == 0 else 92, True)
    return track("bass", events)


def strings():
    """Whole-bar chords an octave up, each two bars swelling in on the expression controller."""
    events = setup(5)
    for bar in range(BARS):
        for start, length, chord in chords_of(bar):
            for pitch in chord:
                events += note(5, start, length - 30, pitch + 12, 72)
        if bar % 2 == 0:
            for step in range(16):
                events.append(cc(5, bar * BAR + step * EIGHTH, 11, 48 + step * 5))
    return track("strings", events)


def lead():
    """The tune; bar 4's first note scoops up a whole tone with the bend wheel, its range set to
    two semitones by RPN 0 (sent all at one tick, then the RPN closed with 127/127)."""
    events = setup(8)
    for number, value in ((101, 0), (100, 0), (6, 2), (38, 0), (101, 127), (100, 127)):
        events.append(cc(8, 0, number, value))
    for bar, eighth, length, pitch in LEAD:
        events += note(8, bar * BAR + eighth * EIGHTH, length * EIGHTH - 30, pitch, 100)
    scoop = 4 * BAR
    for step in range(9):
        events.append(bend(8, scoop + step * 30, -8192 + step * 1024))
    return track("lead", events)


def drums():
    """One hit at a time (the DAC plays one): crash over kick over snare over hat."""
    events = setup(10)
    for bar in range(BARS):
        start = bar * BAR
        last = bar == BARS - 1
        for step in range(8):
            tick = start + step * EIGHTH
            if step == 0 and (bar % 4 == 0 or last):
                hit = CRASH
            elif last:
                continue
            elif step in (0, 4, 5):
                hit = KICK
            elif step in (2, 6):
                hit = SNARE
            elif step == 7 and bar % 2 == 1:
                hit = OPEN_HAT
            else:
                hit = CLOSED_HAT
            velocity = {CRASH: 110, KICK: 112, SNARE: 104, OPEN_HAT: 90}.get(hit, 70 + 12 * (step % 2 == 0))
            events += note(10, tick, 60, hit, velocity)
    return track("drums", events)


def brass():
    """Stabs on the offbeat of 2 and on 4 through the second half of the tune."""
    events = setup(11)
    for bar in range(4, 8):
        for start, _, chord in chords_of(bar):
            for offset in (QUARTER + EIGHTH, 3 * QUARTER):
                for pitch in chord:
                    events += note(11, start + offset, EIGHTH - 40, pitch + 12, 96)
    return track("brass", events)


def flute():
    events = setup(12)
    for bar, eighth, length, pitch in FLUTE:
        events += note(12, bar * BAR + eighth * EIGHTH, length * EIGHTH - 30, pitch, 96)
    return track("flute", events)


def guitar():
    """Eighth-note arpeggios up and down the chord, an octave above the piano."""
    events = setup(14)
    shape = [0, 1, 2, 3, 2, 1, 2, 1]
    for bar in range(BARS - 1):
        for start, length, chord in chords_of(bar):
            tones = [chord[0], chord[1], chord[2], chord[0] + 12]
            for step in range(length // EIGHTH):
                events += note(14, start + step * EIGHTH, EIGHTH - 20, tones[shape[step]] + 12, 80 - 8 * (step % 2), True)
    events += note(14, (BARS - 1) * BAR, BAR - 60, 67, 84, True)
    return track("guitar", events)


def oohs():
    events = setup(16)
    for bar in (8, 9):
        for start, length, chord in chords_of(bar):
            for pitch in chord[1:]:
                events += note(16, start, length - 30, pitch + 12, 64)
    return track("voice oohs", events)


def song():
    tracks = [conductor(), piano(), bass(), strings(), lead(), drums(), brass(), flute(), guitar(), oohs()]
    header = b"MThd" + struct.pack(">IHHH", 6, 1, len(tracks), TICKS)
    return header + b"".join(tracks)


if __name__ == "__main__":
    out = pathlib.Path(sys.argv[1]) if len(sys.argv) > 1 else pathlib.Path(__file__).with_name("gm-song.mid")
    out.write_bytes(song())
    print(f"wrote {out}")
