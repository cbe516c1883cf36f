// One resynthesised stereo cycle, stored with a guard sample so interpolation never wraps.
#pragma once

#include <vector>

namespace Zarv
{
struct CycleSlot
{
    static constexpr int kMaxLength = 2048;

    // A cycle of length N fills 0..N-1 and repeats index 0 at index N.
    std::vector<float> left = std::vector<float> (kMaxLength + 1, 0.0f);
    std::vector<float> right = std::vector<float> (kMaxLength + 1, 0.0f);
    int length = 0; // 0 = empty
};

} // namespace Zarv
