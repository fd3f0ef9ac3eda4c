#pragma once

// A small LV2 host on lilv's C API, as Linux hosts load the plug-in: the built bundle found by
// URI, instances run block by block with MIDI and patch:Set messages as atom events, parameter
// values read back from the patch:Set messages the plug-in sends, state through lilv.
#include <lilv/lilv.h>
#include <lv2/options/options.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace lv2test
{
constexpr const char* pluginUri = "https://www.brakkalabs.com/plugins/fm";

// A parameter's IRI as the plug-in publishes it: its URI, a colon and the parameter's id.
std::string parameterUri (const std::string& id);

// Numbers for URIs, shared by lilv, the plug-in and the tests. The plug-in may map from its own
// threads, so the table is locked; entries never move once made.
class UridMap
{
public:
    UridMap();
    LV2_URID map (const char* uri);
    const char* unmap (LV2_URID urid);

    LV2_URID_Map mapData;
    LV2_URID_Unmap unmapData;

private:
    std::mutex lock;
    std::deque<std::string> uris;
};

// The LV2 specifications and the built bundle, loaded once for the whole test program.
struct World
{
    World() = default;
    World (const World&) = delete;
    World& operator= (const World&) = delete;
    ~World();

    LilvWorld* world = nullptr;
    const LilvPlugin* plugin = nullptr;
    UridMap urids;

    // A URI node owned by the world, for queries.
    const LilvNode* node (const std::string& uri);

private:
    std::map<std::string, LilvNode*> nodes;
};
World& world();

// A Turtle file read with serd, the parser under lilv: how many statements, and every error.
struct ParseResult
{
    int statements = 0;
    std::vector<std::string> errors;
};
ParseResult parseTurtle (const std::string& path);

// lilv_world_get's first value as text, or "" when there is none.
std::string getString (const LilvNode* subject, const char* predicate);
// lilv_world_get's first value as a number; NaN when there is none.
float getFloat (const LilvNode* subject, const char* predicate);

// One instance of the plug-in with every port connected.
class Instance
{
public:
    explicit Instance (double sampleRate, uint32_t maxBlock = 512);
    ~Instance();
    Instance (const Instance&) = delete;
    Instance& operator= (const Instance&) = delete;

    bool ok() const noexcept { return instance != nullptr; }

    // As a host does when a track is switched off and on again: the ports stay connected.
    void deactivate();
    void activate();

    // Events for the next run, at a frame inside that block.
    void midi (uint32_t frame, uint8_t status, uint8_t data1, uint8_t data2);
    void setParameter (uint32_t frame, const std::string& id, float value);

    // Runs one block with the queued events; the block's audio lands in left and right, and
    // every patch:Set the plug-in sent is recorded in reported (parameter id to value).
    void run (uint32_t frames);

    // The plug-in's state as its state interface stores it (key URI to stored bytes).
    std::map<std::string, std::string> storedState();
    // The same through lilv, for restoring into another instance.
    LilvState* saveState();
    void restore (const LilvState* state);
    // Hands the plug-in's state interface this text under its state key, as a saved session would.
    void restoreText (const std::string& text);

    std::vector<float> left, right;
    std::map<std::string, float> reported;

private:
    void startEvents();

    World& w;
    uint32_t maxBlock;
    LilvInstance* instance = nullptr;
    int32_t maxBlockOption = 0;
    int32_t sequenceSizeOption = 0;
    std::vector<LV2_Options_Option> options;
    LV2_Feature mapFeature {}, unmapFeature {}, optionsFeature {}, boundedFeature {};
    std::vector<const LV2_Feature*> features;

    // Atom sequences are 8-byte aligned, so the buffers are made of 64-bit words.
    std::vector<uint64_t> inputBuffer, outputBuffer;
    struct Forge; // LV2's atom forge writing the input sequence, kept out of this header
    std::unique_ptr<Forge> forge;
    bool sequenceOpen = false;
    bool active = false;
    float latency = 0.0f, freeWheeling = 0.0f, enabled = 1.0f;
};
} // namespace lv2test
