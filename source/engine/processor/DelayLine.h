// A circular sample buffer with a fractional read, shared by the delay, the reverb and its pre-delay.
#pragma once

#include <vector>

namespace Zarv
{
struct DelayLine
{
    std::vector<float> buffer; // its size is the line's length in samples
    int writeIndex = 0;        // the slot the next sample is written to
};

// Gives the line `size` zeros and rewinds it. Allocates: call only while preparing.
void resizeDelayLine (DelayLine& line, int size);

// Silences the line without changing its size or its write index.
void clearDelayLine (DelayLine& line) noexcept;

// Stores one sample at the write index and advances it. A non-finite sample is stored as 0, so one bad
// value cannot circulate in a feedback path forever. An empty line ignores the sample.
void writeDelayLine (DelayLine& line, float sample) noexcept;

// The line's content `delay` samples before the write index, interpolated linearly. Read before the
// write, a delay of 1 gives the previous sample; read after it, the sample just written. Any delay,
// however large, negative or non-finite, reads inside the line; an empty line reads 0.
float readDelayLine (const DelayLine& line, float delay) noexcept;

} // namespace Zarv
