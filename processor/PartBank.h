#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include "ParameterLayout.h"
#include "PerformanceSettings.h"

#include <array>
#include <atomic>
#include <cstdint>

// The sounds and settings of multi mode's six parts. The selected part's sound lives in the host
// parameters (the controls edit it); this bank keeps the others', and the selected one's as it
// was when the selection last moved. Values are the parameters' plain values, in host order.
//
// The audio thread writes a part's sound (a program change or a controller on its MIDI channel)
// while the message thread reads it (the state, the screen): hence one atomic per value.
class PartBank
{
public:
    static constexpr int numParts = 6;

    struct Part
    {
        std::array<std::atomic<float>, params::numParameters> values;
        std::atomic<uint32_t> settings { performance::packPart ({}) };
        std::atomic<int32_t> program { 0 };   // the factory program it holds, -1 for a sound file's
    };

    // Every part starts as `fresh`: the parameters' defaults with program 0 in them.
    explicit PartBank (const std::array<float, params::numParameters>& fresh);

    Part& operator[] (int part) noexcept { return parts[(size_t) part]; }
    const Part& operator[] (int part) const noexcept { return parts[(size_t) part]; }

    // The LFO, the ladder and the output gain are the chip's and the instrument's, not a part's.
    static bool isShared (int parameterIndex) noexcept;

    // Every part back to the fresh sound with default settings, no names, part 1 selected.
    void reset();

    // A program's values into a part (shared parameters left alone).
    void setProgram (int part, int program) noexcept;

    std::atomic<int32_t> selected { 0 };
    // A sound file's name for each part that holds one; message thread only.
    std::array<juce::String, numParts> fileNames;

    // The PARTS element of the state; `selectedValues` is the live sound of the selected part.
    // Written only when something differs from a fresh bank.
    inline static const juce::Identifier elementType { "PARTS" };
    bool isFresh() const;
    juce::ValueTree toTree (const std::array<float, params::numParameters>& selectedValues) const;
    // Replaces the bank with the element's parts (no element: a fresh bank). A damaged value
    // falls back to the fresh one; `legal` turns a finite plain value into one its parameter
    // can hold. The selected part's sound is the host parameters' and is left to them.
    void fromTree (const juce::ValueTree& element, const std::function<float (int, float)>& legal);

private:
    std::array<float, params::numParameters> freshValues;
    std::array<Part, numParts> parts;
};
