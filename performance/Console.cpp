/*
 * Sorts each incoming MIDI message to one player: the six-voice instrument, the part on its
 * channel, the General MIDI player, the drum kit, the PSG, or channel 3's operators. The order of
 * tests in handleMidi() decides who gets a channel that several could claim. The players reach the
 * chip through routes that add their part number, while the operators are keyed from here
 * directly. Settings decide which FM channels are left for voices, so setSettings() ends notes
 * before a channel changes hands and then gives every player its new share. Between messages the
 * caller asks samplesUntilUpdate() and passes the time to advance().
 */
#include "Console.h"

#include "ChipPitch.h"

#include <algorithm>
#include <climits>

namespace performance
{
namespace
{
// MIDI channels, counted from 0.
constexpr int drumChannel = 9;        // MIDI channel 10, General MIDI's drums
// Doubles as the part index of FM channel 6, which is how audible() is asked about the kit.
constexpr int drumPartChannel = 5;    // MIDI channel 6, whose FM channel the DAC replaces
constexpr int ch3Channel = 2;         // MIDI channel 3: operator 4 on the channel's own frequency
constexpr int firstOperatorChannel = 10; // MIDI channels 11-13: operators 1-3
constexpr int firstPsgChannel = 6;     // MIDI channels 7-9: the PSG's tones, 10: its noise

constexpr int drumSwitchController = 78;
constexpr int ch3SwitchController = 80;

constexpr uint8_t ch3Bit = 1u << 2;
constexpr uint8_t ch6Bit = 1u << 5;

// Channel 3's special mode: $27 bits 6-7 = 01 (10 would be the timer-driven CSM mode).
constexpr int specialModeValue = 0x40;

// Where each operator of channel 3 takes its frequency in the special mode: the latch, then the
// low byte. Operator 4 keeps the channel's own ($A6/$A2).
struct FrequencyRegisters
{
    int high, low;
};
// Indexed by operator from 0, so the addresses do not ascend: index 0 is $AD/$A9 and index 2 is
// $AC/$A8.
constexpr std::array<FrequencyRegisters, 4> operatorFrequency { { { 0xad, 0xa9 }, { 0xae, 0xaa }, { 0xac, 0xa8 }, { 0xa6, 0xa2 } } };

// Only these four fields differ by part; the rest come from the global settings, so a global
// change has to be applied to the parts again.
Settings partPlayerSettings (const PartSettings& part, const Settings& global) noexcept
{
    Settings s = global;
    s.velocityPercent = part.velocityPercent;
    s.voiceMode = part.voiceMode;
    s.glideMs = part.glideMs;
    s.stereo = part.stereo;
    return s;
}
} // namespace

// Members are built in declaration order, and each player is handed its route, so the routes must
// stay declared ahead of the players. The drums share part 5's route.
Console::Console (ConsoleOutput& output) noexcept
    : out (output),
      polyRoute (output, -1),
      partRoutes { { Route (output, 0), Route (output, 1), Route (output, 2), Route (output, 3), Route (output, 4),
                     Route (output, 5) } },
      poly (polyRoute, 0),
      parts { { NotePlayer (partRoutes[0], 0), NotePlayer (partRoutes[1], 1), NotePlayer (partRoutes[2], 2),
                NotePlayer (partRoutes[3], 3), NotePlayer (partRoutes[4], 4), NotePlayer (partRoutes[5], 5) } },
      drums (partRoutes[5]),
      psgRoute (output),
      psg (psgRoute),
      gmPlayer (output, psg)
{
    poly.setSettings (global);
    for (int p = 0; p < numParts; ++p)
        parts[(size_t) p].setSettings (partPlayerSettings (partSettings[(size_t) p], global));
}

void Console::prepare (double sampleRate) noexcept
{
    poly.prepare (sampleRate);
    for (auto& part : parts)
        part.prepare (sampleRate);
    drums.prepare (sampleRate);
    // The operators are forgotten without a key-off, and $27 is written only for the special mode:
    // both count on a chip in its reset state.
    operators = {};
    operatorKeys = 0;
    if (global.ch3Special)
        out.writeRegister (0, 0x27, specialModeValue);
    psg.prepare (sampleRate);
    gmPlayer.prepare();
    applyGmPool();
}

// Goes through the player's own MIDI input as controller 123, All Notes Off.
void Console::allNotesOff (NotePlayer& player) noexcept
{
    const uint8_t message[] { 0xb0, 123, 0 };
    player.handleMidi (message, 3);
}

bool Console::anySolo() const noexcept
{
    // PSG solos count only while the PSG is on; otherwise a forgotten one would silence the FM
    // parts.
    return (global.psg && psgSoloed != 0)
           || std::any_of (partSettings.begin(), partSettings.end(), [] (const PartSettings& s) { return s.soloed; });
}

bool Console::audible (int part) const noexcept
{
    // In General MIDI the drum kit's part is MIDI 10.
    if (gmMode())
        return part != drumPartChannel
               || ((gmMuted >> drumChannel & 1) == 0 && (gmSoloed == 0 || (gmSoloed >> drumChannel & 1) != 0));
    if (! multi())
        return true;
    // Mute wins over solo: a part that is both stays silent.
    const auto& s = partSettings[(size_t) part];
    return ! s.muted && (! anySolo() || s.soloed);
}

uint8_t Console::psgAudible() const noexcept
{
    // In multi mode an FM solo with no PSG solo leaves the mask at 0, silencing all PSG parts.
    // With muted 0x01 and soloed 0x03 the result is 0x02, tone 2 alone.
    const bool solo = psgSoloed != 0 || (multi() && anySolo());
    return static_cast<uint8_t> (~psgMuted & (solo ? psgSoloed : 0x0f) & 0x0f);
}

int Console::psgPartOf (int channel) const noexcept
{
    if (! global.psg || channel < firstPsgChannel || channel >= firstPsgChannel + numPsgParts)
        return -1;
    // With the drums on, MIDI 10 stays the kit's.
    if (channel == drumChannel && global.drums)
        return -1;
    return channel - firstPsgChannel;
}

void Console::applyGmPool() noexcept
{
    gmPlayer.setPool (gmMode(), polyPool(), global.psg);
}

void Console::setGmMix (uint16_t muted, uint16_t soloed) noexcept
{
    // Kept here as well because the kit's notes never pass through gmPlayer; audible() tests MIDI
    // 10's bits for them.
    gmMuted = muted;
    gmSoloed = soloed;
    gmPlayer.setChannelMix (muted, soloed);
}

uint8_t Console::polyPool() const noexcept
{
    // One bit per FM channel free for voices: 0x3f for all six, 0x1f with the drums on, 0x3b with
    // channel 3 special, 0x1b with both.
    uint8_t pool = 0x3f;
    if (global.drums)
        pool &= static_cast<uint8_t> (~ch6Bit);
    if (global.ch3Special)
        pool &= static_cast<uint8_t> (~ch3Bit);
    return pool;
}

void Console::setSettings (const Settings& wantedGlobal, const std::array<PartSettings, numParts>& wantedParts) noexcept
{
    const auto next = limited (wantedGlobal);
    std::array<int32_t, numParts> before {};
    // Taken before anything changes, so the loop at the end reports only the channels whose level
    // really moved.
    for (int c = 0; c < numParts; ++c)
        before[(size_t) c] = attenuation (c);

    if (next.mode != global.mode)
    {
        // Whatever was playing belonged to the other mode.
        allNotesOff (poly);
        for (auto& part : parts)
            allNotesOff (part);
        // The notes end while global still describes the old mode; the new one takes over further
        // down.
        releaseOperators();
        gmPlayer.setPool (false, 0, false);
    }
    if (next.ch3Special != global.ch3Special)
    {
        // Operators and part 3 both sound on FM channel 3, so both let go before $27 changes its
        // mode.
        releaseOperators();
        allNotesOff (parts[2]);
        out.writeRegister (0, 0x27, next.ch3Special ? specialModeValue : 0);
    }
    if (next.drums != global.drums)
    {
        // The DAC replaces FM channel 6, so part 6's notes end before the kit takes it. Switching
        // off silences the DAC and then disables it.
        allNotesOff (parts[5]);
        drums.setEnabled (next.drums);
    }
    // The six voices lose or win back MIDI 7-10: notes they hold from there would never end.
    if (next.psg != global.psg && next.mode == Mode::poly && global.mode == Mode::poly)
        allNotesOff (poly);

    // polyPool(), applyParts(), applyGmPool() and psgAudible() all read global, so it must be set
    // before them. psgAudible() also reads the parts' solos and so follows applyParts().
    global = next;
    poly.setSettings (global);
    poly.setPool (polyPool());
    applyParts (wantedParts);
    applyGmPool();
    // General MIDI's MIDI 10 is the kit or FM percussion, never the noise part.
    psg.setNoisePlayable (! global.drums && ! gmMode());
    psg.setEnabled (global.psg);
    psg.setAudible (psgAudible());

    for (int c = 0; c < numParts; ++c)
        if (attenuation (c) != before[(size_t) c])
            out.velocityChanged (c);
}

void Console::setPsgSounds (const std::array<PsgSound, numPsgParts>& sounds) noexcept { psg.setSounds (sounds); }

void Console::setPadNoise (const std::array<PadNoise, numPads>& pads) noexcept
{
    for (size_t p = 0; p < pads.size(); ++p)
        padNoise[p] = limited (pads[p]);
}

void Console::setPsgMix (uint8_t muted, uint8_t soloed) noexcept
{
    // In multi mode a PSG solo also silences FM parts, so their attenuation can change here too.
    std::array<int32_t, numParts> before {};
    for (int c = 0; c < numParts; ++c)
        before[(size_t) c] = attenuation (c);
    psgMuted = muted & 0x0f;
    psgSoloed = soloed & 0x0f;
    psg.setAudible (psgAudible());
    for (int c = 0; c < numParts; ++c)
        if (attenuation (c) != before[(size_t) c])
            out.velocityChanged (c);
}

void Console::applyParts (const std::array<PartSettings, numParts>& wanted) noexcept
{
    for (int p = 0; p < numParts; ++p)
    {
        partSettings[(size_t) p] = limited (wanted[(size_t) p]);
        parts[(size_t) p].setSettings (partPlayerSettings (partSettings[(size_t) p], global));
    }
}

int32_t Console::attenuation (int channel) const noexcept
{
    if (gmMode())
        return gmPlayer.attenuation (channel);
    if (! multi())
        return poly.attenuation (channel);
    // 127 is the highest TL, so a muted part's carriers are silent whatever the velocity.
    if (! audible (channel))
        return 127;
    return parts[(size_t) channel].attenuation (channel);
}

uint8_t Console::soundingChannels() const noexcept
{
    uint8_t bits = 0;
    if (gmMode())
        bits = static_cast<uint8_t> (gmPlayer.busyVoices() & 0x3f);
    else if (multi())
    {
        // Part p plays only on chip channel p, so its note is found at that same index in its
        // voices.
        for (int p = 0; p < numParts; ++p)
            if (parts[(size_t) p].voices()[(size_t) p].note >= 0)
                bits |= static_cast<uint8_t> (1u << p);
    }
    else
    {
        for (int v = 0; v < numParts; ++v)
            if (poly.voices()[(size_t) v].note >= 0)
                bits |= static_cast<uint8_t> (1u << v);
    }
    if (operatorKeys != 0)
        bits |= ch3Bit;
    // The DAC's state replaces whatever the FM voices reported for channel 6.
    if (global.drums)
        bits = static_cast<uint8_t> ((bits & ~ch6Bit) | (drums.sounding() ? ch6Bit : 0));
    return bits;
}

//==============================================================================
// MIDI

bool Console::switchController (int channel, int number, int value) noexcept
{
    // True means the message is used up. The new state is only reported to the owner, with the
    // other switch unchanged; global is set in setSettings(). Value 63 is off, 64 on.
    if (global.ccMap != CcMap::community)
        return false;
    // In multi mode the switch belongs to the channel it switches; the six-voice instrument
    // listens on every channel.
    if (number == drumSwitchController && (! multi() || channel == drumPartChannel || channel == drumChannel))
    {
        out.switched (value >= 64, global.ch3Special);
        return true;
    }
    if (number == ch3SwitchController
        && (! multi() || channel == ch3Channel || (channel >= firstOperatorChannel && channel < firstOperatorChannel + 3)))
    {
        out.switched (global.drums, value >= 64);
        return true;
    }
    return false;
}

// GM System On (F0 7E <device> 09 01 F7) puts every channel back to its defaults.
bool Console::systemExclusive (const uint8_t* data, int numBytes) noexcept
{
    // The device byte may be anything and the closing F7 is not required. Outside General MIDI
    // mode the message is recognised but changes nothing.
    if (numBytes < 5 || data[0] != 0xf0 || data[1] != 0x7e || data[3] != 0x09 || data[4] != 0x01)
        return false;
    if (gmMode())
    {
        gmPlayer.systemOn();
        drums.stop();
        psg.padStop();
    }
    return true;
}

void Console::handleMidi (const uint8_t* data, int numBytes) noexcept
{
    if (data != nullptr && numBytes > 0 && data[0] == 0xf0)
    {
        systemExclusive (data, numBytes);
        return;
    }
    if (data == nullptr || numBytes < 1 || data[0] < 0x80 || data[0] >= 0xf0)
        return;

    const int kind = data[0] & 0xf0;
    const int channel = data[0] & 0x0f;
    // A missing byte reads as -1, so the checks below drop truncated messages.
    const auto dataByte = [&] (int i) { return i < numBytes ? data[i] & 0x7f : -1; };
    const int d1 = dataByte (1);
    const int d2 = dataByte (2);

    // Comes ahead of the drum branch, which would otherwise swallow controller 78 on the drum
    // channels.
    if (kind == 0xb0 && d1 >= 0 && d2 >= 0 && switchController (channel, d1, d2))
        return;

    // In General MIDI mode MIDI 6 is an ordinary channel, so only MIDI 10 goes to the kit.
    const bool drumMessage = global.drums && (channel == drumChannel || (channel == drumPartChannel && ! gmMode()));
    if (drumMessage)
    {
        const int pad = kind == 0x80 || kind == 0x90 ? padOfNote (d1) : -1;
        const bool noisePad = global.psg && pad >= 0 && padNoise[(size_t) pad].on;
        if (kind == 0x90 && d1 >= 0 && d2 > 0 && audible (drumPartChannel))
        {
            // Velocity reaches only the noise. A sample runs to its end, so only noise pads react
            // to a note off, or a note on with velocity 0.
            if (noisePad)
                psg.padHit (d1, d2, padNoise[(size_t) pad]);
            else
                drums.hit (d1);
        }
        else if (noisePad && (kind == 0x80 || d2 == 0))
            psg.padRelease (d1);
        else if (kind == 0xb0 && (d1 == 120 || d1 == 123))
        {
            drums.stop();
            psg.padStop();
        }
        return;
    }

    if (gmMode())
    {
        gmPlayer.handleMidi (data, numBytes);
        return;
    }

    if (const int part = psgPartOf (channel); part >= 0)
    {
        psg.handleMidi (part, data, numBytes, global.ccMap == CcMap::community);
        return;
    }

    if (kind == 0xc0)
    {
        if (d1 < 0)
            return;
        // The six-voice instrument has one sound, so any channel changes it; in multi mode
        // channels without a part are ignored.
        if (! multi())
            out.programChange (-1, d1);
        else if (channel < numParts)
            out.programChange (channel, d1);
        return;
    }

    if (global.ch3Special)
    {
        // MIDI 11-13 give 0-2 and MIDI 3 gives 3, the index into operators and the bit in
        // operatorKeys.
        const int op = channel == ch3Channel ? 3
                       : (channel >= firstOperatorChannel && channel < firstOperatorChannel + 3) ? channel - firstOperatorChannel
                                                                                                 : -1;
        if (op >= 0 && (kind == 0x80 || kind == 0x90 || kind == 0xe0))
        {
            if (kind == 0x90 && d1 >= 0 && d2 > 0)
                operatorNoteOn (op, d1);
            else if ((kind == 0x80 || kind == 0x90) && d1 >= 0)
                operatorNoteOff (op, d1);
            else if (kind == 0xe0 && d1 >= 0 && d2 >= 0)
                operatorBend (op, d1 | (d2 << 7));
            return;
        }
        // No return here: the message still goes on to part 3 or the six-voice instrument.
        if (op >= 0 && kind == 0xb0 && (d1 == 120 || d1 == 123))
            releaseOperators();
        // The operators' other messages (controllers) are channel 3's.
        if (op >= 0 && multi())
        {
            parts[2].handleMidi (data, numBytes);
            return;
        }
    }

    if (! multi())
    {
        poly.handleMidi (data, numBytes);
        return;
    }
    if (channel < numParts)
        parts[(size_t) channel].handleMidi (data, numBytes);
}

int Console::samplesUntilUpdate() const noexcept
{
    int n = std::min (drums.samplesUntilUpdate(), psg.samplesUntilUpdate());
    if (gmMode())
        return n;
    if (! multi())
        return std::min (n, poly.samplesUntilUpdate());
    for (const auto& part : parts)
        n = std::min (n, part.samplesUntilUpdate());
    return n;
}

void Console::advance (int samples) noexcept
{
    if (gmMode())
    {
        // Takes no sample count, and samplesUntilUpdate() asks it for no due time.
        if (samples > 0)
            gmPlayer.advance();
    }
    else if (multi())
        for (auto& part : parts)
            part.advance (samples);
    else
        poly.advance (samples);
    // A step longer than samplesUntilUpdate() makes the kit write several overdue bytes at once,
    // so callers should stop at each due time.
    drums.advance (samples);
    psg.advance (samples);
}

//==============================================================================
// Channel 3's operators

void Console::operatorNoteOn (int op, int note) noexcept
{
    auto& voice = operators[(size_t) op];
    const auto bit = static_cast<uint8_t> (1u << op);
    // The operator starts its envelope again, as a key does on a channel.
    if ((operatorKeys & bit) != 0)
    {
        operatorKeys = static_cast<uint8_t> (operatorKeys & ~bit);
        // $28 holds the operator bits above the channel number, 2 for channel 3. Restarting
        // operator 1 while 3 is held writes 0x42, then 0x52, leaving operator 3 keyed.
        out.writeRegister (0, 0x28, (operatorKeys << 4) | 2);
    }
    voice.note = note;
    // Written before the key-on so the attack starts at the new pitch.
    writeOperatorPitch (op);
    operatorKeys = static_cast<uint8_t> (operatorKeys | bit);
    out.writeRegister (0, 0x28, (operatorKeys << 4) | 2);
}

void Console::operatorNoteOff (int op, int note) noexcept
{
    auto& voice = operators[(size_t) op];
    // Only the latest note counts: after 60 then 64, releasing 60 does nothing.
    if (voice.note != note)
        return;
    voice.note = -1;
    operatorKeys = static_cast<uint8_t> (operatorKeys & ~(1u << op));
    out.writeRegister (0, 0x28, (operatorKeys << 4) | 2);
}

void Console::operatorBend (int op, int wheel) noexcept
{
    auto& voice = operators[(size_t) op];
    // In semitones: with a range of 2, wheel 12288 gives 4096 / 8192 * 2 = 1. It is kept without a
    // note, ready for the next one.
    voice.bend = static_cast<float> (wheel - 8192) * (1.0f / 8192.0f) * out.bendRange (multi() ? 2 : -1);
    if (voice.note >= 0)
        writeOperatorPitch (op);
}

void Console::writeOperatorPitch (int op) noexcept
{
    const auto& voice = operators[(size_t) op];
    const auto pitch = chipPitch (static_cast<float> (voice.note - 69) + voice.bend);
    const auto& registers = operatorFrequency[(size_t) op];
    // The chip holds the high byte until the low one arrives, so this order matters. Block 4 with
    // fnum 1083 writes 36, then 59.
    out.writeRegister (0, registers.high, pitch.block * 8 + pitch.fnum / 256);
    out.writeRegister (0, registers.low, pitch.fnum % 256);
}

void Console::releaseOperators() noexcept
{
    for (auto& voice : operators)
        voice.note = -1;
    // Without a key down nothing is written, since this key-off would also cut a normal note on
    // channel 3. Bends are kept.
    if (operatorKeys != 0)
    {
        operatorKeys = 0;
        out.writeRegister (0, 0x28, 2);
    }
}
} // namespace performance
