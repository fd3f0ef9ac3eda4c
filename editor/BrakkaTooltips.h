#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "BrakkaLangSwitch.h"
#include "TipTexts.h"

#include <cstdint>
#include <functional>
#include <vector>

// Hover tips in English or Spanish for every control of the editor. Owns the editor's tooltip
// window and the footer language switch; remembers each control with both texts so that a click
// on the switch changes every tip at once. The chosen language is kept in a small per-user
// settings file shared by the maker's plug-ins, so the next editor opens in it.
//
// Message thread only. Registered controls must outlive this object (the editor builds it last,
// so it is destroyed first).
class BrakkaTooltips
{
public:
    explicit BrakkaTooltips (juce::Component& parent);

    // Registers a control and gives it the tip of the current language at once. An empty Spanish
    // text means the English one is shown in both languages.
    template <typename Control>
        requires requires (Control& c, const juce::String& s) { c.setTooltip (s); }
    void add (Control& control, const juce::String& english, const juce::String& spanish)
    {
        addEntry ([&control] (const juce::String& text) { control.setTooltip (text); }, english, spanish);
    }

    template <typename Control>
    void add (Control& control, const TipText& text)
    {
        add (control, text.englishText(), text.spanishText());
    }

    // Flips the language, saves it, and re-tips every registered control. Run by the switch.
    void toggleLanguage();

    // 0 = English, 1 = Spanish.
    int getLanguage() const noexcept { return language; }

    // Rewrites the settings file with the language. Returns false when it could not be written,
    // in which case the file is left as it was.
    static bool saveLanguage (int language);

    // "suite-settings.txt" in the folder "brakkalabs" of the per-user application-data folder.
    static juce::File settingsFile();

    // Points settingsFile() at another application-data folder for as long as it lives, so tests
    // (and tools) never read or write the real user's settings. Nests; message thread only.
    class ScopedSettingsFolder
    {
    public:
        explicit ScopedSettingsFolder (const juce::File& applicationDataFolder);
        ~ScopedSettingsFolder();

    private:
        juce::File previous;
        bool hadPrevious;

        JUCE_DECLARE_NON_COPYABLE (ScopedSettingsFolder)
    };

    struct TipEntry
    {
        std::function<void (const juce::String&)> setter;
        juce::String english;
        juce::String spanish;
    };

    const std::vector<TipEntry>& getEntries() const noexcept { return entries; }

private:
    void addEntry (std::function<void (const juce::String&)> setter, const juce::String& english, const juce::String& spanish);
    void applyLanguage (const TipEntry& entry) const;
    static int loadLanguage();

    juce::TooltipWindow window;
    int32_t language = 0;

public:
    // Placed in the footer by the editor.
    BrakkaLangSwitch langSwitch;

private:
    std::vector<TipEntry> entries;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BrakkaTooltips)
};
