#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "OverlayFrame.h"
#include "PerformanceSettings.h"
#include "PsgSound.h"

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

namespace retro
{

// A full-window overlay with the PSG's four parts, one panel each from the top: tones 1-3 (MIDI
// 7-9) and the noise (MIDI 10). A panel has the part's name and MIDI channel, a light while it
// sounds, its sound (a click opens the built-in sounds), mute and solo, its volume envelope drawn
// as the stepped curve the chip plays (one step per video frame: key down, held, key up), and the
// sound's settings as numbers stepped with < and > (the wheel too): attack, decay, sustain,
// release, velocity and the frame rate, and for the noise part its type and shift rate.
//
// Like the other screens it keeps nothing of its own: it reads through Access when it opens, after
// every change and on a timer while it is visible, and writes every change straight out.
class PsgScreen : public OverlayFrame
{
public:
    static constexpr int numParts = performance::numPsgParts;
    static constexpr int refreshIntervalMs = 100;

    // A sound's settings, as the panels show them left to right, top to bottom.
    enum Control { attackControl, decayControl, sustainControl, releaseControl, velocityControl, framesControl,
                   noiseTypeControl, noiseRateControl, numControls };

    // What the screen needs of the processor; any may be empty.
    struct Access
    {
        std::function<performance::PsgSound (int part)> sound;
        std::function<void (int part, const performance::PsgSound&)> setSound;
        std::function<uint8_t()> muted;   // bit n: part n
        std::function<uint8_t()> soloed;
        std::function<void (uint8_t muted, uint8_t soloed)> setMix;
        std::function<uint8_t()> sounding;
        std::function<performance::Settings()> settings; // whether the PSG plays, and the kit
    };

    // What the screen shows, as last read.
    struct Shown
    {
        std::array<performance::PsgSound, (size_t) numParts> sounds {};
        uint8_t muted = 0, soloed = 0, sounding = 0;
        bool psgOn = false, drumsOn = false;

        bool operator== (const Shown&) const = default;
    };

    // Hover items: part * partItemStride + one of these (a control's < and > and its number at
    // controlItemBase + control * controlItemStride + 0, 1, 2).
    static constexpr int partItemStride = 100;
    static constexpr int soundItem = 90;
    static constexpr int muteItem = 91;
    static constexpr int soloItem = 92;
    static constexpr int controlItemStride = 4;
    static constexpr int stepDownItem = 0;
    static constexpr int stepUpItem = 1;
    static constexpr int valueItem = 2;

    explicit PsgScreen (Access access);
    ~PsgScreen() override;

    void refresh() override;
    const Shown& getShown() const noexcept { return shown; }

    static juce::String partName (int part);    // "TONE 1" .. "NOISE"
    static juce::String channelText (int part); // "MIDI 7" .. "MIDI 10"
    static juce::String controlName (int control);
    // The number or word a control shows for a sound ("250", "-6", "60 HZ", "PERIODIC").
    static juce::String valueText (const performance::PsgSound& sound, int control);
    // The sound one step up (direction > 0) or down; the ends hold, choices go round.
    static performance::PsgSound stepped (performance::PsgSound sound, int control, int direction) noexcept;
    // The built-in sound a part's sound is, by name, or "CUSTOM".
    static juce::String soundName (const performance::PsgSound& sound);
    static int numControlsOf (int part) noexcept { return part == performance::psgNoisePart ? numControls : noiseTypeControl; }

    // The attenuation (0..15) of each video frame of a note played with the sound: held for the
    // attack, the decay and a while longer, then released until silent. keyUpFrame is where the
    // key goes up.
    struct Curve
    {
        std::vector<int8_t> attenuation;
        int keyUpFrame = 0;
    };
    static Curve envelopeCurve (const performance::PsgSound& sound);

    // The actions the clicks run.
    void step (int part, int control, int direction);
    void toggleMute (int part);
    void toggleSolo (int part);
    // The built-in sounds, each item loading its sound into the part.
    juce::PopupMenu soundMenu (int part);

    // Layout, computed from the current size on every call.
    juce::Rectangle<int> getHintBounds() const;
    juce::Rectangle<int> getPartBounds (int part) const;
    juce::Rectangle<int> getNameBounds (int part) const;
    juce::Rectangle<int> getLampBounds (int part) const;
    juce::Rectangle<int> getSoundBounds (int part) const;
    juce::Rectangle<int> getMuteBounds (int part) const;
    juce::Rectangle<int> getSoloBounds (int part) const;
    juce::Rectangle<int> getEnvelopeBounds (int part) const;
    // A control's whole box (its name above, < number >), and its pieces; empty when the part
    // has no such control.
    juce::Rectangle<int> getControlBounds (int part, int control) const;
    juce::Rectangle<int> getStepperBounds (int part, int control, int direction) const;
    juce::Rectangle<int> getValueBounds (int part, int control) const;
    int partAt (juce::Point<int> position) const;

    // The hover tips, set by BrakkaTooltips in the current language.
    struct Tip
    {
        juce::String text;
        void setTooltip (const juce::String& newText) { text = newText; }
        const juce::String& getTooltip() const noexcept { return text; }
    };
    enum TipKind { partTip, soundTip, muteTip, soloTip, envelopeTip, numFixedTips };
    Tip& getTip (TipKind kind) noexcept { return fixedTips[(size_t) juce::jlimit (0, numFixedTips - 1, (int) kind)]; }
    Tip& getControlTip (int control) noexcept { return controlTips[(size_t) juce::jlimit (0, numControls - 1, control)]; }
    juce::String getTooltipAt (juce::Point<int> position) const override;

    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;

private:
    void paintContent (juce::Graphics& g) override;
    int hitTestContent (juce::Point<int> position) const override;
    void contentClicked (int item, const juce::MouseEvent& e) override;
    void drawPart (juce::Graphics& g, int part);
    void drawEnvelope (juce::Graphics& g, int part);
    void drawControl (juce::Graphics& g, int part, int control);
    void writeSound (int part, const performance::PsgSound& sound);
    void writeMix (uint8_t muted, uint8_t soloed);
    int controlWidth (int control) const noexcept;
    int controlsWidth() const noexcept;

    Access access;
    Shown shown;
    std::array<Curve, (size_t) numParts> curves;
    std::array<Tip, (size_t) numFixedTips> fixedTips;
    std::array<Tip, (size_t) numControls> controlTips;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PsgScreen)
};

} // namespace retro
