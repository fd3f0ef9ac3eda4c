#include "ParameterBinding.h"

namespace fmui
{

ParameterBinding::ParameterBinding (juce::RangedAudioParameter& p, std::function<void (float)> s)
    : parameter (p),
      showValue (std::move (s))
{
    parameter.addListener (this);
}

ParameterBinding::~ParameterBinding()
{
    parameter.removeListener (this);
}

void ParameterBinding::sendInitialUpdate()
{
    show (parameter.getValue());
}

void ParameterBinding::refresh()
{
    if (const auto value = parameter.getValue(); value != shownValue)
        show (value);
}

void ParameterBinding::show (float normalisedValue)
{
    shownValue = normalisedValue;
    if (showValue != nullptr)
        showValue (parameter.convertFrom0to1 (normalisedValue));
}

void ParameterBinding::parameterValueChanged (int, float)
{
    // On the audio thread (or any other) this must stay free of locks, allocation and posts:
    // the refresh tick picks the value up. The message thread's own changes show at once.
    if (juce::MessageManager::existsAndIsCurrentThread())
        refresh();
}

template <typename Write>
void ParameterBinding::writeIfChanged (float plainValue, Write&& write)
{
    const auto normalised = parameter.convertTo0to1 (plainValue);
    if (! juce::approximatelyEqual (parameter.getValue(), normalised))
        write (normalised);
}

void ParameterBinding::setValueAsCompleteGesture (float plainValue)
{
    writeIfChanged (plainValue, [this] (float v)
                    {
                        parameter.beginChangeGesture();
                        parameter.setValueNotifyingHost (v);
                        parameter.endChangeGesture();
                    });
}

void ParameterBinding::beginGesture()
{
    parameter.beginChangeGesture();
}

void ParameterBinding::setValueAsPartOfGesture (float plainValue)
{
    writeIfChanged (plainValue, [this] (float v) { parameter.setValueNotifyingHost (v); });
}

void ParameterBinding::endGesture()
{
    parameter.endChangeGesture();
}

//==============================================================================
SliderBinding::SliderBinding (juce::RangedAudioParameter& param, juce::Slider& s)
    : slider (s),
      binding (param, [this] (float v) { show (v); })
{
    slider.valueFromTextFunction = [&param] (const juce::String& text)
    { return (double) param.convertFrom0to1 (param.getValueForText (text)); };
    slider.textFromValueFunction = [&param] (double value)
    { return param.getText (param.convertTo0to1 ((float) value), 0); };
    slider.setDoubleClickReturnValue (true, param.convertFrom0to1 (param.getDefaultValue()));

    // The slider maps through the parameter's own range, skew and snapping included, with the
    // ends the slider asks for.
    const auto range = param.getNormalisableRange();
    auto rangeWithEnds = [range] (double start, double end)
    {
        auto r = range;
        r.start = (float) start;
        r.end = (float) end;
        return r;
    };
    juce::NormalisableRange<double> sliderRange {
        (double) range.start, (double) range.end,
        [rangeWithEnds] (double start, double end, double v) { return (double) rangeWithEnds (start, end).convertFrom0to1 ((float) v); },
        [rangeWithEnds] (double start, double end, double v) { return (double) rangeWithEnds (start, end).convertTo0to1 ((float) v); },
        [rangeWithEnds] (double start, double end, double v) { return (double) rangeWithEnds (start, end).snapToLegalValue ((float) v); }
    };
    sliderRange.interval = range.interval;
    sliderRange.skew = range.skew;
    sliderRange.symmetricSkew = range.symmetricSkew;
    slider.setNormalisableRange (sliderRange);

    binding.sendInitialUpdate();
    slider.valueChanged();
    slider.addListener (this);
}

SliderBinding::~SliderBinding()
{
    slider.removeListener (this);
}

void SliderBinding::show (float plainValue)
{
    const juce::ScopedValueSetter<bool> ignore (ignoreCallbacks, true);
    slider.setValue (plainValue, juce::sendNotificationSync);
}

void SliderBinding::sliderValueChanged (juce::Slider*)
{
    if (! ignoreCallbacks)
        binding.setValueAsPartOfGesture ((float) slider.getValue());
}

//==============================================================================
ButtonBinding::ButtonBinding (juce::RangedAudioParameter& param, juce::Button& b)
    : button (b),
      binding (param, [this] (float v) { show (v); })
{
    binding.sendInitialUpdate();
    button.addListener (this);
}

ButtonBinding::~ButtonBinding()
{
    button.removeListener (this);
}

void ButtonBinding::show (float plainValue)
{
    const juce::ScopedValueSetter<bool> ignore (ignoreCallbacks, true);
    button.setToggleState (plainValue >= 0.5f, juce::sendNotificationSync);
}

void ButtonBinding::buttonClicked (juce::Button*)
{
    if (! ignoreCallbacks)
        binding.setValueAsCompleteGesture (button.getToggleState() ? 1.0f : 0.0f);
}

//==============================================================================
ComboBoxBinding::ComboBoxBinding (juce::RangedAudioParameter& param, juce::ComboBox& b)
    : box (b),
      binding (param, [this] (float v) { show (v); })
{
    binding.sendInitialUpdate();
    box.addListener (this);
}

ComboBoxBinding::~ComboBoxBinding()
{
    box.removeListener (this);
}

void ComboBoxBinding::show (float plainValue)
{
    const auto normalised = binding.getParameter().convertTo0to1 (plainValue);
    const auto index = juce::roundToInt (normalised * (float) (box.getNumItems() - 1));
    if (index == box.getSelectedItemIndex())
        return;

    const juce::ScopedValueSetter<bool> ignore (ignoreCallbacks, true);
    box.setSelectedItemIndex (index, juce::sendNotificationSync);
}

void ComboBoxBinding::comboBoxChanged (juce::ComboBox*)
{
    if (ignoreCallbacks)
        return;

    const auto items = box.getNumItems();
    const auto selected = (float) box.getSelectedItemIndex();
    const auto normalised = items > 1 ? selected / (float) (items - 1) : 0.0f;
    binding.setValueAsCompleteGesture (binding.getParameter().convertFrom0to1 (normalised));
}

} // namespace fmui
