/*
 * Checks that an allocation scope counts allocations on its own thread only, ignores another
 * thread's, and that an allocation under a nested scope adds to the outer count as well.
 */
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>

using Zarv::Testing::AllocationScope;

TEST (AllocationCounter, CountsOnlyTheArmedThread)
{
    AllocationScope scope;
    auto owned = std::make_unique<int> (1);
    EXPECT_EQ (scope.count(), 1u);

    std::thread other ([] { auto elsewhere = std::make_unique<int> (2); });
    const auto afterThreadStart = scope.count(); // starting a thread may allocate here
    other.join();
    EXPECT_EQ (scope.count(), afterThreadStart);

    {
        AllocationScope inner;
        auto array = std::make_unique<double[]> (4);
        EXPECT_EQ (inner.count(), 1u);
    }
    // The array made under the inner scope added one to the outer scope's count as well.
    EXPECT_EQ (scope.count(), afterThreadStart + 1);
}
