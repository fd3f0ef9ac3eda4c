#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "OverlayFrame.h"
#include "PerformanceSettings.h"

#include <array>
#include <cstdint>
#include <functional>

namespace retro
{

// A full-window overlay with General MIDI mode's sixteen MIDI channels, in two columns of eight:
// each with its number, a light while it sounds, its program and the name of what it plays, and
// mute and solo. Above them, the nine voices the channels share (FM channels 1-6 and the PSG's
// three squares), each lit while a note holds it, and the bank the programs come from: a WOPN
// bank opened from the header, or the built-in map.
//
// Like the other screens it keeps nothing of its own: it reads through Access when it opens, after
// every change and on a timer while it is visible, and writes every change straight out. Opening
// a bank is the owner's (a file chooser, then the processor); the screen only asks for it.
class GmScreen : public OverlayFrame
{
public:
    static constexpr int numChannels = 16;
    static constexpr int numFmVoices = 6;
    static constexpr int numVoices = 9;
    static constexpr int percussionChannel = 9; // MIDI 10
    static constexpr int columns = 2;
    static constexpr int rowsPerColumn = numChannels / columns;
    static constexpr int refreshIntervalMs = 100;

    // What the screen needs of the processor; any may be empty.
    struct Access
    {
        std::function<int (int channel)> program;              // 0..127
        std::function<juce::String (int channel)> soundName;
        std::function<uint16_t()> sounding;                     // bit n: MIDI channel n + 1
        std::function<uint16_t()> busyVoices;                   // bits 0-5 FM 1-6, 6-8 PSG 1-3
        std::function<uint16_t()> muted;
        std::function<uint16_t()> soloed;
        std::function<void (uint16_t muted, uint16_t soloed)> setMix;
        std::function<juce::String()> bankName;                 // empty: the built-in map
        std::function<void()> openBank;
        std::function<void()> useBuiltIn;
        std::function<performance::Settings()> settings;        // the mode, and which voices exist
    };

    // What the screen shows, as last read.
    struct Shown
    {
        std::array<int, (size_t) numChannels> programs {};
        std::array<juce::String, (size_t) numChannels> names;
        uint16_t sounding = 0, busy = 0, muted = 0, soloed = 0;
        juce::String bankName;
        performance::Settings settings;

        bool gmOn() const noexcept { return settings.mode == performance::Mode::gm; }
        bool operator== (const Shown&) const = default;
    };

    // Hover items: channel * channelItemStride + one of these.
    static constexpr int channelItemStride = 10;
    static constexpr int muteItem = 1;
    static constexpr int soloItem = 2;
    // The header buttons, left of the close box.
    static constexpr int builtInButton = 0;
    static constexpr int openBankButton = 1;
    static constexpr int hoverBuiltInButton = firstHeaderItem - builtInButton;
    static constexpr int hoverOpenBankButton = firstHeaderItem - openBankButton;

    explicit GmScreen (Access access);
    ~GmScreen() override;

    void refresh() override;
    const Shown& getShown() const noexcept { return shown; }

    static juce::String channelText (int channel);  // "1" .. "16"
    // "001" .. "128" as GM counts them; "KIT" for MIDI 10, whose program picks no sound here.
    static juce::String programText (int channel, int program);
    static juce::String voiceName (int voice);      // "FM 1" .. "FM 6", "PSG 1" .. "PSG 3"
    static juce::String voiceNumber (int voice);    // within its chip: "1" .. "6", "1" .. "3"
    // "VOICES 3/9"
    static juce::String voicesText (uint16_t busy);
    // The bank line: "BANK " and its name, or "BUILT-IN GM MAP".
    static juce::String bankText (const juce::String& bankName);
    // Whether the voice plays in GM mode with these settings: channel 6 is the DAC's while the
    // drums are on, channel 3's operators are their own in its special mode, the squares need the PSG.
    static bool voiceAvailable (const performance::Settings& settings, int voice) noexcept;

    // The actions the clicks run.
    void toggleMute (int channel);
    void toggleSolo (int channel);
    void openBank();
    void useBuiltIn();

    // Layout, computed from the current size on every call.
    juce::Rectangle<int> getBankBounds() const;
    juce::Rectangle<int> getHintBounds() const;
    juce::Rectangle<int> getVoicesBounds() const;
    juce::Rectangle<int> getVoiceLampBounds (int voice) const;
    juce::Rectangle<int> getChannelBounds (int channel) const;
    juce::Rectangle<int> getChannelLampBounds (int channel) const;
    juce::Rectangle<int> getProgramBounds (int channel) const;
    juce::Rectangle<int> getNameBounds (int channel) const;
    juce::Rectangle<int> getMuteBounds (int channel) const;
    juce::Rectangle<int> getSoloBounds (int channel) const;
    juce::Rectangle<int> getOpenBankButtonBounds() const { return getHeaderButtonBounds (openBankButton); }
    juce::Rectangle<int> getBuiltInButtonBounds() const { return getHeaderButtonBounds (builtInButton); }
    int channelAt (juce::Point<int> position) const;

    // The hover tips, set by BrakkaTooltips in the current language.
    struct Tip
    {
        juce::String text;
        void setTooltip (const juce::String& newText) { text = newText; }
        const juce::String& getTooltip() const noexcept { return text; }
    };
    enum TipKind { channelTip, muteTip, soloTip, voicesTip, bankTip, openBankTip, builtInTip, numTips };
    Tip& getTip (TipKind kind) noexcept { return tips[(size_t) juce::jlimit (0, numTips - 1, (int) kind)]; }
    juce::String getTooltipAt (juce::Point<int> position) const override;

private:
    void paintContent (juce::Graphics& g) override;
    int hitTestContent (juce::Point<int> position) const override;
    void contentClicked (int item, const juce::MouseEvent& e) override;
    void drawVoices (juce::Graphics& g);
    void drawChannel (juce::Graphics& g, int channel);
    void writeMix (uint16_t muted, uint16_t soloed);
    int textScale() const noexcept;

    Access access;
    Shown shown;
    std::array<Tip, (size_t) numTips> tips;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GmScreen)
};

} // namespace retro
