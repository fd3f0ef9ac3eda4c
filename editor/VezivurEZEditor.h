#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "AlgorithmSelector.h"
#include "BootScreen.h"
#include "BrakkaLedButton.h"
#include "BrakkaTooltips.h"
#include "CartridgeShelf.h"
#include "ConsoleActions.h"
#include "DrumScreen.h"
#include "EnvelopeView.h"
#include "FMLookAndFeel.h"
#include "GmScreen.h"
#include "ParameterBinding.h"
#include "PerformanceScreen.h"
#include "PsgScreen.h"
#include "PixelLabel.h"
#include "RegisterView.h"
#include "SoundFileActions.h"
#include "VezivurEZProcessor.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>

// The instrument's window: every control bound to its parameter, the factory program list, the
// live views of the patch, the cartridge shelf, the performance screen with multi mode's parts,
// the drum, PSG and General MIDI screens and, for the first window of a session, the boot animation. Everything here runs on the message thread; the audio thread is only ever read
// through atomics (parameter values, the register snapshot, the current program).
class VezivurEZEditor : public juce::AudioProcessorEditor,
                        public juce::FileDragAndDropTarget,
                        private juce::Timer
{
public:
    static constexpr int defaultWidth = 1200;
    static constexpr int defaultHeight = 780;
    static constexpr int minimumWidth = 1100;
    static constexpr int minimumHeight = 740;
    static constexpr int maximumWidth = 1800;
    static constexpr int maximumHeight = 1150;
    static constexpr int refreshIntervalMs = 50;

    explicit VezivurEZEditor (VezivurEZProcessor& p);
    ~VezivurEZEditor() override;

    void paint (juce::Graphics& g) override;
    void paintOverChildren (juce::Graphics& g) override;
    void resized() override;

    // A sound file dropped anywhere on the window loads its sound; while a readable one hovers,
    // the window says so over everything else (no control is added). Over the performance
    // screen in multi mode a sound dropped on a part goes into that part, and while the drum
    // screen is open a WAV file dropped on a pad goes onto that pad; the target is framed while
    // the file hovers.
    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void fileDragEnter (const juce::StringArray& files, int x, int y) override;
    void fileDragMove (const juce::StringArray& files, int x, int y) override;
    void fileDragExit (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;

    // Right-click on the program box opens the sound file menu, which also leads to the
    // performance screen.
    void mouseDown (const juce::MouseEvent& e) override;

    // P, or Ctrl+P (Cmd+P on a Mac), opens the performance screen.
    bool keyPressed (const juce::KeyPress& key) override;

    // The 50 ms refresh: program selection, operator roles and the live views. Public so that
    // whoever drives the editor without a message loop (tests, benchmarks, picture tools) can
    // run one tick deterministically.
    void timerCallback() override;

    // Where "<" and ">" go from the current program. Inside the factory range they step with
    // wrap-around; from a program outside it (a state saved by something else) they land on
    // the last and the first program, so both buttons always lead back into the list.
    static int previousProgram (int current) noexcept;
    static int nextProgram (int current) noexcept;

    // The program list's item id for a program: program + 1, or 0 (nothing) outside 0..45.
    static int programItemId (int program) noexcept;

private:
    // A rotary knob with its pixel-font title above it.
    struct LabelledKnob
    {
        juce::Slider slider;
        retro::PixelLabel title { juce::String(), juce::Colours::white };
        std::unique_ptr<fmui::SliderBinding> binding;
    };

    // Everything of one FM operator.
    struct OperatorPanel
    {
        std::unique_ptr<fmui::EnvelopeView> envelope;
        std::array<LabelledKnob, 9> knobs; // AR D1R SL D2R RR TL KS MUL DT
        BrakkaLedButton amButton;
        juce::Label amLabel;
        retro::PixelLabel roleLabel { juce::String(), juce::Colours::white };
        juce::ComboBox ssgBox;
        std::unique_ptr<fmui::ButtonBinding> amBinding;
        std::unique_ptr<fmui::ComboBoxBinding> ssgBinding;
        juce::Rectangle<int> area;
    };

    void setupKnob (LabelledKnob& knob, const juce::String& parameterId, const juce::String& title);
    void layoutKnob (LabelledKnob& knob, juce::Rectangle<int> r);
    void fillPresetBox();
    void openShelf();
    void openPerformanceScreen();
    void openDrumScreen();
    void openPsgScreen();
    void openGmScreen();
    void selectPart (int part);
    // Frames the part or pad a hovering file would land on; false when no screen takes drops.
    bool showDropTarget (const juce::StringArray& files, int x, int y);
    // The WOPN bank among dropped files when it goes to General MIDI, else empty.
    juce::String gmBankIn (const juce::StringArray& files) const;
    // What the program box's menu offers beside the sound files.
    juce::PopupMenu programMenuItems();
    static constexpr int hqResamplingItemId = 904;
    static constexpr int psgItemId = 905;
    static constexpr int gmItemId = 906;
    void addOperatorControls (int operatorIndex);
    void addChoices (juce::ComboBox& box, const juce::String& parameterId);
    void refreshControls();
    void refreshOperatorRoles();
    void refreshLiveViews();
    int currentAlgorithm() const noexcept;
    static int carrierMask (int algorithm) noexcept;
    void paintBackground (juce::Graphics& g, int carriers) const;

    VezivurEZProcessor& processor;
    retro::FMLookAndFeel lookAndFeel;
    juce::Image logoImage;
    juce::Image bootImage;

    juce::Rectangle<int> headerArea, algorithmArea, lfoArea, registersArea, logoArea;

    juce::ComboBox presetBox;
    juce::TextButton shelfButton { "CARTUCHOS" };
    std::unique_ptr<retro::CartridgeShelf> shelf;
    std::unique_ptr<retro::PerformanceScreen> performanceScreen;
    std::unique_ptr<retro::DrumScreen> drumScreen;
    std::unique_ptr<retro::PsgScreen> psgScreen;
    std::unique_ptr<retro::GmScreen> gmScreen;
    std::unique_ptr<retro::BootScreen> bootScreen;
    juce::TextButton prevButton { "<" };
    juce::TextButton nextButton { ">" };
    juce::TextButton ladderButton { "MD1 DAC" };
    std::unique_ptr<fmui::ButtonBinding> ladderBinding;

    LabelledKnob gainKnob, bendKnob, feedbackKnob, amsKnob, pmsKnob;

    std::unique_ptr<fmui::AlgorithmSelector> algorithmSelector;
    retro::PixelLabel algorithmTitle { juce::String(), juce::Colours::white };
    retro::PixelLabel lfoTitle { juce::String(), juce::Colours::white };
    retro::PixelLabel registersTitle { juce::String(), juce::Colours::white };

    BrakkaLedButton lfoOnButton;
    juce::Label lfoOnLabel;
    juce::ComboBox lfoRateBox;
    std::unique_ptr<fmui::ButtonBinding> lfoOnBinding;
    std::unique_ptr<fmui::ComboBoxBinding> lfoRateBinding;

    std::unique_ptr<fmui::RegisterView> registerView;

    std::array<OperatorPanel, 4> operators;

    int32_t lastProgram = -1;

    // "alg" is read by the timer and by paint; looked up once.
    std::atomic<float>* algorithmValue = nullptr;

    // What the live views last showed, so the tick repaints only the views whose picture
    // changed: an idle window costs next to nothing.
    std::array<fmui::EnvelopeValues, 4> shownEnvelopes {};
    std::array<uint8_t, 256> shownRegisters {};
    bool shownPsgOn = false;
    std::array<juce::String, std::tuple_size_v<fmui::PsgRegisterRows>> shownPsgRows;
    bool shownMarker = false;

    // The background as last painted, and what it depends on.
    struct BackgroundKey
    {
        int width = 0, height = 0;
        float scale = 0.0f;
        int carriers = -1;
        bool logo = false;
        juce::uint32 accent = 0;

        bool operator== (const BackgroundKey&) const = default;
    };

    juce::Image backgroundCache;
    BackgroundKey backgroundKey;

    fmui::SoundFileActions soundFiles { processor, processor.parameters, *this };
    fmui::ConsoleActions console { processor, soundFiles, *this };
    bool fileHovering = false;
    bool droppingGmBank = false;

    // Built last so that it is destroyed first: it refers to the controls registered with it.
    BrakkaTooltips tooltips { *this };

    friend struct EditorTestAccess;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VezivurEZEditor)
};
