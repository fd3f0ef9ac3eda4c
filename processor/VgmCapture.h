#pragma once

#include <juce_events/juce_events.h>
#include <juce_core/juce_core.h>

#include "TakeSpool.h"
#include "WriteRecorder.h"

#include <atomic>
#include <memory>
#include <vector>

class VezivurEZProcessor;

// A VGM recording of everything the instance plays, started and saved from the editor ("Record
// VGM…", "Stop and save VGM…"). It belongs to the processor, so it carries on while the editor
// is closed. The ring is made when the capture is armed and drained on the message thread every
// few hundred milliseconds, so the audio thread only ever pushes into memory that exists; a ring
// that fills all the same stops the capture and says so, rather than saving a file with a hole.
// The take waits in a temporary file, so an evening's capture costs disk, not the host's memory.
class VgmCapture : private juce::Timer
{
public:
    explicit VgmCapture (VezivurEZProcessor& processor);
    ~VgmCapture() override;

    // Arms a capture from the next audio block on; a capture already running starts afresh.
    void start();
    bool isRunning() const noexcept { return recorder != nullptr && ! lost; }
    // The capture's length so far, in seconds of audio.
    double seconds() const noexcept;
    // The ring filled before it was drained: the capture stopped and cannot be saved.
    bool lostWrites() const noexcept { return lost; }

    // Stops and writes the file (gzip for .vgz). Empty, or why no file was written, in one line.
    juce::String stopAndSave (const juce::File& file);
    // Stops and forgets the capture.
    void cancel();

private:
    void timerCallback() override;
    void collect();
    void detach();

    VezivurEZProcessor& owner;
    std::unique_ptr<vgm::WriteRecorder> recorder;
    std::vector<vgm::RecordedWrite> drained;
    std::unique_ptr<vgm::TakeSpool> take;
    uint64_t lastSample = 0;
    bool lost = false;
};
