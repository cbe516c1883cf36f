// A circular sample buffer with a fractional read, shared by the delay, the reverb and its pre-delay.
#pragma once

#include <cmath>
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
inline void writeDelayLine (DelayLine& line, float sample) noexcept
{
    const int size = (int)line.buffer.size();
    if (size == 0)
        return;

    line.buffer[(size_t)line.writeIndex] = std::isfinite (sample) ? sample : 0.0f;
    if (++line.writeIndex >= size)
        line.writeIndex = 0;
}

// The line's content `delay` samples before the write index, interpolated linearly. Read before the
// write, a delay of 1 gives the previous sample; read after it, the sample just written. Any delay,
// however large, negative or non-finite, reads inside the line; an empty line reads 0.
float readDelayLine (const DelayLine& line, float delay) noexcept;

// The same reading for the delays the effects use, which lie between 0 and the line's length: one
// wrap and no guards in the common case, the general reading for anything else.
inline float readDelayLineWithin (const DelayLine& line, float delay) noexcept
{
    const int size = (int)line.buffer.size();
    const float length = (float)size;
    float pos = (float)line.writeIndex - delay;
    if (pos < 0.0f)
        pos += length;
    if (pos >= length)
        pos -= length;
    if (!(pos >= 0.0f && pos < length))
        return readDelayLine (line, delay);

    const float* x = line.buffer.data();
    const int i = (int)pos;
    const int j = (i + 1 == size) ? 0 : i + 1;
    return x[i] + (x[j] - x[i]) * (pos - (float)i);
}

} // namespace Zarv
