// Chooses the transform's implementation for the length of a scope, then returns to the library.
#pragma once

#include "engine/transform/Fft.h"

namespace Zarv::Testing
{
class ScopedFftImplementation
{
public:
    explicit ScopedFftImplementation (FftImplementation implementation) noexcept
    {
        setFftImplementation (implementation);
    }
    ~ScopedFftImplementation() { setFftImplementation (FftImplementation::library); }
    ScopedFftImplementation (const ScopedFftImplementation&) = delete;
    ScopedFftImplementation& operator= (const ScopedFftImplementation&) = delete;
};

inline const char* implementationName (FftImplementation implementation)
{
    return implementation == FftImplementation::own ? "own" : "library";
}

} // namespace Zarv::Testing
