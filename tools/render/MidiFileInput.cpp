#include "MidiFileInput.h"

#include <cmath>

bool readMidiEvents (juce::InputStream& stream, juce::MidiMessageSequence& out, juce::String& error)
{
    juce::MidiFile midi;
    if (! midi.readFrom (stream, true))
    {
        error = "not a Standard MIDI File";
        return false;
    }
    midi.convertTimestampTicksToSeconds();
    for (int t = 0; t < midi.getNumTracks(); ++t)
        for (const auto* e : *midi.getTrack (t))
        {
            const double time = e->message.getTimeStamp();
            // Absurd tempo maps can push times to infinity; such events cannot be placed.
            if (! e->message.isMetaEvent() && std::isfinite (time) && time >= 0.0 && time < 24.0 * 3600.0)
                out.addEvent (e->message);
        }
    out.sort();
    if (out.getNumEvents() == 0)
    {
        error = "no MIDI events";
        return false;
    }
    return true;
}

bool readMidiFile (const juce::File& file, juce::MidiMessageSequence& out, juce::String& error)
{
    if (! file.existsAsFile())
    {
        error = "no such MIDI file: " + file.getFullPathName();
        return false;
    }
    juce::FileInputStream stream (file);
    if (! stream.openedOk())
    {
        error = "cannot read MIDI file: " + file.getFullPathName();
        return false;
    }
    if (! readMidiEvents (stream, out, error))
    {
        error = (error == "no MIDI events" ? "no MIDI events in " : "not a Standard MIDI File: ") + file.getFullPathName();
        return false;
    }
    return true;
}
