#include "VezivurEZEditor.h"

#include "AlgorithmDiagrams.h"
#include "BinaryData.h"
#include "FactoryPresets.h"
#include "RetroPalette.h"
#include "TipTexts.h"

#include <cstring>

namespace
{

// The editor's theme: warm amber accents over the console palette.
const AccentColours editorAccents { juce::Colour (0xFFFFAC57u), juce::Colour (0xFFCE5734u),
                                    juce::Colour (0xFFFF7434u) };

struct OperatorKnobInfo
{
    const char* title;
    const char* suffix;
};

// Grid order of an operator panel: the envelope rates first, then level and pitch.
constexpr std::array<OperatorKnobInfo, 9> operatorKnobInfo { {
    { "AR", "ar" }, { "D1R", "d1r" }, { "SL", "sl" },
    { "D2R", "d2r" }, { "RR", "rr" }, { "TL", "tl" },
    { "KS", "ks" }, { "MUL", "mul" }, { "DT", "dt" },
} };

juce::Image decodeImage (const void* data, int size)
{
    // A failed decode leaves an invalid image; paint and the boot screen simply leave it out.
    return juce::ImageFileFormat::loadFrom (data, (size_t) size);
}

} // namespace

//==============================================================================
VezivurEZEditor::VezivurEZEditor (VezivurEZProcessor& p)
    : juce::AudioProcessorEditor (p),
      processor (p),
      lookAndFeel (editorAccents)
{
    setLookAndFeel (&lookAndFeel);
    // paint covers every pixel, so nothing behind the window needs drawing first.
    setOpaque (true);

    logoImage = decodeImage (BinaryData::wordmark_png, BinaryData::wordmark_pngSize);
    bootImage = decodeImage (BinaryData::dog_png, BinaryData::dog_pngSize);

    algorithmValue = processor.parameters.getRawParameterValue ("alg");

    // Filled before the change callback exists, so filling it cannot load a program.
    fillPresetBox();
    presetBox.onChange = [this]
    {
        // Section headings and "nothing selected" have no id; only real items load a program.
        if (const auto id = presetBox.getSelectedId(); id >= 1)
            processor.setCurrentProgram (id - 1);
    };
    addAndMakeVisible (presetBox);
    // Right-clicks on the box (and on its text) reach mouseDown, which opens the sound file menu.
    presetBox.addMouseListener (this, true);

    prevButton.onClick = [this] { processor.setCurrentProgram (previousProgram (processor.getCurrentProgram())); };
    nextButton.onClick = [this] { processor.setCurrentProgram (nextProgram (processor.getCurrentProgram())); };
    addAndMakeVisible (prevButton);
    addAndMakeVisible (nextButton);

    ladderButton.setClickingTogglesState (true);
    ladderButton.setColour (juce::TextButton::buttonColourId, BrakkaLookAndFeel::trackColour);
    ladderButton.setColour (juce::TextButton::buttonOnColourId, BrakkaLookAndFeel::accentDark.withAlpha ((juce::uint8) 0xBF));
    ladderButton.setColour (juce::TextButton::textColourOffId, BrakkaLookAndFeel::outlineColour);
    ladderButton.setColour (juce::TextButton::textColourOnId, juce::Colours::white);
    addAndMakeVisible (ladderButton);
    if (auto* ladder = processor.parameters.getParameter ("ladder"))
        ladderBinding = std::make_unique<fmui::ButtonBinding> (*ladder, ladderButton);

    setupKnob (gainKnob, "gain", "OUTPUT");
    setupKnob (bendKnob, "bendRange", "BEND");

    algorithmSelector = std::make_unique<fmui::AlgorithmSelector> (*processor.parameters.getParameter ("alg"), lookAndFeel);
    addAndMakeVisible (*algorithmSelector);

    algorithmTitle.setText ("ALGORITHM", juce::Colours::white);
    algorithmTitle.justification = juce::Justification::centredLeft;
    addAndMakeVisible (algorithmTitle);

    setupKnob (feedbackKnob, "fb", "FEEDBACK");

    lfoTitle.setText ("LFO", juce::Colours::white);
    lfoTitle.justification = juce::Justification::centredLeft;
    addAndMakeVisible (lfoTitle);

    addAndMakeVisible (lfoOnButton);
    if (auto* lfoOn = processor.parameters.getParameter ("lfoOn"))
        lfoOnBinding = std::make_unique<fmui::ButtonBinding> (*lfoOn, lfoOnButton);

    lfoOnLabel.setText ("ON", juce::dontSendNotification);
    lfoOnLabel.setColour (juce::Label::textColourId, BrakkaLookAndFeel::outlineColour);
    lfoOnLabel.setFont (juce::FontOptions (12.0f));
    addAndMakeVisible (lfoOnLabel);

    addChoices (lfoRateBox, "lfoFreq");
    addAndMakeVisible (lfoRateBox);
    if (auto* lfoFreq = processor.parameters.getParameter ("lfoFreq"))
        lfoRateBinding = std::make_unique<fmui::ComboBoxBinding> (*lfoFreq, lfoRateBox);

    setupKnob (amsKnob, "ams", "AMS");
    setupKnob (pmsKnob, "pms", "PMS");

    registerView = std::make_unique<fmui::RegisterView> (processor, lookAndFeel);
    addAndMakeVisible (*registerView);

    registersTitle.setText ("CHIP REGISTERS", juce::Colours::white);
    registersTitle.justification = juce::Justification::centredLeft;
    addAndMakeVisible (registersTitle);

    for (int t = 0; t < params::numOperators; ++t)
        addOperatorControls (t);

    addAndMakeVisible (tooltips.langSwitch);

    tooltips.add (presetBox, tipTexts::presetBox);
    tooltips.add (prevButton, tipTexts::prevButton);
    tooltips.add (nextButton, tipTexts::nextButton);
    tooltips.add (ladderButton, tipTexts::ladderButton);
    tooltips.add (gainKnob.slider, tipTexts::gainKnob);
    tooltips.add (bendKnob.slider, tipTexts::bendKnob);
    tooltips.add (*algorithmSelector, tipTexts::algorithmSelector);
    tooltips.add (feedbackKnob.slider, tipTexts::feedbackKnob);
    tooltips.add (lfoOnButton, tipTexts::lfoOnButton);
    tooltips.add (lfoRateBox, tipTexts::lfoRateBox);
    tooltips.add (amsKnob.slider, tipTexts::amsKnob);
    tooltips.add (pmsKnob.slider, tipTexts::pmsKnob);
    tooltips.add (*registerView, tipTexts::registerView);

    // One cartridge per family, with the names the host's program list shows.
    auto families = retro::makeShelfFamilies ([this] (int i) { return processor.getProgramName (i); });
    shelf = std::make_unique<retro::CartridgeShelf> (std::move (families),
                                                     [this] (int program) { processor.setCurrentProgram (program); });
    shelf->onClose = [this] { shelf->setVisible (false); };
    addChildComponent (*shelf);

    // Straight to the processor's atomics both ways; the screen keeps no settings of its own.
    performanceScreen = std::make_unique<retro::PerformanceScreen> (
        [this] { return processor.getPerformanceSettings(); },
        [this] (const performance::Settings& settings) { processor.setPerformanceSettings (settings); });
    performanceScreen->onClose = [this] { performanceScreen->setVisible (false); };
    performanceScreen->onOpenDrums = [this] { openDrumScreen(); };
    performanceScreen->onOpenPsg = [this] { openPsgScreen(); };
    performanceScreen->onOpenGm = [this] { openGmScreen(); };
    {
        retro::PerformanceScreen::PartAccess parts;
        parts.selected = [this] { return processor.getSelectedPart(); };
        parts.select = [this] (int part) { selectPart (part); };
        parts.settings = [this] (int part) { return processor.getPartSettings (part); };
        parts.setSettings = [this] (int part, const performance::PartSettings& s) { processor.setPartSettings (part, s); };
        parts.name = [this] (int part) { return processor.getPartName (part); };
        parts.sounding = [this] { return processor.getSoundingChannels(); };
        performanceScreen->setPartAccess (std::move (parts));
    }
    addChildComponent (*performanceScreen);
    for (int row = 0; row < retro::PerformanceScreen::numRows; ++row)
        tooltips.add (performanceScreen->getRowTip (row), tipTexts::performanceRows[(size_t) row]);
    using Extra = retro::PerformanceScreen;
    tooltips.add (performanceScreen->getExtraTip (Extra::partListTip), tipTexts::performancePartList);
    tooltips.add (performanceScreen->getExtraTip (Extra::muteTip), tipTexts::performanceMute);
    tooltips.add (performanceScreen->getExtraTip (Extra::soloTip), tipTexts::performanceSolo);
    tooltips.add (performanceScreen->getExtraTip (Extra::drumsButtonTip), tipTexts::performanceDrums);
    tooltips.add (performanceScreen->getExtraTip (Extra::partRowsTip), tipTexts::performancePartRows);
    tooltips.add (performanceScreen->getExtraTip (Extra::psgButtonTip), tipTexts::performancePsg);
    tooltips.add (performanceScreen->getExtraTip (Extra::gmButtonTip), tipTexts::performanceGm);

    drumScreen = std::make_unique<retro::DrumScreen> ([this] (int pad) { return processor.getDrumPadName (pad); });
    drumScreen->onClose = [this] { drumScreen->setVisible (false); };
    drumScreen->onLoadFile = [this] (int pad, const juce::File& file) { console.loadPad (pad, file); };
    drumScreen->onUseBuiltIn = [this] (int pad) { console.useBuiltIn (pad); };
    drumScreen->isKitPlaying = [this] { return processor.getPerformanceSettings().drums; };
    addChildComponent (*drumScreen);
    tooltips.add (drumScreen->getPadTip(), tipTexts::drumPad);
    tooltips.add (drumScreen->getLimitTip(), tipTexts::drumLimits);

    {
        retro::PsgScreen::Access access;
        access.sound = [this] (int part) { return processor.getPsgSound (part); };
        access.setSound = [this] (int part, const performance::PsgSound& sound) { processor.setPsgSound (part, sound); };
        access.muted = [this] { return processor.getPsgMuted(); };
        access.soloed = [this] { return processor.getPsgSoloed(); };
        access.setMix = [this] (uint8_t muted, uint8_t soloed) { processor.setPsgMix (muted, soloed); };
        access.sounding = [this] { return processor.getSoundingPsg(); };
        access.settings = [this] { return processor.getPerformanceSettings(); };
        psgScreen = std::make_unique<retro::PsgScreen> (std::move (access));
    }
    psgScreen->onClose = [this] { psgScreen->setVisible (false); };
    addChildComponent (*psgScreen);
    using PsgTip = retro::PsgScreen;
    tooltips.add (psgScreen->getTip (PsgTip::partTip), tipTexts::psgPart);
    tooltips.add (psgScreen->getTip (PsgTip::soundTip), tipTexts::psgSound);
    tooltips.add (psgScreen->getTip (PsgTip::muteTip), tipTexts::performanceMute);
    tooltips.add (psgScreen->getTip (PsgTip::soloTip), tipTexts::performanceSolo);
    tooltips.add (psgScreen->getTip (PsgTip::envelopeTip), tipTexts::psgEnvelope);
    for (int control = 0; control < retro::PsgScreen::numControls; ++control)
        tooltips.add (psgScreen->getControlTip (control), tipTexts::psgControls[(size_t) control]);

    {
        retro::GmScreen::Access access;
        access.program = [this] (int channel) { return processor.getGmProgram (channel); };
        access.soundName = [this] (int channel) { return processor.getGmChannelSoundName (channel); };
        access.sounding = [this] { return processor.getGmSoundingChannels(); };
        access.busyVoices = [this] { return processor.getGmBusyVoices(); };
        access.muted = [this] { return processor.getGmMuted(); };
        access.soloed = [this] { return processor.getGmSoloed(); };
        access.setMix = [this] (uint16_t muted, uint16_t soloed) { processor.setGmMix (muted, soloed); };
        access.bankName = [this] { return processor.getGmBankName(); };
        // The chooser answers later; the screen shows the new bank at once rather than next tick.
        access.openBank = [this] { console.chooseGmBank ([this] { gmScreen->refresh(); }); };
        access.useBuiltIn = [this] { console.useBuiltInGmMap(); };
        access.settings = [this] { return processor.getPerformanceSettings(); };
        gmScreen = std::make_unique<retro::GmScreen> (std::move (access));
    }
    gmScreen->onClose = [this] { gmScreen->setVisible (false); };
    addChildComponent (*gmScreen);
    using GmTip = retro::GmScreen;
    tooltips.add (gmScreen->getTip (GmTip::channelTip), tipTexts::gmChannel);
    tooltips.add (gmScreen->getTip (GmTip::muteTip), tipTexts::gmMute);
    tooltips.add (gmScreen->getTip (GmTip::soloTip), tipTexts::gmSolo);
    tooltips.add (gmScreen->getTip (GmTip::voicesTip), tipTexts::gmVoices);
    tooltips.add (gmScreen->getTip (GmTip::bankTip), tipTexts::gmBank);
    tooltips.add (gmScreen->getTip (GmTip::openBankTip), tipTexts::gmOpenBank);
    tooltips.add (gmScreen->getTip (GmTip::builtInTip), tipTexts::gmBuiltIn);

    // P reaches the editor from whichever control has focus, or from the editor itself once a
    // click on the background has given it focus.
    setWantsKeyboardFocus (true);

    shelfButton.onClick = [this] { openShelf(); };
    shelfButton.setColour (juce::TextButton::buttonColourId, retro::retroColour (52, 52, 87));
    addAndMakeVisible (shelfButton);
    tooltips.add (shelfButton, tipTexts::shelfButton);

    if (! retro::bootShown)
    {
        bootScreen = std::make_unique<retro::BootScreen> (bootImage);

        // The screen hides itself before calling this, and must not be deleted from inside its
        // own callback: the deletion is posted, and skipped if the window has closed meanwhile.
        bootScreen->onFinished = [safeThis = juce::Component::SafePointer<VezivurEZEditor> (this)]
        {
            juce::MessageManager::callAsync ([safeThis]
                                             {
                                                 if (auto* editor = safeThis.getComponent())
                                                     editor->bootScreen.reset();
                                             });
        };
        addAndMakeVisible (*bootScreen);
    }

    setSize (defaultWidth, defaultHeight);
    setResizable (true, true);
    setResizeLimits (minimumWidth, minimumHeight, maximumWidth, maximumHeight);

    // The corner grip is kept above ordinary children; the boot screen must still cover it, or
    // the grip would be drawn over the animation.
    if (bootScreen != nullptr)
    {
        bootScreen->setAlwaysOnTop (true);
        bootScreen->toFront (false);
    }

    // The roles are right from the first frame rather than one tick later, and the live views
    // are drawn with what they show now when the window first appears.
    refreshOperatorRoles();
    refreshLiveViews();
    startTimer (refreshIntervalMs);
}

VezivurEZEditor::~VezivurEZEditor()
{
    stopTimer();
    // The look-and-feel is a member: no child may still point at it when the members go.
    setLookAndFeel (nullptr);
}

//==============================================================================
void VezivurEZEditor::addOperatorControls (int t)
{
    auto& op = operators[(size_t) t];

    op.envelope = std::make_unique<fmui::EnvelopeView> (processor.parameters, t);
    addAndMakeVisible (*op.envelope);

    for (size_t k = 0; k < operatorKnobInfo.size(); ++k)
    {
        setupKnob (op.knobs[k], operatorParameterId (t, operatorKnobInfo[k].suffix), operatorKnobInfo[k].title);
        tooltips.add (op.knobs[k].slider, tipTexts::operatorKnobs[k]);
    }

    addAndMakeVisible (op.amButton);
    if (auto* am = processor.parameters.getParameter (operatorParameterId (t, "am")))
        op.amBinding = std::make_unique<fmui::ButtonBinding> (*am, op.amButton);

    op.amLabel.setText ("AM", juce::dontSendNotification);
    op.amLabel.setColour (juce::Label::textColourId, BrakkaLookAndFeel::outlineColour);
    op.amLabel.setFont (juce::FontOptions (12.0f));
    addAndMakeVisible (op.amLabel);

    const auto ssgId = operatorParameterId (t, "ssg");
    addChoices (op.ssgBox, ssgId);
    addAndMakeVisible (op.ssgBox);
    if (auto* ssg = processor.parameters.getParameter (ssgId))
        op.ssgBinding = std::make_unique<fmui::ComboBoxBinding> (*ssg, op.ssgBox);

    op.roleLabel.justification = juce::Justification::centredRight;
    addAndMakeVisible (op.roleLabel);

    tooltips.add (*op.envelope, tipTexts::envelope);
    tooltips.add (op.amButton, tipTexts::amButton);
    tooltips.add (op.ssgBox, tipTexts::ssgBox);
}

void VezivurEZEditor::addChoices (juce::ComboBox& box, const juce::String& parameterId)
{
    // A missing parameter leaves the list empty rather than failing.
    if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (processor.parameters.getParameter (parameterId)))
        box.addItemList (choice->choices, 1);
}

void VezivurEZEditor::setupKnob (LabelledKnob& knob, const juce::String& parameterId, const juce::String& title)
{
    knob.slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    knob.slider.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 48, 15);
    addAndMakeVisible (knob.slider);

    knob.title.setText (title, retro::retroColour (206, 206, 255));
    addAndMakeVisible (knob.title);

    if (auto* parameter = processor.parameters.getParameter (parameterId))
        knob.binding = std::make_unique<fmui::SliderBinding> (*parameter, knob.slider);
}

void VezivurEZEditor::fillPresetBox()
{
    presetBox.clear (juce::dontSendNotification);

    const char* previousFamily = nullptr;

    for (int i = 0; i < numFactoryPresets; ++i)
    {
        const auto& preset = factoryPresets[(size_t) i];

        if (previousFamily == nullptr || std::strcmp (previousFamily, preset.familyName) != 0)
        {
            const auto family = juce::String::fromUTF8 (preset.familyName);
            if (family.isNotEmpty())
                presetBox.addSectionHeading (family);
        }
        previousFamily = preset.familyName;

        if (const auto name = processor.getProgramName (i); name.isNotEmpty())
            presetBox.addItem (name, i + 1);
    }

    const auto current = processor.getCurrentProgram();
    presetBox.setSelectedId (programItemId (current), juce::dontSendNotification);
    lastProgram = current;
}

void VezivurEZEditor::openShelf()
{
    shelf->currentProgram = processor.getCurrentProgram();
    shelf->repaint();
    shelf->setVisible (true);
    shelf->toFront (true);
    // Escape closes the shelf; focus can only go to a component that is on screen.
    if (shelf->isShowing())
        shelf->grabKeyboardFocus();
}

void VezivurEZEditor::openPerformanceScreen()
{
    // Showing it reads the processor's settings; it goes above the shelf if that is open too.
    performanceScreen->setVisible (true);
    performanceScreen->toFront (true);
    if (performanceScreen->isShowing())
        performanceScreen->grabKeyboardFocus();
}

void VezivurEZEditor::openDrumScreen()
{
    // Above the performance screen it may be opened from, so Escape leads back there.
    drumScreen->setVisible (true);
    drumScreen->toFront (true);
    if (drumScreen->isShowing())
        drumScreen->grabKeyboardFocus();
}

void VezivurEZEditor::openPsgScreen()
{
    // Above the performance screen it may be opened from, so Escape leads back there.
    psgScreen->setVisible (true);
    psgScreen->toFront (true);
    if (psgScreen->isShowing())
        psgScreen->grabKeyboardFocus();
}

void VezivurEZEditor::openGmScreen()
{
    // Above the performance screen it may be opened from, so Escape leads back there.
    gmScreen->setVisible (true);
    gmScreen->toFront (true);
    if (gmScreen->isShowing())
        gmScreen->grabKeyboardFocus();
}

void VezivurEZEditor::selectPart (int part)
{
    processor.selectPart (part);
    // The controls show the part's sound at once rather than on the next tick.
    timerCallback();
}

juce::PopupMenu VezivurEZEditor::programMenuItems()
{
    juce::PopupMenu items;
    // A menu runs an item's action only when the item has an id; this one is outside the sound
    // file menu's own ids, so that menu leaves it alone.
    juce::PopupMenu::Item performanceItem (juce::String::fromUTF8 ("Performance\xe2\x80\xa6"));
    performanceItem.itemID = 900;
    performanceItem.shortcutKeyDescription = "P";
    // The menu calls back after it has closed, by which time the window may have gone.
    performanceItem.action = [safeThis = juce::Component::SafePointer<VezivurEZEditor> (this)]
    {
        if (auto* editor = safeThis.getComponent())
            editor->openPerformanceScreen();
    };
    items.addItem (std::move (performanceItem));

    juce::PopupMenu::Item drumsItem (juce::String::fromUTF8 ("Drums\xe2\x80\xa6"));
    drumsItem.itemID = 901;
    drumsItem.action = [safeThis = juce::Component::SafePointer<VezivurEZEditor> (this)]
    {
        if (auto* editor = safeThis.getComponent())
            editor->openDrumScreen();
    };
    items.addItem (std::move (drumsItem));

    juce::PopupMenu::Item psgItem (juce::String::fromUTF8 ("PSG\xe2\x80\xa6"));
    psgItem.itemID = psgItemId;
    psgItem.action = [safeThis = juce::Component::SafePointer<VezivurEZEditor> (this)]
    {
        if (auto* editor = safeThis.getComponent())
            editor->openPsgScreen();
    };
    items.addItem (std::move (psgItem));

    juce::PopupMenu::Item gmItem (juce::String::fromUTF8 ("GM\xe2\x80\xa6"));
    gmItem.itemID = gmItemId;
    gmItem.action = [safeThis = juce::Component::SafePointer<VezivurEZEditor> (this)]
    {
        if (auto* editor = safeThis.getComponent())
            editor->openGmScreen();
    };
    items.addItem (std::move (gmItem));

    items.addItem (console.vgmMenuItem());

    // How the chip's stream reaches the host's rate: ticked, the band-limited resampler.
    juce::PopupMenu::Item hqItem ("HQ resampling");
    hqItem.itemID = hqResamplingItemId;
    hqItem.isTicked = processor.isHqResampling();
    hqItem.action = [safeThis = juce::Component::SafePointer<VezivurEZEditor> (this)]
    {
        if (auto* editor = safeThis.getComponent())
            editor->processor.setHqResampling (! editor->processor.isHqResampling());
    };
    items.addItem (std::move (hqItem));
    return items;
}

bool VezivurEZEditor::keyPressed (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    const auto isP = juce::CharacterFunctions::toLowerCase ((juce::juce_wchar) key.getKeyCode()) == 'p';

    if (! isP || mods.isShiftDown() || mods.isAltDown())
        return false;

    openPerformanceScreen();
    return true;
}

int VezivurEZEditor::programItemId (int program) noexcept
{
    // A restored state may carry any number at all; outside the factory range no item matches
    // (id 0 selects nothing), and program + 1 must not overflow on the way.
    return juce::isPositiveAndBelow (program, numFactoryPresets) ? program + 1 : 0;
}

int VezivurEZEditor::previousProgram (int current) noexcept
{
    if (! juce::isPositiveAndBelow (current, numFactoryPresets))
        return numFactoryPresets - 1;
    return (current + numFactoryPresets - 1) % numFactoryPresets;
}

int VezivurEZEditor::nextProgram (int current) noexcept
{
    if (! juce::isPositiveAndBelow (current, numFactoryPresets))
        return 0;
    return (current + 1) % numFactoryPresets;
}

int VezivurEZEditor::currentAlgorithm() const noexcept
{
    // Truncated, not rounded, and clamped: a value read mid-automation may lie between steps.
    const auto value = algorithmValue != nullptr ? algorithmValue->load (std::memory_order_relaxed) : 0.0f;
    return juce::jlimit (0, 7, (int) value);
}

//==============================================================================
void VezivurEZEditor::timerCallback()
{
    // Programs change from the host, MIDI, the shelf and the buttons; all of them reach the list
    // here, without the list calling back into the processor.
    if (const auto current = processor.getCurrentProgram(); current != lastProgram)
    {
        lastProgram = current;
        presetBox.setSelectedId (programItemId (current), juce::dontSendNotification);
    }

    refreshControls();
    refreshOperatorRoles();
    refreshLiveViews();
    soundFiles.tick();
    console.tick();
}

void VezivurEZEditor::refreshControls()
{
    // Host automation changes parameters on the audio thread; the bindings leave that thread
    // alone and the controls catch up here.
    for (auto* knob : { &gainKnob, &bendKnob, &feedbackKnob, &amsKnob, &pmsKnob })
        if (knob->binding != nullptr)
            knob->binding->refresh();

    for (auto& op : operators)
    {
        for (auto& knob : op.knobs)
            if (knob.binding != nullptr)
                knob.binding->refresh();
        if (op.amBinding != nullptr)
            op.amBinding->refresh();
        if (op.ssgBinding != nullptr)
            op.ssgBinding->refresh();
    }

    for (auto* button : { ladderBinding.get(), lfoOnBinding.get() })
        if (button != nullptr)
            button->refresh();
    if (lfoRateBinding != nullptr)
        lfoRateBinding->refresh();

    algorithmSelector->refresh();
}

namespace
{
bool sameEnvelope (const fmui::EnvelopeValues& a, const fmui::EnvelopeValues& b) noexcept
{
    return a.ar == b.ar && a.d1r == b.d1r && a.sl == b.sl && a.d2r == b.d2r && a.rr == b.rr && a.tl == b.tl;
}
} // namespace

void VezivurEZEditor::refreshLiveViews()
{
    // Each view is repainted when what it shows has changed since it was last asked to: the
    // envelope's six values, any byte of the register snapshot, the blink of the algorithm
    // marker. (The selector repaints itself when the algorithm changes.)
    for (size_t t = 0; t < operators.size(); ++t)
    {
        auto& view = *operators[t].envelope;
        if (const auto values = view.readValues(); ! sameEnvelope (values, shownEnvelopes[t]))
        {
            shownEnvelopes[t] = values;
            view.repaint();
        }
    }

    // Without running audio nothing writes the patch; the view still follows the sound.
    processor.showPatchWhileStopped();
    // Only the rows whose bytes changed: while a host automates, that is one or two of ten, and
    // the other channels' writes (the other voices, key-ons, pitches) change nothing shown.
    std::array<bool, std::tuple_size_v<fmui::RegisterRows>> rowsChanged {};
    for (size_t address = 0; address < shownRegisters.size(); ++address)
    {
        const auto value = processor.registerSnapshot[address].load (std::memory_order_relaxed);
        if (value == shownRegisters[address])
            continue;
        shownRegisters[address] = value;
        if (const auto row = fmui::RegisterView::rowShowing ((int) address); row >= 0)
            rowsChanged[(size_t) row] = true;
    }
    // The PSG's rows come and go with the PSG, and change the height of all the others.
    const auto psgOn = processor.getPerformanceSettings().psg;
    const auto psgRegisters = psgOn ? fmui::psgRegisterRows (processor.getPsgRegisters()) : fmui::PsgRegisterRows {};
    auto psgShownChanged = psgOn != shownPsgOn;
    for (size_t i = 0; i < psgRegisters.size(); ++i)
        psgShownChanged = psgShownChanged || psgRegisters[i].label + psgRegisters[i].value != shownPsgRows[i];
    if (psgShownChanged)
    {
        shownPsgOn = psgOn;
        for (size_t i = 0; i < psgRegisters.size(); ++i)
            shownPsgRows[i] = psgRegisters[i].label + psgRegisters[i].value;
        registerView->repaint();
    }
    else
    {
        for (size_t row = 0; row < rowsChanged.size(); ++row)
            if (rowsChanged[row])
                registerView->repaint (registerView->rowRepaintArea ((int) row));
    }

    // The blinking marker lives in the selected algorithm's cell; only that cell changes.
    if (const auto marker = fmui::AlgorithmSelector::isMarkerVisible (juce::Time::getMillisecondCounter()); marker != shownMarker)
    {
        shownMarker = marker;
        algorithmSelector->repaint (algorithmSelector->getCellBounds (algorithmSelector->getSelected()).getSmallestIntegerContainer());
    }
}

void VezivurEZEditor::refreshOperatorRoles()
{
    const auto algorithm = currentAlgorithm();
    static const auto carrierColour = retro::retroColour (255, 87, 52);
    static const auto modulatorColour = retro::retroColour (116, 116, 172);

    for (int t = 0; t < params::numOperators; ++t)
    {
        auto& op = operators[(size_t) t];
        const auto carrier = fmui::isCarrier (algorithm, t);

        // Repaints only when the text or colour changes.
        op.roleLabel.setText (carrier ? "CARRIER" : "MODULATOR", carrier ? carrierColour : modulatorColour);

        if (op.envelope->carrier != carrier)
        {
            op.envelope->carrier = carrier;
            // The panel outline shows the role; only this panel needs redrawing.
            repaint (op.area);
        }
    }
}
