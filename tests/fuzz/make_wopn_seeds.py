#!/usr/bin/env python3
"""Writes the seed banks for fuzz_wopn into corpus/wopn.

The smallest real shapes of the format (the fuzzer reads at most 64 KB): a version 1 bank of one
melodic set, and a version 2 bank of one melodic and one percussion set with names, bank numbers,
delays and a few instruments filled in. Run by hand after changing it:

    python3 tests/fuzz/make_wopn_seeds.py
"""
import pathlib
import struct

OUT = pathlib.Path(__file__).resolve().parent / "corpus" / "wopn"


def name(text):
    return text.encode("ascii").ljust(32, b"\0")


def instrument(version, title="", offset=0, note=0, fb_alg=0, lfo=0, ops=None, delays=(0, 0)):
    data = name(title) + struct.pack(">hBBB", offset, note, fb_alg, lfo)
    for op in ops or [[0] * 7] * 4:  # DT/MUL, TL, RS/AR, AM/D1R, D2R, SL/RR, SSG-EG per slot
        data += bytes(op)
    if version >= 2:
        data += struct.pack(">hh", *delays)
    return data


PIANO = [[0x01, 0x20, 0x1f, 0x0a, 0x05, 0x36, 0x00], [0x31, 0x28, 0x5f, 0x0c, 0x04, 0x36, 0x00],
         [0x02, 0x25, 0x1f, 0x08, 0x06, 0x26, 0x00], [0x01, 0x00, 0x1f, 0x8a, 0x03, 0x27, 0x09]]


def bank(version, melodic, percussion, lfo):
    head = b"WOPN2-B2NK\0" + struct.pack("<H", version) if version >= 2 else b"WOPN2-BANK\0"
    head += struct.pack(">HHB", len(melodic), len(percussion), lfo)
    sets = melodic + percussion
    if version >= 2:
        for title, lsb, msb, _ in sets:
            head += name(title) + bytes([lsb, msb])
    for _, _, _, instruments in sets:
        head += b"".join(instruments)
    return head


def main():
    OUT.mkdir(parents=True, exist_ok=True)
    v1 = [instrument(1)] * 128
    v1[0] = instrument(1, "Piano", 0, 0, 0x3c, 0x00, PIANO)
    (OUT / "v1-one-set.wopn").write_bytes(bank(1, [("", 0, 0, v1)], [], 0x0b))

    melodic = [instrument(2)] * 128
    melodic[0] = instrument(2, "Piano", -12, 0, 0x3c, 0x23, PIANO, (900, 60))
    drums = [instrument(2)] * 128
    drums[38] = instrument(2, "Snare", 0, 60, 0x07, 0x00, PIANO, (120, 10))
    (OUT / "v2-melodic-percussion.wopn").write_bytes(
        bank(2, [("GM", 0, 0, melodic)], [("Drums", 0, 127, drums)], 0x18))


if __name__ == "__main__":
    main()
