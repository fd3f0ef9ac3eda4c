#!/usr/bin/env python3
"""Writes the seed WAV files for fuzz_drumsample into corpus/drumsample.

Small on purpose (the fuzzer reads at most 64 KB): the sample formats a pad takes, at several
rates and channel counts, one silent, one whose header claims far more sound than it holds, one
with a second format chunk, and one that is not a WAV file at all. Run by hand after changing it:

    python3 tests/fuzz/make_drum_seeds.py
"""
import math
import pathlib
import struct

OUT = pathlib.Path(__file__).resolve().parent / "corpus" / "drumsample"


def tone(count, rate, channel):
    return [0.8 * math.exp(-8.0 * i / rate) * math.sin(2 * math.pi * (110 + 55 * channel) * i / rate)
            for i in range(count)]


def pack(value, bits, is_float):
    if is_float:
        return struct.pack("<f", value)
    if bits == 8:
        return bytes([max(0, min(255, 128 + round(value * 127)))])
    scaled = round(value * (2 ** (bits - 1) - 1))
    return scaled.to_bytes(bits // 8, "little", signed=True)


def wav(channels, rate, bits, seconds, is_float=False, extensible=False, silent=False, claim=None):
    count = int(rate * seconds)
    waves = [tone(count, rate, c) for c in range(channels)]
    data = b"".join(pack(0.0 if silent else waves[c][i], bits, is_float)
                    for i in range(count) for c in range(channels))
    align = channels * bits // 8
    code = 3 if is_float else 1
    if extensible:
        guid = struct.pack("<IHH", code, 0x0000, 0x0010) + bytes([0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71])
        fmt = struct.pack("<HHIIHHHHI", 0xFFFE, channels, rate, rate * align, align, bits, 22, bits,
                          (1 << channels) - 1) + guid
    else:
        fmt = struct.pack("<HHIIHH", code, channels, rate, rate * align, align, bits)
    body = b"WAVE" + b"fmt " + struct.pack("<I", len(fmt)) + fmt
    body += b"data" + struct.pack("<I", claim if claim is not None else len(data)) + data
    return b"RIFF" + struct.pack("<I", len(body)) + body


def with_chunk(riff, chunk_id, content):
    body = riff[8:] + chunk_id + struct.pack("<I", len(content)) + content
    return b"RIFF" + struct.pack("<I", len(body)) + body


SEEDS = {
    "mono-u8-8000.wav": wav(1, 8000, 8, 0.1),
    "stereo-s16-44100.wav": wav(2, 44100, 16, 0.05),
    "mono-s24-48000.wav": wav(1, 48000, 24, 0.05),
    "stereo-f32-96000.wav": wav(2, 96000, 32, 0.03, is_float=True),
    "quad-s16-32000-extensible.wav": wav(4, 32000, 16, 0.03, extensible=True),
    "silent-s16-22050.wav": wav(1, 22050, 16, 0.05, silent=True),
    "claims-ten-seconds.wav": wav(1, 44100, 16, 0.01, claim=441000 * 2),
    "not-a-wav.bin": b"RIFF\x10\x00\x00\x00WAVEjunk but no format chunk",
    # A second format chunk after the sound, claiming thousands of channels: the last one counts.
    "second-format-chunk.wav": with_chunk(wav(1, 8000, 16, 0.01), b"fmt ", struct.pack(
        "<HHIIHHHHI", 0xFFFE, 0x4200, 8000, 16000, 2, 16, 22, 16, 0x1F) + bytes(16)),
}

if __name__ == "__main__":
    OUT.mkdir(parents=True, exist_ok=True)
    for name, content in SEEDS.items():
        (OUT / name).write_bytes(content)
    print(f"{OUT}: {len(SEEDS)} seeds")
