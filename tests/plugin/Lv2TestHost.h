// A small LV2 host on lilv that loads the built bundle, sends it MIDI and collects its output.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace Zarv::Testing
{
struct MidiEvent
{
    int frame = 0; // offset inside the block passed to run()
    std::vector<std::uint8_t> bytes;
};

class Lv2TestHost
{
    void collectAnnouncedValues();

public:
    // Loads every bundle under lv2Path and finds the plug-in with the given URI.
    Lv2TestHost (const std::string& lv2Path, const std::string& pluginUri);
    ~Lv2TestHost();

    Lv2TestHost (const Lv2TestHost&) = delete;
    Lv2TestHost& operator= (const Lv2TestHost&) = delete;

    bool foundPlugin() const;
    std::string pluginName() const;
    int numAudioOutputs() const;

    // Instantiates and activates the plug-in; false when lilv refuses it.
    bool instantiate (double sampleRate, int maxBlockLength);
    // Deactivates and frees the instance, as a host closing the plug-in does (its UI may still
    // be open).
    void freeInstance();

    // Runs one block of `frames` samples (at most the maximum block length) with these events;
    // the block's output is appended to output(channel).
    void run (int frames, const std::vector<MidiEvent>& events = {});

    // Runs `frames` samples in blocks of the maximum length, the events placed at absolute frames.
    void render (int frames, const std::vector<MidiEvent>& events = {});

    const std::vector<float>& output (int channel) const { return outputs.at (size_t (channel)); }
    void clearOutput();

    float latency() const { return latencyValue; }

    // Applies a preset of the plug-in by URI (from the bundle's manifest); false if unknown.
    bool applyPreset (const std::string& presetUri);
    std::vector<std::string> presetUris() const;

    // Saves the instance's state as a Turtle string and restores one into this instance.
    std::string saveState();
    bool restoreState (const std::string& turtle);

    // Hands a saved state text to the plug-in's state interface directly, as a host restoring a
    // session does, and returns the interface's status (0 is success).
    std::uint32_t restoreStateText (const std::string& stateText);

    // The state text the plug-in's state interface stores, asked for directly as a host saving a
    // session does; empty when it stores none. Callable from any thread, as hosts do.
    std::string saveStateText();

    // Sets a control input port (by symbol, e.g. "enabled") for the following runs.
    void setControl (const std::string& symbol, float value);

    // Sends a patch:Set for a parameter property (full URI) with a float value in the next run().
    void setParameter (const std::string& propertyUri, float value);

    // Sends a patch:Get without a property (asking for every value) in the next run().
    void requestParameterValues();

    // The last value of each property (full URI) announced by the plug-in's patch:Set messages
    // since the last clear.
    const std::map<std::string, float>& receivedValues() const { return received; }
    void clearReceivedValues() { received.clear(); }

    // Whether the events of the last run's output were in time order.
    bool lastOutputInTimeOrder() const { return outputInTimeOrder; }

    // The properties (full URIs) the plug-in's description says a host may set: its parameters.
    std::vector<std::string> parameterUris() const;

    // Heap allocations made on this thread inside the plug-in's run() during the last run() call.
    std::size_t lastRunAllocations() const { return runAllocations; }

    // Calls of the functions this host hands over (URID map and unmap, log) made on this thread
    // inside the plug-in's run() during the last run() call.
    std::size_t lastRunHostCalls() const { return runHostCalls; }

    // The room the host gives the output sequence's events in the following runs; at most the
    // buffer's own size.
    void setOutputCapacity (std::uint32_t bytes);

    // The running instance's LV2 handle, which a UI reaches through instance-access; null before
    // instantiate().
    void* instanceHandle() const;

    // Thread-safe, as a host's URID map must be for a plug-in that saves on another thread.
    std::uint32_t map (const std::string& uri);
    std::string unmap (std::uint32_t urid) const;
    // The unmap feature's answer: a pointer into the host's table, valid as long as the host.
    const char* unmapToStableText (std::uint32_t urid) const;

    static MidiEvent noteOn (int frame, int note, int velocity, int channel = 0);
    static MidiEvent noteOff (int frame, int note, int channel = 0);
    static MidiEvent controller (int frame, int number, int value, int channel = 0);

    struct Impl; // lilv world, instance, features and port buffers

private:
    std::unique_ptr<Impl> impl;
    std::vector<std::vector<float>> outputs;
    float latencyValue = 0.0f;
    std::map<std::string, float> received;
    bool outputInTimeOrder = true;
    std::size_t runAllocations = 0;
    std::size_t runHostCalls = 0;
    mutable std::mutex urisLock;
    std::map<std::string, std::uint32_t> uris;
    std::vector<std::string> urisById;
};

} // namespace Zarv::Testing
