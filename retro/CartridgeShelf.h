#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "OverlayFrame.h"

#include <functional>

namespace retro
{

// One sound family of the factory set as the shelf shows it: one cartridge, and its sounds in
// program order.
struct ShelfFamily
{
    juce::String name;          // the family name as stored with the factory programs
    juce::Array<int> programs;  // program indices, in program order
    juce::StringArray names;    // the programs' names, parallel to programs
};

// Groups the factory programs into families, in program order: a new family starts at the first
// program and wherever the family name changes. programName gives the name shown for a program
// (the processor's program name); when it is empty the factory table's own name is used.
juce::Array<ShelfFamily> makeShelfFamilies (const std::function<juce::String (int)>& programName = {});

// Where a family name too wide for its cartridge is broken into two lines: the code-point index
// of the space nearest to the middle (half the length, rounded down; the earlier space on a
// tie), or -1 when the name has no space.
int cartridgeNameSplitIndex (const juce::String& name);

// A full-window overlay for browsing the factory sounds as game cartridges: the shelf view shows
// one cartridge per family, the family view one cartridge large with the family's sounds beside
// it. Picking a sound loads it through onSelect and keeps the shelf open.
class CartridgeShelf : public OverlayFrame
{
public:
    // What the mouse is over, as stored in the hover item: a cartridge index (shelf view), a
    // sound row (soundRowBase + sound index, family view), the back link, or one of the frame's.
    static constexpr int hoverBackLink = -2;
    static constexpr int soundRowBase = 1000;

    // clock is the millisecond counter that drives the hovered icon's bob; empty means the
    // system's millisecond counter. Only tests and picture tools replace it.
    CartridgeShelf (juce::Array<ShelfFamily> shelfFamilies, std::function<void (int)> selectProgram,
                    std::function<juce::uint32()> clock = {});
    ~CartridgeShelf() override;

    // The program marked as current in the sound lists; the owner sets it before showing the
    // shelf, and a click on a sound sets it.
    int currentProgram = -1;

    int getOpenFamily() const noexcept { return openFamily; }
    const juce::Array<ShelfFamily>& getFamilies() const noexcept { return families; }

    // Layout, computed from the current size on every call.
    juce::Rectangle<int> getCartridgeBounds (int i) const;
    juce::Rectangle<int> getListRowBounds (int k) const;

    // The area the hover animation repaints: the hovered cartridge grown for its lift, frame and
    // shadow; empty when nothing on the shelf is hovered.
    juce::Rectangle<int> getHoverRepaintArea() const;

    void drawCartridge (juce::Graphics& g, int i, juce::Rectangle<int> r, bool hovered);

    // One tick of the hovered icon's bob, run by the frame's timer while the shelf is visible.
    void refresh() override;

    void mouseMove (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;

private:
    void paintContent (juce::Graphics& g) override;
    int hitTestContent (juce::Point<int> position) const override;
    void contentClicked (int item, const juce::MouseEvent& e) override;
    void escapePressed() override;
    void openFamilyView (int family);
    const ShelfFamily& familyAt (int i) const noexcept;
    int listLeft() const noexcept;
    int contentWidth() const noexcept;
    int contentHeight() const noexcept;

    juce::Array<ShelfFamily> families;
    std::function<void (int)> onSelect;
    std::function<juce::uint32()> millisecondClock;
    int openFamily = -1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CartridgeShelf)
};

} // namespace retro
