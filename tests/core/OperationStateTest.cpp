#include "core/OperationState.h"

#include <gtest/gtest.h>
#include <optional>
#include <thread>

using core::FreezeSelectionStatus;
using core::OperationBusy;
using core::SetOperationBusy;
using core::SelectionStatusFrozen;

TEST(SelectionStatusFreeze, LastGuardToEndUnfreezes)
{
    ASSERT_FALSE(SelectionStatusFrozen.load());
    {
        FreezeSelectionStatus outer;
        {
            FreezeSelectionStatus inner;  // a bulk selection inside a listing
        }
        EXPECT_TRUE(SelectionStatusFrozen.load());
    }
    EXPECT_FALSE(SelectionStatusFrozen.load());

    // Freezes of two threads overlap without nesting: the first to start ends first.
    std::optional<FreezeSelectionStatus> first(std::in_place);
    std::optional<FreezeSelectionStatus> second;
    std::thread([&] { second.emplace(); }).join();
    first.reset();
    EXPECT_TRUE(SelectionStatusFrozen.load());
    std::thread([&] { second.reset(); }).join();
    EXPECT_FALSE(SelectionStatusFrozen.load());
}

TEST(OperationBusy, StaysSetUntilTheLastHolderEnds)
{
    ASSERT_FALSE(OperationBusy.load());
    SetOperationBusy(true);  // a drop on the service thread
    std::thread([] { SetOperationBusy(true); }).join();  // a copy begins meanwhile
    SetOperationBusy(false);  // the drop ends
    EXPECT_TRUE(OperationBusy.load()) << "the copy still runs";
    std::thread([] { SetOperationBusy(false); }).join();
    EXPECT_FALSE(OperationBusy.load());
    SetOperationBusy(false);  // a clear without a holder
    SetOperationBusy(true);
    EXPECT_TRUE(OperationBusy.load());
    SetOperationBusy(false);
    EXPECT_FALSE(OperationBusy.load());
}
