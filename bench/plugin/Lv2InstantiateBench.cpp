// The time a host waits to make an instance of the LV2 plug-in through lilv.
#include <benchmark/benchmark.h>

#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/options/options.h>
#include <lv2/parameters/parameters.h>
#include <lv2/urid/urid.h>

#include <cstdint>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace
{
constexpr double kSampleRate = 48000.0;

// The bundle folder: the build's own, or another (an older build, to compare) named by
// ZARV_BENCH_LV2_PATH.
std::string lv2Path()
{
    const char* other = std::getenv ("ZARV_BENCH_LV2_PATH");
    return other != nullptr && *other != '\0' ? other : ZARV_LV2_PATH;
}

// Just enough of a host to make instances: a URID map, the block length options and the bounded
// block length feature that the plug-in requires.
class InstanceMaker
{
public:
    explicit InstanceMaker (const std::string& path)
        : world (lilv_world_new())
    {
        LilvNode* folder = lilv_new_string (world, path.c_str());
        lilv_world_set_option (world, LILV_OPTION_LV2_PATH, folder);
        lilv_node_free (folder);
        lilv_world_load_all (world);
        LilvNode* uri = lilv_new_uri (world, "urn:velkori:zarv");
        plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (world), uri);
        lilv_node_free (uri);

        const auto intType = map (LV2_ATOM__Int);
        options = {{LV2_OPTIONS_INSTANCE, 0, map (LV2_BUF_SIZE__maxBlockLength), sizeof (std::int32_t),
                    intType, &blockLength},
                   {LV2_OPTIONS_INSTANCE, 0, map (LV2_BUF_SIZE__minBlockLength), sizeof (std::int32_t),
                    intType, &blockLength},
                   {LV2_OPTIONS_INSTANCE, 0, map (LV2_PARAMETERS__sampleRate), sizeof (float),
                    map (LV2_ATOM__Float), &sampleRate},
                   {LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr}};
        mapFeature = {LV2_URID__map, &mapData};
        optionsFeature = {LV2_OPTIONS__options, options.data()};
        features = {&mapFeature, &optionsFeature, &boundedFeature, nullptr};
    }

    ~InstanceMaker() { lilv_world_free (world); }

    InstanceMaker (const InstanceMaker&) = delete;
    InstanceMaker& operator= (const InstanceMaker&) = delete;

    bool foundPlugin() const { return plugin != nullptr; }

    LilvInstance* make() { return lilv_plugin_instantiate (plugin, kSampleRate, features.data()); }

private:
    LV2_URID map (const char* uri)
    {
        const std::lock_guard<std::mutex> lock (urisLock);
        return uris.emplace (uri, LV2_URID (uris.size() + 1)).first->second;
    }

    static LV2_URID mapUri (LV2_URID_Map_Handle handle, const char* uri)
    {
        return static_cast<InstanceMaker*> (handle)->map (uri);
    }

    LilvWorld* world;
    const LilvPlugin* plugin = nullptr;
    std::mutex urisLock;
    std::map<std::string, LV2_URID> uris;
    std::int32_t blockLength = 512;
    float sampleRate = float (kSampleRate);
    std::vector<LV2_Options_Option> options;
    LV2_URID_Map mapData{this, mapUri};
    LV2_Feature mapFeature{};
    LV2_Feature optionsFeature{};
    LV2_Feature boundedFeature{LV2_BUF_SIZE__boundedBlockLength, nullptr};
    std::vector<const LV2_Feature*> features;
};

// One making per repetition; the argument is how many other instances are alive meanwhile. With
// none, each making is the process's first instance and starts the framework's message thread.
void makeInstance (benchmark::State& state)
{
    InstanceMaker maker (lv2Path());
    if (!maker.foundPlugin())
    {
        state.SkipWithError ("the LV2 bundle was not found");
        return;
    }
    std::vector<LilvInstance*> others;
    for (int i = 0; i < state.range (0); ++i)
        others.push_back (maker.make());

    for (auto _ : state)
    {
        auto* instance = maker.make();
        state.PauseTiming();
        if (instance == nullptr)
            state.SkipWithError ("the plug-in refused to make an instance");
        else
            lilv_instance_free (instance);
        state.ResumeTiming();
    }

    for (auto* other : others)
        if (other != nullptr)
            lilv_instance_free (other);
}

BENCHMARK (makeInstance)
    ->ArgName ("othersAlive")
    ->Arg (0)
    ->Arg (1)
    ->Iterations (1)
    ->Repetitions (50)
    ->ReportAggregatesOnly (true)
    ->UseRealTime()
    ->Unit (benchmark::kMillisecond);

} // namespace
