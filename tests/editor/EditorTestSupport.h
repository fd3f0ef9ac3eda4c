#pragma once

#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include "VezivurEZEditor.h"
#include "VezivurEZProcessor.h"

#include <functional>
#include <memory>

// The message loop is JUCE-internal; the tests drive it by hand to deliver posted calls.
namespace juce::detail
{
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

// Reaches the editor's private members from tests.
struct EditorTestAccess
{
    explicit EditorTestAccess (VezivurEZEditor& e) : ed (e) {}

    using LabelledKnob = VezivurEZEditor::LabelledKnob;
    using OperatorPanel = VezivurEZEditor::OperatorPanel;

    juce::ComboBox& presetBox() { return ed.presetBox; }
    juce::TextButton& shelfButton() { return ed.shelfButton; }
    juce::TextButton& prevButton() { return ed.prevButton; }
    juce::TextButton& nextButton() { return ed.nextButton; }
    juce::TextButton& ladderButton() { return ed.ladderButton; }
    retro::CartridgeShelf* shelf() { return ed.shelf.get(); }
    retro::BootScreen* bootScreen() { return ed.bootScreen.get(); }
    retro::PerformanceScreen* performanceScreen() { return ed.performanceScreen.get(); }
    retro::DrumScreen* drumScreen() { return ed.drumScreen.get(); }
    retro::PsgScreen* psgScreen() { return ed.psgScreen.get(); }
    retro::GmScreen* gmScreen() { return ed.gmScreen.get(); }
    void refreshLiveViews() { ed.refreshLiveViews(); }
    fmui::ConsoleActions& console() { return ed.console; }
    juce::PopupMenu programMenuItems() { return ed.programMenuItems(); }
    LabelledKnob& gainKnob() { return ed.gainKnob; }
    LabelledKnob& bendKnob() { return ed.bendKnob; }
    LabelledKnob& feedbackKnob() { return ed.feedbackKnob; }
    LabelledKnob& amsKnob() { return ed.amsKnob; }
    LabelledKnob& pmsKnob() { return ed.pmsKnob; }
    fmui::AlgorithmSelector& algorithmSelector() { return *ed.algorithmSelector; }
    retro::PixelLabel& algorithmTitle() { return ed.algorithmTitle; }
    retro::PixelLabel& lfoTitle() { return ed.lfoTitle; }
    retro::PixelLabel& registersTitle() { return ed.registersTitle; }
    BrakkaLedButton& lfoOnButton() { return ed.lfoOnButton; }
    juce::Label& lfoOnLabel() { return ed.lfoOnLabel; }
    juce::ComboBox& lfoRateBox() { return ed.lfoRateBox; }
    fmui::RegisterView& registerView() { return *ed.registerView; }
    OperatorPanel& op (int t) { return ed.operators[(size_t) t]; }
    BrakkaTooltips& tooltips() { return ed.tooltips; }
    fmui::SoundFileActions& soundFiles() { return ed.soundFiles; }
    juce::Image& logoImage() { return ed.logoImage; }
    int lastProgram() const { return ed.lastProgram; }

    juce::Rectangle<int> headerArea() const { return ed.headerArea; }
    juce::Rectangle<int> logoArea() const { return ed.logoArea; }
    juce::Rectangle<int> algorithmArea() const { return ed.algorithmArea; }
    juce::Rectangle<int> lfoArea() const { return ed.lfoArea; }
    juce::Rectangle<int> registersArea() const { return ed.registersArea; }

    VezivurEZEditor& ed;
};

namespace editortest
{

// Delivers every message already posted (posted calls, clicks).
inline void pumpMessages()
{
    for (int i = 0; i < 10000 && juce::detail::dispatchNextMessageOnSystemQueue (true); ++i)
    {
    }
}

// Runs the message loop for a while, so that timers fire and windows paint.
inline void runMessageLoop (int milliseconds)
{
    const auto end = juce::Time::getMillisecondCounterHiRes() + milliseconds;
    while (juce::Time::getMillisecondCounterHiRes() < end)
    {
        if (! juce::detail::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
    }
}

// A processor and an editor on it without the boot screen, the way every editor after the
// first one of a session opens.
struct Fixture
{
    Fixture()
    {
        retro::bootShown = true;
        processor = std::make_unique<VezivurEZProcessor>();
        processor->prepareToPlay (48000.0, 512);
        editor = std::make_unique<VezivurEZEditor> (*processor);
    }

    ~Fixture()
    {
        editor.reset();
        processor.reset();
    }

    EditorTestAccess access() { return EditorTestAccess (*editor); }

    std::unique_ptr<VezivurEZProcessor> processor;
    std::unique_ptr<VezivurEZEditor> editor;
};

inline juce::RangedAudioParameter& parameter (VezivurEZProcessor& p, const juce::String& id)
{
    auto* parameter = p.parameters.getParameter (id);
    if (parameter == nullptr)
        throw std::runtime_error (("no parameter " + id).toStdString());
    return *parameter;
}

// Sets a parameter from its plain value the way a host's automation does.
inline void setFromHost (VezivurEZProcessor& p, const juce::String& id, float plainValue)
{
    auto& param = parameter (p, id);
    param.beginChangeGesture();
    param.setValueNotifyingHost (param.convertTo0to1 (plainValue));
    param.endChangeGesture();
}

inline float plainValue (VezivurEZProcessor& p, const juce::String& id)
{
    return p.parameters.getRawParameterValue (id)->load();
}

// One silent audio block carrying the given MIDI, as the host's audio callback would deliver it.
inline void processMidi (VezivurEZProcessor& p, const juce::MidiBuffer& midi)
{
    juce::AudioBuffer<float> buffer (2, 256);
    buffer.clear();
    auto copy = midi;
    p.processBlock (buffer, copy);
}

inline juce::Image renderEditor (juce::Component& editor)
{
    juce::Image image (juce::Image::ARGB, editor.getWidth(), editor.getHeight(), true, juce::SoftwareImageType());
    juce::Graphics g (image);
    editor.paintEntireComponent (g, false);
    return image;
}

inline juce::MouseEvent mouseAt (juce::Component& component, juce::Point<float> position,
                                 juce::Point<float> downPosition, juce::ModifierKeys modifiers)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, modifiers,
                             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                             juce::MouseInputSource::defaultTiltY, &component, &component, now, downPosition, now, 1,
                             false);
}

inline juce::MouseEvent clickAt (juce::Component& component, juce::Point<float> position)
{
    return mouseAt (component, position, position, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier));
}

// The corner grip the editor shows for resizing, or null.
inline juce::ResizableCornerComponent* cornerGrip (juce::Component& editor)
{
    for (auto* child : editor.getChildren())
        if (auto* corner = dynamic_cast<juce::ResizableCornerComponent*> (child))
            return corner;
    return nullptr;
}

// Drags the corner grip by (dx, dy) as the mouse would.
inline void dragCorner (juce::Component& editor, int dx, int dy)
{
    // Through the Component interface: the grip's own overrides are protected.
    juce::Component* corner = cornerGrip (editor);
    ASSERT_NE (corner, nullptr);
    const juce::Point<float> start (9.0f, 9.0f);
    const auto buttons = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
    corner->mouseDown (mouseAt (*corner, start, start, buttons));
    corner->mouseDrag (mouseAt (*corner, start + juce::Point<float> ((float) dx, (float) dy), start, buttons));
    corner->mouseUp (mouseAt (*corner, start + juce::Point<float> ((float) dx, (float) dy), start, juce::ModifierKeys()));
}

} // namespace editortest
