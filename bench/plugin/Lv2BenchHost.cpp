/*
 * Builds a lilv world that looks only in one bundle folder, finds the plug-in by its URI and
 * prepares the features every instance gets: a URID map, block length and sample rate options, and
 * bounded block length. The options and features hold pointers into this object, which is why
 * copying it is deleted. The map searches a vector under a mutex and hands out 1-based URIDs, so 0
 * is never a mapped URID.
 */
#include "Lv2BenchHost.h"

#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/parameters/parameters.h>

#include <algorithm>
#include <cstdlib>

namespace Zarv::Bench
{
std::string lv2Path()
{
    const char* other = std::getenv ("ZARV_BENCH_LV2_PATH");
    // An empty variable counts as unset and falls back to the build's folder.
    return other != nullptr && *other != '\0' ? other : ZARV_LV2_PATH;
}

Lv2BenchHost::Lv2BenchHost (const std::string& path, int maxBlockLength, int otherUris)
    : world (lilv_world_new())
    , blockLength (maxBlockLength)
{
    // These fill the first URIDs, so with otherUris = 1000 the plug-in's first URI gets URID 1001
    // after a search past all of them.
    for (int i = 0; i < otherUris; ++i)
        uris.push_back ("urn:zarv-bench:other-plugin:property-" + std::to_string (i));

    LilvNode* folder = lilv_new_string (world, path.c_str());
    lilv_world_set_option (world, LILV_OPTION_LV2_PATH, folder);
    lilv_node_free (folder);
    // The path option has to be set before loading, or the default search path is used.
    lilv_world_load_all (world);
    LilvNode* uri = lilv_new_uri (world, "urn:velkori:zarv");
    // Stays null when the bundle or URI is absent; foundPlugin() reports that.
    plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (world), uri);
    lilv_node_free (uri);

    const auto intType = map (LV2_ATOM__Int);
    // Min and max both point at blockLength, so the plug-in is told every block has the same
    // length; the all-zero entry ends the list.
    options = {{LV2_OPTIONS_INSTANCE, 0, map (LV2_BUF_SIZE__maxBlockLength), sizeof (std::int32_t), intType,
                &blockLength},
               {LV2_OPTIONS_INSTANCE, 0, map (LV2_BUF_SIZE__minBlockLength), sizeof (std::int32_t), intType,
                &blockLength},
               {LV2_OPTIONS_INSTANCE, 0, map (LV2_PARAMETERS__sampleRate), sizeof (float),
                map (LV2_ATOM__Float), &sampleRate},
               {LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr}};
    mapFeatureEntry = {LV2_URID__map, &mapData};
    // Points into the options vector, which must not be resized after this.
    optionsFeature = {LV2_OPTIONS__options, options.data()};
    boundedFeature = {LV2_BUF_SIZE__boundedBlockLength, nullptr};
    // lilv expects the feature array to end with null.
    features = {&mapFeatureEntry, &optionsFeature, &boundedFeature, nullptr};
}

Lv2BenchHost::~Lv2BenchHost()
{
    // Instances from make() are freed by their callers with lilv_instance_free.
    lilv_world_free (world);
}

LilvInstance* Lv2BenchHost::make()
{
    return lilv_plugin_instantiate (plugin, kSampleRate, features.data());
}

LV2_URID Lv2BenchHost::map (const char* uri)
{
    const std::lock_guard<std::mutex> lock (urisLock);
    const auto found = std::find (uris.begin(), uris.end(), uri);
    // The URID is the index plus one: uris[0] maps to 1.
    if (found != uris.end())
        return LV2_URID (found - uris.begin() + 1);
    uris.emplace_back (uri);
    // After the append, the size is the new entry's index plus one.
    return LV2_URID (uris.size());
}

LV2_URID Lv2BenchHost::mapUri (LV2_URID_Map_Handle handle, const char* uri)
{
    // mapData was built as {this, mapUri}, so the handle is this host.
    return static_cast<Lv2BenchHost*> (handle)->map (uri);
}

} // namespace Zarv::Bench
