// VDL.VDL: the setup record followed by 776-byte blocks (fastpaths, macros, filters, windows).
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/SetupRecord.h"
#include "core/TextList.h"
#include "platform/Result.h"

namespace core {

inline constexpr std::size_t kDataFileBlockSize = 776;
inline constexpr std::size_t kMacroRecordSize = 104;
inline constexpr std::size_t kBlockTextWidth = 260;

// The container's information record (CNRINFO) as the container gives it. Its pointers and
// handles mean nothing after a restart; restoring code applies only the fields with accessors.
struct CnrInfo {
    static constexpr std::size_t kSize = 92;
    static constexpr std::size_t kWindowAttrOffset = 20;
    static constexpr std::size_t kLineSpacingOffset = 72;
    static constexpr std::size_t kVertSplitbarOffset = 88;

    std::array<std::uint8_t, kSize> bytes{};

    std::uint32_t flWindowAttr() const;
    void setFlWindowAttr(std::uint32_t value);
    std::int32_t cyLineSpacing() const;
    void setCyLineSpacing(std::int32_t value);
    std::int32_t xVertSplitbar() const;
    void setXVertSplitbar(std::int32_t value);
    bool operator==(const CnrInfo&) const = default;
};

// One macro: 104 bytes in the file. The list links of the file form are not kept (they are
// meaningful only in the original program's memory) and are written as zero.
struct MacroRecord {
    static constexpr std::size_t kTemplateWidth = 51;     // at most 50 characters
    static constexpr std::size_t kDescriptionWidth = 31;  // at most 30 characters

    std::string CommandTemplate;
    std::string Description;
    std::uint16_t ProgramControl = 0;  // 0 window, 4 minimized, 2 maximized
    std::uint16_t SessionType = 0;     // 1 full screen, 0 otherwise
    std::uint32_t RefreshWindow = 0;   // 1: refresh the window the macro ran from
    std::uint32_t AutoClose = 0;       // 1: the session ends when its commands are done
    // The bytes the record was decoded from; the unused word and the bytes after a text's
    // terminator are written back from here.
    std::array<std::uint8_t, kMacroRecordSize> rawImage{};
};

std::array<std::uint8_t, kMacroRecordSize> EncodeMacroRecord(const MacroRecord& macro,
                                                             UnfittedFields* unfitted = nullptr);
MacroRecord DecodeMacroRecord(std::span<const std::uint8_t> bytes);

struct DataFileBlock {
    std::uint16_t BlockType = 0;  // vdl::BlockType
    std::string Text;             // path, pattern or directory (260 with terminator)
    Swp FramePos;
    CnrInfo ContainerInfo;
    MacroRecord Macro;
    std::string FilterPattern;    // 260 with terminator
    ColumnLayoutWords ColumnLayout{};
};

// The areas the block's type does not use are written as zero, whatever the block holds there.
// A text that does not fit is reported and written empty.
std::array<std::uint8_t, kDataFileBlockSize> EncodeDataFileBlock(const DataFileBlock& block,
                                                                 UnfittedFields* unfitted = nullptr);
// A short input decodes as if the missing bytes were zero.
DataFileBlock DecodeDataFileBlock(std::span<const std::uint8_t> bytes);

bool IsWindowBlockType(std::uint16_t type);

struct DataFileContents {
    SetupRecord setup;      // repaired; FileWindowRefPos cleared when read from the file
    bool fromFile = false;  // false: the file was missing, unreadable or empty, setup = defaults
    // Window blocks (DIRBOXRECORD, FLEBOXRECORD, DRVBOXRECORD) in file order, as read.
    std::vector<DataFileBlock> blocks;
    TextList fastpaths;
    TextList filters;
    std::vector<MacroRecord> macros;  // file order; all of them, the list has no limit on load
};

// Reads the record and then whole blocks until the data ends; a trailing partial block and
// blocks of unknown type are ignored, list entries beyond a full list are dropped.
DataFileContents ParseDataFile(std::span<const std::uint8_t> bytes);
DataFileContents ReadDataFile(const std::string& path);

struct DataFileSave {
    SetupRecord setup;
    std::vector<std::string> fastpaths;        // list order
    std::vector<MacroRecord> macros;           // list order
    std::vector<std::string> filters;          // list order
    std::vector<DataFileBlock> windowBlocks;   // oldest window to newest
};

// The file's bytes: the record with FormatMark 12, fastpaths last to first, macros first to
// last, filters last to first, then the window blocks given (the save mode chose them).
// A setup field too long for its place is written empty; a block with a text too long for
// its place is left out. Both are named in unfitted: a setup field by its name, a block's by
// its kind and field and, after ": ", the entry ("FASTPATHRECORD.Text: /home/ann").
std::vector<std::uint8_t> BuildDataFile(const DataFileSave& save, UnfittedFields* unfitted = nullptr);

// Replaces the file at path with data without ever leaving it half written or missing (see
// platform::ReplaceFile: a data file reached through a symbolic link stays a link). On failure
// the old file is untouched and the error says why.
platform::Result<void> WriteDataFile(const std::string& path, const std::vector<std::uint8_t>& data);

}  // namespace core
