#include "VgmRecording.h"

#include "ChipWriteTap.h"
#include "VgmFileSink.h"
#include "VgmWriter.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wshadow"
#pragma GCC diagnostic ignored "-Wconversion"
#pragma GCC diagnostic ignored "-Wpedantic"
#include <pluginterfaces/vst/ivstcomponent.h>
#pragma GCC diagnostic pop

namespace
{
// The component is only reachable through JUCE's extensions visitor; the tap is asked of it by id.
IChipWriteTap* findTap (juce::AudioPluginInstance& plugin)
{
    struct Visitor final : juce::ExtensionsVisitor
    {
        IChipWriteTap* tap = nullptr;
        void visitVST3Client (const VST3Client& client) override
        {
            auto* component = client.getIComponentPtr();
            void* found = nullptr;
            if (component != nullptr && component->queryInterface (IChipWriteTap::tapIid, &found) == Steinberg::kResultOk
                && found != nullptr)
                tap = static_cast<IChipWriteTap*> (found);
        }
    } visitor;
    plugin.getExtensions (visitor);
    return visitor.tap;
}
} // namespace

std::unique_ptr<VgmRecording> VgmRecording::start (juce::AudioPluginInstance& plugin, juce::String& error,
                                                   const juce::File& spool)
{
    std::unique_ptr<VgmRecording> recording (new VgmRecording());
    recording->take = std::make_unique<vgm::TakeSpool> (spool == juce::File() ? std::string()
                                                                                : spool.getFullPathName().toStdString());
    recording->tap = findTap (plugin);
    if (recording->tap == nullptr)
    {
        error = "this plug-in cannot record its chip writes (no BrakkaLabs FM write tap)";
        return nullptr;
    }
    recording->recorder = std::make_unique<vgm::WriteRecorder>();
    recording->drained.reserve (vgm::WriteRecorder::capacity);
    if (recording->tap->setRecorder (recording->recorder.get(), vgm::WriteRecorder::layoutVersion) != Steinberg::kResultOk)
    {
        recording->tap->release();
        recording->tap = nullptr;
        error = "the plug-in was built from other sources than this tool: rebuild both to record a VGM";
        return nullptr;
    }
    return recording;
}

VgmRecording::~VgmRecording() { detach(); }

void VgmRecording::detach()
{
    if (tap == nullptr)
        return;
    tap->setRecorder (nullptr, vgm::WriteRecorder::layoutVersion);
    tap->release();
    tap = nullptr;
}

void VgmRecording::collect()
{
    drained.clear();
    recorder->drain (drained);
    take->append (drained);
}

std::vector<vgm::RecordedWrite> VgmRecording::writes()
{
    std::vector<vgm::RecordedWrite> all;
    vgm::RecordedWrite write;
    if (take->rewind())
        while (take->next (write))
            all.push_back (write);
    return all;
}

bool VgmRecording::finish (const juce::File& file, uint32_t rate, uint64_t length, const juce::String& title,
                           const juce::String& program, juce::String& error)
{
    // The host calls processBlock on this thread, so once detached nothing writes any more.
    detach();
    collect();
    if (recorder->overflowed())
    {
        error = "the chip writes came faster than they were collected; the VGM would have gaps";
        return false;
    }
    if (! file.getParentDirectory().isDirectory())
    {
        error = "no such folder: " + file.getParentDirectory().getFullPathName();
        return false;
    }
    if (take->failed())
    {
        error = take->error();
        return false;
    }
    vgm::VgmFileSink sink;
    std::string message;
    if (! sink.open (file.getFullPathName().toStdString(), message)
        || ! vgm::writeVgm (*take, rate, length, { title.toStdString(), program.toStdString() }, {}, sink, message)
        || ! sink.commit (message))
    {
        error = message;
        return false;
    }
    return true;
}
