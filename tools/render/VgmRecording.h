#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "TakeSpool.h"
#include "WriteRecorder.h"

#include <memory>
#include <vector>

class IChipWriteTap;

// Records the chip writes of a hosted instance for brakka-render --vgm: attaches a recorder
// through the instance's IChipWriteTap, drains it after every block into a take kept on disk,
// and writes the VGM file from there, so a long render's memory stays flat.
class VgmRecording
{
public:
    // Null with a message when the instance offers no tap (another plug-in, or an older build).
    // The take is kept in a file made at `spool` (and unlinked at once), or in the system's
    // temporary folder when that is empty.
    static std::unique_ptr<VgmRecording> start (juce::AudioPluginInstance& plugin, juce::String& error,
                                                const juce::File& spool = {});
    ~VgmRecording();

    // Between blocks: moves what the audio thread recorded into the take.
    void collect();

    // Detaches, then writes the file (gzip for .vgz) for a render of `length` samples at `rate`.
    bool finish (const juce::File& file, uint32_t rate, uint64_t length, const juce::String& title,
                 const juce::String& program, juce::String& error);

    uint64_t writeCount() const { return take->size(); }
    // The take read back, for the tests.
    std::vector<vgm::RecordedWrite> writes();
    bool overflowed() const { return recorder->overflowed(); }

private:
    VgmRecording() = default;
    void detach();

    IChipWriteTap* tap = nullptr;
    std::unique_ptr<vgm::WriteRecorder> recorder;
    std::vector<vgm::RecordedWrite> drained;
    std::unique_ptr<vgm::TakeSpool> take;
};
