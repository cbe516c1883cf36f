// A plain, sample-by-sample rendering of the delay, reverb and limiter, kept as the yardstick that
// the processor's faster output stages are measured against.
#pragma once

#include "engine/processor/DelayLine.h"
#include "engine/processor/ZarvProcessor.h"

#include <array>
#include <vector>

namespace Zarv::Testing
{
class ReferenceOutputStages
{
public:
    explicit ReferenceOutputStages (double sampleRate);

    // Each processes n samples in place with the settings given, like the processor's stages.
    void delay (const ZarvProcessor::FxSettings& fx, double tempo, float* left, float* right, int n);
    void reverb (const ZarvProcessor::FxSettings& fx, float* left, float* right, int n);
    // Scans the whole look-ahead window for every sample.
    void limiter (float* left, float* right, int n);

private:
    float rate;

    std::array<DelayLine, 2> echo;
    float echoSamples = 0.0f;
    std::array<float, 2> echoFilter{};

    DelayLine preDelay;
    std::array<DelayLine, 8> lines;
    std::array<float, 8> nominal{};
    std::array<float, 8> damped{};
    std::array<float, 8> phase{};

    int window;
    std::array<std::vector<float>, 2> held;
    std::vector<float> peaks;
    int slot = 0;
    float gain = 1.0f;
    float attack;
    float release;
};

} // namespace Zarv::Testing
