#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace fmui
{

// Keeps a control and its parameter in step without ever touching the audio thread's path.
//
// JUCE's attachments answer a parameter change made on the audio thread (host automation
// arrives there) by posting a message, which takes the message queue's lock and can grow the
// queue: an allocation on the audio thread whenever the window is open. A binding instead does
// nothing when told of a change on another thread; the editor's refresh tick calls refresh(),
// which reads the parameter's atomic value and shows it if it moved. Changes made on the message
// thread (the editor's own controls, a program loaded from the window) are shown at once.
class ParameterBinding : private juce::AudioProcessorParameter::Listener
{
public:
    // show receives the parameter's plain (denormalised) value.
    ParameterBinding (juce::RangedAudioParameter& parameter, std::function<void (float)> show);
    ~ParameterBinding() override;

    // Shows the current value, whether or not it changed.
    void sendInitialUpdate();

    // Shows the value if it changed since it was last shown. Message thread only.
    void refresh();

    // Writes from the control (plain values), as host gestures; nothing is sent when the value
    // is already the parameter's.
    void setValueAsCompleteGesture (float plainValue);
    void beginGesture();
    void setValueAsPartOfGesture (float plainValue);
    void endGesture();

    juce::RangedAudioParameter& getParameter() const noexcept { return parameter; }

private:
    void parameterValueChanged (int, float) override;
    void parameterGestureChanged (int, bool) override {}
    void show (float normalisedValue);
    template <typename Write>
    void writeIfChanged (float plainValue, Write&& write);

    juce::RangedAudioParameter& parameter;
    std::function<void (float)> showValue;
    float shownValue = -1.0f; // normalised; -1 until the first update

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ParameterBinding)
};

// A slider bound to a parameter: range, text conversion, double-click default and drag gestures
// as JUCE's slider attachment sets them up.
class SliderBinding : private juce::Slider::Listener
{
public:
    SliderBinding (juce::RangedAudioParameter& parameter, juce::Slider& slider);
    ~SliderBinding() override;
    void refresh() { binding.refresh(); }

private:
    void show (float plainValue);
    void sliderValueChanged (juce::Slider*) override;
    void sliderDragStarted (juce::Slider*) override { binding.beginGesture(); }
    void sliderDragEnded (juce::Slider*) override { binding.endGesture(); }

    juce::Slider& slider;
    ParameterBinding binding;
    bool ignoreCallbacks = false;
};

// A toggle button bound to an on/off parameter.
class ButtonBinding : private juce::Button::Listener
{
public:
    ButtonBinding (juce::RangedAudioParameter& parameter, juce::Button& button);
    ~ButtonBinding() override;
    void refresh() { binding.refresh(); }

private:
    void show (float plainValue);
    void buttonClicked (juce::Button*) override;

    juce::Button& button;
    ParameterBinding binding;
    bool ignoreCallbacks = false;
};

// A combo box bound to a choice parameter, item i for choice i.
class ComboBoxBinding : private juce::ComboBox::Listener
{
public:
    ComboBoxBinding (juce::RangedAudioParameter& parameter, juce::ComboBox& box);
    ~ComboBoxBinding() override;
    void refresh() { binding.refresh(); }

private:
    void show (float plainValue);
    void comboBoxChanged (juce::ComboBox*) override;

    juce::ComboBox& box;
    ParameterBinding binding;
    bool ignoreCallbacks = false;
};

} // namespace fmui
