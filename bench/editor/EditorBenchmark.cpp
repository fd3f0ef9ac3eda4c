// The editor's cost on screen, measured the way the window draws: the editor sits on a peer that
// records what is invalidated and paints it with the software renderer at the default size.
//
//   idleTick       one 50 ms refresh with nothing changing (the editor open and idle): the
//                  timer's work plus whatever it invalidated (the algorithm marker's blink on
//                  some ticks, nothing on the others)
//   blinkTick      the busiest idle tick, on which the marker blinks
//   automatedTick  one refresh while every operator's level is automated and the audio thread
//                  rewrites the registers: the four envelope views, the register view and the
//                  moving knobs are repainted
//   allLiveViews   the six live views (four envelopes, registers, algorithms) repainted together,
//                  the most a tick can invalidate without a role change
//   wholeWindow    the whole window (opening, resizing)
//   view<...>      each kind of live view painted alone, for comparison

#include "AlgorithmSelector.h"
#include "BootScreen.h"
#include "BrakkaTooltips.h"
#include "EnvelopeView.h"
#include "RecordingPeer.h"
#include "RegisterView.h"
#include "VezivurEZEditor.h"
#include "VezivurEZProcessor.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace
{

struct OpenEditor
{
    OpenEditor()
    {
        settingsFolder.createDirectory();
        retro::bootShown = true; // idle means after the boot screen
        processor.prepareToPlay (48000.0, 512);
        processor.setCurrentProgram (13); // brass: two carriers, every envelope stage in use
        runBlock();

        editor = std::make_unique<VezivurEZEditor> (processor);
        editor->setSize (VezivurEZEditor::defaultWidth, VezivurEZEditor::defaultHeight);
        window = std::make_unique<RecordedWindow> (*editor);
        editor->timerCallback();
        window->peer().performAnyPendingRepaintsNow(); // the window as first shown
    }

    ~OpenEditor()
    {
        window.reset();
        editor.reset();
        settingsFolder.deleteRecursively();
    }

    // One audio block: the processor writes the patch and updates the register snapshot.
    void runBlock()
    {
        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;
        processor.processBlock (buffer, midi);
    }

    std::vector<juce::Component*> liveViews() const
    {
        std::vector<juce::Component*> views;
        for (auto* child : editor->getChildren())
            if (dynamic_cast<fmui::EnvelopeView*> (child) != nullptr || dynamic_cast<fmui::RegisterView*> (child) != nullptr
                || dynamic_cast<fmui::AlgorithmSelector*> (child) != nullptr)
                views.push_back (child);
        return views;
    }

    juce::File settingsFolder { juce::File::createTempFile ("editor-bench-appdata") };
    BrakkaTooltips::ScopedSettingsFolder scopedSettings { settingsFolder };
    VezivurEZProcessor processor;
    std::unique_ptr<VezivurEZEditor> editor;
    std::unique_ptr<RecordedWindow> window;
};

void idleTick (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI gui;
    OpenEditor open;
    auto& peer = open.window->peer();
    double pixels = 0.0;

    for (auto _ : state)
    {
        open.editor->timerCallback();
        peer.performAnyPendingRepaintsNow();
        pixels += peer.pixelsPainted;
    }

    state.counters["pixels/tick"] = pixels / (double) state.iterations();
}

// The busiest idle tick: the one on which the algorithm marker blinks (every seventh).
void blinkTick (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI gui;
    OpenEditor open;
    auto& peer = open.window->peer();
    fmui::AlgorithmSelector* selector = nullptr;
    for (auto* child : open.editor->getChildren())
        if (auto* s = dynamic_cast<fmui::AlgorithmSelector*> (child))
            selector = s;

    double pixels = 0.0;

    for (auto _ : state)
    {
        open.editor->timerCallback();
        selector->repaint (selector->getCellBounds (selector->getSelected()).getSmallestIntegerContainer());
        peer.performAnyPendingRepaintsNow();
        pixels += peer.pixelsPainted;
    }

    state.counters["pixels/tick"] = pixels / (double) state.iterations();
}

void automatedTick (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI gui;
    OpenEditor open;
    auto& peer = open.window->peer();
    std::vector<juce::RangedAudioParameter*> levels;
    for (int t = 0; t < 4; ++t)
        levels.push_back (open.processor.parameters.getParameter (operatorParameterId (t, "tl")));

    double pixels = 0.0;
    int step = 0;

    for (auto _ : state)
    {
        // The host's automation and the audio block between two ticks.
        state.PauseTiming();
        ++step;
        for (auto* level : levels)
            level->setValueNotifyingHost (level->convertTo0to1 ((float) (20 + step % 40)));
        open.runBlock();
        state.ResumeTiming();

        open.editor->timerCallback();
        peer.performAnyPendingRepaintsNow();
        pixels += peer.pixelsPainted;
    }

    state.counters["pixels/tick"] = pixels / (double) state.iterations();
}

void allLiveViews (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI gui;
    OpenEditor open;
    auto& peer = open.window->peer();
    const auto views = open.liveViews();
    double pixels = 0.0;

    for (auto _ : state)
    {
        open.editor->timerCallback();
        for (auto* view : views)
            view->repaint();
        peer.performAnyPendingRepaintsNow();
        pixels += peer.pixelsPainted;
    }

    state.counters["pixels/tick"] = pixels / (double) state.iterations();
}

void wholeWindow (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI gui;
    OpenEditor open;
    auto& peer = open.window->peer();

    for (auto _ : state)
    {
        open.window->repaint();
        peer.performAnyPendingRepaintsNow();
    }
}

template <typename View>
void view (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI gui;
    OpenEditor open;
    std::vector<juce::Component*> views;
    for (auto* child : open.editor->getChildren())
        if (dynamic_cast<View*> (child) != nullptr)
            views.push_back (child);

    auto image = juce::Image (juce::Image::RGB, open.editor->getWidth(), open.editor->getHeight(), true,
                              juce::SoftwareImageType());

    for (auto _ : state)
    {
        for (auto* v : views)
        {
            juce::Graphics g (image);
            g.setOrigin (v->getPosition());
            v->paintEntireComponent (g, true);
        }
        benchmark::ClobberMemory();
    }
}

} // namespace

BENCHMARK (idleTick)->Unit (benchmark::kMicrosecond)->MinTime (2.0);
BENCHMARK (blinkTick)->Unit (benchmark::kMicrosecond);
BENCHMARK (automatedTick)->Unit (benchmark::kMicrosecond);
BENCHMARK (allLiveViews)->Unit (benchmark::kMicrosecond);
BENCHMARK (wholeWindow)->Unit (benchmark::kMillisecond);
BENCHMARK (view<fmui::EnvelopeView>)->Unit (benchmark::kMicrosecond);
BENCHMARK (view<fmui::RegisterView>)->Unit (benchmark::kMicrosecond);
BENCHMARK (view<fmui::AlgorithmSelector>)->Unit (benchmark::kMicrosecond);

BENCHMARK_MAIN();
