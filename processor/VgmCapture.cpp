#include "VgmCapture.h"

#include "VezivurEZProcessor.h"
#include "VgmFileSink.h"
#include "VgmWriter.h"

namespace
{
constexpr int drainIntervalMs = 200;
} // namespace

VgmCapture::VgmCapture (VezivurEZProcessor& processor) : owner (processor) {}

VgmCapture::~VgmCapture() { detach(); }

void VgmCapture::start()
{
    detach();
    recorder = std::make_unique<vgm::WriteRecorder>();
    drained.clear();
    drained.reserve (vgm::WriteRecorder::capacity);
    take = std::make_unique<vgm::TakeSpool>();
    lastSample = 0;
    lost = false;
    owner.setWriteRecorder (recorder.get());
    startTimer (drainIntervalMs);
}

double VgmCapture::seconds() const noexcept
{
    if (recorder == nullptr)
        return 0.0;
    const double rate = owner.getSampleRate();
    return rate > 0.0 ? static_cast<double> (owner.getTakeLength()) / rate : 0.0;
}

void VgmCapture::collect()
{
    if (recorder == nullptr)
        return;
    drained.clear();
    recorder->drain (drained);
    take->append (drained);
    if (recorder->overflowed() && ! lost)
    {
        // Nothing more is worth keeping: the file could not be written anyway.
        lost = true;
        owner.setWriteRecorder (nullptr);
    }
}

void VgmCapture::timerCallback() { collect(); }

// The recorder is freed only once the audio thread has let it go: it takes a new recorder (or
// none) at the start of a block, or holds none while audio is stopped.
void VgmCapture::detach()
{
    stopTimer();
    if (recorder == nullptr)
        return;
    owner.setWriteRecorder (nullptr);
    for (int waited = 0; owner.isUsingRecorder (recorder.get()) && waited < 2000; waited += 5)
        juce::Thread::sleep (5);
    if (owner.isUsingRecorder (recorder.get()))
    {
        // An audio thread stuck for two seconds: better to leak the ring than free it under it.
        recorder.release();
        return;
    }
    collect();
    recorder.reset();
}

juce::String VgmCapture::stopAndSave (const juce::File& file)
{
    if (recorder == nullptr)
        return "No VGM capture is running";
    const auto length = owner.getTakeLength();
    const auto rate = static_cast<uint32_t> (owner.getSampleRate() > 0.0 ? owner.getSampleRate() : 48000.0);
    const bool wasLost = lost || recorder->overflowed();
    detach();
    if (wasLost || lost)
        return "The VGM capture lost chip writes (the ring filled): nothing was saved";
    if (take == nullptr || take->size() == 0)
        return "The VGM capture holds nothing: play something while it runs";
    if (take->failed())
        return juce::String ("The VGM capture could not be kept: ") + take->error();
    if (! file.getParentDirectory().isDirectory())
        return "No such folder: " + file.getParentDirectory().getFullPathName();
    vgm::VgmFileSink sink;
    std::string message;
    if (! sink.open (file.getFullPathName().toStdString(), message)
        || ! vgm::writeVgm (*take, rate, length,
                            { file.getFileNameWithoutExtension().toStdString(),
                              owner.getProgramName (owner.getCurrentProgram()).toStdString() },
                            {}, sink, message)
        || ! sink.commit (message))
        return juce::String (message);
    take.reset();
    return {};
}

void VgmCapture::cancel()
{
    detach();
    take.reset();
    lost = false;
}
