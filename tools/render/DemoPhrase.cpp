#include "DemoPhrase.h"

#include <array>

namespace
{
constexpr double eighth = 60.0 / 132.0 / 2.0;

struct PhraseNote
{
    int step;   // in eighths
    int length; // in eighths
    int note;
};

// A two-bar figure in C minor: a rising line, then a held chord.
constexpr std::array<PhraseNote, 11> phrase { {
    { 0, 1, 48 }, { 1, 1, 55 }, { 2, 1, 60 }, { 3, 1, 63 }, { 4, 1, 67 }, { 5, 1, 63 }, { 6, 1, 60 }, { 7, 1, 62 },
    { 8, 6, 60 }, { 8, 6, 63 }, { 8, 6, 67 },
} };
constexpr double phraseSeconds = 16 * eighth;

void addPhrase (juce::MidiMessageSequence& seq, double start, int transpose)
{
    for (const auto& n : phrase)
    {
        const double on = start + n.step * eighth;
        seq.addEvent (juce::MidiMessage::noteOn (1, n.note + transpose, (juce::uint8) 100), on);
        seq.addEvent (juce::MidiMessage::noteOff (1, n.note + transpose), on + n.length * eighth - 0.02);
    }
}
} // namespace

juce::MidiMessageSequence demoPhrase (int program)
{
    juce::MidiMessageSequence seq;
    if (program >= 0)
    {
        seq.addEvent (juce::MidiMessage::programChange (1, program), 0.0);
        addPhrase (seq, 0.0, 0);
    }
    else
    {
        // Bass, electric piano, brass, strings, lead, bell: one from each of six families.
        const std::array<std::pair<int, int>, 6> tour { { { 0, -12 }, { 7, 0 }, { 13, 0 }, { 18, 0 }, { 25, 0 }, { 31, 12 } } };
        double start = 0.0;
        for (const auto& [prog, transpose] : tour)
        {
            seq.addEvent (juce::MidiMessage::programChange (1, prog), start);
            addPhrase (seq, start, transpose);
            start += phraseSeconds;
        }
    }
    seq.updateMatchedPairs();
    seq.sort();
    return seq;
}
