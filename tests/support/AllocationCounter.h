// Counts heap allocations made on the current thread, to prove that real-time code allocates nothing.
#pragma once

#include <cstddef>

namespace Zarv::Testing
{
// While a scope lives, every global operator new on its thread is counted; other threads and
// code outside any scope are not. Scopes may nest.
class AllocationScope
{
public:
    AllocationScope() noexcept;
    ~AllocationScope();
    AllocationScope (const AllocationScope&) = delete;
    AllocationScope& operator= (const AllocationScope&) = delete;

    // Allocations on this thread since this scope was opened.
    std::size_t count() const noexcept;

private:
    std::size_t start;
};

} // namespace Zarv::Testing
