#pragma once

#include "PerformanceSettings.h"
#include "SoundEdit.h"

namespace performance
{
// What the note player needs from whoever owns the chip: the plug-in's processor, or a test.
// Called on the audio thread; nothing here may allocate or block.
class PlayerOutput
{
public:
    virtual ~PlayerOutput() = default;

    // A key-on/off ($28) or frequency ($A0-$A6) write.
    virtual void writeRegister (int port, int address, int value) noexcept = 0;
    // Chip channel `channel` (0-5) has a new velocity attenuation: its carriers' TL must be
    // written again before the key goes on.
    virtual void velocityChanged (int channel) noexcept = 0;
    // A MIDI controller moved a field of the sound.
    virtual void editSound (const SoundEdit& edit) noexcept = 0;
    // A MIDI controller changed the stereo output.
    virtual void stereoChanged (Stereo stereo) noexcept = 0;
    // The pitch-bend range in semitones, as the sound has it now.
    virtual float bendRange() const noexcept = 0;
};
} // namespace performance
