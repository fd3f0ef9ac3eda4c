#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// Reads every channel event of a Standard MIDI File, all tracks merged, timestamps in seconds.
// Meta events are dropped. False with a one-line reason in `error` when the data is not usable.
bool readMidiEvents (juce::InputStream& stream, juce::MidiMessageSequence& out, juce::String& error);

// The same for a file on disk, naming the file in the error.
bool readMidiFile (const juce::File& file, juce::MidiMessageSequence& out, juce::String& error);
