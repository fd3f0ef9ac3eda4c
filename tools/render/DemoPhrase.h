#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// The phrase played when no MIDI file is given, with timestamps in seconds. With a program
// (0-45) it plays once on that sound; with -1 it tours one sound of several families, switching
// by MIDI program change so the tour also exercises that path.
juce::MidiMessageSequence demoPhrase (int program);
