#!/usr/bin/env python3
"""Synthesises the instrument's built-in drum kit and writes performance/DrumKitData.cpp.

Every sound is made here from sines, sweeps and seeded noise: no recordings. They are built the
way 16-bit console drums were heard, 8-bit unsigned at a quarter of the chip's rate
(53267 / 4 = 13,316.75 Hz), short and loud, starting and ending on the DAC's centre (0x80).
The noise comes from our own xorshift generator with a fixed seed per drum, so running the
script again writes the same bytes. Run by hand after changing a sound, then rebuild:

    python3 tools/drumkit/make_drum_kit.py [OUT.cpp]   (default: performance/DrumKitData.cpp)
"""
import math
import pathlib
import sys

RATE = 53267.0 / 4.0
MAX_BYTES = 26633  # two seconds: the longest a pad may be


class Noise:
    """xorshift32: white noise in -1..1, the same on every run and every Python."""

    def __init__(self, seed):
        self.state = seed & 0xFFFFFFFF or 1

    def __call__(self):
        x = self.state
        x ^= (x << 13) & 0xFFFFFFFF
        x ^= x >> 17
        x ^= (x << 5) & 0xFFFFFFFF
        self.state = x
        return x / 2147483647.5 - 1.0


class Biquad:
    """The usual two-pole filters, in the cookbook's terms."""

    def __init__(self, kind, freq, q):
        w = 2.0 * math.pi * freq / RATE
        alpha = math.sin(w) / (2.0 * q)
        c = math.cos(w)
        if kind == "lowpass":
            b = ((1 - c) / 2, 1 - c, (1 - c) / 2)
        elif kind == "highpass":
            b = ((1 + c) / 2, -(1 + c), (1 + c) / 2)
        else:  # band-pass, peak gain 1
            b = (alpha, 0.0, -alpha)
        a0 = 1 + alpha
        self.b = [v / a0 for v in b]
        self.a = (-2 * c / a0, (1 - alpha) / a0)
        self.x1 = self.x2 = self.y1 = self.y2 = 0.0

    def __call__(self, x):
        y = self.b[0] * x + self.b[1] * self.x1 + self.b[2] * self.x2 - self.a[0] * self.y1 - self.a[1] * self.y2
        self.x2, self.x1 = self.x1, x
        self.y2, self.y1 = self.y1, y
        return y


def frames(seconds):
    return int(seconds * RATE)


def sweep(seconds, start_hz, end_hz, fall):
    """A sine whose pitch falls from start_hz towards end_hz with time constant `fall`."""
    out, phase = [], 0.0
    for i in range(frames(seconds)):
        t = i / RATE
        out.append(math.sin(phase))
        phase += 2.0 * math.pi * (end_hz + (start_hz - end_hz) * math.exp(-t / fall)) / RATE
    return out


def decay(seconds, tau, delay=0.0):
    return [math.exp(-max(0.0, i / RATE - delay) / tau) if i / RATE >= delay else 0.0 for i in range(frames(seconds))]


def metal(seconds, seed):
    """Six detuned square waves, the inharmonic ring under cymbals and hats."""
    ratios = (1.0, 1.342, 1.2312, 1.6532, 1.9523, 2.1523)
    base = 317.0 + (seed % 7)
    out = []
    for i in range(frames(seconds)):
        t = i / RATE
        out.append(sum(1.0 if math.sin(2 * math.pi * base * r * t + r) >= 0 else -1.0 for r in ratios) / 6.0)
    return out


def kick():
    seconds = 0.24
    body = sweep(seconds, 170.0, 44.0, 0.032)
    env = decay(seconds, 0.085)
    noise = Noise(0x4B1C)
    click_env = decay(seconds, 0.0018)
    # Driven into a soft clip: the thump stays loud for longer, as on the consoles.
    return [math.tanh(2.2 * (b * e + 0.6 * noise() * c)) for b, e, c in zip(body, env, click_env)]


def snare():
    seconds = 0.22
    low = sweep(seconds, 230.0, 180.0, 0.02)
    high = sweep(seconds, 360.0, 330.0, 0.02)
    tone_env = decay(seconds, 0.035)
    noise, hp = Noise(0x5A4E), Biquad("highpass", 1400.0, 0.7)
    noise_env = decay(seconds, 0.06)
    return [math.tanh(1.5 * ((0.55 * a + 0.3 * b) * te + 0.9 * hp(noise()) * ne))
            for a, b, te, ne in zip(low, high, tone_env, noise_env)]


def clap():
    seconds = 0.28
    noise, bp = Noise(0xC1A9), Biquad("bandpass", 1250.0, 1.4)
    # Several hands a few milliseconds apart, then the room.
    bursts = [decay(seconds, 0.0045, start) for start in (0.0, 0.010, 0.021, 0.031)]
    tail = decay(seconds, 0.075, 0.031)
    out = []
    for i in range(frames(seconds)):
        env = max(max(b[i] for b in bursts), 0.8 * tail[i])
        out.append(3.0 * bp(noise()) * env)
    return out


def hat(seconds, tau, seed):
    noise, hp = Noise(seed), Biquad("highpass", 4200.0, 0.8)
    ring, hp_ring = metal(seconds, seed), Biquad("highpass", 3000.0, 0.7)
    env = decay(seconds, tau)
    return [(0.8 * hp(noise()) + 0.45 * hp_ring(m)) * e for m, e in zip(ring, env)]


def tom(start_hz, end_hz, seed):
    seconds = 0.3
    body = sweep(seconds, start_hz, end_hz, 0.06)
    env = decay(seconds, 0.1)
    noise, lp = Noise(seed), Biquad("lowpass", 2500.0, 0.7)
    attack = decay(seconds, 0.006)
    return [math.tanh(1.6 * (b * e + 0.35 * lp(noise()) * a)) for b, e, a in zip(body, env, attack)]


def crash():
    seconds = 1.1
    noise, hp = Noise(0xC4A5), Biquad("highpass", 2600.0, 0.6)
    ring, bp_ring = metal(seconds, 0xC4A5), Biquad("bandpass", 4500.0, 0.9)
    fast, slow = decay(seconds, 0.06), decay(seconds, 0.38)
    return [(0.85 * hp(noise()) + 0.5 * bp_ring(m)) * (0.4 * f + 0.6 * s)
            for m, f, s in zip(ring, fast, slow)]


def to_bytes(signal):
    """Loudest at 0.97, faded in over half a millisecond and out over the last 8 ms, 0x80 at rest."""
    n = len(signal)
    peak = max(abs(v) for v in signal) or 1.0
    fade_in, fade_out = frames(0.0005), frames(0.008)
    out = []
    for i, v in enumerate(signal):
        gain = 0.97 / peak * min(1.0, i / fade_in, (n - 1 - i) / fade_out)
        out.append(max(1, min(255, 128 + round(v * gain * 127.0))))
    return out


# In the order of the pads: kick, snare, clap, closed hat, open hat, low, mid and high tom, crash.
DRUMS = [
    ("kick", kick),
    ("snare", snare),
    ("clap", clap),
    ("closedHat", lambda: hat(0.07, 0.016, 0x0C1A)),
    ("openHat", lambda: hat(0.32, 0.1, 0x09E4)),
    ("lowTom", lambda: tom(135.0, 82.0, 0x7011)),
    ("midTom", lambda: tom(185.0, 118.0, 0x7022)),
    ("highTom", lambda: tom(250.0, 165.0, 0x7033)),
    ("crash", crash),
]


def c_array(name, data):
    lines = [f"constexpr uint8_t {name}[] {{"]
    for i in range(0, len(data), 28):
        lines.append("    " + ",".join(str(v) for v in data[i:i + 28]) + ",")
    lines.append("};")
    return "\n".join(lines)


def main():
    root = pathlib.Path(__file__).resolve().parents[2]
    out_path = pathlib.Path(sys.argv[1]) if len(sys.argv) > 1 else root / "performance" / "DrumKitData.cpp"
    samples = [(name, to_bytes(make())) for name, make in DRUMS]
    total = sum(len(data) for _, data in samples)
    assert all(0 < len(data) <= MAX_BYTES for _, data in samples)

    parts = [
        "// Generated by tools/drumkit/make_drum_kit.py, do not edit: change the script and run it again.",
        f"// The built-in kit: 8-bit unsigned at 13,316.75 Hz, {total} bytes in all.",
        '#include "DrumKit.h"',
        "",
        "#include <array>",
        "#include <cstddef>",
        "#include <iterator>",
        "",
        "namespace performance",
        "{",
        "namespace",
        "{",
    ]
    for name, data in samples:
        parts.append(c_array(name, data))
        parts.append("")
    parts.append("constexpr std::array<DrumSample, numPads> kit {")
    parts += [f"    DrumSample {{ {name}, static_cast<int32_t> (std::size ({name})) }}," for name, _ in samples]
    parts += [
        "};",
        "} // namespace",
        "",
        "DrumSample builtInSample (int pad) noexcept",
        "{",
        "    return pad >= 0 && pad < numPads ? kit[(size_t) pad] : DrumSample {};",
        "}",
        "} // namespace performance",
        "",
    ]
    out_path.write_text("\n".join(parts))
    print(f"{out_path}: {len(samples)} drums, {total} bytes")


if __name__ == "__main__":
    main()
