// The program-wide settings record and its 3660-byte form in VDL.VDL.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <type_traits>
#include <vector>

namespace core {

inline constexpr std::size_t kSetupRecordSize = 3660;
inline constexpr std::size_t kArchiverSlots = 8;     // slots stored in the record
inline constexpr std::size_t kSignatureSlots = 5;    // slots with a signature position
inline constexpr std::size_t kColumnLayoutWords = 10;
inline constexpr std::uint16_t kFormatMark = 12;

using ColumnLayoutWords = std::array<std::uint16_t, kColumnLayoutWords>;

// OptionFlags bits.
inline constexpr std::uint16_t OPT_DISPLAY_TIME = 0x0001;
inline constexpr std::uint16_t OPT_CONFIRM_FILE_DELETE = 0x0002;
inline constexpr std::uint16_t OPT_CONFIRM_REPLACE = 0x0004;
inline constexpr std::uint16_t OPT_SAVE_WINDOWS_CONTENTS = 0x0008;
inline constexpr std::uint16_t OPT_CONFIRM_SUBDIR_DELETE = 0x0020;
inline constexpr std::uint16_t OPT_START_MINIMIZED = 0x0040;
inline constexpr std::uint16_t OPT_DISPLAY_DIRECTORY_INFO = 0x0080;
inline constexpr std::uint16_t OPT_CONFIRM_DIRECTORY_DELETE = 0x0200;
inline constexpr std::uint16_t OPT_TOOLBAR_HIDDEN = 0x0400;
inline constexpr std::uint16_t OPT_INFOBAR_HIDDEN = 0x0800;
inline constexpr std::uint16_t OPT_AUTO_CASCADE = 0x1000;
inline constexpr std::uint16_t OPT_AUTO_TILE = 0x2000;
inline constexpr std::uint16_t OPT_SAVE_LONG_NAMES = 0x4000;
inline constexpr std::uint16_t OPT_SAVE_WINDOWS = 0x8000;

inline constexpr std::uint16_t CLOCK_24_HOUR = 0x0001;

// MainFrameState bits (the frame's position flags).
inline constexpr std::uint32_t FRAME_MAXIMIZED = 0x0800;
inline constexpr std::uint32_t FRAME_MINIMIZED = 0x0400;

// A window position as the platform stores it: 36 bytes, height before width, y before x.
struct Swp {
    std::uint32_t flags = 0;
    std::int32_t cy = 0;
    std::int32_t cx = 0;
    std::int32_t y = 0;
    std::int32_t x = 0;
    std::uint32_t hwndInsertBehind = 0;
    std::uint32_t hwnd = 0;
    std::uint32_t reserved1 = 0;
    std::uint32_t reserved2 = 0;
    bool operator==(const Swp&) const = default;
};
inline constexpr std::size_t kSwpSize = 36;

struct Rgb2 {
    std::uint8_t blue = 0;
    std::uint8_t green = 0;
    std::uint8_t red = 0;
    std::uint8_t options = 0;
    bool operator==(const Rgb2&) const = default;
};

// The font dialog record, kept whole; only the face name and the point size are used.
struct FontDialog {
    static constexpr std::size_t kSize = 168;
    static constexpr std::size_t kFaceNameOffset = 104;
    static constexpr std::size_t kFaceNameWidth = 32;
    static constexpr std::size_t kPointSizeOffset = 32;

    std::array<std::uint8_t, kSize> bytes{};

    std::string faceName() const;
    // False when the name does not fit with its terminator; the face is then cleared, like any
    // text too long for its field.
    bool setFaceName(const std::string& face);
    // Point size in 16.16 fixed point.
    std::int32_t pointSize() const;
    void setPointSize(std::int32_t fixed);
    bool operator==(const FontDialog&) const = default;
};

struct SetupRecord {
    std::uint16_t FileSortKey = 0;
    std::uint16_t TreeSortKey = 0;
    std::uint16_t Reserved4 = 0;
    std::uint16_t FileSortOrder = 0;
    std::uint16_t TreeSortOrder = 0;
    std::uint16_t Reserved10 = 0;
    std::uint16_t CaseSensitiveSort = 0;
    std::uint16_t OptionFlags = 0;
    std::uint16_t FileView = 0;
    std::uint16_t TreeView = 0;
    std::uint16_t DrivesView = 0;
    std::uint16_t ClockFlags = 0;
    std::int16_t MainRestoreX = 0;
    std::int16_t MainX = 0;
    std::int16_t MainRestoreY = 0;
    std::int16_t MainY = 0;
    std::int16_t MainWidth = 0;
    std::int16_t MainHeight = 0;
    Swp DirsWindowPos;
    Swp FileWindowRefPos;
    Swp ViewerWindowPos;
    Swp CommandBoxPos;
    std::string DefaultExtractPath;  // field of 256 bytes
    std::string FindSpec;            // 256
    std::string DefaultMask;         // 256
    std::uint32_t SearchAttributes = 0;
    std::uint32_t FindAttributes = 0;
    Rgb2 TreeForeground;
    Rgb2 FileForeground;
    Rgb2 StatusForeground;
    Rgb2 TreeBackground;
    Rgb2 FileBackground;
    Rgb2 StatusBackground;
    Rgb2 ViewerForeground;
    Rgb2 ViewerBackground;
    FontDialog MainFont;
    FontDialog ViewerFont;
    std::string TempDrive;           // 2
    std::string PrinterDestination;  // 15
    std::string CommandProcessor;    // 13
    std::uint32_t MaxOpenWindows = 0;
    ColumnLayoutWords ColumnLayout{};
    std::uint16_t FormatMark = 0;    // not read by anyone; written as kFormatMark
    std::uint32_t Reserved1384 = 0;
    std::uint32_t CurrentArchiver = 0;
    std::uint16_t DefaultSelection = 0;
    std::uint32_t MainFrameState = 0;
    std::uint16_t DirectoryPlacement = 0;
    std::uint16_t SelectionMethod = 0;
    std::uint32_t DrivesPaneHeight = 0;
    std::array<std::string, kArchiverSlots> ArchiveProgram;  // 128 each
    std::array<std::string, kArchiverSlots> ExtractProgram;  // 128 each
    std::array<std::string, kArchiverSlots> SignatureText;   // 20 each
    std::array<std::uint32_t, kSignatureSlots> SignaturePosition{};

    // The bytes the record was decoded from (zero for a new record). Unused gaps and the bytes
    // after a text's terminator are written back from here, so reading and writing an
    // unchanged record gives the same bytes.
    std::array<std::uint8_t, kSetupRecordSize> rawImage{};

    bool saveWindows() const { return (OptionFlags & (OPT_SAVE_WINDOWS_CONTENTS | OPT_SAVE_WINDOWS)) != 0; }
};

// The drives pane's height in the design's pixels (a 16-pixel font).
constexpr std::uint32_t kDefaultDrivesPaneHeight = 70;

// Each field's default from the field table (core/SetupFields.h).
SetupRecord DefaultSetupRecord();

// A field outside its limits (DrivesPaneHeight 0, an empty PrinterDestination, MaxOpenWindows
// 0 or above 20, ...) takes its default. A text that fills its field is kept as read.
void RepairSetupRecord(SetupRecord& setup);

// Names of the fields whose value did not fit (with its terminator) into its fixed width;
// such a field is written empty rather than cut.
using UnfittedFields = std::vector<std::string>;

// FormatMark is written as kFormatMark whatever the record holds.
std::array<std::uint8_t, kSetupRecordSize> EncodeSetupRecord(const SetupRecord& setup,
                                                             UnfittedFields* unfitted = nullptr);
// A short input decodes as if the missing bytes were zero; extra bytes are ignored.
SetupRecord DecodeSetupRecord(std::span<const std::uint8_t> bytes);

// Little-endian field access for the fixed layouts of VDL.VDL. A layout is listed once, as
// calls of field() and text() with offsets, and run with a Decoder or an Encoder.
namespace layout {

std::uint64_t Load(std::span<const std::uint8_t> in, std::size_t offset, std::size_t width);
void Store(std::span<std::uint8_t> out, std::size_t offset, std::size_t width, std::uint64_t value);
// The text up to its terminator or the end of the field, whichever comes first.
std::string LoadText(std::span<const std::uint8_t> in, std::size_t offset, std::size_t width);

// Reads never go past the input; missing bytes read as zero.
struct Decoder {
    std::span<const std::uint8_t> in;

    template <class T>
        requires std::is_integral_v<T>
    void field(std::size_t offset, T& value) const
    {
        value = static_cast<T>(Load(in, offset, sizeof(T)));
    }
    template <std::size_t N>
    void field(std::size_t offset, std::array<std::uint8_t, N>& raw) const
    {
        for (std::size_t i = 0; i < N; ++i) raw[i] = static_cast<std::uint8_t>(Load(in, offset + i, 1));
    }
    void field(std::size_t offset, ColumnLayoutWords& words) const;
    void field(std::size_t offset, Swp& swp) const;
    void field(std::size_t offset, Rgb2& rgb) const;
    void field(std::size_t offset, FontDialog& font) const { field(offset, font.bytes); }
    void text(std::size_t offset, std::size_t width, std::string& value, const char*, int = -1) const
    {
        value = LoadText(in, offset, width);
    }
};

// Writes into a buffer that already holds the bytes to keep. A text equal to the one already
// in the buffer leaves the field's bytes alone; a text that does not fit with its terminator
// is reported and its field cleared.
struct Encoder {
    std::span<std::uint8_t> out;
    UnfittedFields* unfitted = nullptr;

    template <class T>
        requires std::is_integral_v<T>
    void field(std::size_t offset, T value) const
    {
        Store(out, offset, sizeof(T), static_cast<std::make_unsigned_t<T>>(value));
    }
    template <std::size_t N>
    void field(std::size_t offset, const std::array<std::uint8_t, N>& raw) const
    {
        for (std::size_t i = 0; i < N; ++i) Store(out, offset + i, 1, raw[i]);
    }
    void field(std::size_t offset, const ColumnLayoutWords& words) const;
    void field(std::size_t offset, const Swp& swp) const;
    void field(std::size_t offset, const Rgb2& rgb) const;
    void field(std::size_t offset, const FontDialog& font) const { field(offset, font.bytes); }
    // Returns whether the text fitted.
    bool text(std::size_t offset, std::size_t width, const std::string& value, const char* name,
              int index = -1) const;
};

}  // namespace layout

}  // namespace core
