#pragma once

#include "VezivurEZProcessor.h"

// Reaches the processor's audio-thread internals from tests.
struct ProcessorTestAccess
{
    explicit ProcessorTestAccess (VezivurEZProcessor& p) : proc (p) {}

    const FMChipState& chip() const { return proc.chip.state(); }
    const std::array<Voice, VezivurEZProcessor::numVoices>& voices() const { return proc.voices; }
    uint32_t& eventCounter() { return proc.eventCounter; }
    std::array<Voice, VezivurEZProcessor::numVoices>& mutableVoices() { return proc.voices; }
    float bendSemitones() const { return proc.bendSemitones; }
    int32_t shadow (int port, int address) const { return proc.registerShadow[port][address]; }
    uint32_t writeCount() const { return proc.patchWriteCount; }

    void noteOn (int note) { proc.noteOn (note); }
    void noteOff (int note) { proc.noteOff (note); }
    void allNotesOff() { proc.allNotesOff(); }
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
