#include "Lv2Host.h"

#include <lv2/atom/forge.h>
#include <lv2/atom/util.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/midi/midi.h>
#include <lv2/patch/patch.h>

#include <serd/serd.h>

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <stdexcept>

namespace lv2test
{
std::string parameterUri (const std::string& id) { return std::string (pluginUri) + ":" + id; }

UridMap::UridMap()
{
    mapData.handle = this;
    mapData.map = [] (LV2_URID_Map_Handle handle, const char* uri) { return static_cast<UridMap*> (handle)->map (uri); };
    unmapData.handle = this;
    unmapData.unmap = [] (LV2_URID_Unmap_Handle handle, LV2_URID urid) { return static_cast<UridMap*> (handle)->unmap (urid); };
}

LV2_URID UridMap::map (const char* uri)
{
    const std::scoped_lock guard (lock);
    for (size_t i = 0; i < uris.size(); ++i)
        if (uris[i] == uri)
            return static_cast<LV2_URID> (i + 1);
    uris.emplace_back (uri);
    return static_cast<LV2_URID> (uris.size());
}

const char* UridMap::unmap (LV2_URID urid)
{
    const std::scoped_lock guard (lock);
    return urid >= 1 && urid <= uris.size() ? uris[urid - 1].c_str() : nullptr;
}

const LilvNode* World::node (const std::string& uri)
{
    auto& n = nodes[uri];
    if (n == nullptr)
        n = lilv_new_uri (world, uri.c_str());
    return n;
}

World::~World()
{
    for (auto& entry : nodes)
        lilv_node_free (entry.second);
    if (world != nullptr)
        lilv_world_free (world);
}

World& world()
{
    static World w;
    static const bool loaded = []
    {
        w.world = lilv_world_new();
        // Only the specifications and the freshly built bundle: an installed copy of the plug-in
        // in the user's folders must not stand in for it.
        const auto bundleParent = std::filesystem::path (BRAKKA_LV2_BUNDLE_DIR).parent_path().string();
        const std::string path = std::string (BRAKKA_LV2_SPEC_DIR) + ":" + bundleParent;
        LilvNode* pathNode = lilv_new_string (w.world, path.c_str());
        lilv_world_set_option (w.world, LILV_OPTION_LV2_PATH, pathNode);
        lilv_node_free (pathNode);
        lilv_world_load_all (w.world);
        w.plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (w.world), w.node (pluginUri));
        // lilv reads the plug-in's own description (dsp.ttl) when first asked about it; the tests
        // also query its statements directly, so ask once now.
        if (w.plugin != nullptr)
            lilv_node_free (lilv_plugin_get_name (w.plugin));
        return true;
    }();
    (void) loaded;
    return w;
}

std::string getString (const LilvNode* subject, const char* predicate)
{
    auto& w = world();
    LilvNode* value = lilv_world_get (w.world, subject, w.node (predicate), nullptr);
    std::string result = value != nullptr ? lilv_node_as_string (value) : "";
    lilv_node_free (value);
    return result;
}

float getFloat (const LilvNode* subject, const char* predicate)
{
    auto& w = world();
    LilvNode* value = lilv_world_get (w.world, subject, w.node (predicate), nullptr);
    const float result = value != nullptr && lilv_node_is_float (value) ? lilv_node_as_float (value)
                       : value != nullptr && lilv_node_is_int (value)   ? static_cast<float> (lilv_node_as_int (value))
                                                                        : std::nanf ("");
    lilv_node_free (value);
    return result;
}

ParseResult parseTurtle (const std::string& path)
{
    ParseResult result;
    SerdReader* reader = serd_reader_new (
        SERD_TURTLE, &result, nullptr, nullptr, nullptr,
        [] (void* handle, SerdStatementFlags, const SerdNode*, const SerdNode*, const SerdNode*, const SerdNode*,
            const SerdNode*, const SerdNode*) {
            ++static_cast<ParseResult*> (handle)->statements;
            return SERD_SUCCESS;
        },
        nullptr);
    serd_reader_set_error_sink (
        reader,
        [] (void* handle, const SerdError* error) {
            char text[512];
            va_list args;
            va_copy (args, *error->args);
            std::vsnprintf (text, sizeof (text), error->fmt, args);
            va_end (args);
            static_cast<ParseResult*> (handle)->errors.push_back (std::to_string (error->line) + ":"
                                                                  + std::to_string (error->col) + ": " + text);
            return SERD_SUCCESS;
        },
        &result);
    const auto status = serd_reader_read_file (reader, reinterpret_cast<const uint8_t*> (path.c_str()));
    if (status != SERD_SUCCESS && result.errors.empty())
        result.errors.push_back (std::string ("reader stopped: ") + reinterpret_cast<const char*> (serd_strerror (status)));
    serd_reader_free (reader);
    return result;
}

struct Instance::Forge
{
    LV2_Atom_Forge forge {};
    LV2_Atom_Forge_Frame sequence {};
};

namespace
{
constexpr size_t sequenceBytes = 1 << 16;

float audioLeft[8192], audioRight[8192];

uint32_t portIndex (const LilvPlugin* plugin, LilvWorld* lilv, const char* symbol)
{
    LilvNode* name = lilv_new_string (lilv, symbol);
    const LilvPort* port = lilv_plugin_get_port_by_symbol (plugin, name);
    lilv_node_free (name);
    if (port == nullptr)
        throw std::runtime_error (std::string ("no port ") + symbol);
    return lilv_port_get_index (plugin, port);
}
} // namespace

Instance::Instance (double sampleRate, uint32_t maxBlockIn)
    : w (world()), maxBlock (maxBlockIn),
      inputBuffer (sequenceBytes / sizeof (uint64_t)), outputBuffer (sequenceBytes / sizeof (uint64_t)),
      forge (std::make_unique<Forge>())
{
    if (w.plugin == nullptr || maxBlock > std::size (audioLeft))
        return;

    auto& urids = w.urids;
    maxBlockOption = static_cast<int32_t> (maxBlock);
    sequenceSizeOption = static_cast<int32_t> (sequenceBytes);
    const auto intType = urids.map (LV2_ATOM__Int);
    options = {
        { LV2_OPTIONS_INSTANCE, 0, urids.map (LV2_BUF_SIZE__maxBlockLength), sizeof (int32_t), intType, &maxBlockOption },
        { LV2_OPTIONS_INSTANCE, 0, urids.map (LV2_BUF_SIZE__sequenceSize), sizeof (int32_t), intType, &sequenceSizeOption },
        { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr },
    };
    mapFeature = { LV2_URID__map, &urids.mapData };
    unmapFeature = { LV2_URID__unmap, &urids.unmapData };
    optionsFeature = { LV2_OPTIONS__options, options.data() };
    boundedFeature = { LV2_BUF_SIZE__boundedBlockLength, nullptr };
    features = { &mapFeature, &unmapFeature, &optionsFeature, &boundedFeature, nullptr };

    instance = lilv_plugin_instantiate (w.plugin, sampleRate, features.data());
    if (instance == nullptr)
        return;

    // One instance at a time runs in these tests, so the audio buffers are shared.
    lilv_instance_connect_port (instance, portIndex (w.plugin, w.world, "audio_out_1"), audioLeft);
    lilv_instance_connect_port (instance, portIndex (w.plugin, w.world, "audio_out_2"), audioRight);
    lilv_instance_connect_port (instance, portIndex (w.plugin, w.world, "in"), inputBuffer.data());
    lilv_instance_connect_port (instance, portIndex (w.plugin, w.world, "out"), outputBuffer.data());
    lilv_instance_connect_port (instance, portIndex (w.plugin, w.world, "latency"), &latency);
    lilv_instance_connect_port (instance, portIndex (w.plugin, w.world, "freeWheeling"), &freeWheeling);
    lilv_instance_connect_port (instance, portIndex (w.plugin, w.world, "enabled"), &enabled);
    lv2_atom_forge_init (&forge->forge, &urids.mapData);
    activate();
}

Instance::~Instance()
{
    if (instance == nullptr)
        return;
    deactivate();
    lilv_instance_free (instance);
}

void Instance::deactivate()
{
    if (instance != nullptr && active)
        lilv_instance_deactivate (instance);
    active = false;
}

void Instance::activate()
{
    if (instance != nullptr && ! active)
        lilv_instance_activate (instance);
    active = instance != nullptr;
}

void Instance::startEvents()
{
    lv2_atom_forge_set_buffer (&forge->forge, reinterpret_cast<uint8_t*> (inputBuffer.data()), sequenceBytes);
    lv2_atom_forge_sequence_head (&forge->forge, &forge->sequence, 0);
    sequenceOpen = true;
}

void Instance::midi (uint32_t frame, uint8_t status, uint8_t data1, uint8_t data2)
{
    if (! sequenceOpen)
        startEvents();
    const uint8_t bytes[3] { status, data1, data2 };
    lv2_atom_forge_frame_time (&forge->forge, frame);
    lv2_atom_forge_atom (&forge->forge, sizeof (bytes), w.urids.map (LV2_MIDI__MidiEvent));
    lv2_atom_forge_write (&forge->forge, bytes, sizeof (bytes));
}

void Instance::setParameter (uint32_t frame, const std::string& id, float value)
{
    if (! sequenceOpen)
        startEvents();
    auto& urids = w.urids;
    LV2_Atom_Forge_Frame object;
    lv2_atom_forge_frame_time (&forge->forge, frame);
    lv2_atom_forge_object (&forge->forge, &object, 0, urids.map (LV2_PATCH__Set));
    lv2_atom_forge_key (&forge->forge, urids.map (LV2_PATCH__property));
    lv2_atom_forge_urid (&forge->forge, urids.map (parameterUri (id).c_str()));
    lv2_atom_forge_key (&forge->forge, urids.map (LV2_PATCH__value));
    lv2_atom_forge_float (&forge->forge, value);
    lv2_atom_forge_pop (&forge->forge, &object);
}

void Instance::run (uint32_t frames)
{
    left.clear();
    right.clear();
    if (instance == nullptr || ! active || frames > maxBlock)
        throw std::runtime_error ("no active instance, or a block longer than prepared");

    if (! sequenceOpen)
        startEvents();
    lv2_atom_forge_pop (&forge->forge, &forge->sequence);
    sequenceOpen = false;

    // The output port's size tells the plug-in how much room it has.
    auto* out = reinterpret_cast<LV2_Atom_Sequence*> (outputBuffer.data());
    out->atom.size = static_cast<uint32_t> (sequenceBytes - sizeof (LV2_Atom));
    out->atom.type = w.urids.map (LV2_ATOM__Chunk);

    std::fill (audioLeft, audioLeft + frames, 1.0e9f);
    std::fill (audioRight, audioRight + frames, 1.0e9f);
    lilv_instance_run (instance, frames);
    left.assign (audioLeft, audioLeft + frames);
    right.assign (audioRight, audioRight + frames);
    startEvents();

    auto& urids = w.urids;
    const auto objectType = urids.map (LV2_ATOM__Object);
    const auto setType = urids.map (LV2_PATCH__Set);
    const auto urid = urids.map (LV2_ATOM__URID);
    const auto floatType = urids.map (LV2_ATOM__Float);
    const auto prefix = parameterUri ("");
    if (out->atom.type != urids.map (LV2_ATOM__Sequence))
        return;
    LV2_ATOM_SEQUENCE_FOREACH (out, event)
    {
        if (event->body.type != objectType)
            continue;
        const auto* object = reinterpret_cast<const LV2_Atom_Object*> (&event->body);
        if (object->body.otype != setType)
            continue;
        const LV2_Atom* property = nullptr;
        const LV2_Atom* value = nullptr;
        lv2_atom_object_get (object, urids.map (LV2_PATCH__property), &property, urids.map (LV2_PATCH__value), &value, 0);
        if (property == nullptr || value == nullptr || property->type != urid || value->type != floatType)
            continue;
        const char* uri = urids.unmap (reinterpret_cast<const LV2_Atom_URID*> (property)->body);
        if (uri != nullptr && std::strncmp (uri, prefix.c_str(), prefix.size()) == 0)
            reported[uri + prefix.size()] = reinterpret_cast<const LV2_Atom_Float*> (value)->body;
    }
}

namespace
{
struct StoreContext
{
    UridMap* urids;
    std::map<std::string, std::string>* values;
};

LV2_State_Status store (LV2_State_Handle handle, uint32_t key, const void* value, size_t size, uint32_t, uint32_t)
{
    auto* context = static_cast<StoreContext*> (handle);
    const char* uri = context->urids->unmap (key);
    if (uri == nullptr || value == nullptr)
        return LV2_STATE_ERR_UNKNOWN;
    (*context->values)[uri] = std::string (static_cast<const char*> (value), size);
    return LV2_STATE_SUCCESS;
}

const void* portValue (const char* symbol, void* self, uint32_t* size, uint32_t* type)
{
    static const float off = 0.0f, on = 1.0f;
    *size = sizeof (float);
    *type = static_cast<World*> (self)->urids.map (LV2_ATOM__Float);
    return std::strcmp (symbol, "enabled") == 0 ? &on : &off;
}

void ignorePortValue (const char*, void*, const void*, uint32_t, uint32_t) {}
} // namespace

std::map<std::string, std::string> Instance::storedState()
{
    std::map<std::string, std::string> values;
    if (instance == nullptr)
        return values;
    const auto* state = static_cast<const LV2_State_Interface*> (lilv_instance_get_extension_data (instance, LV2_STATE__interface));
    if (state == nullptr)
        return values;
    StoreContext context { &w.urids, &values };
    state->save (lilv_instance_get_handle (instance), store, &context, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE,
                 features.data());
    return values;
}

LilvState* Instance::saveState()
{
    if (instance == nullptr)
        return nullptr;
    return lilv_state_new_from_instance (w.plugin, instance, &w.urids.mapData, nullptr, nullptr, nullptr, nullptr,
                                         portValue, &w, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, features.data());
}

void Instance::restoreText (const std::string& text)
{
    if (instance == nullptr)
        return;
    const auto* state = static_cast<const LV2_State_Interface*> (lilv_instance_get_extension_data (instance, LV2_STATE__interface));
    if (state == nullptr)
        return;
    struct Stored
    {
        LV2_URID key, type;
        std::string value;
    } stored { w.urids.map ((std::string (pluginUri) + ":StateString").c_str()), w.urids.map (LV2_ATOM__String), text + '\0' };
    state->restore (
        lilv_instance_get_handle (instance),
        [] (LV2_State_Handle handle, uint32_t key, size_t* size, uint32_t* type, uint32_t* flags) -> const void* {
            const auto* s = static_cast<const Stored*> (handle);
            if (key != s->key)
                return nullptr;
            *size = s->value.size();
            *type = s->type;
            *flags = LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE;
            return s->value.data();
        },
        &stored, 0, features.data());
}

void Instance::restore (const LilvState* state)
{
    if (instance != nullptr && state != nullptr)
        lilv_state_restore (state, instance, ignorePortValue, this, 0, features.data());
}
} // namespace lv2test
