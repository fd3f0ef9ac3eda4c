#!/usr/bin/env python3
"""Writes gm-bank.wopn: a small WOPN bank (version 2) of our own for the README's --bank example.

One melodic set, "Brakka basics", fills four programs (0 piano, 33 bass, 48 strings, 80 lead);
its other slots are blank, so they keep the instrument's built-in GM sounds. One percussion set
plays a kick (35, 36), a snare (38, 40) and a closed hat (42, 44) at fixed notes. Every
instrument is written as the chip's register bytes, operators in register slot order (1, 3, 2, 4).

    python3 tools/examples/make_bank.py [OUT.wopn]   (default: gm-bank.wopn next to this script)
"""
import pathlib
import struct
import sys


def op(mul, tl, ar, d1r, d2r, sl, rr, dt=0, ks=0):
    """One operator's seven register bytes: $30 DT/MUL, $40 TL, $50 KS/AR, $60 AM/D1R, $70 D2R,
    $80 SL/RR, $90 SSG-EG."""
    return bytes([dt << 4 | mul, tl, ks << 6 | ar, d1r, d2r, sl << 4 | rr, 0])


def instrument(name, fb, alg, slots, offset=0, percussion_note=0):
    """A version 2 instrument: name, note offset, percussion note, $B0, $B4, four operators, and
    the key-on/off delays (a slot with both 0 is blank, so a filled one gives a release time)."""
    assert len(slots) == 4
    data = name.encode("ascii").ljust(32, b"\0")
    data += struct.pack(">hBBB", offset, percussion_note, fb << 3 | alg, 0)
    data += b"".join(slots)
    data += struct.pack(">hh", 0, 40)
    return data


BLANK = b"\0" * 69

MELODIC = {
    0: instrument("Soft piano", 3, 4, [op(1, 34, 31, 9, 2, 3, 6, dt=3), op(1, 0, 31, 7, 3, 2, 7),
                                        op(7, 48, 31, 12, 2, 4, 7), op(1, 4, 31, 6, 3, 3, 7, dt=7)]),
    33: instrument("Round bass", 5, 0, [op(1, 30, 31, 8, 0, 2, 15), op(1, 40, 31, 10, 0, 3, 15),
                                        op(2, 36, 31, 9, 0, 2, 15), op(1, 0, 31, 5, 2, 1, 10)], offset=-12),
    48: instrument("Slow strings", 2, 2, [op(1, 32, 14, 2, 1, 1, 6, dt=2), op(2, 44, 16, 3, 1, 2, 6),
                                          op(1, 38, 15, 2, 1, 1, 6, dt=6), op(1, 2, 13, 1, 1, 1, 6)]),
    80: instrument("Pulse lead", 6, 4, [op(1, 26, 31, 0, 0, 0, 8), op(1, 2, 31, 2, 1, 1, 8),
                                        op(3, 30, 31, 0, 0, 0, 8), op(1, 4, 31, 2, 1, 1, 8)]),
}

KICK = instrument("Kick", 7, 0, [op(0, 20, 31, 14, 0, 15, 15), op(1, 30, 31, 16, 0, 15, 15),
                                 op(0, 24, 31, 18, 0, 15, 15), op(1, 0, 31, 12, 8, 4, 11)], percussion_note=36)
SNARE = instrument("Snare", 7, 4, [op(15, 8, 31, 15, 8, 10, 12), op(1, 6, 31, 13, 8, 6, 10),
                                   op(9, 14, 31, 15, 8, 10, 12), op(1, 4, 31, 12, 8, 5, 10)], percussion_note=50)
HAT = instrument("Closed hat", 7, 4, [op(15, 0, 31, 20, 10, 15, 15), op(15, 8, 31, 20, 12, 15, 15),
                                      op(13, 4, 31, 20, 10, 15, 15), op(15, 6, 31, 22, 12, 15, 15)],
                 percussion_note=84)
PERCUSSION = {35: KICK, 36: KICK, 38: SNARE, 40: SNARE, 42: HAT, 44: HAT}


def bank():
    out = bytearray(b"WOPN2-B2NK\0")
    out += struct.pack("<H", 2)          # version, little-endian
    out += struct.pack(">HHB", 1, 1, 0)  # one melodic and one percussion set, LFO off
    out += b"Brakka basics".ljust(32, b"\0") + bytes([0, 0])
    out += b"Brakka drums".ljust(32, b"\0") + bytes([0, 0])
    for program in range(128):
        out += MELODIC.get(program, BLANK)
    for note in range(128):
        out += PERCUSSION.get(note, BLANK)
    return bytes(out)


if __name__ == "__main__":
    path = pathlib.Path(sys.argv[1]) if len(sys.argv) > 1 else pathlib.Path(__file__).with_name("gm-bank.wopn")
    path.write_bytes(bank())
    print(f"wrote {path} ({path.stat().st_size} bytes)")
