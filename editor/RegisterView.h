#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "BrakkaLookAndFeel.h"
#include "CrtOverlay.h"
#include "VezivurEZProcessor.h"

#include <array>
#include <atomic>
#include <cstdint>

namespace fmui
{

// v as two upper-case hexadecimal digits, "00" to "FF".
juce::String hexByte (uint8_t v);

// One line of the register dump.
struct RegisterRow
{
    juce::String label;
    juce::String value;
    bool header = false;
};

using RegisterRows = std::array<RegisterRow, 10>;
using PsgRegisterRows = std::array<RegisterRow, 2>;

// The ten lines the view shows for channel 1, read from a snapshot of the port-0 registers.
RegisterRows registerRows (const std::array<std::atomic<uint8_t>, 256>& snapshot);
// The two lines of the PSG below them while it plays: the three tone periods, then the four
// attenuations and the noise control.
PsgRegisterRows psgRegisterRows (const VezivurEZProcessor::PsgRegisterImage& image);

// Channel 1's patch registers as the processor last wrote them, like a hardware register dump,
// and the PSG's while the PSG is on. Nothing is computed here: what the chips were sent is shown.
class RegisterView : public juce::Component,
                     public juce::SettableTooltipClient
{
public:
    RegisterView (VezivurEZProcessor& processor, const BrakkaLookAndFeel& lookAndFeel);

    void paint (juce::Graphics& g) override;

    // Height of one text row for a view of the given height: all rows fit, at most 16 px each.
    static float rowHeight (float viewHeight, int rows = 10) noexcept;
    // Ten rows, twelve with the PSG's.
    int rowCount() const noexcept;

    // The row that shows the port-0 register at `address`, or -1 when the view does not show it.
    static int rowShowing (int address) noexcept;

    // What to repaint when only row `row`'s text has changed: the row with room for the glyphs
    // and their glow that reach past it. The whole view when rows are too small to tell apart.
    juce::Rectangle<int> rowRepaintArea (int row) const noexcept;

private:
    VezivurEZProcessor* processor;
    const BrakkaLookAndFeel* lookAndFeel;
    retro::CrtOverlay crtOverlay; // repainted on every register change while a host automates

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RegisterView)
};

} // namespace fmui
