#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "AlgorithmDiagrams.h"
#include "BrakkaLookAndFeel.h"
#include "ParameterBinding.h"

#include <array>
#include <cstdint>

namespace fmui
{

// The eight algorithms as clickable diagrams in a 4 x 2 grid. The parameter is the only source
// of truth: a click sets it as one gesture, and the highlight follows it back through the
// binding, so host automation and program loads move the highlight the same way.
class AlgorithmSelector : public juce::Component,
                          public juce::SettableTooltipClient
{
public:
    AlgorithmSelector (juce::RangedAudioParameter& alg, const BrakkaLookAndFeel& lf);

    void paint (juce::Graphics& g) override;
    void mouseDown (const juce::MouseEvent& e) override;

    // Draws as paint does, with the blinking marker taken at the given millisecond counter.
    void paintAt (juce::Graphics& g, juce::uint32 milliseconds);

    // Cell i (algorithm i + 1): four cells across, two rows, tiling the whole widget.
    juce::Rectangle<float> getCellBounds (int i) const noexcept;

    // Picks up a change of the parameter made on another thread (the editor's refresh tick).
    void refresh() { binding.refresh(); }

    // The algorithm index (0..7) shown as selected.
    int getSelected() const noexcept { return selected; }

    // The marker is shown for 350 ms, then hidden for 350 ms.
    static bool isMarkerVisible (juce::uint32 milliseconds) noexcept { return (milliseconds / 350u) % 2u == 0u; }

    // Where box k (operator k + 1) of a diagram sits inside a cell's inset rectangle, and the
    // height of the number strip at its bottom.
    struct CellGeometry
    {
        juce::Rectangle<float> inset;      // the cell less 3 px on every side
        float stripHeight;                 // th
        float boxSize;                     // s
        std::array<juce::Point<float>, 4> boxTopLeft;
    };

    static CellGeometry cellGeometry (int i, float width, float height) noexcept;

private:
    void parameterChanged (float plainValue);

    int32_t selected = 0;
    const BrakkaLookAndFeel& lookAndFeel;
    ParameterBinding binding;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AlgorithmSelector)
};

} // namespace fmui
