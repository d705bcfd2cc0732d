// The setup record's fields, each declared once: where it lies in VDL.VDL, how wide it is there,
// its type, its default and the values it may take. The record's codec, its defaults, the repair
// of a damaged file, the setup store and the controls that edit a field all work from this table,
// so a field that a new control shows needs no code of its own.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "core/SetupRecord.h"

namespace core {

enum class SetupFieldType { Unsigned, Signed, Text, Position, Colour, Font, Columns };

// A field's value in one form for every field: integers widened, the others as the record holds them.
using SetupValue = std::variant<std::int64_t, std::string, Swp, Rgb2, FontDialog, ColumnLayoutWords>;

// The record's member that holds a field; an array member holds one field per slot.
using SetupMember =
    std::variant<std::uint16_t SetupRecord::*, std::int16_t SetupRecord::*, std::uint32_t SetupRecord::*,
                 std::string SetupRecord::*, Swp SetupRecord::*, Rgb2 SetupRecord::*, FontDialog SetupRecord::*,
                 ColumnLayoutWords SetupRecord::*, std::array<std::string, kArchiverSlots> SetupRecord::*,
                 std::array<std::uint32_t, kSignatureSlots> SetupRecord::*>;

struct SetupField {
    const char* name = "";
    SetupMember member;
    int slot = -1;            // the element of an array member; -1 for a member of its own
    std::size_t offset = 0;   // in the record's 3660 bytes
    std::size_t size = 0;     // bytes there; a text's field holds its terminator too
    SetupFieldType type = SetupFieldType::Unsigned;
    SetupValue defaultValue;
    // Integers: the values allowed; texts: the lengths allowed (at most size - 1, so that the
    // terminator fits). The other types take any value.
    std::int64_t minimum = 0;
    std::int64_t maximum = 0;
    // Written as this whatever the record holds (FormatMark).
    std::optional<std::int64_t> writtenAs;
    std::size_t index = 0;    // place in the table

    // "ArchiveProgram[4]" for a slot, else the name.
    std::string label() const;
};

// Every field in the order of the file.
std::span<const SetupField> SetupFields();
// slot -1 names a member of its own or the first slot of an array member.
const SetupField* FindSetupField(std::string_view name, int slot = -1);
const SetupField* FindSetupField(const SetupMember& member, int slot = -1);

bool WithinLimits(const SetupField& field, const SetupValue& value);
SetupValue GetSetupValue(const SetupRecord& record, const SetupField& field);
// False, leaving the record alone, when the value is not of the field's type or not within its limits.
bool SetSetupValue(SetupRecord& record, const SetupField& field, const SetupValue& value);

template <class T>
inline constexpr bool kIsSlotArray = false;
template <class T, std::size_t N>
inline constexpr bool kIsSlotArray<std::array<T, N>> = !std::is_same_v<std::array<T, N>, ColumnLayoutWords>;

// Calls visit with the field's value in the record (a reference into it).
template <class Record, class Visit>
void VisitSetupField(Record& record, const SetupField& field, Visit&& visit)
{
    std::visit(
        [&](auto member) {
            auto& held = record.*member;
            if constexpr (kIsSlotArray<std::remove_cvref_t<decltype(held)>>)
                visit(held[static_cast<std::size_t>(field.slot)]);
            else
                visit(held);
        },
        field.member);
}

// Which fields a change touched.
class SetupFieldSet {
public:
    void insert(const SetupField& field);
    bool contains(const SetupField& field) const;
    // Whether it holds a field of any of these members (any slot of an array member).
    template <class... M>
    bool containsAny(M SetupRecord::*... members) const
    {
        return (containsMember(SetupMember(members)) || ...);
    }
    bool empty() const;
    std::size_t size() const;

private:
    bool containsMember(const SetupMember& member) const;
    std::vector<bool> fields_;
};

// The fields whose values differ between the two records.
SetupFieldSet DifferingFields(const SetupRecord& a, const SetupRecord& b);

}  // namespace core
