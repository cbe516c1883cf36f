// One of the engine's voices: note, envelopes, map position and the cycles of its three oscillators.
#pragma once

#include "engine/voices/CycleSlot.h"
#include "engine/voices/MapRows.h"

#include <array>
#include <cstdint>

namespace Zarv
{
struct Voice
{
    static constexpr int kOscillators = 3;
    static constexpr int kReleaseStage = 3; // amplitude and scan envelope stage after the key is let go

    bool active = false;
    bool gate = false;
    int note = 0;
    int ampStage = 0; // 0 attack, 1 decay then sustain, anything else release
    int blockPhase = 0;
    int endCount = 0;
    float velocity = 0.0f;
    float pitch = 0.0f;
    float targetPitch = 0.0f;
    float mapPos = 0.0f;
    float mapDir = 1.0f;
    float ampLevel = 0.0f;
    float scanLevel = 0.0f;
    float lfoValue = 0.0f;
    float lfoTarget = 0.0f;
    int scanStage = 0;
    double lfoPhase = 0.0;
    std::array<float, kOscillators> framePos{};
    std::uint32_t serial = 0;
    // The frequency for the pitch exponent (semitones from A4 over 12) of the last block.
    bool frequencyKnown = false;
    double frequencyExponent = 0.0;
    double frequency = 0.0;
    float log2Frequency = 0.0f;

    // Cycle state per oscillator: slot currentSlot is faded out, the other one faded in.
    std::array<std::array<CycleSlot, 2>, kOscillators> tonalSlots;
    std::array<std::array<CycleSlot, 2>, kOscillators> noiseSlots;
    std::array<int, kOscillators> currentSlot{};
    std::array<double, kOscillators> tonalPhase{};
    std::array<double, kOscillators> noisePhase{};
    std::array<double, kOscillators> tonalFreq{};
    std::array<double, kOscillators> noiseFreq{};
    std::array<std::array<CycleInputs, 2>, kOscillators> tonalInputs{};
    // The map rows of each oscillator's harmonics and of its noise partials.
    std::array<MapRows, kOscillators> harmonicRows;
    std::array<MapRows, kOscillators> noiseRows;

    void release() noexcept
    {
        gate = false;
        ampStage = kReleaseStage;
        mapDir = 1.0f;
    }

    // Back to a voice that never sounded, as a new engine has it; the stores keep their sizes, so
    // nothing is allocated.
    void reset() noexcept
    {
        active = gate = false;
        note = ampStage = blockPhase = endCount = scanStage = 0;
        velocity = pitch = targetPitch = mapPos = ampLevel = scanLevel = lfoValue = lfoTarget = 0.0f;
        mapDir = 1.0f;
        lfoPhase = 0.0;
        framePos.fill (0.0f);
        serial = 0;
        frequencyKnown = false;
        frequencyExponent = frequency = 0.0;
        log2Frequency = 0.0f;
        emptyCycles();
        for (auto* slots : {&tonalSlots, &noiseSlots})
            for (auto& pair : *slots)
                for (auto& slot : pair)
                {
                    slot.mono = false;
                    slot.gainLeft = slot.gainRight = 1.0f;
                }
        currentSlot.fill (0);
        tonalFreq.fill (0.0);
        noiseFreq.fill (0.0);
        for (auto& inputs : tonalInputs)
            inputs.fill (CycleInputs{});
        for (auto* rows : {&harmonicRows, &noiseRows})
            for (auto& store : *rows)
                store.forget();
    }

    // Every slot of every oscillator, both halves of the cross-fade, so that nothing of an
    // earlier note can sound in the next one; phases restart at 0.
    void emptyCycles() noexcept
    {
        for (auto& slots : tonalSlots)
            for (auto& slot : slots)
                slot.length = 0;
        for (auto& slots : noiseSlots)
            for (auto& slot : slots)
                slot.length = 0;
        tonalPhase.fill (0.0);
        noisePhase.fill (0.0);
        for (auto& inputs : tonalInputs)
            inputs[0].valid = inputs[1].valid = false;
    }
};

} // namespace Zarv
