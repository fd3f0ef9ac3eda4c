/*
 * Turns MIDI channel messages into key, pitch and level changes on a shared pool of nine voices:
 * 0-5 are FM channels, 6-8 PSG squares. setPool must activate the pool before handleMidi does
 * anything. A note-on gets its sound from the owner, picks a voice and starts it; the voice then
 * remembers its MIDI channel, so later controllers find it by that number, even while it fades
 * after release. Pitch and key writes for FM go out from here, but levels don't: velocityChanged
 * tells the owner, which reads sound(), attenuation() and stereo() back. Squares are driven
 * through PsgPlayer.
 */
#include "GmPlayer.h"

#include "ChipPitch.h"
#include "Console.h"
#include "GmMap.h"
#include "PsgPlayer.h"
#include "VelocityCurve.h"

#include <algorithm>
#include <bit>

namespace performance
{
namespace
{
// The key register's channel numbers skip 3: FM channels 0-2 are 0-2, and 3-5 become 4-6.
constexpr int channelCode (int c) noexcept { return c < 3 ? c : c + 1; }
constexpr int portOf (int c) noexcept { return c < 3 ? 0 : 1; }

// GM's volume, expression and velocity all follow 40 log10 (value / 127) dB: in TL steps of
// 0.75 dB, 0 for 127 and silence for 0.
struct LevelSteps
{
    std::array<uint8_t, 128> steps {};
    LevelSteps() noexcept
    {
        // Zero is set apart because its logarithm has no finite value; 127 steps stand for
        // silence.
        steps[0] = 127;
        for (int32_t v = 1; v < 128; ++v)
            steps[(size_t) v] = static_cast<uint8_t> (velocityAttenuation (v, 100));
    }
};
// The table is built on the first call, which the GmPlayer constructor makes, so no MIDI event has
// to wait for it.
const LevelSteps& levelSteps() noexcept
{
    static const LevelSteps table;
    return table;
}

// Pan: the chip has left, right and both.
constexpr Stereo stereoOfPan (int pan) noexcept
{
    // 0-31 is left, 32-95 both and 96-127 right, so the default pan of 64 gives both.
    return pan < 32 ? Stereo::left : pan > 95 ? Stereo::right : Stereo::both;
}

// Bits are voice indices: 0-5 for the FM channels, 6-8 for the squares. Pool and candidate masks
// share this layout.
constexpr uint16_t fmMask = 0x3f;
constexpr uint16_t psgMask = 0x1c0;
} // namespace

PsgSound gmLeadSound() noexcept
{
    PsgSound s;
    s.attack = 0;
    s.decay = 14;
    s.sustain = 2;
    s.release = 9;
    s.velocityPercent = 100;
    return s;
}

GmPlayer::DrumHit GmPlayer::drumHit (int note) noexcept
{
    // Factory drum sounds in order: kick, snare, closed hat, open hat, cymbal, tom, clap. The
    // toms are tuned by their key; the rest sound at the pitch their sound was made for.
    enum : int8_t { kick, snare, closedHat, openHat, cymbal, tom, clap };
    // The enum's order is part of the sound number: builtInSound adds it to firstDrumSound, so
    // reordering it changes which drum the owner writes.
    switch (note)
    {
        case 35: case 36: return { kick, 36 };
        case 37: case 38: case 40: return { snare, 38 };
        case 39: return { clap, 39 };
        case 42: case 44: return { closedHat, 42 };
        case 46: return { openHat, 46 };
        case 41: case 43: case 45: case 47: case 48: case 50: return { tom, static_cast<int8_t> (note) };
        case 49: case 51: case 52: case 53: case 55: case 57: case 59: return { cymbal, 49 };
        default: break;
    }
    if (note >= 60 && note <= 81)
        return { closedHat, 42 };
    // The default sound of -1 marks a key with no drum, such as 54 or 56, and builtInSound turns
    // it into a silent note.
    return {};
}

GmNoteSound GmPlayer::builtInSound (int program, bool percussion, int note) noexcept
{
    if (! percussion)
        return { static_cast<uint16_t> (program & 127), static_cast<int16_t> (note), false };
    const auto hit = drumHit (note);
    if (hit.sound < 0)
        return { 0, 0, true };
    // Key 45 is a tom, so it gives sound 128 + 5 = 133 at key 45; key 35 gives 128 + 0 at the
    // fixed key 36.
    return { static_cast<uint16_t> (firstDrumSound + hit.sound), hit.pitch, false };
}

GmPlayer::GmPlayer (ConsoleOutput& output, PsgPlayer& psgPlayer) noexcept : out (output), psg (psgPlayer)
{
    levelSteps();
}

void GmPlayer::prepare() noexcept
{
    // Only the bookkeeping is cleared and nothing is written. The pool and the mute and solo masks
    // stay as they were set.
    channels = {};
    voices = {};
    keyed = {};
    eventCounter = 0;
}

void GmPlayer::setPool (bool active, uint8_t fmChannels, bool psgTones) noexcept
{
    // An inactive pool counts as empty, so the loop below takes away whatever voices it had.
    const uint8_t nextFm = active ? static_cast<uint8_t> (fmChannels & fmMask) : 0;
    const bool nextPsg = active && psgTones;
    for (int v = 0; v < numVoices; ++v)
    {
        const bool kept = v < numFmVoices ? (nextFm >> v & 1) != 0 : nextPsg;
        const bool had = v < numFmVoices ? (fmPool >> v & 1) != 0 : psgPool;
        if (had && ! kept)
        {
            // Key-off goes by `keyed`, so a voice that was already released causes no second
            // write.
            if (v < numFmVoices)
                keyOff (v);
            else
                psg.voiceSilence (v - numFmVoices);
            voices[(size_t) v].held = false;
            voices[(size_t) v].sustained = false;
            // With no channel the voice drops out of the loops that apply controllers, bends and
            // levels. Its stamp stays, so its age still counts if it comes back to the pool.
            voices[(size_t) v].channel = -1;
            voices[(size_t) v].note = -1;
        }
    }
    if (psgPool && ! nextPsg)
        psg.endVoices();
    // Everything the pool writes goes through the owner's shadow, which forgets its FM sounds
    // while another mode plays: the sounds are given again from scratch.
    if (active && ! isActive)
        for (auto& v : voices)
            v = {};
    isActive = active;
    fmPool = nextFm;
    psgPool = nextPsg;
}

void GmPlayer::setChannelMix (uint16_t muted, uint16_t soloed) noexcept
{
    if (muted == mutedChannels && soloed == soloedChannels)
        return;
    mutedChannels = muted;
    soloedChannels = soloed;
    // Released voices are included, since they keep their channel and their fading tails must
    // follow mute and solo too.
    for (int v = 0; v < numVoices; ++v)
        if (voices[(size_t) v].channel >= 0)
            levelChanged (v);
}

bool GmPlayer::audible (int ch) const noexcept
{
    // Mute wins over solo: a channel with both bits set is silent.
    if ((mutedChannels >> ch & 1) != 0)
        return false;
    return soloedChannels == 0 || (soloedChannels >> ch & 1) != 0;
}

int32_t GmPlayer::attenuation (int fmChannel) const noexcept
{
    const auto& v = voices[(size_t) (fmChannel % numFmVoices)];
    if (v.channel < 0)
        return 0;
    if (! audible (v.channel))
        return 127;
    const auto& c = channels[(size_t) v.channel];
    const auto& table = levelSteps().steps;
    // Adding steps multiplies the gains. Velocity 64, volume 64 and expression 127 give about 16 +
    // 16 + 0 = 32 steps, or 24 dB. A zero in any of the three brings the sum to at least 127,
    // which the limit below turns into plain silence.
    const int32_t steps = table[v.velocity & 127] + table[c.volume & 127] + table[c.expression & 127];
    return std::min (steps, int32_t { 127 });
}

Stereo GmPlayer::stereo (int fmChannel) const noexcept
{
    const auto& v = voices[(size_t) (fmChannel % numFmVoices)];
    return v.channel < 0 ? Stereo::both : stereoOfPan (channels[(size_t) v.channel].pan);
}

uint16_t GmPlayer::soundingChannels() const noexcept
{
    uint16_t bits = 0;
    // release() leaves the channel number in place, so `held` is what tells a sounding note from a
    // fading one.
    for (const auto& v : voices)
        if (v.held && v.channel >= 0)
            bits = static_cast<uint16_t> (bits | 1u << v.channel);
    return bits;
}

uint16_t GmPlayer::busyVoices() const noexcept
{
    uint16_t bits = 0;
    for (int v = 0; v < numVoices; ++v)
        if (voices[(size_t) v].held)
            bits = static_cast<uint16_t> (bits | 1u << v);
    return bits;
}

//==============================================================================
// MIDI

void GmPlayer::handleMidi (const uint8_t* data, int numBytes) noexcept
{
    // While the pool is inactive, program and controller changes are dropped along with the notes,
    // so channels keep their earlier state.
    if (! isActive || data == nullptr || numBytes < 1)
        return;
    const int ch = data[0] & 0x0f;
    // A missing byte reads as -1, and the cases below then ignore the message rather than act on
    // half of it.
    const auto dataByte = [&] (int i) { return i < numBytes ? data[i] & 0x7f : -1; };
    const int d1 = dataByte (1);
    const int d2 = dataByte (2);
    auto& c = channels[(size_t) ch];

    switch (data[0] & 0xf0)
    {
        case 0x90:
            if (d1 < 0 || d2 < 0)
                return;
            // A note-on with velocity 0 is MIDI's other form of note-off.
            if (d2 > 0)
                noteOn (ch, d1, d2);
            else
                noteOff (ch, d1);
            return;
        case 0x80:
            if (d1 >= 0)
                noteOff (ch, d1);
            return;
        case 0xb0:
            if (d1 >= 0 && d2 >= 0)
                controller (ch, d1, d2);
            return;
        case 0xc0:
            // Notes already sounding keep their sound; the program is next looked up at a note-on.
            if (d1 >= 0)
                c.program = static_cast<uint8_t> (d1);
            return;
        case 0xe0:
            if (d1 < 0 || d2 < 0)
                return;
            // The low seven bits come first: bytes 0 and 64 make 64 * 128 = 8192, the centre.
            c.wheel = d1 | (d2 << 7);
            for (int v = 0; v < numVoices; ++v)
                if (voices[(size_t) v].channel == ch && voices[(size_t) v].note >= 0)
                    writePitch (v);
            return;
        default:
            return;
    }
}

void GmPlayer::systemOn() noexcept
{
    // Notes held only by the pedal are released as well, because release() clears both flags
    // whatever the pedal says.
    for (int ch = 0; ch < numChannels; ++ch)
        releaseChannel (ch, false);
    for (int ch = 0; ch < numChannels; ++ch)
    {
        channels[(size_t) ch] = {};
        // Released voices still belong to the channel, so their tails move to the default volume,
        // expression and pan.
        for (int v = 0; v < numVoices; ++v)
            if (voices[(size_t) v].channel == ch)
                levelChanged (v);
    }
}

void GmPlayer::advance() noexcept
{
    for (auto& c : channels)
    {
        c.sampleMsb = c.sampleLsb = 127;
        // Clearing sampleEntered makes the first data entry of the next sample decide afresh
        // whether a null came before it.
        c.sampleNrpn = c.sampleEntered = c.sampleAfterNull = false;
    }
}

void GmPlayer::controller (int ch, int number, int value) noexcept
{
    auto& c = channels[(size_t) ch];
    const auto forVoices = [&] (auto&& f)
    {
        for (int v = 0; v < numVoices; ++v)
            if (voices[(size_t) v].channel == ch)
                f (v);
    };
    switch (number)
    {
        case 0: c.bankMsb = static_cast<uint8_t> (value); return;
        case 32: c.bankLsb = static_cast<uint8_t> (value); return;
        case 7:
            c.volume = static_cast<uint8_t> (value);
            forVoices ([this] (int v) { levelChanged (v); });
            return;
        case 11:
            c.expression = static_cast<uint8_t> (value);
            forVoices ([this] (int v) { levelChanged (v); });
            return;
        case 10:
            c.pan = static_cast<uint8_t> (value);
            forVoices ([this] (int v) { levelChanged (v); });
            return;
        case 64:
        {
            const bool down = value >= 64;
            // Only the change from down to up releases notes, and only those whose key is already
            // up; keys still pressed stay held without the pedal.
            if (c.pedal && ! down)
                forVoices ([this] (int v)
                {
                    if (voices[(size_t) v].sustained)
                        release (v);
                });
            c.pedal = down;
            return;
        }
        // Both messages override the pedal. 120 also cuts squares at once, tails included, while
        // FM voices get a key-off in either case.
        case 120: releaseChannel (ch, true); return;
        case 123: releaseChannel (ch, false); return;
        case 121: resetControllers (ch); return;
        case 101:
        case 100:
            (number == 101 ? c.rpnMsb : c.rpnLsb) = static_cast<uint8_t> (value);
            c.nrpn = false;
            // A null isn't recorded as the sample's selection, so the one made before it stays
            // available to dataEntry.
            if (value != 127)
            {
                (number == 101 ? c.sampleMsb : c.sampleLsb) = static_cast<uint8_t> (value);
                c.sampleNrpn = false;
                c.sampleEntered = false;
            }
            return;
        case 99:
        case 98:
            // The number itself isn't stored: the flag is enough for dataEntry to ignore
            // non-registered parameters.
            c.nrpn = true;
            c.sampleNrpn = true;
            c.sampleEntered = false;
            return;
        case 6:
        case 38:
            dataEntry (ch, number, value);
            return;
        default:
            return;
    }
}

// Sets the bend range from CC 6 (semitones) and CC 38 (cents). If one sample brings 101=0, 100=0,
// 101=127, 100=127, 6=12, the selection is null by the time 12 arrives, but the sample's own
// selection 0/0 is recovered and the range becomes 12 semitones.
void GmPlayer::dataEntry (int ch, int number, int value) noexcept
{
    auto& c = channels[(size_t) ch];
    const bool null = c.rpnMsb == 127 && c.rpnLsb == 127 && ! c.nrpn;
    // The first data entry of a sample settles whether the null came before it. A null arriving
    // after that entry therefore ends the selection as usual.
    if (! c.sampleEntered)
    {
        c.sampleEntered = true;
        c.sampleAfterNull = null;
    }
    // A null that came before this data entry at the same sample does not take it away.
    const bool recovered = null && c.sampleAfterNull;
    const bool nrpn = recovered ? c.sampleNrpn : c.nrpn;
    const int msb = recovered ? c.sampleMsb : c.rpnMsb;
    const int lsb = recovered ? c.sampleLsb : c.rpnLsb;
    // Registered parameter 0/0, the bend range, is the one handled.
    if (nrpn || msb != 0 || lsb != 0)
        return;
    // The two parts are kept apart so that either can arrive alone: 2 semitones and 50 cents make
    // 2.5.
    if (number == 6)
        c.rangeSemitones = static_cast<uint8_t> (std::min (value, 24));
    else
        c.rangeCents = static_cast<uint8_t> (std::min (value, 99));
    c.bendRange = static_cast<float> (c.rangeSemitones) + static_cast<float> (c.rangeCents) * 0.01f;
    for (int v = 0; v < numVoices; ++v)
        if (voices[(size_t) v].channel == ch && voices[(size_t) v].note >= 0)
            writePitch (v);
}

void GmPlayer::resetControllers (int ch) noexcept
{
    auto& c = channels[(size_t) ch];
    // GM's reset leaves program, volume, pan and the bend range as they are.
    c.expression = 127;
    c.wheel = 8192;
    c.rpnMsb = c.rpnLsb = 127;
    c.nrpn = false;
    if (c.pedal)
    {
        c.pedal = false;
        for (int v = 0; v < numVoices; ++v)
            if (voices[(size_t) v].channel == ch && voices[(size_t) v].sustained)
                release (v);
    }
    // Expression and wheel have changed, so level and pitch are both worked out again, for fading
    // voices too.
    for (int v = 0; v < numVoices; ++v)
        if (voices[(size_t) v].channel == ch && voices[(size_t) v].note >= 0)
        {
            levelChanged (v);
            writePitch (v);
        }
}

void GmPlayer::releaseChannel (int ch, bool now) noexcept
{
    for (int v = 0; v < numVoices; ++v)
    {
        auto& voice = voices[(size_t) v];
        if (voice.channel != ch)
            continue;
        // Voices already released are passed over, since another release would renew their stamp
        // and make them look freshly let go.
        if (voice.held)
            release (v);
        if (now && v >= numFmVoices)
            psg.voiceSilence (v - numFmVoices);
    }
}

//==============================================================================
// Voices

uint16_t GmPlayer::fmCandidates() const noexcept { return fmPool; }

uint16_t GmPlayer::psgCandidates() const noexcept { return psgPool ? psgMask : 0; }

// Picks the candidate with the smallest stamp among those not held. A voice that has never played
// has stamp 0 and so goes first; on equal stamps the lowest index wins.
int GmPlayer::freeVoice (uint16_t candidates) const noexcept
{
    int best = -1;
    for (int v = 0; v < numVoices; ++v)
    {
        const auto& voice = voices[(size_t) v];
        if ((candidates >> v & 1) == 0 || voice.held)
            continue;
        if (best < 0 || voice.stamp < voices[(size_t) best].stamp)
            best = v;
    }
    return best;
}

// pickVoice calls this once no candidate is free, so the counts are of held notes and the stamps
// are start times.
int GmPlayer::stealVoice (uint16_t candidates) const noexcept
{
    std::array<int, numChannels> count {};
    for (int v = 0; v < numVoices; ++v)
        if ((candidates >> v & 1) != 0 && voices[(size_t) v].channel >= 0)
            ++count[(size_t) voices[(size_t) v].channel];
    // max_element returns the first maximum, which gives the lower channel on a tie: with channels
    // 0 and 4 holding three voices each, channel 0 loses its oldest.
    const auto most = static_cast<int> (std::max_element (count.begin(), count.end()) - count.begin());
    int best = -1;
    for (int v = 0; v < numVoices; ++v)
        if ((candidates >> v & 1) != 0 && voices[(size_t) v].channel == most
            && (best < 0 || voices[(size_t) v].stamp < voices[(size_t) best].stamp))
            best = v;
    return best;
}

int GmPlayer::pickVoice (bool psgFirst) const noexcept
{
    const uint16_t fm = fmCandidates();
    const uint16_t squares = psgFirst ? psgCandidates() : 0;
    if (squares != 0)
        if (const int v = freeVoice (squares); v >= 0)
            return v;
    if (const int v = freeVoice (fm); v >= 0)
        return v;
    // The squares join the candidates only for a sound that may use them, so other programs can't
    // steal one. The result is -1 only when there are no candidates.
    const uint16_t all = static_cast<uint16_t> (fm | squares);
    return all != 0 ? stealVoice (all) : -1;
}

void GmPlayer::noteOn (int ch, int note, int velocity) noexcept
{
    const auto& c = channels[(size_t) ch];
    const bool percussion = ch == percussionChannel;
    const auto sound = out.gmNoteSound (c.bankMsb, c.bankLsb, c.program, percussion, note);
    // Checked before a voice is chosen, so a note without a sound doesn't cut another one off.
    if (sound.silent)
        return;

    // The same key again on its channel takes its own voice back.
    int v = -1;
    for (int k = 0; k < numVoices && v < 0; ++k)
        if (voices[(size_t) k].channel == ch && voices[(size_t) k].note == note && voices[(size_t) k].held)
            v = k;
    if (v < 0)
        v = pickVoice (! percussion && gm::prefersPsg (c.program));
    if (v < 0)
        return;
    start (v, ch, note, velocity, sound);
}

void GmPlayer::noteOff (int ch, int note) noexcept
{
    for (int v = 0; v < numVoices; ++v)
    {
        auto& voice = voices[(size_t) v];
        // Compares the note as played, not the key it sounds at, which a drum may have changed. A
        // voice already waiting for the pedal is left alone.
        if (voice.channel != ch || voice.note != note || ! voice.held || voice.sustained)
            continue;
        if (channels[(size_t) ch].pedal)
            voice.sustained = true;
        else
            release (v);
    }
}

// Takes over voice `v`, whatever it was playing. The voice's fields are filled in first because
// the level and pitch calls below read them.
void GmPlayer::start (int v, int ch, int note, int velocity, const GmNoteSound& sound) noexcept
{
    auto& voice = voices[(size_t) v];
    voice.key = static_cast<int16_t> (std::clamp<int> (sound.key, 0, 127));
    voice.channel = static_cast<int8_t> (ch);
    voice.note = static_cast<int8_t> (note);
    voice.velocity = static_cast<uint8_t> (velocity);
    voice.held = true;
    voice.sustained = false;
    voice.stamp = nextStamp();

    if (v >= numFmVoices)
    {
        // Velocity is passed separately here, which is why psgOffset leaves it out.
        psg.voiceOn (v - numFmVoices, voice.key, velocity, gmLeadSound(), psgOffset (v), channels[(size_t) ch].bendSemitones());
        return;
    }
    // The envelope starts again from the key going down, as on a keyboard.
    keyOff (v);
    // Must be set before velocityChanged, so that the owner finds the new sound when it reads the
    // voice back.
    voice.sound = sound.sound;
    out.velocityChanged (v);
    writePitch (v);
    // The upper four bits key on all four operators. This register is on port 0 for all six
    // channels, and it comes last so the note starts with its level and pitch in place.
    out.writeRegister (0, 0x28, 0xf0 | channelCode (v));
    keyed[(size_t) v] = true;
}

void GmPlayer::release (int v) noexcept
{
    auto& voice = voices[(size_t) v];
    voice.held = false;
    voice.sustained = false;
    // From here the stamp means time of release, so freeVoice reuses the voice that has been
    // fading longest. Channel and note are kept for the tail.
    voice.stamp = nextStamp();
    if (v >= numFmVoices)
        psg.voiceOff (v - numFmVoices);
    else
        keyOff (v);
}

// `keyed` mirrors the chip's key state, so a key-off is written once per key-on and a voice that
// isn't down costs no write.
void GmPlayer::keyOff (int v) noexcept
{
    if (! keyed[(size_t) v])
        return;
    keyed[(size_t) v] = false;
    out.writeRegister (0, 0x28, channelCode (v));
}

void GmPlayer::levelChanged (int v) noexcept
{
    if (v >= numFmVoices)
        psg.voiceOffset (v - numFmVoices, psgOffset (v));
    else
        out.velocityChanged (v);
}

int32_t GmPlayer::psgOffset (int v) const noexcept
{
    const auto& voice = voices[(size_t) v];
    if (voice.channel < 0)
        return 0;
    if (! audible (voice.channel))
        return psgSilent;
    const auto& c = channels[(size_t) voice.channel];
    const auto& table = levelSteps().steps;
    // TL steps are 0.75 dB, the PSG's 2 dB.
    const int32_t steps = table[c.volume & 127] + table[c.expression & 127];
    // 3/8 converts 0.75 dB steps to 2 dB steps, and the 4 rounds to nearest: 16 steps (12 dB) give
    // (48 + 4) / 8 = 6.
    return std::min ((steps * 3 + 4) / 8, psgSilent);
}

float GmPlayer::voicePitch (int v) const noexcept
{
    const auto& voice = voices[(size_t) v];
    // Semitones from key 69. The voice must have a channel, which callers ensure. Key 60 with the
    // wheel at 12288 and a range of 2 gives -9 + 1 = -8.
    return static_cast<float> (voice.key - 69) + channels[(size_t) voice.channel].bendSemitones();
}

void GmPlayer::writePitch (int v) noexcept
{
    if (v >= numFmVoices)
    {
        const auto& voice = voices[(size_t) v];
        psg.voiceBend (v - numFmVoices, channels[(size_t) voice.channel].bendSemitones());
        return;
    }
    const auto pitch = chipPitch (voicePitch (v));
    const int port = portOf (v);
    const int c = v % 3;
    // The chip holds the block and high bits until the low byte arrives, so this order changes the
    // pitch in one step. Block 4 with fnum 1084 writes 4 * 8 + 4 = 36, then 60. Voice 4 uses port
    // 1, registers 0xa5 and 0xa1.
    out.writeRegister (port, 0xa4 + c, pitch.block * 8 + pitch.fnum / 256);
    out.writeRegister (port, 0xa0 + c, pitch.fnum % 256);
}
} // namespace performance
