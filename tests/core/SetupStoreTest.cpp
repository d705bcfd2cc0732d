/*
 * Exercises a settings store that signals which fields a change really altered. The fixture
 * listens to that signal and appends every reported field set to one list, so a test makes its
 * changes and then reads the list: its length gives the number of notifications, its elements the
 * fields. Changes come in by member, by table entry, by a batch update and by replacing the whole
 * record.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/SetupFields.h"
#include "core/SetupStore.h"

namespace {

using core::SetupRecord;

class SetupStoreTest : public ::testing::Test {
protected:
    SetupStoreTest()
    {
        // The defaults go in before the listener is connected, so the list starts empty and its
        // counts cover only what a test does itself.
        store.replace(core::DefaultSetupRecord());
        QObject::connect(&store, &core::SetupStore::changed, [this](const core::SetupFieldSet& fields) { told.push_back(fields); });
    }
    core::SetupStore store;
    std::vector<core::SetupFieldSet> told;
};

TEST_F(SetupStoreTest, TellsTheFieldsAChangeTouchedOnce)
{
    store.set(&SetupRecord::FileBackground, core::Rgb2{1, 2, 3, 0});
    store.set(&SetupRecord::FileBackground, core::Rgb2{1, 2, 3, 0});  // the same again: nothing to tell
    // Three assignments in one update give one notification. It names two fields, because
    // MaxOpenWindows is already 20 by default.
    store.update([](SetupRecord& r) {
        r.TreeForeground = {9, 9, 9, 0};
        r.ArchiveProgram[3] = "rar";
        r.MaxOpenWindows = 20;  // unchanged
    });
    EXPECT_EQ(store.record().FileBackground, (core::Rgb2{1, 2, 3, 0}));
    EXPECT_EQ(store.record().ArchiveProgram[3], "rar");
    ASSERT_EQ(told.size(), 2u);
    EXPECT_EQ(told[0].size(), 1u);
    EXPECT_TRUE(told[0].containsAny(&SetupRecord::FileBackground));
    EXPECT_EQ(told[1].size(), 2u);
    EXPECT_TRUE(told[1].containsAny(&SetupRecord::TreeForeground));
    // Each element of an array member is a field of its own: index 3 is reported, its neighbour 2
    // is not.
    EXPECT_TRUE(told[1].contains(*core::FindSetupField("ArchiveProgram", 3)));
    EXPECT_FALSE(told[1].contains(*core::FindSetupField("ArchiveProgram", 2)));
    EXPECT_FALSE(told[1].containsAny(&SetupRecord::MaxOpenWindows, &SetupRecord::FileBackground));
}

// What a settings control does: it knows its field by the table entry alone.
TEST_F(SetupStoreTest, AFieldByItsTableEntryTakesOnlyValuesWithinItsLimits)
{
    const core::SetupField& windows = *core::FindSetupField("MaxOpenWindows");
    const core::SetupField& printer = *core::FindSetupField("PrinterDestination");
    const core::SetupField& signature = *core::FindSetupField("SignaturePosition", 2);
    // A refused value returns false and tells nothing. 21 is one above the limit, and "7" is text
    // for a numeric field although the number 7 is taken below. The printer name must have 1 to 14
    // characters.
    EXPECT_FALSE(store.set(windows, std::int64_t{21}));
    EXPECT_FALSE(store.set(windows, std::string("7")));
    EXPECT_FALSE(store.set(printer, std::string()));
    EXPECT_FALSE(store.set(printer, std::string(15, 'p')));
    EXPECT_TRUE(told.empty());
    EXPECT_TRUE(store.set(windows, std::int64_t{7}));
    EXPECT_TRUE(store.set(printer, std::string(14, 'p')));
    EXPECT_TRUE(store.set(signature, std::int64_t{50}));
    EXPECT_EQ(store.record().MaxOpenWindows, 7u);
    EXPECT_EQ(store.record().PrinterDestination, std::string(14, 'p'));
    EXPECT_EQ(store.record().SignaturePosition[2], 50u);
    EXPECT_EQ(store.get(signature), core::SetupValue(std::int64_t{50}));
    ASSERT_EQ(told.size(), 3u);
    EXPECT_TRUE(told[2].contains(signature));
}

TEST_F(SetupStoreTest, ARecordReadInTellsTheFieldsThatDiffer)
{
    SetupRecord read = core::DefaultSetupRecord();
    read.MainFont.setPointSize(10 << 16);
    read.rawImage[1354] = 0x54;  // an unused byte: no field
    store.replace(read);
    // The replace carries the whole raw image over, even a byte that no field covers; only the
    // notification leaves it out.
    EXPECT_EQ(store.record().rawImage[1354], 0x54);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].size(), 1u);
    EXPECT_TRUE(told[0].containsAny(&SetupRecord::MainFont));
}

}  // namespace
