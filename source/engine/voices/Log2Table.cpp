/*
 * Fills log2Table once during static initialisation with log2(i) for i from 1 to 256, leaving
 * entry 0 at zero.
 */
#include "engine/voices/Log2Table.h"

#include <cmath>

namespace Zarv
{
const std::array<float, 257> log2Table = []
{
    std::array<float, 257> table{};
    for (int i = 1; i < int (table.size()); ++i)
        table[size_t (i)] = float (std::log2 (double (i)));
    return table;
}();

} // namespace Zarv
