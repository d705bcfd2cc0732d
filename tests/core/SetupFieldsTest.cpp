/*
 * Holds the field table of the setup record against the record codec. One test walks the table in
 * offset order and collects the bytes no field claims, one checks the defaults, and one sends
 * boundary values through set, encode, decode and get. Boundaries and Refused derive their values
 * from the type and limits in the table entry, so a new field of a known type is tested without a
 * change to them, while the list of gaps must be kept in step by hand.
 */
#include <gtest/gtest.h>

#include <limits>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/SetupFields.h"
#include "core/SetupRecord.h"

namespace {

using core::SetupField;
using core::SetupFieldType;
using core::SetupValue;

// The values at the ends of what the field takes.
std::vector<SetupValue> Boundaries(const SetupField& f)
{
    // minimum and maximum are values for the numeric types but lengths in bytes for text; the
    // remaining types get a default-made and an extreme value instead. A new type needs a case
    // here, since without one the round trip has no value to try.
    switch (f.type) {
    case SetupFieldType::Unsigned:
    case SetupFieldType::Signed: return {f.minimum, f.maximum};
    case SetupFieldType::Text:
        return {std::string(std::size_t(f.minimum), 'a'), std::string(std::size_t(f.maximum), '\xe9')};
    case SetupFieldType::Position:
        return {core::Swp{}, core::Swp{0xFFFFFFFFu, std::numeric_limits<std::int32_t>::min(),
                                       std::numeric_limits<std::int32_t>::max(), -1, 1, 0xFFFFFFFFu, 0x80000000u, 7, 0xFFFFFFFFu}};
    case SetupFieldType::Colour: return {core::Rgb2{}, core::Rgb2{255, 255, 255, 255}};
    case SetupFieldType::Font: {
        core::FontDialog full;
        full.bytes.fill(0xFF);
        return {core::FontDialog{}, full};
    }
    case SetupFieldType::Columns: {
        core::ColumnLayoutWords full;
        full.fill(0xFFFF);
        return {core::ColumnLayoutWords{}, full};
    }
    }
    return {};
}

// Just outside what the field takes, and a value of another type.
std::vector<SetupValue> Refused(const SetupField& f)
{
    switch (f.type) {
    case SetupFieldType::Unsigned:
    case SetupFieldType::Signed: return {f.minimum - 1, f.maximum + 1, std::string("1")};
    case SetupFieldType::Text: {
        std::vector<SetupValue> refused{std::string(std::size_t(f.maximum) + 1, 'x'), std::int64_t{0}};
        // The guard keeps minimum 0 from giving a length of -1, which as size_t would be huge.
        if (f.minimum > 0) refused.push_back(std::string(std::size_t(f.minimum) - 1, 'x'));
        return refused;
    }
    // These types have no limits tested here, so the refused value is simply one of another type.
    default: return {std::int64_t{0}};
    }
}

TEST(SetupFieldTable, FieldsTileTheRecordLeavingOnlyTheUnusedGaps)
{
    std::vector<std::pair<std::size_t, std::size_t>> gaps;  // offset, width
    std::set<std::string> labels;
    // One past the last byte claimed so far. This works only while the table is sorted by offset,
    // which the ASSERT_GE below enforces.
    std::size_t end = 0;
    for (const SetupField& f : core::SetupFields()) {
        SCOPED_TRACE(f.label());
        EXPECT_TRUE(labels.insert(f.label()).second) << "named twice";
        EXPECT_EQ(&f, &core::SetupFields()[f.index]);
        EXPECT_EQ(core::FindSetupField(f.name, f.slot), &f);
        EXPECT_EQ(core::FindSetupField(f.member, f.slot), &f);
        ASSERT_GE(f.offset, end) << "overlaps the field before";
        ASSERT_GT(f.size, 0u);
        if (f.offset > end) gaps.emplace_back(end, f.offset - end);
        end = f.offset + f.size;
    }
    EXPECT_LE(end, core::kSetupRecordSize);
    if (end < core::kSetupRecordSize) gaps.emplace_back(end, core::kSetupRecordSize - end);
    // Offset and width: {1408, 10} says that bytes 1408 to 1417 belong to no field.
    const std::vector<std::pair<std::size_t, std::size_t>> unused = {{1354, 2}, {1382, 2}, {1394, 2},
                                                                     {1408, 10}, {3626, 2}, {3648, 12}};
    EXPECT_EQ(gaps, unused);
    EXPECT_EQ(labels.count("ArchiveProgram[7]") + labels.count("SignaturePosition[4]"), 2u);
    EXPECT_EQ(labels.count("SignaturePosition[5]"), 0u);
}

TEST(SetupFieldTable, DefaultsLieWithinTheLimitsAndMakeTheDefaultRecord)
{
    const core::SetupRecord defaults = core::DefaultSetupRecord();
    for (const SetupField& f : core::SetupFields()) {
        SCOPED_TRACE(f.label());
        EXPECT_TRUE(core::WithinLimits(f, f.defaultValue));
        EXPECT_EQ(core::GetSetupValue(defaults, f), f.defaultValue);
        if (f.type == SetupFieldType::Text) {
            EXPECT_EQ(f.maximum, std::int64_t(f.size) - 1);  // room for the terminator
        }
    }
}

// Each field at its boundary values is written into its own bytes only and read back as set;
// values outside its limits are refused.
TEST(SetupFieldTable, EachFieldRoundTripsThroughTheCodecAtItsBoundaries)
{
    const core::SetupRecord defaults = core::DefaultSetupRecord();
    const auto defaultBytes = core::EncodeSetupRecord(defaults);
    // The other fields are compared with this decoded copy rather than with defaults, because
    // encoding may itself change a field that has writtenAs.
    const core::SetupRecord defaultsRead = core::DecodeSetupRecord(defaultBytes);
    for (const SetupField& f : core::SetupFields()) {
        SCOPED_TRACE(f.label());
        for (const SetupValue& value : Boundaries(f)) {
            core::SetupRecord r = defaults;
            ASSERT_TRUE(core::SetSetupValue(r, f, value));
            core::UnfittedFields unfitted;
            const auto bytes = core::EncodeSetupRecord(r, &unfitted);
            EXPECT_TRUE(unfitted.empty());
            for (std::size_t i = 0; i < bytes.size(); ++i) {
                const bool inField = i >= f.offset && i < f.offset + f.size;
                ASSERT_TRUE(inField || bytes[i] == defaultBytes[i]) << "byte " << i;
            }
            const core::SetupRecord read = core::DecodeSetupRecord(bytes);
            // writtenAs replaces whatever was set when the record is encoded, so that value comes
            // back instead.
            EXPECT_EQ(core::GetSetupValue(read, f), f.writtenAs ? SetupValue(*f.writtenAs) : value);
            for (const SetupField& other : core::SetupFields()) {
                ASSERT_TRUE(&other == &f || core::GetSetupValue(read, other) == core::GetSetupValue(defaultsRead, other))
                    << other.label();
            }
        }
        for (const SetupValue& value : Refused(f)) {
            core::SetupRecord r = defaults;
            EXPECT_FALSE(core::SetSetupValue(r, f, value));
            // A refusal leaves the old value in place.
            EXPECT_EQ(core::GetSetupValue(r, f), f.defaultValue);
        }
    }
}

}  // namespace
