#include "PsgPlayer.h"

#include <algorithm>
#include <climits>

namespace performance
{
namespace
{
constexpr int tone3 = 2;
constexpr int noiseChannel = 3;
constexpr int volumeController = 7;

constexpr uint8_t latch (int channel, bool attenuation, int data) noexcept
{
    return static_cast<uint8_t> (0x80 | channel << 5 | (attenuation ? 0x10 : 0) | (data & 0x0f));
}

// Periodic noise repeats every 16 shifts of its register, one shift per period of tone 3.
constexpr int32_t noiseOctavesUp = 4;

int32_t noiseRegister (const PsgSound& s) noexcept
{
    return (s.noiseType == NoiseType::white ? 4 : 0) | static_cast<int32_t> (s.noiseRate);
}
} // namespace

PsgPlayer::PsgPlayer (PsgOutput& output) noexcept : out (output)
{
    for (int p = 0; p < numPsgParts; ++p)
    {
        partSounds[(size_t) p] = defaultPsgSound (p);
        parts[(size_t) p].setSound (partSounds[(size_t) p]);
    }
}

void PsgPlayer::prepare (double sampleRate) noexcept
{
    for (auto& part : parts)
        part.prepare (sampleRate);
    padPart.prepare (sampleRate);
    writtenAttenuation.fill (-1);
    writtenPeriod.fill (-1);
    writtenNoise = -1;
    noiseStartsWritten = noiseSource().starts();
    pendingSamples = 0;
    findNextUpdate();
    syncDue = true;
    if (isEnabled)
        for (int c = 0; c < numPsgParts; ++c)
            writeAttenuation (c, psgSilent);
}

void PsgPlayer::setEnabled (bool on) noexcept
{
    if (on == isEnabled)
        return;
    catchUp();
    for (auto& part : parts)
        part.silence();
    padPart.silence();
    findNextUpdate();
    if (on)
    {
        isEnabled = true;
        syncDue = true;
        for (int c = 0; c < numPsgParts; ++c)
            writeAttenuation (c, psgSilent);
        return;
    }
    for (int c = 0; c < numPsgParts; ++c)
        if (writtenAttenuation[(size_t) c] != psgSilent)
            writeAttenuation (c, psgSilent);
    isEnabled = false;
    writtenAttenuation.fill (-1);
    writtenPeriod.fill (-1);
    writtenNoise = -1;
}

void PsgPlayer::setNoisePlayable (bool playable) noexcept
{
    if (playable == noisePlayable)
        return;
    catchUp();
    noisePlayable = playable;
    parts[noiseChannel].silence();
    padPart.silence();
    noiseStartsWritten = noiseSource().starts();
    takeTone3();
    sync();
}

void PsgPlayer::setSounds (const std::array<PsgSound, numPsgParts>& sounds) noexcept
{
    catchUp();
    for (int p = 0; p < numPsgParts; ++p)
    {
        partSounds[(size_t) p] = limited (sounds[(size_t) p]);
        if (partSounds[(size_t) p] != parts[(size_t) p].sound())
            parts[(size_t) p].setSound (partSounds[(size_t) p]);
    }
    takeTone3();
    sync();
}

void PsgPlayer::setAudible (uint8_t partBits) noexcept
{
    audible = partBits & 0x0f;
    sync();
}

bool PsgPlayer::tone3Taken() const noexcept
{
    return noisePlayable && parts[noiseChannel].sound().noiseRate == NoiseRate::tone3;
}

// Tone 3's own note stops when the noise takes its period.
void PsgPlayer::takeTone3() noexcept
{
    if (tone3Taken())
        parts[tone3].silence();
}

void PsgPlayer::handleMidi (int part, const uint8_t* data, int numBytes, bool communityMap) noexcept
{
    if (part < 0 || part >= numPsgParts || data == nullptr || numBytes < 1)
        return;
    catchUp();
    const auto dataByte = [&] (int i) { return i < numBytes ? data[i] & 0x7f : -1; };
    const int d1 = dataByte (1);
    const int d2 = dataByte (2);
    auto& p = parts[(size_t) part];
    const bool playable = (part != tone3 || ! tone3Taken()) && (part != noiseChannel || noisePlayable);

    switch (data[0] & 0xf0)
    {
        case 0x90:
            if (d1 < 0 || d2 < 0)
                return;
            if (d2 == 0)
                p.noteOff (d1);
            else if (playable)
                p.noteOn (d1, d2);
            break;
        case 0x80:
            if (d1 < 0)
                return;
            p.noteOff (d1);
            break;
        case 0xb0:
            if (d1 == 120)
                p.silence();
            else if (d1 == 123)
                p.releaseAll();
            else if (d1 == volumeController && d2 >= 0 && communityMap)
                p.setOffset ((127 - d2) / 8);
            else
                return;
            break;
        case 0xe0:
            if (d1 < 0 || d2 < 0)
                return;
            p.setBend (static_cast<float> ((d1 | (d2 << 7)) - 8192) * (1.0f / 8192.0f) * out.bendRange());
            break;
        case 0xc0:
        {
            if (d1 < 0)
                return;
            const auto& sound = psgPresets()[(size_t) (d1 % numPsgPresets)].sound;
            p.setSound (sound);
            partSounds[(size_t) part] = sound;
            out.soundChanged (part, sound);
            takeTone3();
            break;
        }
        default:
            return;
    }
    sync();
}

void PsgPlayer::padHit (int note, int velocity, const PadNoise& pad) noexcept
{
    if (noisePlayable)
        return;
    catchUp();
    padPart.silence();
    padPart.setSound (limited (pad).sound);
    padPart.noteOn (note, velocity);
    sync();
}

void PsgPlayer::padRelease (int note) noexcept
{
    catchUp();
    padPart.noteOff (note);
    sync();
}

void PsgPlayer::padStop() noexcept
{
    catchUp();
    padPart.silence();
    sync();
}

void PsgPlayer::advance (int samples) noexcept
{
    if (! isEnabled)
        return;
    if (samples > 0 && samples < untilUpdate && ! syncDue)
    {
        pendingSamples += samples;
        if (untilUpdate != INT_MAX)
            untilUpdate -= samples;
        return;
    }
    catchUp();
    bool stepped = false;
    for (auto& part : parts)
        stepped = part.advance (samples) || stepped;
    stepped = padPart.advance (samples) || stepped;
    if (stepped || syncDue)
        sync();
    else
        findNextUpdate();
}

// No envelope steps within the time added up, so the parts have only to count it.
void PsgPlayer::catchUp() noexcept
{
    while (pendingSamples > 0)
    {
        const auto n = static_cast<int> (std::min<int64_t> (pendingSamples, INT_MAX));
        for (auto& part : parts)
            part.advance (n);
        padPart.advance (n);
        pendingSamples -= n;
    }
}

void PsgPlayer::findNextUpdate() noexcept
{
    int n = padPart.samplesUntilUpdate();
    for (const auto& part : parts)
        n = std::min (n, part.samplesUntilUpdate());
    untilUpdate = n;
}

uint8_t PsgPlayer::sounding() const noexcept
{
    uint8_t bits = 0;
    if (isEnabled)
        for (int c = 0; c < numPsgParts; ++c)
            if (wantedAttenuation (c) < psgSilent)
                bits |= static_cast<uint8_t> (1u << c);
    return bits;
}

//==============================================================================
// Registers

int32_t PsgPlayer::wantedAttenuation (int part) const noexcept
{
    // The pads answer to the drums' mute and solo, checked at each hit.
    if (part == noiseChannel && ! noisePlayable)
        return padPart.attenuation();
    if ((audible >> part & 1) == 0 || (part == tone3 && tone3Taken()))
        return psgSilent;
    return parts[(size_t) part].attenuation();
}

// The pitch first, then the level, so a new note is never heard at the old one's pitch.
void PsgPlayer::sync() noexcept
{
    if (! isEnabled)
        return;
    catchUp();
    syncDue = false;

    const bool taken = tone3Taken();
    for (int c = 0; c < 3; ++c)
    {
        const auto& source = c == tone3 && taken ? parts[noiseChannel] : parts[(size_t) c];
        if (source.note() >= 0)
        {
            auto& known = periodFor[(size_t) c];
            const float semitones = source.semitonesFromA4();
            const int32_t octaves = c == tone3 && taken ? noiseOctavesUp : 0;
            if (semitones != known.semitones || octaves != known.octavesUp)
                known = { semitones, octaves, psgPeriod (semitones, octaves) };
            writePeriod (c, known.period);
        }
    }

    const auto& noise = noiseSource();
    if (noise.note() >= 0)
    {
        const int32_t wanted = noiseRegister (noise.sound());
        if (noise.starts() != noiseStartsWritten || (wanted != writtenNoise && noise.attenuation() < psgSilent))
        {
            noiseStartsWritten = noise.starts();
            writtenNoise = wanted;
            out.writePsg (latch (noiseChannel, false, wanted));
        }
    }

    for (int c = 0; c < numPsgParts; ++c)
    {
        const int32_t steps = wantedAttenuation (c);
        if (steps != writtenAttenuation[(size_t) c])
            writeAttenuation (c, steps);
    }
    findNextUpdate();
}

void PsgPlayer::writeAttenuation (int channel, int32_t steps) noexcept
{
    writtenAttenuation[(size_t) channel] = steps;
    out.writePsg (latch (channel, true, steps));
}

void PsgPlayer::writePeriod (int channel, int32_t period) noexcept
{
    if (period == writtenPeriod[(size_t) channel])
        return;
    writtenPeriod[(size_t) channel] = period;
    out.writePsg (latch (channel, false, period));
    out.writePsg (static_cast<uint8_t> ((period >> 4) & 0x3f));
}

//==============================================================================
// General MIDI's voices

void PsgPlayer::voiceOn (int tone, int note, int velocity, const PsgSound& sound, int32_t offsetSteps, float bendSemitones) noexcept
{
    if (tone < 0 || tone >= 3)
        return;
    catchUp();
    auto& p = parts[(size_t) tone];
    p.silence();
    if (limited (sound) != p.sound())
        p.setSound (sound);
    p.setOffset (offsetSteps);
    p.setBend (bendSemitones);
    p.noteOn (note, velocity);
    sync();
}

void PsgPlayer::voiceOff (int tone) noexcept
{
    if (tone < 0 || tone >= 3)
        return;
    catchUp();
    parts[(size_t) tone].releaseAll();
    sync();
}

void PsgPlayer::voiceSilence (int tone) noexcept
{
    if (tone < 0 || tone >= 3)
        return;
    catchUp();
    parts[(size_t) tone].silence();
    sync();
}

void PsgPlayer::voiceBend (int tone, float semitones) noexcept
{
    if (tone < 0 || tone >= 3)
        return;
    catchUp();
    parts[(size_t) tone].setBend (semitones);
    sync();
}

void PsgPlayer::voiceOffset (int tone, int32_t steps) noexcept
{
    if (tone < 0 || tone >= 3)
        return;
    catchUp();
    parts[(size_t) tone].setOffset (steps);
    sync();
}

void PsgPlayer::endVoices() noexcept
{
    catchUp();
    for (int t = 0; t < 3; ++t)
    {
        auto& p = parts[(size_t) t];
        p.silence();
        p.setOffset (0);
        p.setBend (0.0f);
        if (p.sound() != partSounds[(size_t) t])
            p.setSound (partSounds[(size_t) t]);
    }
    sync();
}
} // namespace performance
