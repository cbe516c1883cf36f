// Just enough of an LV2 host to make and run the plug-in through lilv, with a URID map that
// searches its list of URIs under a lock, as some hosts' maps do.
#pragma once

#include <lilv/lilv.h>
#include <lv2/options/options.h>
#include <lv2/urid/urid.h>

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace Zarv::Bench
{
// The bundle folder: the build's own, or another (an older build, to compare) named by
// ZARV_BENCH_LV2_PATH.
std::string lv2Path();

class Lv2BenchHost
{
public:
    static constexpr double kSampleRate = 48000.0;

    // Loads the bundles under `path`; the map already knows `otherUris` URIs of other plug-ins,
    // which each look-up of the plug-in's own URIs passes first.
    Lv2BenchHost (const std::string& path, int maxBlockLength, int otherUris = 0);
    ~Lv2BenchHost();

    Lv2BenchHost (const Lv2BenchHost&) = delete;
    Lv2BenchHost& operator= (const Lv2BenchHost&) = delete;

    bool foundPlugin() const { return plugin != nullptr; }
    const LilvPlugin* lilvPlugin() const { return plugin; }
    LilvWorld* lilvWorld() const { return world; }

    // An instance with the host's features; null when the plug-in refuses.
    LilvInstance* make();

    LV2_URID map (const char* uri);
    LV2_URID_Map* mapFeature() { return &mapData; }

private:
    static LV2_URID mapUri (LV2_URID_Map_Handle handle, const char* uri);

    LilvWorld* world;
    const LilvPlugin* plugin = nullptr;
    std::mutex urisLock;
    std::vector<std::string> uris; // URID n is uris[n - 1]
    std::int32_t blockLength;
    float sampleRate = float (kSampleRate);
    std::vector<LV2_Options_Option> options;
    LV2_URID_Map mapData{this, mapUri};
    LV2_Feature mapFeatureEntry{};
    LV2_Feature optionsFeature{};
    LV2_Feature boundedFeature{};
    std::vector<const LV2_Feature*> features;
};

} // namespace Zarv::Bench
