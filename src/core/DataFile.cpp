/*
 * Translates the data file between its bytes and the structures in memory. One mapping function
 * for macros and one for blocks list the fields with their offsets, and both the encoder and the
 * decoder run through them, so the two directions share one layout. Reading, from memory or from a
 * file, feeds a DataFileLoader with the setup record and then whole blocks, and finish() hands
 * over the repaired result. Writing goes the other way: BuildDataFile collects the bytes and
 * WriteDataFile puts them in place of the old file.
 */
#include "core/DataFile.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/ReplaceFile.h"
#include "resources/VDL.h"

namespace core {

namespace {

// The macro area lies between the container record and the filter: 300 + 92 = 392, and 392 + 104 =
// 496. The filter's 260 bytes then end at 756, where the column layout begins. Changing one width
// shifts none of the other offsets, so they have to be changed together.
constexpr std::size_t kMacroAreaOffset = 392;

// The word at 86 and the eight link bytes from 96 are left out on purpose: the first survives
// through rawImage, the second are cleared by the callers.
template <class Codec, class Rec>
void MapMacroRecord(const Codec& c, Rec& r)
{
    c.text(0, MacroRecord::kTemplateWidth, r.CommandTemplate, "CommandTemplate");
    c.text(51, MacroRecord::kDescriptionWidth, r.Description, "Description");
    c.field(82, r.ProgramControl);
    c.field(84, r.SessionType);
    c.field(88, r.RefreshWindow);
    c.field(92, r.AutoClose);
}

// The areas of a block that its type uses; the others are written as zero.
struct BlockAreas {
    bool text, window, filter, macro;
};
constexpr BlockAreas kEveryArea{.text = true, .window = true, .filter = true, .macro = true};

// Decides what is written for a type. An unknown type gets every area, so nothing the block holds
// is dropped.
BlockAreas AreasOf(std::uint16_t type)
{
    switch (type) {
    case vdl::FILTERRECORD:
    case vdl::FASTPATHRECORD: return {.text = true, .window = false, .filter = false, .macro = false};
    case vdl::MACRORECORD: return {.text = false, .window = false, .filter = false, .macro = true};
    case vdl::DIRBOXRECORD:
    case vdl::DRVBOXRECORD: return {.text = true, .window = true, .filter = false, .macro = false};
    case vdl::FLEBOXRECORD: return {.text = true, .window = true, .filter = true, .macro = false};
    default: return kEveryArea;
    }
}

// The macro area is not mapped here: it is a record of its own.
template <class Codec, class Rec>
void MapDataFileBlock(const Codec& c, Rec& r, BlockAreas used)
{
    // Mapped whatever areas are in use, since the loader chooses by this word what to do with a
    // block.
    c.field(0, r.BlockType);
    if (used.text) c.text(2, kBlockTextWidth, r.Text, "Text");
    if (used.window) {
        c.field(262, r.FramePos);
        c.field(300, r.ContainerInfo.bytes);
        c.field(756, r.ColumnLayout);
    }
    if (used.filter) c.text(496, kBlockTextWidth, r.FilterPattern, "FilterPattern");
}

}  // namespace

std::uint32_t CnrInfo::flWindowAttr() const
{
    return static_cast<std::uint32_t>(layout::Load(bytes, kWindowAttrOffset, 4));
}

void CnrInfo::setFlWindowAttr(std::uint32_t value)
{
    layout::Store(bytes, kWindowAttrOffset, 4, value);
}

std::int32_t CnrInfo::cyLineSpacing() const
{
    return static_cast<std::int32_t>(layout::Load(bytes, kLineSpacingOffset, 4));
}

void CnrInfo::setCyLineSpacing(std::int32_t value)
{
    // The cast keeps the 32-bit pattern: -1 is handed over as 0xFFFFFFFF, and cyLineSpacing()
    // turns that back into -1.
    layout::Store(bytes, kLineSpacingOffset, 4, static_cast<std::uint32_t>(value));
}

std::int32_t CnrInfo::xVertSplitbar() const
{
    return static_cast<std::int32_t>(layout::Load(bytes, kVertSplitbarOffset, 4));
}

void CnrInfo::setXVertSplitbar(std::int32_t value)
{
    layout::Store(bytes, kVertSplitbarOffset, 4, static_cast<std::uint32_t>(value));
}

std::array<std::uint8_t, kMacroRecordSize> EncodeMacroRecord(const MacroRecord& macro, UnfittedFields* unfitted)
{
    // Starting from the original bytes keeps whatever the mapping does not overwrite. A macro made
    // in memory starts from zeros.
    std::array<std::uint8_t, kMacroRecordSize> out = macro.rawImage;
    MapMacroRecord(layout::Encoder{out, unfitted}, macro);
    layout::Store(out, 96, 8, 0);  // links
    return out;
}

MacroRecord DecodeMacroRecord(std::span<const std::uint8_t> bytes)
{
    MacroRecord r;
    // Copies at most 104 bytes over an image of zeros, so a short input is padded and a longer one
    // is cut.
    std::copy_n(bytes.begin(), std::min(bytes.size(), r.rawImage.size()), r.rawImage.begin());
    // The links are cleared in the kept image too, so a decoded macro does not carry them around.
    layout::Store(r.rawImage, 96, 8, 0);
    MapMacroRecord(layout::Decoder{r.rawImage}, r);
    return r;
}

std::array<std::uint8_t, kDataFileBlockSize> EncodeDataFileBlock(const DataFileBlock& block,
                                                                 UnfittedFields* unfitted)
{
    // The zeros are what the unused areas keep, because the mapping skips them.
    std::array<std::uint8_t, kDataFileBlockSize> out{};
    const BlockAreas used = AreasOf(block.BlockType);
    MapDataFileBlock(layout::Encoder{out, unfitted}, block, used);
    if (used.macro) {
        // The macro is encoded on its own and copied in whole, including the bytes kept from its
        // raw image.
        const auto macro = EncodeMacroRecord(block.Macro, unfitted);
        std::copy(macro.begin(), macro.end(), out.begin() + kMacroAreaOffset);
    }
    return out;
}

DataFileBlock DecodeDataFileBlock(std::span<const std::uint8_t> bytes)
{
    std::array<std::uint8_t, kDataFileBlockSize> in{};
    std::copy_n(bytes.begin(), std::min(bytes.size(), in.size()), in.begin());
    DataFileBlock r;
    // Decoding reads all areas whatever the type, unlike encoding, so a decoded block may hold
    // values that are not written back for its type.
    MapDataFileBlock(layout::Decoder{in}, r, kEveryArea);
    r.Macro = DecodeMacroRecord(std::span(in).subspan(kMacroAreaOffset, kMacroRecordSize));
    return r;
}

bool IsWindowBlockType(std::uint16_t type)
{
    return type == vdl::DIRBOXRECORD || type == vdl::FLEBOXRECORD || type == vdl::DRVBOXRECORD;
}

namespace {

// Start-up's reading of the file: the record, then one block at a time.
class DataFileLoader {
public:
    void setup(std::span<const std::uint8_t> bytes)
    {
        // A record cut short keeps the defaults for what is missing: zeros there would mean
        // black on black, an empty file mask and no archiver programs.
        std::array<std::uint8_t, kSetupRecordSize> record = EncodeSetupRecord(DefaultSetupRecord());
        // Only the bytes that are there replace the defaults: 100 bytes read change the first 100
        // and leave the rest.
        std::copy_n(bytes.begin(), std::min(bytes.size(), record.size()), record.begin());
        contents_.setup = DecodeSetupRecord(record);
        contents_.setup.FileWindowRefPos = {};
        contents_.fromFile = true;
    }

    // Needs a whole block: the macro branch takes 104 bytes at offset 392 without checking the
    // length.
    void block(std::span<const std::uint8_t> bytes)
    {
        const auto type = static_cast<std::uint16_t>(layout::Load(bytes, 0, 2));
        switch (type) {
        case vdl::FASTPATHRECORD:
            contents_.fastpaths.InsertSorted(layout::LoadText(bytes, 2, kBlockTextWidth));
            break;
        case vdl::FILTERRECORD:
            contents_.filters.InsertSorted(layout::LoadText(bytes, 2, kBlockTextWidth));
            break;
        case vdl::MACRORECORD:
            contents_.macros.push_back(DecodeMacroRecord(bytes.subspan(kMacroAreaOffset, kMacroRecordSize)));
            break;
        default:
            if (IsWindowBlockType(type)) contents_.blocks.push_back(DecodeDataFileBlock(bytes));
            break;
        }
    }

    // Moves the contents out, so the loader is finished after this call. The repair runs on the
    // defaults as well as on a record from the file.
    DataFileContents finish() &&
    {
        if (!contents_.fromFile) contents_.setup = DefaultSetupRecord();
        RepairSetupRecord(contents_.setup);
        return std::move(contents_);
    }

private:
    DataFileContents contents_;
};

// Reads until count bytes or the end of the file; -1 on an error.
ssize_t ReadFull(int fd, std::uint8_t* buffer, std::size_t count)
{
    std::size_t done = 0;
    while (done < count) {
        const ssize_t n = ::read(fd, buffer + done, count - done);
        // A signal interrupted the call before it read anything, so it is repeated and not taken
        // for an error.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return -1;
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    return static_cast<ssize_t>(done);
}

}  // namespace

DataFileContents ParseDataFile(std::span<const std::uint8_t> bytes)
{
    DataFileLoader loader;
    if (!bytes.empty()) {
        loader.setup(bytes.first(std::min(bytes.size(), kSetupRecordSize)));
        // Stops before a block that would run past the end. With 2000 bytes after the record, two
        // blocks (1552 bytes) are read and the last 448 ignored. A file shorter than the record
        // never enters the loop.
        for (std::size_t at = kSetupRecordSize; at + kDataFileBlockSize <= bytes.size(); at += kDataFileBlockSize)
            loader.block(bytes.subspan(at, kDataFileBlockSize));
    }
    return std::move(loader).finish();
}

DataFileContents ReadDataFile(const std::string& path)
{
    DataFileLoader loader;
    // Non-blocking, so that a FIFO in the file's place is refused below instead of waiting for
    // a writer; reads of a regular file are not affected.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    struct stat st {};
    // The test is made on the open descriptor, so it concerns the very file that is read. If it
    // fails, the loader gets nothing and finish() returns the defaults.
    if (fd >= 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        std::array<std::uint8_t, kSetupRecordSize> record{};
        const ssize_t got = ReadFull(fd, record.data(), record.size());
        if (got > 0) {
            loader.setup(std::span(record).first(static_cast<std::size_t>(got)));
            std::array<std::uint8_t, kDataFileBlockSize> block{};
            // Blocks are read only behind a complete record. A partial block and a read error both
            // end the loop, and the blocks before them stay in the result.
            while (got == static_cast<ssize_t>(record.size()) &&
                   ReadFull(fd, block.data(), block.size()) == static_cast<ssize_t>(block.size()))
                loader.block(block);
        }
    }
    if (fd >= 0) ::close(fd);
    return std::move(loader).finish();
}

std::vector<std::uint8_t> BuildDataFile(const DataFileSave& save, UnfittedFields* unfitted)
{
    const auto record = EncodeSetupRecord(save.setup, unfitted);
    std::vector<std::uint8_t> out(record.begin(), record.end());

    // A block with a field that does not fit is left out: an entry cut or emptied would
    // come back as a different entry.
    // `entry` tells the user which entry it was: its text, path or description.
    const auto append = [&](const DataFileBlock& block, const char* what, const std::string& entry) {
        // A list for this block alone: it decides whether the block is kept, and its bare field
        // names get the kind and entry added before they reach the caller.
        UnfittedFields missing;
        const auto bytes = EncodeDataFileBlock(block, &missing);
        if (missing.empty()) {
            out.insert(out.end(), bytes.begin(), bytes.end());
        } else if (unfitted) {
            for (const auto& field : missing) unfitted->push_back(std::string(what) + "." + field + ": " + entry);
        }
    };
    const auto textBlock = [](std::uint16_t type, const std::string& text) {
        DataFileBlock block;
        block.BlockType = type;
        block.Text = text;
        return block;
    };

    for (auto it = save.fastpaths.rbegin(); it != save.fastpaths.rend(); ++it)
        append(textBlock(vdl::FASTPATHRECORD, *it), "FASTPATHRECORD", *it);
    for (const auto& macro : save.macros) {
        DataFileBlock block;
        block.BlockType = vdl::MACRORECORD;
        block.Macro = macro;
        // A macro without a description is named by its command template.
        append(block, "MACRORECORD", macro.Description.empty() ? macro.CommandTemplate : macro.Description);
    }
    for (auto it = save.filters.rbegin(); it != save.filters.rend(); ++it)
        append(textBlock(vdl::FILTERRECORD, *it), "FILTERRECORD", *it);
    for (const auto& block : save.windowBlocks) append(block, "window block", block.Text);
    return out;
}

platform::Result<void> WriteDataFile(const std::string& path, const std::vector<std::uint8_t>& data)
{
    // The length goes along with the pointer, so zero bytes inside the records do not end the
    // data.
    return platform::ReplaceFile(path, std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
}

}  // namespace core
