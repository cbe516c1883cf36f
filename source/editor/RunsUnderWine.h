// Whether this Windows build runs under Wine rather than on Windows itself (always false elsewhere).
#pragma once

namespace Zarv
{
// Decided once, at the first call, from the system library Wine puts in Windows' place.
bool runsUnderWine();
} // namespace Zarv
