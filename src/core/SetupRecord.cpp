/*
 * Converts the setup record between its struct and a fixed little-endian byte image.
 * MapSetupRecord lists the fields with their offsets once: with a Decoder it fills the struct,
 * with an Encoder the bytes, so both directions share one layout. Encoding starts from rawImage,
 * the bytes the record was decoded from, which keeps the gaps between fields as they were. The
 * font block uses the same codecs to reach its name and size.
 */
#include "core/SetupRecord.h"

#include <algorithm>
#include <cstring>

namespace core {

namespace layout {

// The byte at offset + i goes to bits 8 * i and up, so the bytes 0x34 0x12 read as 0x1234. Reading
// stops at the end of the input, which leaves the missing high bytes zero. The width may be at
// most 8, because shifting a 64-bit value by 64 is undefined.
std::uint64_t Load(std::span<const std::uint8_t> in, std::size_t offset, std::size_t width)
{
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < width; ++i) {
        if (offset + i >= in.size()) break;
        value |= std::uint64_t{in[offset + i]} << (8 * i);
    }
    return value;
}

// The inverse of Load, low byte first; bytes that would fall past the end of the buffer are
// dropped without a report. A 16-bit -2 arrives from the Encoder as 0xFFFE and is stored as FE FF.
void Store(std::span<std::uint8_t> out, std::size_t offset, std::size_t width, std::uint64_t value)
{
    for (std::size_t i = 0; i < width && offset + i < out.size(); ++i)
        out[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

std::string LoadText(std::span<const std::uint8_t> in, std::size_t offset, std::size_t width)
{
    // Must come before the next line, where in.size() - offset would wrap around for an offset
    // past the end.
    if (offset >= in.size()) return {};
    auto field = in.subspan(offset, std::min(width, in.size() - offset));
    auto end = std::find(field.begin(), field.end(), std::uint8_t{0});
    return std::string(field.begin(), end);
}

namespace {

// The composite fields, once for both directions.
template <class Codec, class Words>
void MapWords(const Codec& c, std::size_t offset, Words& words)
{
    // Two bytes a word: the ten words of ColumnLayout at 1360 end at 1380, where FormatMark
    // begins.
    for (std::size_t i = 0; i < words.size(); ++i) c.field(offset + 2 * i, words[i]);
}

// S is Swp when decoding and const Swp when encoding. Nine fields of four bytes make 36, so the
// position at offset 36 ends where the next one starts, at 72.
template <class Codec, class S>
void MapSwp(const Codec& c, std::size_t offset, S& swp)
{
    c.field(offset + 0, swp.flags);
    c.field(offset + 4, swp.cy);
    c.field(offset + 8, swp.cx);
    c.field(offset + 12, swp.y);
    c.field(offset + 16, swp.x);
    c.field(offset + 20, swp.hwndInsertBehind);
    c.field(offset + 24, swp.hwnd);
    c.field(offset + 28, swp.reserved1);
    c.field(offset + 32, swp.reserved2);
}

template <class Codec, class Rgb>
void MapRgb2(const Codec& c, std::size_t offset, Rgb& rgb)
{
    c.field(offset + 0, rgb.blue);
    c.field(offset + 1, rgb.green);
    c.field(offset + 2, rgb.red);
    c.field(offset + 3, rgb.options);
}

}  // namespace

void Decoder::field(std::size_t offset, ColumnLayoutWords& words) const { MapWords(*this, offset, words); }
void Decoder::field(std::size_t offset, Swp& swp) const { MapSwp(*this, offset, swp); }
void Decoder::field(std::size_t offset, Rgb2& rgb) const { MapRgb2(*this, offset, rgb); }
void Encoder::field(std::size_t offset, const ColumnLayoutWords& words) const { MapWords(*this, offset, words); }
void Encoder::field(std::size_t offset, const Swp& swp) const { MapSwp(*this, offset, swp); }
void Encoder::field(std::size_t offset, const Rgb2& rgb) const { MapRgb2(*this, offset, rgb); }

bool Encoder::text(std::size_t offset, std::size_t width, const std::string& value, const char* name,
                   int index) const
{
    // Strictly less, to leave a byte for the terminator: a field of width 2 holds one character,
    // such as "C".
    const bool fits = value.size() < width;
    // Returning early keeps whatever bytes follow the terminator in the buffer.
    if (fits && LoadText(out, offset, width) == value) return true;
    // Clearing the whole field supplies the terminator and leaves no tail of a longer old text
    // when a shorter one replaces it.
    for (std::size_t i = 0; i < width; ++i) Store(out, offset + i, 1, 0);
    if (!fits) {
        // A negative index means a single field, reported by its name alone; slot 2 of an array is
        // reported as, say, "ArchiveProgram[2]".
        if (unfitted) unfitted->push_back(index < 0 ? std::string(name)
                                                    : std::string(name) + "[" + std::to_string(index) + "]");
        return false;
    }
    for (std::size_t i = 0; i < value.size(); ++i)
        Store(out, offset + i, 1, static_cast<std::uint8_t>(value[i]));
    return true;
}

}  // namespace layout

std::string FontDialog::faceName() const
{
    return layout::LoadText(bytes, kFaceNameOffset, kFaceNameWidth);
}

bool FontDialog::setFaceName(const std::string& face)
{
    return layout::Encoder{bytes}.text(kFaceNameOffset, kFaceNameWidth, face, "faceName");
}

std::int32_t FontDialog::pointSize() const
{
    // The variable's type sets the width read: four bytes from kPointSizeOffset.
    std::int32_t fixed = 0;
    layout::Decoder{bytes}.field(kPointSizeOffset, fixed);
    return fixed;
}

void FontDialog::setPointSize(std::int32_t fixed)
{
    layout::Encoder{bytes}.field(kPointSizeOffset, fixed);
}

namespace {

constexpr std::size_t kProgramWidth = 128;
constexpr std::size_t kSignatureWidth = 20;

// The record's layout, once for both directions. Rec is SetupRecord or const SetupRecord.
template <class Codec, class Rec>
void MapSetupRecord(const Codec& c, Rec& r)
{
    // Each field() call takes its width from the member's type, so changing a uint16_t member to
    // uint32_t would also read and overwrite the two bytes after it. Offsets are fixed by the
    // stored form and must not move when members are reordered.
    c.field(0, r.FileSortKey);
    c.field(2, r.TreeSortKey);
    c.field(4, r.Reserved4);
    c.field(6, r.FileSortOrder);
    c.field(8, r.TreeSortOrder);
    c.field(10, r.Reserved10);
    c.field(12, r.CaseSensitiveSort);
    c.field(14, r.OptionFlags);
    c.field(16, r.FileView);
    c.field(18, r.TreeView);
    c.field(20, r.DrivesView);
    c.field(22, r.ClockFlags);
    c.field(24, r.MainRestoreX);
    c.field(26, r.MainX);
    c.field(28, r.MainRestoreY);
    c.field(30, r.MainY);
    c.field(32, r.MainWidth);
    c.field(34, r.MainHeight);
    c.field(36, r.DirsWindowPos);
    c.field(72, r.FileWindowRefPos);
    c.field(108, r.ViewerWindowPos);
    c.field(144, r.CommandBoxPos);
    c.text(180, 256, r.DefaultExtractPath, "DefaultExtractPath");
    c.text(436, 256, r.FindSpec, "FindSpec");
    c.text(692, 256, r.DefaultMask, "DefaultMask");
    c.field(948, r.SearchAttributes);
    c.field(952, r.FindAttributes);
    c.field(956, r.TreeForeground);
    c.field(960, r.FileForeground);
    c.field(964, r.StatusForeground);
    c.field(968, r.TreeBackground);
    c.field(972, r.FileBackground);
    c.field(976, r.StatusBackground);
    c.field(980, r.ViewerForeground);
    c.field(984, r.ViewerBackground);
    // Each font block takes 168 bytes: 988 + 168 = 1156, and 1156 + 168 = 1324, where TempDrive
    // starts.
    c.field(988, r.MainFont);
    c.field(1156, r.ViewerFont);
    c.text(1324, 2, r.TempDrive, "TempDrive");
    c.text(1326, 15, r.PrinterDestination, "PrinterDestination");
    c.text(1341, 13, r.CommandProcessor, "CommandProcessor");
    c.field(1356, r.MaxOpenWindows);
    c.field(1360, r.ColumnLayout);
    c.field(1380, r.FormatMark);
    c.field(1384, r.Reserved1384);
    c.field(1388, r.CurrentArchiver);
    c.field(1392, r.DefaultSelection);
    c.field(1396, r.MainFrameState);
    c.field(1400, r.DirectoryPlacement);
    c.field(1402, r.SelectionMethod);
    c.field(1404, r.DrivesPaneHeight);
    for (std::size_t i = 0; i < kArchiverSlots; ++i) {
        const int slot = static_cast<int>(i);
        // The three tables follow one another: 1418 + 8 * 128 = 2442, 2442 + 8 * 128 = 3466, and
        // the signatures end at 3466 + 8 * 20 = 3626.
        c.text(1418 + kProgramWidth * i, kProgramWidth, r.ArchiveProgram[i], "ArchiveProgram", slot);
        c.text(2442 + kProgramWidth * i, kProgramWidth, r.ExtractProgram[i], "ExtractProgram", slot);
        c.text(3466 + kSignatureWidth * i, kSignatureWidth, r.SignatureText[i], "SignatureText", slot);
    }
    // Only the first five slots have a position; the last ends at 3648, and the remaining 12 bytes
    // of the record are carried over from rawImage.
    for (std::size_t i = 0; i < kSignatureSlots; ++i) c.field(3628 + 4 * i, r.SignaturePosition[i]);
}

FontDialog DefaultFont()
{
    FontDialog font;
    font.setFaceName("Helv");
    // 12 points in 16.16 fixed point, 12 * 65536 = 786432.
    font.setPointSize(12 << 16);
    return font;
}

}  // namespace

// Members not set here keep their zero or empty initializers, rawImage included.
SetupRecord DefaultSetupRecord()
{
    SetupRecord r;
    r.OptionFlags = OPT_CONFIRM_FILE_DELETE | OPT_CONFIRM_REPLACE | OPT_CONFIRM_SUBDIR_DELETE |
                    OPT_CONFIRM_DIRECTORY_DELETE;
    r.FileView = 1;
    r.TreeView = 4;
    r.DrivesView = 4;
    r.ClockFlags = 30;
    r.MainRestoreX = 604;
    r.MainX = 10;
    r.MainRestoreY = 474;
    r.MainY = 10;
    r.MainWidth = 604;
    r.MainHeight = 474;
    r.FindSpec = "*";
    r.DefaultMask = "*";
    r.TreeBackground = {.blue = 201, .green = 201, .red = 232};
    r.FileBackground = {.blue = 201, .green = 201, .red = 170};
    r.StatusBackground = {.blue = 201, .green = 237, .red = 201};
    r.ViewerBackground = {.blue = 201, .green = 201, .red = 201};
    r.MainFont = DefaultFont();
    r.ViewerFont = DefaultFont();
    r.TempDrive = "C";
    r.PrinterDestination = "LPT1";
    r.CommandProcessor = "sh";
    r.MaxOpenWindows = 20;
    r.ColumnLayout = {0, 6, 2, 3, 4, 5, 6, 6, 6, 6};
    r.Reserved1384 = 0x070F1F1F;
    r.DefaultSelection = 7962;
    r.SelectionMethod = 1;
    r.DrivesPaneHeight = kDefaultDrivesPaneHeight;
    // One index joins the entries of these four arrays: slot 3 has "lh32" for both programs, the
    // signature "-lh" and position 2.
    r.ArchiveProgram = {"zip", "zoo", "arc", "lh32", "pkzip", "", "", ""};
    r.ExtractProgram = {"unzip", "zoo", "arc", "lh32", "pkunzip", "", "", ""};
    // The doubled backslashes store the escapes as text, not as the bytes they denote: the first
    // entry is ten characters long, and the longest has 16, which fits the 20-byte field.
    r.SignatureText = {"PK\\x03\\x04", "\\xdc\\xa7\\xc4\\xfd", "\\x1a", "-lh", "PK\\x03\\x04\\n", "", "", ""};
    r.SignaturePosition = {0, 20, 0, 2, 0};
    return r;
}

// DecodeSetupRecord does not call this, so zeros from a short input stay until the caller repairs
// the record.
void RepairSetupRecord(SetupRecord& setup)
{
    if (setup.DrivesPaneHeight == 0) setup.DrivesPaneHeight = kDefaultDrivesPaneHeight;
    if (setup.PrinterDestination.empty()) setup.PrinterDestination = "LPT1";
    if (setup.MaxOpenWindows == 0) setup.MaxOpenWindows = 20;
}

std::array<std::uint8_t, kSetupRecordSize> EncodeSetupRecord(const SetupRecord& setup, UnfittedFields* unfitted)
{
    // The Encoder compares texts with what the buffer holds, so the old bytes must be in place
    // before the mapping runs.
    std::array<std::uint8_t, kSetupRecordSize> out = setup.rawImage;
    MapSetupRecord(layout::Encoder{out, unfitted}, setup);
    // Has to follow the mapping, which has just stored the record's own FormatMark at this offset.
    layout::Encoder{out}.field(1380, kFormatMark);
    return out;
}

SetupRecord DecodeSetupRecord(std::span<const std::uint8_t> bytes)
{
    SetupRecord r;
    // Copying into the zeroed rawImage pads a short input and keeps the bytes for a later encode.
    std::copy_n(bytes.begin(), std::min(bytes.size(), r.rawImage.size()), r.rawImage.begin());
    MapSetupRecord(layout::Decoder{r.rawImage}, r);
    return r;
}

}  // namespace core
