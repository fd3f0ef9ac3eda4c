/*
 * Turns raw MIDI bytes into key and frequency writes, sent out through the PlayerOutput reference.
 * handleMidi sorts each message to the note, pedal or controller code; poly notes pick a voice
 * from the pool by its stamp, while mono and legato notes pass through the held-key list to the
 * one home voice. A voice whose note is -1 is free, and its stamp then orders it by time of
 * release. prepare sets the sample rate that glide times are counted in, and advance has to be
 * called as samples are rendered, since it is what moves a slide onward.
 */
#include "NotePlayer.h"

#include "ChipPitch.h"
#include "CommunityCcMap.h"
#include "VelocityCurve.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace performance
{
namespace
{
// The key register $28 selects channels 4-6 with codes 4-6: code 3 addresses nothing.
constexpr int channelCode (int voice) noexcept { return voice < 3 ? voice : voice + 1; }
// Selects the register bank for frequency writes only; key writes to $28 go to port 0 for all six
// voices.
constexpr int portOf (int voice) noexcept { return voice < 3 ? 0 : 1; }

constexpr int sustainController = 64;
} // namespace

// The clamp keeps home a valid index into the voice table, which the mono code uses unchecked.
NotePlayer::NotePlayer (PlayerOutput& output, int homeChannel) noexcept
    : out (output), home (std::clamp (homeChannel, 0, numVoices - 1))
{
}

void NotePlayer::setPool (uint8_t channels) noexcept
{
    pool = channels & 0x3f;
    // A channel taken away (by the drums or channel 3's own voices) stops its note now.
    for (int v = 0; v < numVoices; ++v)
        if ((pool >> v & 1) == 0 && voiceTable[(size_t) v].note >= 0)
        {
            // The key-off goes out before the note is cleared, and the new stamp ranks this voice
            // as the most recently released.
            out.writeRegister (0, 0x28, channelCode (v));
            voiceTable[(size_t) v].stamp = nextStamp();
            voiceTable[(size_t) v].note = -1;
        }
}

void NotePlayer::prepare (double sampleRate) noexcept
{
    // Zero, negative and NaN rates all fail this comparison and fall back to 48000, so the glide
    // arithmetic has a usable rate.
    rate = sampleRate > 0.0 ? sampleRate : 48000.0;
    // At least one frequency write per millisecond of audio, however the host cuts its blocks.
    updateInterval = std::max (1, static_cast<int32_t> (rate / 1000.0));
    // Only the tables are reset: no key-off is written, and the pool, the settings and the current
    // bend carry over.
    voiceTable = {};
    channelAttenuation = {};
    heldCount = 0;
    sustained = {};
    pedalDown = false;
    glide = {};
    rpnMsb = rpnLsb = 127;
    nrpnSelected = false;
    sampleSelection = {};
}

void NotePlayer::setSettings (const Settings& wanted) noexcept
{
    // Limited before the comparison, so the rest of the class can rely on valid modes and ranges.
    const auto next = limited (wanted);
    if (next.voiceMode != current.voiceMode)
    {
        // Notes end while the old mode is still in force. Clearing the glide also forgets the last
        // pitch, so the first note in the new mode starts without a slide.
        allNotesOff();
        glide = {};
    }
    current = next;
    // Runs on each call with the pedal setting off; when no release is being held back it merely
    // clears pedalDown.
    if (! current.sustainPedal)
        pedalUp();
    if (current.ccMap == CcMap::off)
    {
        // Back to the null selection, so turning the map on again cannot let a data entry reach a
        // parameter chosen earlier.
        rpnMsb = rpnLsb = 127;
        nrpnSelected = false;
        sampleSelection = {};
    }
}

// Reads the raw bytes rather than building a MidiMessage: a large sysex would make that allocate.
void NotePlayer::handleMidi (const uint8_t* data, int numBytes) noexcept
{
    if (data == nullptr || numBytes < 1)
        return;

    const int status = data[0];
    // A missing data byte reads as -1; present ones are masked to 0..127, which keeps them within
    // the 128-entry note tables.
    const auto dataByte = [&] (int i) { return i < numBytes ? data[i] & 0x7f : -1; };
    const int d1 = dataByte (1);
    const int d2 = dataByte (2);

    // The low nibble, the MIDI channel, is dropped: messages on any channel are played alike.
    switch (status & 0xf0)
    {
        case 0x90:
            if (d1 < 0 || d2 < 0)
                return;
            // A note on with velocity 0 is MIDI's other way of sending a note off.
            if (d2 > 0)
                noteOn (d1, d2);
            else
                noteOff (d1);
            return;

        case 0x80:
            if (d1 >= 0)
                noteOff (d1);
            return;

        case 0xb0:
            // The silencing controllers also work when the value byte is missing, as their value
            // is not used.
            if (d1 >= 0 && d2 >= 0)
                controller (d1, d2);
            else if (d1 == 123 || d1 == 120)
                allNotesOff();
            return;

        case 0xe0:
        {
            if (d1 < 0 || d2 < 0)
                return;
            // The low seven bits come first and 8192 is the centre. With a range of 2, wheel 12288
            // gives 4096 / 8192 * 2 = 1 semitone. The range is read now, so a later range change
            // shows at the next wheel message.
            const int wheel = d1 | (d2 << 7);
            bend = static_cast<float> (wheel - 8192) * (1.0f / 8192.0f) * out.bendRange();
            // Free voices have no note to compute from, so their release tails keep the pitch they
            // had.
            for (int v = 0; v < numVoices; ++v)
                if (voiceTable[(size_t) v].note >= 0)
                    updatePitch (v);
            return;
        }

        default:
            return;
    }
}

void NotePlayer::controller (int number, int value) noexcept
{
    if (number == 123 || number == 120)
    {
        allNotesOff();
        return;
    }
    // With the pedal setting off, CC 64 is not consumed here and goes on to the controller map
    // like other numbers.
    if (number == sustainController && current.sustainPedal)
    {
        // Values from 64 up mean down. Only the change from down to up releases notes, so repeated
        // values do nothing.
        const bool down = value >= 64;
        if (pedalDown && ! down)
            pedalUp();
        pedalDown = down;
        return;
    }
    if (current.ccMap == CcMap::community)
        communityController (number, value);
}

void NotePlayer::communityController (int number, int value) noexcept
{
    switch (number)
    {
        case 101:
        case 100:
        {
            (number == 101 ? rpnMsb : rpnLsb) = value;
            nrpnSelected = false;
            // A 127 is kept out of sampleSelection, which therefore still holds the real choice
            // once a null has overwritten rpnMsb and rpnLsb.
            if (value != 127)
            {
                (number == 101 ? sampleSelection.msb : sampleSelection.lsb) = value;
                sampleSelection.nrpn = false;
                sampleSelection.entered = false;
            }
            return;
        }
        case 99:
        case 98:
            // The NRPN number itself is not kept; knowing that one is selected is enough to ignore
            // its data entries.
            nrpnSelected = true;
            sampleSelection.nrpn = true;
            sampleSelection.entered = false;
            return;
        case 6:
        case 38:
        {
            const bool null = rpnMsb == 127 && rpnLsb == 127 && ! nrpnSelected;
            // The first data entry after a choice settles whether the null had already arrived;
            // later entries for that choice keep the answer.
            if (! sampleSelection.entered)
            {
                sampleSelection.entered = true;
                sampleSelection.afterNull = null;
            }
            // If one sample brings 101=0, 100=0, 101=127, 100=127, 6=12, the entry is recovered
            // for RPN 0 and sets 12 semitones. Had a data entry come before the null, one after it
            // would be ignored.
            const bool recovered = null && sampleSelection.afterNull;
            const bool nrpn = recovered ? sampleSelection.nrpn : nrpnSelected;
            const int msb = recovered ? sampleSelection.msb : rpnMsb;
            const int lsb = recovered ? sampleSelection.lsb : rpnLsb;
            // Only RPN 0, the bend range: semitones on the data entry MSB, cents on the LSB
            // (rounded to the nearest semitone, the range being whole semitones here).
            if (nrpn || msb != 0 || lsb != 0)
                return;
            // Remembered so that a following CC 38 can complete it: 6=2 sends 2, then 38=50 sends
            // 3. The result is capped at 12.
            if (number == 6)
                rpnSemitones = value;
            out.editSound ({ SoundField::bendRange, -1,
                             std::min (12, rpnSemitones + (number == 38 && value >= 50 ? 1 : 0)) });
            return;
        }
        case stereoController:
            // Stored as well as reported, so settings() agrees with what the output was told.
            current.stereo = static_cast<Stereo> (stereoStep (value));
            out.stereoChanged (current.stereo);
            return;
        default:
            if (const auto edit = communityEdit (number, value))
                out.editSound (*edit);
            return;
    }
}

void NotePlayer::noteOn (int note, int velocity) noexcept
{
    // A key pressed again is really down, so lifting the pedal must not release it.
    sustained[(size_t) note] = false;
    if (current.voiceMode == VoiceMode::poly)
        polyNoteOn (note, velocity);
    else
        monoNoteOn (note, velocity);
}

void NotePlayer::noteOff (int note) noexcept
{
    if (pedalDown && current.sustainPedal)
    {
        // Held back until the pedal lifts, as if the key were still down.
        const bool sounding = current.voiceMode == VoiceMode::poly
                                  ? std::any_of (voiceTable.begin(), voiceTable.end(), [note] (const Voice& v) { return v.note == note; })
                                  : std::find (held.begin(), held.begin() + heldCount, note) != held.begin() + heldCount;
        // Only a note that still has a voice, or in mono and legato a place in the held list, is
        // marked; a stolen note has nothing left to release.
        if (sounding)
            sustained[(size_t) note] = true;
        return;
    }
    if (current.voiceMode == VoiceMode::poly)
        polyRelease (note);
    else
        monoNoteOff (note);
}

void NotePlayer::pedalUp() noexcept
{
    pedalDown = false;
    if (current.voiceMode == VoiceMode::poly)
    {
        for (int note = 0; note < 128; ++note)
            if (std::exchange (sustained[(size_t) note], false))
                polyRelease (note);
        return;
    }
    // All held-back keys go up at once, so the voice moves at most once.
    const int sounding = voiceTable[(size_t) home].note;
    bool soundingReleased = false;
    // With 60, 64 and 67 all held back and 67 sounding, the three leave the list first and the
    // voice goes straight to silence, instead of falling back to 64 and 60 on the way.
    for (int note = 0; note < 128; ++note)
        if (std::exchange (sustained[(size_t) note], false))
        {
            removeHeld (note);
            soundingReleased = soundingReleased || note == sounding;
        }
    if (soundingReleased)
        monoFollowHeld();
}

void NotePlayer::allNotesOff() noexcept
{
    sustained = {};
    // Emptied without monoFollowHeld, so no older key takes over the voice.
    heldCount = 0;
    glide.active = false;
    // Releasing by note number serves the mono home voice too. The note is passed by value, which
    // matters because polyRelease sets this same field to -1 while it searches.
    for (auto& voice : voiceTable)
        if (voice.note >= 0)
            polyRelease (voice.note);
}

//==============================================================================
// Poly

uint32_t NotePlayer::nextStamp() noexcept
{
    if (eventCounter == std::numeric_limits<uint32_t>::max())
    {
        // Before the counter wraps, renumber the stamps by rank (equal stamps stay equal), so
        // "smallest stamp is oldest" keeps holding across billions of notes.
        std::array<uint32_t, numVoices> sorted {};
        for (size_t i = 0; i < voiceTable.size(); ++i)
            sorted[i] = voiceTable[i].stamp;
        std::sort (sorted.begin(), sorted.end());
        const auto end = std::unique (sorted.begin(), sorted.end());
        for (auto& voice : voiceTable)
            voice.stamp = static_cast<uint32_t> (std::lower_bound (sorted.begin(), end, voice.stamp) - sorted.begin());
        // Stamps max, 5, 5, 9, 9, 2 become ranks 3, 1, 1, 2, 2, 0; the counter restarts at 3 and
        // the next stamp is 4, above them all.
        eventCounter = static_cast<uint32_t> (end - sorted.begin()) - 1;
    }
    return ++eventCounter;
}

void NotePlayer::polyNoteOn (int note, int velocity) noexcept
{
    int chosen = -1;

    // A note that already sounds takes its own voice again, so repeating it does not use up a
    // second one.
    for (int v = numVoices - 1; v >= 0 && chosen < 0; --v)
        if (voiceTable[(size_t) v].note == note && (pool >> v & 1) != 0)
            chosen = v;

    // A free voice released longest ago first, so the freshest release tails keep sounding;
    // otherwise steal the voice started earliest.
    for (int pass = 0; pass < 2 && chosen < 0; ++pass)
        for (int v = 0; v < numVoices; ++v)
            if ((pool >> v & 1) != 0 && (pass == 1 || voiceTable[(size_t) v].note < 0)
                && (chosen < 0 || voiceTable[(size_t) v].stamp < voiceTable[(size_t) chosen].stamp))
                chosen = v;
    // Reached only with an empty pool, since the second pass accepts any voice in it; the note is
    // dropped.
    if (chosen < 0)
        return;

    auto& voice = voiceTable[(size_t) chosen];
    // Keyed off first so that the key-on below starts the envelopes afresh, even on a stolen
    // voice. Level and pitch are set in between, and updatePitch needs voice.note already in
    // place.
    out.writeRegister (0, 0x28, channelCode (chosen));
    setVelocity (chosen, velocity);
    voice.stamp = nextStamp();
    voice.note = note;
    updatePitch (chosen);
    // The upper four bits switch on all four operators; voice 3, code 4, gets 0xf4.
    out.writeRegister (0, 0x28, channelCode (chosen) + 0xf0);
}

void NotePlayer::polyRelease (int note) noexcept
{
    for (int v = 0; v < numVoices; ++v)
    {
        auto& voice = voiceTable[(size_t) v];
        if (voice.note != note)
            continue;
        out.writeRegister (0, 0x28, channelCode (v));
        // From here the stamp means time of release, which is what polyNoteOn compares among free
        // voices.
        voice.stamp = nextStamp();
        voice.note = -1;
    }
}

//==============================================================================
// Mono and legato

void NotePlayer::removeHeld (int note) noexcept
{
    const auto end = held.begin() + heldCount;
    const auto it = std::find (held.begin(), end, static_cast<uint8_t> (note));
    if (it == end)
        return;
    // Closing the gap keeps the order of pressing, with the latest key last.
    std::copy (it + 1, end, it);
    --heldCount;
}

void NotePlayer::monoNoteOn (int note, int velocity) noexcept
{
    // Legato ties a note to one still held; a note after silence starts the envelopes again.
    const bool overlapping = heldCount > 0 && voiceTable[(size_t) home].note >= 0;
    // Removing the note first prevents duplicates, so the list cannot outgrow its 128 places, and
    // moves a repeated key to the end: 60, 64 and then 60 again leaves 64, 60.
    removeHeld (note);
    held[(size_t) heldCount++] = static_cast<uint8_t> (note);
    keyVelocity[(size_t) note] = static_cast<uint8_t> (velocity);
    monoPlay (note, current.voiceMode == VoiceMode::legato && overlapping);
}

void NotePlayer::monoNoteOff (int note) noexcept
{
    removeHeld (note);
    // Releasing a key that is not the sounding one only takes it off the list.
    if (note == voiceTable[(size_t) home].note)
        monoFollowHeld();
}

// The sounding key went up: back to the latest key still down, or silence.
void NotePlayer::monoFollowHeld() noexcept
{
    if (heldCount > 0)
    {
        // Mono starts the older key's envelope again at the velocity it was pressed with; legato
        // only moves the pitch.
        monoPlay (held[(size_t) heldCount - 1], current.voiceMode == VoiceMode::legato);
        return;
    }
    if (voiceTable[(size_t) home].note >= 0)
    {
        out.writeRegister (0, 0x28, channelCode (home));
        voiceTable[(size_t) home].stamp = nextStamp();
        voiceTable[(size_t) home].note = -1;
    }
}

void NotePlayer::monoPlay (int note, bool keepEnvelope) noexcept
{
    auto& voice = voiceTable[(size_t) home];
    if (keepEnvelope)
    {
        // The envelope and the level it started with run on; only the pitch moves.
        voice.note = note;
        glideTo (note);
        return;
    }
    out.writeRegister (0, 0x28, channelCode (home));
    setVelocity (home, keyVelocity[(size_t) note]);
    voice.stamp = nextStamp();
    voice.note = note;
    glideTo (note);
    out.writeRegister (0, 0x28, channelCode (home) + 0xf0);
}

void NotePlayer::glideTo (int note) noexcept
{
    // havePitch outlasts silence, so a note after a rest also slides from the last pitch. The
    // exact comparison works because a finished slide sets position to the whole note number.
    const bool slide = current.glideMs > 0 && glide.havePitch && glide.position != static_cast<double> (note);
    glide.havePitch = true;
    if (! slide)
    {
        glide.active = false;
        glide.position = note;
        updatePitch (home);
        return;
    }
    // A slide already under way starts the new one from where it is.
    glide.active = true;
    glide.from = glide.position;
    glide.to = note;
    // 100 ms at 48000 Hz is 4800 samples. The minimum of 1 keeps the division in advance away from
    // zero.
    glide.total = std::max (1, static_cast<int32_t> (std::lround (current.glideMs * rate / 1000.0)));
    glide.elapsed = 0;
    glide.untilUpdate = updateInterval;
    updatePitch (home);
}

void NotePlayer::advance (int samples) noexcept
{
    // Time has moved, so a later data entry can no longer recover this sample's choice.
    if (samples > 0)
        sampleSelection = {};
    if (! glide.active || samples <= 0)
        return;
    // Added in 64 bits so a large count cannot overflow, then capped at the slide's length.
    glide.elapsed = static_cast<int32_t> (std::min<int64_t> (int64_t { glide.elapsed } + samples, glide.total));
    glide.untilUpdate -= samples;
    if (glide.elapsed >= glide.total)
    {
        // The slide ends on the note's own frequency, exactly as if it had been played directly.
        glide.active = false;
        glide.position = glide.to;
        updatePitch (home);
        return;
    }
    if (glide.untilUpdate > 0)
        return;
    glide.untilUpdate = updateInterval;
    // Constant speed in semitones: the pitch moves in equal steps of the interval.
    glide.position = glide.from + (glide.to - glide.from) * glide.elapsed / glide.total;
    // Sliding from 60 to 72 over 4800 samples, the pitch after 1200 is 63.
    updatePitch (home);
}

//==============================================================================
// Pitch and level

void NotePlayer::setVelocity (int voice, int velocity) noexcept
{
    auto& a = channelAttenuation[(size_t) voice];
    const int32_t next = velocityAttenuation (velocity, current.velocityPercent);
    if (a == next)
        return;
    // Stored before the call, so the receiver can already read the new value through
    // attenuation().
    a = next;
    out.velocityChanged (voice);
}

void NotePlayer::updatePitch (int voice) noexcept
{
    const auto& v = voiceTable[(size_t) voice];
    // Only the home voice in mono or legato has a fractional position while sliding; otherwise the
    // pitch is the note itself, counted from A4, MIDI note 69.
    if (voice == home && current.voiceMode != VoiceMode::poly && glide.active)
        writePitch (voice, static_cast<float> (glide.position - 69.0) + bend);
    else
        writePitch (voice, static_cast<float> (v.note - 69) + bend);
}

void NotePlayer::writePitch (int voice, float s) noexcept
{
    const auto pitch = chipPitch (s);
    const int port = portOf (voice);
    const int c = voice % 3;
    // The high byte goes first because the chip latches it until the low byte arrives. Block 4
    // with fnum 653 gives 34, then 141.
    out.writeRegister (port, 0xa4 + c, pitch.block * 8 + pitch.fnum / 256);
    out.writeRegister (port, 0xa0 + c, pitch.fnum % 256);
}
} // namespace performance
