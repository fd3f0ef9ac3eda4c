#pragma once

#include "VezivurEZProcessor.h"

// Reaches the processor's audio-thread internals from tests.
struct ProcessorTestAccess
{
    explicit ProcessorTestAccess (VezivurEZProcessor& p) : proc (p) {}

    const FMChipState& chip() const { return proc.chip.state(); }
    const std::array<Voice, VezivurEZProcessor::numVoices>& voices() const { return proc.console.poly.voiceTable; }
    uint32_t& eventCounter() { return proc.console.poly.eventCounter; }
    std::array<Voice, VezivurEZProcessor::numVoices>& mutableVoices() { return proc.console.poly.voiceTable; }
    float bendSemitones() const { return proc.console.poly.bend; }
    int32_t shadow (int port, int address) const { return proc.registerShadow[port][address]; }
    uint32_t writeCount() const { return proc.patchWriteCount; }

    void noteOn (int note, int velocity = 100) { proc.console.poly.noteOn (note, velocity); }
    void noteOff (int note) { proc.console.poly.noteOff (note); }
    void allNotesOff() { proc.console.poly.allNotesOff(); }
    // A whole MIDI message, as it reaches the processor from the host.
    void midi (std::initializer_list<uint8_t> bytes) { proc.dispatchMidi (bytes.begin(), static_cast<int> (bytes.size())); }
    void midi (const uint8_t* data, int numBytes) { proc.dispatchMidi (data, numBytes); }
    const performance::NotePlayer& player() const { return proc.console.poly; }
    const performance::Console& console() const { return proc.console; }
    void writePatch (bool force) { proc.writePatch (force); }

    VezivurEZProcessor& proc;
};

// Sets a parameter from its plain value, as the host or the editor would.
inline void setPlain (VezivurEZProcessor& p, const char* id, float value)
{
    auto* parameter = p.parameters.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

inline float plain (VezivurEZProcessor& p, const char* id)
{
    return p.parameters.getRawParameterValue (id)->load();
}
