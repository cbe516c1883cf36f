#include "engine/processor/DelayLine.h"

#include <algorithm>
#include <cmath>

namespace Zarv
{
void resizeDelayLine (DelayLine& line, int size)
{
    line.buffer.assign ((size_t)std::max (size, 0), 0.0f);
    line.writeIndex = 0;
}

void clearDelayLine (DelayLine& line) noexcept
{
    std::fill (line.buffer.begin(), line.buffer.end(), 0.0f);
}

float readDelayLine (const DelayLine& line, float delay) noexcept
{
    const int size = (int)line.buffer.size();
    if (size == 0)
        return 0.0f;

    const float length = (float)size;
    float pos = (float)line.writeIndex - delay;

    // One wrap covers every delay the effects ask for; the remainder keeps absurd delays inside the
    // line without looping once per length.
    if (pos < 0.0f)
    {
        pos += length;
        if (pos < 0.0f)
            pos = std::fmod (pos, length) + length;
    }
    if (pos >= length)
    {
        pos -= length;
        if (pos >= length)
            pos = std::fmod (pos, length);
    }

    const float* x = line.buffer.data();
    if (!(pos >= 0.0f && pos < length)) // a non-finite delay: read the first slot
        return x[0];

    const int i = std::min ((int)pos, size - 1);
    const int j = (i + 1 == size) ? 0 : i + 1;
    const float frac = std::clamp (pos - (float)i, 0.0f, 1.0f);
    return x[i] + (x[j] - x[i]) * frac;
}

} // namespace Zarv
