#include "editor/RunsUnderWine.h"

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#endif

namespace Zarv
{
bool runsUnderWine()
{
#ifdef _WIN32
    // Wine's ntdll exports its version; the one of Windows does not.
    static const bool underWine = []
    {
        const auto ntdll = GetModuleHandleW (L"ntdll.dll");
        return ntdll != nullptr && GetProcAddress (ntdll, "wine_get_version") != nullptr;
    }();
    return underWine;
#else
    return false;
#endif
}
} // namespace Zarv
