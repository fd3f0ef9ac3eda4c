#!/usr/bin/env python3
"""Writes two-chips.vgm: four bars for both of the console's sound chips, as a game's driver
would write them. The FM chip plays a bass line on channel 1; the PSG an arpeggio on tone 1,
a held note on tone 2 and a hi-hat on the noise channel, with the volume falling each frame.

Usage: python3 make_two_chips.py OUT.vgm
"""
import struct
import sys

FM_CLOCK = 7670453
PSG_CLOCK = 3579545
FRAME = 735            # 44100 Hz samples per 60 Hz frame
FRAMES_PER_STEP = 8    # a sixteenth note at 112.5 bpm


def fm(port, address, value):
    return bytes([0x52 + port, address, value])


def psg(byte):
    return bytes([0x50, byte])


def psg_tone(channel, period, attenuation):
    return (psg(0x80 | channel << 5 | (period & 0x0F)) + psg((period >> 4) & 0x3F)
            + psg(0x90 | channel << 5 | attenuation))


def psg_period(hz):
    return max(1, min(1023, round(PSG_CLOCK / (32 * hz))))


def fm_keyed(note, on):
    """Channel 1 at MIDI note `note`: block and F-number, then key on or off."""
    hz = 440.0 * 2 ** ((note - 69) / 12)
    block = 0
    fnum = hz * (1 << 20) / (FM_CLOCK / 144) / 2 ** (block - 1)
    while fnum >= 2048:
        block += 1
        fnum /= 2
    fnum = int(fnum)
    return (fm(0, 0xA4, block << 3 | fnum >> 8) + fm(0, 0xA0, fnum & 0xFF)
            + fm(0, 0x28, 0xF0 if on else 0x00))


def main():
    data = bytearray()
    # Channel 1: algorithm 4, two carriers each with a modulator, both sides.
    data += fm(0, 0xB0, 0x34) + fm(0, 0xB4, 0xC0)
    for offset, (mul, tl, ar, d1r, sl_rr) in zip((0, 8, 4, 12), ((1, 30, 31, 8, 0x27), (1, 0, 31, 4, 0x27),
                                                             (2, 38, 31, 10, 0x27), (1, 4, 31, 4, 0x27))):
        data += fm(0, 0x30 + offset, mul) + fm(0, 0x40 + offset, tl) + fm(0, 0x50 + offset, ar)
        data += fm(0, 0x60 + offset, d1r) + fm(0, 0x70 + offset, 2) + fm(0, 0x80 + offset, sl_rr)
    data += psg(0xE4)  # white noise at clock / 512

    bass = [45, 45, 57, 45, 43, 43, 55, 43, 41, 41, 53, 41, 40, 40, 52, 40]
    chords = [(57, 60, 64), (55, 59, 62), (53, 57, 60), (52, 56, 59)]
    samples = 0
    for step in range(64):
        bar = step // 16
        for frame in range(FRAMES_PER_STEP):
            if frame == 0:
                if step % 2 == 0:
                    data += fm_keyed(bass[(step // 2) % 16], False) + fm_keyed(bass[(step // 2) % 16], True)
                arpeggio = chords[bar][step % 3] + 12
                data += psg_tone(0, psg_period(440.0 * 2 ** ((arpeggio - 69) / 12)), 2)
                if step % 16 == 0:
                    data += psg_tone(1, psg_period(440.0 * 2 ** ((chords[bar][0] - 69) / 12)), 6)
            # Falling volumes, one step a frame: the arpeggio's pluck and the hi-hat's tick.
            data += psg(0x90 | min(15, 2 + 2 * frame))
            data += psg(0xF0 | (min(15, 3 + 3 * frame) if step % 2 == 0 else 15))
            data += b"\x62"
            samples += FRAME
    data += fm(0, 0x28, 0x00) + psg(0x9F) + psg(0xBF) + psg(0xFF)
    data += b"\x66"

    header = bytearray(0x40)
    header[0:4] = b"Vgm "
    struct.pack_into("<I", header, 0x08, 0x151)
    struct.pack_into("<I", header, 0x0C, PSG_CLOCK)
    struct.pack_into("<I", header, 0x18, samples)
    struct.pack_into("<HBB", header, 0x28, 0x0009, 16, 0)
    struct.pack_into("<I", header, 0x2C, FM_CLOCK)
    struct.pack_into("<I", header, 0x34, 0x40 - 0x34)
    out = header + data
    struct.pack_into("<I", out, 0x04, len(out) - 4)
    with open(sys.argv[1], "wb") as f:
        f.write(out)


if __name__ == "__main__":
    main()
