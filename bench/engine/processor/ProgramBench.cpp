// Real-time factor of the whole processor (engine, output stages) playing factory programs: held
// chords of 1, 4, 8 and 12 voices from C1, C3 and C6 at 44.1, 48 and 96 kHz.
#include "engine/processor/ZarvProcessor.h"

#include <benchmark/benchmark.h>

#include <string>

namespace
{
constexpr int kHostBlock = 512;
constexpr double kSeconds = 4.0;
constexpr float kVelocity = 100.0f / 127.0f;

struct ProgramCase
{
    const char* program;
    int voices;
    int firstNote;
    double rate;
};

int programIndex (ZarvProcessor& processor, const juce::String& name)
{
    for (int i = 0; i < processor.getNumPrograms(); ++i)
        if (processor.getProgramName (i) == name)
            return i;
    return 0;
}

// Each iteration starts the notes on a freshly prepared processor and holds them for four
// seconds: past the end of the short programs' maps, inside the long ones.
void playHeldNotes (benchmark::State& state, const ProgramCase& c)
{
    ZarvProcessor processor;
    processor.setCurrentProgram (programIndex (processor, c.program));
    juce::AudioBuffer<float> buffer (2, kHostBlock);
    juce::MidiBuffer noMidi;
    const int blocks = int (kSeconds * c.rate) / kHostBlock;

    for (auto _ : state)
    {
        processor.prepareToPlay (c.rate, kHostBlock);
        processor.processBlock (buffer, noMidi); // takes the program over, plays nothing
        juce::MidiBuffer notes;
        for (int v = 0; v < c.voices; ++v)
            notes.addEvent (juce::MidiMessage::noteOn (1, c.firstNote + v, kVelocity), 0);
        processor.processBlock (buffer, notes);
        for (int b = 1; b < blocks; ++b)
        {
            processor.processBlock (buffer, noMidi);
            benchmark::DoNotOptimize (buffer.getReadPointer (0));
        }
    }
    state.counters["realTimeFactor"] =
        benchmark::Counter (kSeconds * double (state.iterations()), benchmark::Counter::kIsRate);
}

const bool registered = []
{
    const char* programs[] = {"Copper pluck", "Init", "Aurora pad"};
    const int voiceCounts[] = {1, 4, 8, 12};
    const std::pair<const char*, int> notes[] = {{"C1", 24}, {"C3", 48}, {"C6", 84}};
    const double rates[] = {44100.0, 48000.0, 96000.0};
    for (const char* program : programs)
        for (const double rate : rates)
            for (const auto& [noteName, note] : notes)
                for (const int voices : voiceCounts)
                {
                    const std::string name = std::string ("program/") + program + "/" +
                                             std::to_string (int (rate)) + "Hz/" + noteName +
                                             "/voices:" + std::to_string (voices);
                    const ProgramCase c{program, voices, note, rate};
                    benchmark::RegisterBenchmark (name.c_str(),
                                                  [c] (benchmark::State& s) { playHeldNotes (s, c); })
                        ->Unit (benchmark::kMillisecond)
                        ->Iterations (1);
                }
    return true;
}();
} // namespace
