/*
 * Builds the table of setup fields once and does lookup, checked access, defaults, repair and
 * comparison as loops over it or through its entries. Values travel as SetupValue: GetSetupValue
 * widens integers on the way out, and SetSetupValue asks WithinLimits before it narrows them on
 * the way in. Repair and the defaults go through the same setter, so they obey the same limits.
 * The index given to an entry at the end of BuildTable is also its position in a SetupFieldSet.
 */
#include "core/SetupFields.h"

#include <algorithm>
#include <limits>

namespace core {

namespace {

using R = SetupRecord;

struct Limits {
    std::int64_t minimum, maximum;
};

// Defaults to the range of the member's own type, so the narrowing cast in SetSetupValue cannot
// lose bits: a std::uint16_t field takes 0 to 65535.
template <class T>
constexpr Limits kAnyValue{std::numeric_limits<T>::min(), std::numeric_limits<T>::max()};

SetupField Field(const char* name, SetupMember member, std::size_t offset, std::size_t size, SetupFieldType type,
                 SetupValue value, Limits limits = {0, 0})
{
    SetupField field;
    field.name = name;
    field.member = member;
    field.offset = offset;
    field.size = size;
    field.type = type;
    field.defaultValue = std::move(value);
    field.minimum = limits.minimum;
    field.maximum = limits.maximum;
    return field;
}

template <class T>
SetupField Number(const char* name, T R::*member, std::size_t offset, std::int64_t value = 0,
                  Limits limits = kAnyValue<T>)
{
    // Width and sign follow from the member's type, so changing that type in the record also
    // changes how many bytes the field takes in the file.
    return Field(name, member, offset, sizeof(T), std::is_signed_v<T> ? SetupFieldType::Signed : SetupFieldType::Unsigned,
                 value, limits);
}

SetupField Text(const char* name, std::string R::*member, std::size_t offset, std::size_t width,
                std::string value = {}, std::int64_t shortest = 0)
{
    // The maximum leaves room for the terminator. PrinterDestination, 15 wide with a shortest
    // length of 1, takes 1 to 14 characters; an empty text fails WithinLimits and repair puts the
    // default back.
    return Field(name, member, offset, width, SetupFieldType::Text, std::move(value),
                 {shortest, static_cast<std::int64_t>(width) - 1});
}

template <class T>
SetupField Value(const char* name, T R::*member, std::size_t offset, T value = {})
{
    // The last branch catches whatever is not one of the three types named, so a further value
    // type needs a branch of its own or it is taken for Columns. No limits are passed because
    // WithinLimits does not read them for these types.
    constexpr auto kind = std::is_same_v<T, Swp>    ? std::pair{SetupFieldType::Position, kSwpSize}
                          : std::is_same_v<T, Rgb2> ? std::pair{SetupFieldType::Colour, std::size_t{4}}
                          : std::is_same_v<T, FontDialog>
                              ? std::pair{SetupFieldType::Font, FontDialog::kSize}
                              : std::pair{SetupFieldType::Columns, 2 * kColumnLayoutWords};
    return Field(name, member, offset, kind.second, kind.first, value);
}

// An array member: one field per slot, one after another in the file. `field` makes a slot's
// entry from its distance to the first slot and its default; the member and slot are set here.
template <class T, std::size_t N, class Field>
void Slots(std::vector<SetupField>& table, std::array<T, N> R::*member, std::size_t stride,
           const std::array<T, N>& values, Field field)
{
    for (std::size_t i = 0; i < N; ++i) {
        SetupField slot = field(i * stride, values[i]);
        // The callback makes its entry with a null member of the element's type. The array member
        // must replace it here, because VisitSetupField goes through the member to the array and
        // then picks the element by slot.
        slot.member = member;
        slot.slot = static_cast<int>(i);
        table.push_back(std::move(slot));
    }
}

// Affects only what is written to the file: reading, setting and comparing the record's own value
// ignore the mark.
SetupField WrittenAs(SetupField field, std::int64_t value)
{
    field.writtenAs = value;
    return field;
}

FontDialog DefaultFont()
{
    FontDialog font;
    font.setFaceName("Helv");
    font.setPointSize(12 << 16);
    return font;
}

constexpr std::size_t kProgramWidth = 128;
constexpr std::size_t kSignatureWidth = 20;

std::vector<SetupField> BuildTable()
{
    // Offsets are spelled out rather than summed because the layout has gaps: CommandProcessor
    // ends at 1354, while MaxOpenWindows starts at 1356.
    std::vector<SetupField> t = {
        Number("FileSortKey", &R::FileSortKey, 0),
        Number("TreeSortKey", &R::TreeSortKey, 2),
        Number("Reserved4", &R::Reserved4, 4),
        Number("FileSortOrder", &R::FileSortOrder, 6),
        Number("TreeSortOrder", &R::TreeSortOrder, 8),
        Number("Reserved10", &R::Reserved10, 10),
        Number("CaseSensitiveSort", &R::CaseSensitiveSort, 12),
        Number("OptionFlags", &R::OptionFlags, 14,
               OPT_CONFIRM_FILE_DELETE | OPT_CONFIRM_REPLACE | OPT_CONFIRM_SUBDIR_DELETE | OPT_CONFIRM_DIRECTORY_DELETE),
        Number("FileView", &R::FileView, 16, 1),
        Number("TreeView", &R::TreeView, 18, 4),
        Number("DrivesView", &R::DrivesView, 20, 4),
        Number("ClockFlags", &R::ClockFlags, 22, 30),
        Number("MainRestoreX", &R::MainRestoreX, 24, 604),
        Number("MainX", &R::MainX, 26, 10),
        Number("MainRestoreY", &R::MainRestoreY, 28, 474),
        Number("MainY", &R::MainY, 30, 10),
        Number("MainWidth", &R::MainWidth, 32, 604),
        Number("MainHeight", &R::MainHeight, 34, 474),
        Value("DirsWindowPos", &R::DirsWindowPos, 36),
        Value("FileWindowRefPos", &R::FileWindowRefPos, 72),
        Value("ViewerWindowPos", &R::ViewerWindowPos, 108),
        Value("CommandBoxPos", &R::CommandBoxPos, 144),
        Text("DefaultExtractPath", &R::DefaultExtractPath, 180, 256),
        Text("FindSpec", &R::FindSpec, 436, 256, "*"),
        Text("DefaultMask", &R::DefaultMask, 692, 256, "*"),
        Number("SearchAttributes", &R::SearchAttributes, 948),
        Number("FindAttributes", &R::FindAttributes, 952),
        Value("TreeForeground", &R::TreeForeground, 956),
        Value("FileForeground", &R::FileForeground, 960),
        Value("StatusForeground", &R::StatusForeground, 964),
        Value("TreeBackground", &R::TreeBackground, 968, {.blue = 201, .green = 201, .red = 232}),
        Value("FileBackground", &R::FileBackground, 972, {.blue = 201, .green = 201, .red = 170}),
        Value("StatusBackground", &R::StatusBackground, 976, {.blue = 201, .green = 237, .red = 201}),
        Value("ViewerForeground", &R::ViewerForeground, 980),
        Value("ViewerBackground", &R::ViewerBackground, 984, {.blue = 201, .green = 201, .red = 201}),
        Value("MainFont", &R::MainFont, 988, DefaultFont()),
        Value("ViewerFont", &R::ViewerFont, 1156, DefaultFont()),
        Text("TempDrive", &R::TempDrive, 1324, 2, "C"),
        // Printing needs a destination: an empty one is read as the default.
        Text("PrinterDestination", &R::PrinterDestination, 1326, 15, "LPT1", 1),
        Text("CommandProcessor", &R::CommandProcessor, 1341, 13, "sh"),
        Number("MaxOpenWindows", &R::MaxOpenWindows, 1356, 20, {1, 20}),
        Value("ColumnLayout", &R::ColumnLayout, 1360, ColumnLayoutWords{0, 6, 2, 3, 4, 5, 6, 6, 6, 6}),
        // The mark tells readers the layout: it is the writer's, not the record's.
        WrittenAs(Number("FormatMark", &R::FormatMark, 1380), kFormatMark),
        Number("Reserved1384", &R::Reserved1384, 1384, 0x070F1F1F),
        Number("CurrentArchiver", &R::CurrentArchiver, 1388),
        Number("DefaultSelection", &R::DefaultSelection, 1392, 7962),
        Number("MainFrameState", &R::MainFrameState, 1396),
        Number("DirectoryPlacement", &R::DirectoryPlacement, 1400),
        Number("SelectionMethod", &R::SelectionMethod, 1402, 1),
        // A pane of no height could never be dragged open again.
        Number("DrivesPaneHeight", &R::DrivesPaneHeight, 1404, kDefaultDrivesPaneHeight,
               {1, std::numeric_limits<std::uint32_t>::max()}),
    };
    using Programs = std::array<std::string, kArchiverSlots>;
    // Slot i lies at 1418 + i * 128, so ArchiveProgram[4] starts at 1930. The eight slots end
    // where ExtractProgram begins, at 2442.
    Slots(t, &R::ArchiveProgram, kProgramWidth, Programs{"zip", "zoo", "arc", "lh32", "pkzip", "", "", ""},
          [](std::size_t at, std::string value) {
              return Text("ArchiveProgram", nullptr, 1418 + at, kProgramWidth, std::move(value));
          });
    Slots(t, &R::ExtractProgram, kProgramWidth, Programs{"unzip", "zoo", "arc", "lh32", "pkunzip", "", "", ""},
          [](std::size_t at, std::string value) {
              return Text("ExtractProgram", nullptr, 2442 + at, kProgramWidth, std::move(value));
          });
    // The doubled backslashes keep the escapes as text in the record, so each counts with all its
    // characters against the 19 that fit: the third default is four characters long, not one.
    Slots(t, &R::SignatureText, kSignatureWidth,
          Programs{"PK\\x03\\x04", "\\xdc\\xa7\\xc4\\xfd", "\\x1a", "-lh", "PK\\x03\\x04\\n", "", "", ""},
          [](std::size_t at, std::string value) {
              return Text("SignatureText", nullptr, 3466 + at, kSignatureWidth, std::move(value));
          });
    // A signature lies within the first 50 bytes of an archive.
    Slots(t, &R::SignaturePosition, 4, std::array<std::uint32_t, kSignatureSlots>{0, 20, 0, 2, 0},
          [](std::size_t at, std::uint32_t value) {
              // The type is named because it cannot be deduced from nullptr. It also makes each
              // slot 4 bytes wide, which must match the stride given above.
              return Number<std::uint32_t>("SignaturePosition", nullptr, 3628 + at, value, {0, 50});
          });
    // Done after the last slot is appended, so that each index is the entry's final place;
    // SetupFieldSet relies on it.
    for (std::size_t i = 0; i < t.size(); ++i) t[i].index = i;
    return t;
}

bool IsInteger(SetupFieldType type) { return type == SetupFieldType::Unsigned || type == SetupFieldType::Signed; }

}  // namespace

std::string SetupField::label() const
{
    return slot < 0 ? std::string(name) : std::string(name) + "[" + std::to_string(slot) + "]";
}

std::span<const SetupField> SetupFields()
{
    // Built on the first call and not changed afterwards, so pointers and spans into it stay valid
    // for callers that keep them.
    static const std::vector<SetupField> table = BuildTable();
    return table;
}

const SetupField* FindSetupField(std::string_view name, int slot)
{
    // With slot -1, a member of its own matches directly and an array member matches at its slot
    // 0. Asking for slot 0 of a field without slots finds nothing.
    for (const SetupField& field : SetupFields())
        if (field.name == name && (field.slot == slot || (slot < 0 && field.slot == 0))) return &field;
    return nullptr;
}

const SetupField* FindSetupField(const SetupMember& member, int slot)
{
    // The variants compare equal only when both the member's type and the member itself agree, so
    // fields of different types can be searched in one loop.
    for (const SetupField& field : SetupFields())
        if (field.member == member && (field.slot == slot || (slot < 0 && field.slot == 0))) return &field;
    return nullptr;
}

bool WithinLimits(const SetupField& field, const SetupValue& value)
{
    if (IsInteger(field.type)) {
        // Null when the value holds another type, which makes a mismatch a plain false instead of
        // an exception.
        const auto* number = std::get_if<std::int64_t>(&value);
        return number && *number >= field.minimum && *number <= field.maximum;
    }
    if (field.type == SetupFieldType::Text) {
        const auto* text = std::get_if<std::string>(&value);
        return text && std::int64_t(text->size()) >= field.minimum && std::int64_t(text->size()) <= field.maximum;
    }
    // The default's alternative stands for the field's type: a colour offered to a font field
    // fails here, while the contents of a fitting value are not examined.
    return value.index() == field.defaultValue.index();
}

SetupValue GetSetupValue(const SetupRecord& record, const SetupField& field)
{
    SetupValue value;
    VisitSetupField(record, field, [&](const auto& held) {
        // Widening keeps the number: -1 in a signed field stays -1, and 65535 in an unsigned one
        // stays 65535. The braces would reject a member type that does not fit at compile time.
        if constexpr (std::is_integral_v<std::remove_cvref_t<decltype(held)>>)
            value = std::int64_t{held};
        else
            value = held;
    });
    return value;
}

bool SetSetupValue(SetupRecord& record, const SetupField& field, const SetupValue& value)
{
    // Must come before the visit: std::get would throw on a wrong type, and the cast would turn
    // 65536 into 0 for a 16-bit field. A refused value, such as 21 for MaxOpenWindows, leaves the
    // old one in place.
    if (!WithinLimits(field, value)) return false;
    VisitSetupField(record, field, [&](auto& held) {
        using T = std::remove_cvref_t<decltype(held)>;
        if constexpr (std::is_integral_v<T>)
            held = static_cast<T>(std::get<std::int64_t>(value));
        else
            held = std::get<T>(value);
    });
    return true;
}

void SetupFieldSet::insert(const SetupField& field)
{
    // The vector stays empty until the first insert and then takes the size of the whole table.
    // The field has to be a table entry, since one made elsewhere has index 0 and would mark the
    // first field.
    if (fields_.size() <= field.index) fields_.resize(SetupFields().size());
    fields_[field.index] = true;
}

bool SetupFieldSet::contains(const SetupField& field) const
{
    return field.index < fields_.size() && fields_[field.index];
}

bool SetupFieldSet::containsMember(const SetupMember& member) const
{
    // Goes on past slots that are not in the set, so a change to ArchiveProgram[3] alone is still
    // found.
    for (const SetupField& field : SetupFields())
        if (field.member == member && contains(field)) return true;
    return false;
}

bool SetupFieldSet::empty() const { return size() == 0; }

// Counts the marked entries, because the vector's own length is the table's once anything was
// inserted.
std::size_t SetupFieldSet::size() const { return static_cast<std::size_t>(std::count(fields_.begin(), fields_.end(), true)); }

SetupFieldSet DifferingFields(const SetupRecord& a, const SetupRecord& b)
{
    SetupFieldSet fields;
    // Slots are compared one by one, so a changed array member yields just the slots that differ.
    for (const SetupField& field : SetupFields())
        if (GetSetupValue(a, field) != GetSetupValue(b, field)) fields.insert(field);
    return fields;
}

SetupRecord DefaultSetupRecord()
{
    SetupRecord record;
    // The result of the setter is not looked at: a default outside its own limits would be
    // refused, and the member would keep what SetupRecord starts with.
    for (const SetupField& field : SetupFields()) SetSetupValue(record, field, field.defaultValue);
    return record;
}

void RepairSetupRecord(SetupRecord& setup)
{
    // Works field by field, so one damaged value does not cost the user the others.
    for (const SetupField& field : SetupFields()) {
        const SetupValue value = GetSetupValue(setup, field);
        // A text that fills its field is kept as read: saving it reports it as not stored.
        const auto* text = std::get_if<std::string>(&value);
        // Such a text also fails WithinLimits, so without this skip the next line would replace it
        // with the default. Texts that are too short do go on to that line.
        if (text && std::int64_t(text->size()) > field.maximum) continue;
        // For example, a MaxOpenWindows of 0 or 21 becomes 20, while 1 is kept.
        if (!WithinLimits(field, value)) SetSetupValue(setup, field, field.defaultValue);
    }
}

}  // namespace core
