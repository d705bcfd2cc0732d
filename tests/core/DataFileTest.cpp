/*
 * Checks how the program's binary data file is parsed, built and replaced on disk. DataFileBuilder
 * makes byte images, ParseDataFile turns them into records and lists, and BuildDataFile has to
 * give the same bytes back. The helpers come in pairs, one writing bytes and one making the
 * matching in-memory record, so a value changed in one must change in the other. The
 * DataFileOnDisk tests read and write inside a temporary directory and expect a failed write to
 * leave the old file and no temporary. Those that change the umask, the file-size limit or the
 * write call restore it before they check the result.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sys/fsuid.h>
#include <sys/resource.h>
#include <unistd.h>

#include "fixtures/DataFileBuilder.h"
#include "resources/VDL.h"
#include "core/DataFile.h"
#include "platform/ReplaceFile.h"

namespace {

namespace fs = std::filesystem;
using fixtures::ByteImage;
using fixtures::DataFileBuilder;
namespace at = fixtures::setup_at;
namespace blk = fixtures::block_at;
namespace mac = fixtures::macro_at;

// Fast paths and filters both keep their string in the block's common Text field, so one helper
// serves both. FilterPattern is a separate field that only file window blocks use.
void AddText(DataFileBuilder& b, std::uint16_t type, const std::string& text)
{
    b.addBlock(type).text(blk::Text, text);
}

// SessionType and AutoClose are fixed at 1, and Macro() below repeats both values. The offsets in
// mac count from the start of the macro area, hence the blk::Macro added to each.
void AddMacro(DataFileBuilder& b, const std::string& command, const std::string& description,
              std::uint16_t control, std::uint32_t refresh)
{
    b.addBlock(vdl::MACRORECORD)
        .text(blk::Macro + mac::Template, command)
        .text(blk::Macro + mac::Description, description)
        .u16(blk::Macro + mac::ProgramControl, control)
        .u16(blk::Macro + mac::SessionType, 1)
        .u32(blk::Macro + mac::RefreshWindow, refresh)
        .u32(blk::Macro + mac::AutoClose, 1);
}

// Window() must produce the same values field by field, because the build test compares its
// encoded form with these bytes. x tells windows of one type apart: it goes into the frame
// position and also shifts the split bar, so x = 80 gives 150 + 80 = 230. Only file windows get a
// filter pattern.
ByteImage& AddWindow(DataFileBuilder& b, std::uint16_t type, const std::string& path, std::int32_t x)
{
    return b.addBlock(type)
        .text(blk::Text, path)
        .swp(blk::FramePos, {0x0B, 300, 400, 20, x, 0, 0x1234, 0, 0})
        .u32(blk::ContainerInfo + 20, 0x00100040)  // flWindowAttr
        .i32(blk::ContainerInfo + 72, 3)           // cyLineSpacing
        .i32(blk::ContainerInfo + 88, 150 + x)     // xVertSplitbar
        .text(blk::FilterPattern, type == vdl::FLEBOXRECORD ? "*.c" : "")
        .words(blk::ColumnLayout, {0, 1, 2, 3, 4, 5, 6, 6, 6, 6});
}

// A setup record a save could have written, with the given options.
ByteImage SavedSetup(std::uint16_t options)
{
    // The printer, the window limit of 9 and the pane height of 80 differ from the defaults (LPT1,
    // 20 and 70), so a test can tell a value read from the file from one filled in. FormatMark is
    // 12 because the writer stamps that value whatever the record held.
    ByteImage s(at::Size);
    s.u16(at::OptionFlags, options).text(at::DefaultMask, "*").text(at::PrinterDestination, "lp1");
    s.u32(at::MaxOpenWindows, 9).u32(at::DrivesPaneHeight, 80).u16(at::FormatMark, 12);
    return s;
}

// The blocks in the order the writer puts them.
DataFileBuilder SavedFile(std::uint16_t options, bool withWindows)
{
    DataFileBuilder b;
    b.setup() = SavedSetup(options);
    // The lists are kept sorted in memory but written last entry first, so the fast paths stand
    // here in descending byte order: "/usr/src", "/home/ann", "/data/...". The two filters below
    // follow the same rule, while macros keep their own order. Blocks in another order would still
    // parse, but the byte comparisons with BuildDataFile would fail.
    AddText(b, vdl::FASTPATHRECORD, "/usr/src");
    AddText(b, vdl::FASTPATHRECORD, "/home/ann");
    AddText(b, vdl::FASTPATHRECORD, "/data/\xe9t\xe9");  // not UTF-8
    AddMacro(b, "make -C /", "Build", 4, 1);
    AddMacro(b, "ls -l &", "List", 2, 0);
    AddText(b, vdl::FILTERRECORD, "*.txt");
    AddText(b, vdl::FILTERRECORD, "*.TXT");
    if (withWindows) {
        AddWindow(b, vdl::DRVBOXRECORD, "/", 0);
        AddWindow(b, vdl::DIRBOXRECORD, "/home", 0);
        AddWindow(b, vdl::FLEBOXRECORD, "/home/ann", 40);
        AddWindow(b, vdl::FLEBOXRECORD, "/tmp", 80);
    }
    return b;
}

// The in-memory forms of what AddMacro and AddWindow write.
core::MacroRecord Macro(const std::string& command, const std::string& description, std::uint16_t control,
                         std::uint32_t refresh)
{
    core::MacroRecord m;
    m.CommandTemplate = command;
    m.Description = description;
    m.ProgramControl = control;
    m.SessionType = 1;
    m.RefreshWindow = refresh;
    m.AutoClose = 1;
    return m;
}

// A DataFileBlock stands for a window in both directions: the parser returns such blocks and the
// writer takes them. The numbers repeat those of AddWindow.
core::DataFileBlock Window(std::uint16_t type, const std::string& path, std::int32_t x)
{
    core::DataFileBlock w;
    w.BlockType = type;
    w.Text = path;
    w.FramePos = {0x0B, 300, 400, 20, x, 0, 0x1234, 0, 0};
    w.ContainerInfo.setFlWindowAttr(0x00100040);
    w.ContainerInfo.setCyLineSpacing(3);
    w.ContainerInfo.setXVertSplitbar(150 + x);
    w.FilterPattern = type == vdl::FLEBOXRECORD ? "*.c" : "";
    w.ColumnLayout = {0, 1, 2, 3, 4, 5, 6, 6, 6, 6};
    return w;
}

// The braces fill DataFileSave by position, so the order has to follow its members: setup, fast
// paths, macros, filters, window blocks. Both lists come from entries(), so the compiler would not
// notice if they changed places.
core::DataFileSave SaveOf(const core::DataFileContents& c)
{
    return {c.setup, c.fastpaths.entries(), c.macros, c.filters.entries(), c.blocks};
}

std::vector<std::string> Entries(const core::TextList& list)
{
    return list.entries();
}

TEST(DataFileParse, ReadsListsAndWindowBlocks)
{
    auto b = SavedFile(core::OPT_SAVE_WINDOWS, true);
    // The stored reference position is not taken over: after parsing, the field is expected to be
    // all zero, whatever the file held.
    b.setup().swp(at::FileWindowRefPos, {1, 2, 3, 4, 5, 6, 7, 8, 9});
    // Empty or zero values count as not set. The zeroed printer name reads as "LPT1", the window
    // limit 0 as 20, and the pane height 0 set below as 70.
    b.setup().text(at::PrinterDestination, std::string(15, '\0')).u32(at::MaxOpenWindows, 0);
    b.setup().u32(at::DrivesPaneHeight, 0);
    // A block of a type the parser does not know is skipped without ending the read, which the
    // fast path block added after it proves by still arriving in the list.
    AddText(b, 3, "/unknown/type");
    b.addBlock(vdl::FASTPATHRECORD).fill(blk::Text, 260, 'p');  // no terminator: read to the field's end
    auto bytes = b.bytes();
    bytes.insert(bytes.end(), 700, 8);  // partial block

    const auto c = core::ParseDataFile(bytes);
    EXPECT_TRUE(c.fromFile);
    EXPECT_EQ(c.setup.OptionFlags, core::OPT_SAVE_WINDOWS);
    EXPECT_EQ(c.setup.FileWindowRefPos, core::Swp{});
    EXPECT_EQ(c.setup.PrinterDestination, "LPT1");
    EXPECT_EQ(c.setup.MaxOpenWindows, 20u);
    EXPECT_EQ(c.setup.DrivesPaneHeight, 70u);

    // The file holds these in descending order, and inserting each at its sorted place turns them
    // round. The unterminated text comes last because 'p' is greater than '/'. All 260 of its
    // bytes are kept, with nothing read from the field that follows.
    EXPECT_EQ(Entries(c.fastpaths),
              (std::vector<std::string>{"/data/\xe9t\xe9", "/home/ann", "/usr/src", std::string(260, 'p')}));
    EXPECT_EQ(Entries(c.filters), (std::vector<std::string>{"*.TXT", "*.txt"}));
    ASSERT_EQ(c.macros.size(), 2u);
    EXPECT_EQ(c.macros[0].CommandTemplate, "make -C /");
    EXPECT_EQ(c.macros[0].Description, "Build");
    EXPECT_EQ(c.macros[0].ProgramControl, 4);
    EXPECT_EQ(c.macros[0].SessionType, 1);
    EXPECT_EQ(c.macros[0].RefreshWindow, 1u);
    EXPECT_EQ(c.macros[0].AutoClose, 1u);
    EXPECT_EQ(c.macros[1].Description, "List");

    ASSERT_EQ(c.blocks.size(), 4u);
    // Window blocks come back in file order, with the fast path, macro and filter blocks taken out
    // into their own containers.
    const std::uint16_t types[] = {vdl::DRVBOXRECORD, vdl::DIRBOXRECORD, vdl::FLEBOXRECORD, vdl::FLEBOXRECORD};
    for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(c.blocks[i].BlockType, types[i]);
    const auto& file = c.blocks[3];
    EXPECT_EQ(file.Text, "/tmp");
    EXPECT_EQ(file.FramePos, (core::Swp{0x0B, 300, 400, 20, 80, 0, 0x1234, 0, 0}));
    EXPECT_EQ(file.ContainerInfo.flWindowAttr(), 0x00100040u);
    EXPECT_EQ(file.ContainerInfo.cyLineSpacing(), 3);
    EXPECT_EQ(file.ContainerInfo.xVertSplitbar(), 230);
    EXPECT_EQ(file.FilterPattern, "*.c");
    EXPECT_EQ(file.ColumnLayout, (core::ColumnLayoutWords{0, 1, 2, 3, 4, 5, 6, 6, 6, 6}));
}

TEST(DataFileParse, FullListsDropFurtherEntriesButMacrosAreAllKept)
{
    DataFileBuilder b;
    // The names run downwards from "t" so that each new entry sorts to the front. The first 18
    // read, "t" to "c", fill the list, and "b" and "a" are refused although they would sort before
    // all the others. A full list thus keeps what came first, not what sorts first.
    for (int i = 0; i < 20; ++i) {
        const std::string name = std::string(1, static_cast<char>('t' - i));  // t, s, ..., a
        AddText(b, vdl::FASTPATHRECORD, "/" + name);
        AddText(b, vdl::FILTERRECORD, "*." + name);
        AddMacro(b, "echo " + name, name, 0, 0);
    }
    const auto c = core::ParseDataFile(b.bytes());
    ASSERT_EQ(c.fastpaths.size(), 18u);
    EXPECT_EQ(c.fastpaths[0], "/c");  // the two read last, "/b" and "/a", found the list full
    EXPECT_EQ(c.fastpaths[17], "/t");
    ASSERT_EQ(c.filters.size(), 18u);
    EXPECT_EQ(c.filters[0], "*.c");
    // Macros have no limit of 18 and are not sorted, so the last one read, "a", stands at index
    // 19.
    ASSERT_EQ(c.macros.size(), 20u);
    EXPECT_EQ(c.macros[19].Description, "a");
}

TEST(DataFileBuild, WritesTheBlocksInSaveOrder)
{
    struct Case {
        std::uint16_t options;
        bool windows;  // window blocks given: the save mode is the caller's to weigh
    };
    // Two cases share the options 0x0226 and differ only in whether window blocks are given: the
    // builder writes the blocks it gets and does not look at the save mode to drop them.
    const Case cases[] = {{0x0226, false}, {0x0226, true}, {core::OPT_SAVE_WINDOWS_CONTENTS, true}, {core::OPT_SAVE_WINDOWS, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.options << (c.windows ? " with" : " without") << " windows");
        const auto expected = SavedFile(c.options, c.windows).bytes();
        // The record as read (FormatMark 0 here), the lists in list order.
        auto setupBytes = SavedSetup(c.options);
        // The expected bytes hold 12 in this field, so the comparison passes only if the builder
        // sets the mark itself rather than copying the record's value.
        setupBytes.u16(at::FormatMark, 0);
        core::DataFileSave save;
        save.setup = core::DecodeSetupRecord(setupBytes.bytes());
        save.fastpaths = {"/data/\xe9t\xe9", "/home/ann", "/usr/src"};
        save.filters = {"*.TXT", "*.txt"};
        save.macros = {Macro("make -C /", "Build", 4, 1), Macro("ls -l &", "List", 2, 0)};
        if (c.windows)
            save.windowBlocks = {Window(vdl::DRVBOXRECORD, "/", 0), Window(vdl::DIRBOXRECORD, "/home", 0),
                                 Window(vdl::FLEBOXRECORD, "/home/ann", 40), Window(vdl::FLEBOXRECORD, "/tmp", 80)};
        core::UnfittedFields unfitted;
        EXPECT_EQ(core::BuildDataFile(save, &unfitted), expected);
        EXPECT_TRUE(unfitted.empty());
    }
}

TEST(DataFileBuild, ReadThenWriteGivesTheSameBytes)
{
    // The round trip can be exact only because SavedFile already has its lists in the writer's
    // order. A file with unsorted fast paths would come back with its blocks rearranged.
    auto b = SavedFile(core::OPT_SAVE_WINDOWS_CONTENTS | core::OPT_DISPLAY_TIME, true);
    b.setup().fill(3648, 12, 0x77);                                      // unused tail
    // "*.cpp" and its terminator take bytes 0 to 5, so "old" at byte 6 lies beyond the text. These
    // bytes and the filled tail have to survive, which means the setup record must carry even what
    // it does not interpret. Data blocks differ: their unused areas are written as zero.
    b.setup().text(at::FindSpec, "*.cpp").text(at::FindSpec + 6, "old");  // stale bytes after the text
    const auto bytes = b.bytes();
    EXPECT_EQ(core::BuildDataFile(SaveOf(core::ParseDataFile(bytes))), bytes);
}

TEST(DataFileBuild, BlocksWithTooLongTextsAreLeftOutAndNamed)
{
    core::DataFileSave save;
    save.setup = core::DefaultSetupRecord();
    save.setup.OptionFlags |= core::OPT_SAVE_WINDOWS;
    save.setup.DefaultMask = std::string(256, 'm');
    // A text needs room for its terminator when written, so in the 260-byte field 259 characters
    // fit and 260 do not. Reading is more lenient: an unterminated text of 260 bytes is accepted,
    // but it cannot be saved again.
    save.fastpaths = {std::string(259, 'a'), std::string(260, 'b')};
    save.filters = {std::string(260, 'c')};
    core::MacroRecord macro;
    macro.CommandTemplate = std::string(51, 'x');
    save.macros = {macro};
    core::DataFileBlock window;
    window.BlockType = vdl::FLEBOXRECORD;
    window.Text = "/tmp";
    window.FilterPattern = std::string(300, '*');
    save.windowBlocks = {window};

    core::UnfittedFields unfitted;
    const auto bytes = core::BuildDataFile(save, &unfitted);
    // The names come in the order of writing: setup, fast paths, macros, filters, windows. For a
    // list or macro text the offending string itself follows the name; for a window it is the
    // window's path, which tells the user which window was lost.
    EXPECT_EQ(unfitted, (core::UnfittedFields{"DefaultMask", "FASTPATHRECORD.Text: " + std::string(260, 'b'),
                                               "MACRORECORD.CommandTemplate: " + std::string(51, 'x'),
                                               "FILTERRECORD.Text: " + std::string(260, 'c'),
                                               "window block.FilterPattern: /tmp"}));
    // One block is left, the fast path of 259 characters. A setup text that does not fit costs
    // only that field, which is written empty, because the setup record itself cannot be left out.
    ASSERT_EQ(bytes.size(), core::kSetupRecordSize + core::kDataFileBlockSize);
    const auto c = core::ParseDataFile(bytes);
    EXPECT_EQ(Entries(c.fastpaths), std::vector<std::string>{std::string(259, 'a')});
    EXPECT_EQ(c.setup.DefaultMask, "");
}

TEST(DataFileBuild, UnusedAreasOfABlockAreWrittenZero)
{
    // Which areas each type uses: text, frame position, container information, macro, filter,
    // columns. The rest of a block read from a file may hold anything.
    struct Area {
        // The area at offset 298 is in no case's list, so its two bytes have to come out as zero
        // for every type.
        std::size_t offset, width;
    };
    const Area areas[] = {{blk::Text, 260},          {blk::FramePos, 36}, {298, 2}, {blk::ContainerInfo, 92},
                          {blk::Macro, 104},         {blk::FilterPattern, 260}, {blk::ColumnLayout, 20}};
    struct Case {
        std::uint16_t type;
        std::vector<int> used;  // indexes into areas
    };
    const Case cases[] = {{vdl::FILTERRECORD, {0}},      {vdl::FASTPATHRECORD, {0}}, {vdl::MACRORECORD, {4}},
                          {vdl::DRVBOXRECORD, {0, 1, 3, 6}}, {vdl::DIRBOXRECORD, {0, 1, 3, 6}},
                          {vdl::FLEBOXRECORD, {0, 1, 3, 5, 6}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        ByteImage junk(blk::Size);
        // Each byte starts as 'x', so an area the encoder wrongly copies shows up against the
        // zeros in expected.
        junk.fill(0, blk::Size, 'x').u16(blk::Type, c.type);
        ByteImage expected(blk::Size);
        expected.u16(blk::Type, c.type);
        for (int i : c.used) {
            // The last byte of each used area becomes zero in the input and stays zero in
            // expected, so the loop below stops one short of the width. For the 260-byte text that
            // gives 259 'x' and a terminator. Without it the text would be too long to write and
            // the block would be reported as unfitted.
            junk.u8(areas[i].offset + areas[i].width - 1, 0);  // its texts are terminated
            for (std::size_t k = 0; k + 1 < areas[i].width; ++k) expected.u8(areas[i].offset + k, 'x');
        }
        if (c.type == vdl::MACRORECORD) {
            // Both texts terminated; the links are written as zero.
            for (std::size_t end : {mac::Description - 1, mac::ProgramControl - 1}) {
                junk.u8(blk::Macro + end, 0);
                expected.u8(blk::Macro + end, 0);
            }
            expected.fill(blk::Macro + mac::Next, 8, 0);
        }
        core::UnfittedFields unfitted;
        const auto out = core::EncodeDataFileBlock(core::DecodeDataFileBlock(junk.bytes()), &unfitted);
        EXPECT_TRUE(unfitted.empty());
        EXPECT_EQ(std::vector<std::uint8_t>(out.begin(), out.end()), expected.bytes());
    }
}

TEST(DataFileParse, DamagedInputReadsWhatIsSound)
{
    const auto full = SavedFile(core::OPT_SAVE_WINDOWS, true).bytes();
    {
        const auto c = core::ParseDataFile({});
        EXPECT_FALSE(c.fromFile);
        EXPECT_EQ(c.setup.CommandProcessor, "sh");
    }
    {
        // The option flags lie within the first 100 bytes and are still read. MaxOpenWindows lies
        // beyond them, so it is the default 20 and not the 9 the whole file holds.
        const auto c = core::ParseDataFile(std::span(full).first(100));
        EXPECT_TRUE(c.fromFile);
        EXPECT_EQ(c.setup.OptionFlags, core::OPT_SAVE_WINDOWS);
        // What the cut-off record does not hold comes from the defaults.
        EXPECT_EQ(c.setup.DefaultMask, "*");
        EXPECT_EQ(c.setup.FileBackground, core::DefaultSetupRecord().FileBackground);
        EXPECT_EQ(c.setup.ArchiveProgram[0], "zip");
        EXPECT_EQ(c.setup.MaxOpenWindows, 20u);
        EXPECT_TRUE(c.fastpaths.empty());
    }
    {
        // The setup record is complete here, so its 9 counts, while the 500 bytes after it are too
        // few for a block and are ignored.
        const auto c = core::ParseDataFile(std::span(full).first(core::kSetupRecordSize + 500));
        EXPECT_EQ(c.setup.MaxOpenWindows, 9u);
        EXPECT_TRUE(c.fastpaths.empty());
    }
    {
        // With every byte 0xFF no text has a terminator, so the mask must stop at its field width
        // of 256. The block type reads as 0xFFFF, which is unknown, so none of the three blocks
        // yields a window or a macro.
        const std::vector<std::uint8_t> ff(core::kSetupRecordSize + 3 * core::kDataFileBlockSize, 0xFF);
        const auto c = core::ParseDataFile(ff);
        EXPECT_EQ(c.setup.DefaultMask.size(), 256u);
        EXPECT_TRUE(c.blocks.empty() && c.macros.empty());
    }
}

TEST(DataFileParse, TenMegabytesOfRandomBytesParseQuickly)
{
    // The fixed seed gives the same noise on every run, so a failure can be repeated.
    std::mt19937 random(42);
    std::vector<std::uint8_t> noise(10 << 20);
    for (auto& byte : noise) byte = static_cast<std::uint8_t>(random());
    // Some blocks of every known type among the noise.
    const std::uint16_t types[] = {0, 1, 2, 4, 8, 22};
    for (std::size_t i = 0; core::kSetupRecordSize + (i + 1) * core::kDataFileBlockSize <= noise.size(); ++i) {
        const std::size_t at = core::kSetupRecordSize + i * core::kDataFileBlockSize;
        // Every 17th block gets a known type until 600 are placed, which makes 100 of each of the
        // six types. All the others get the top bit of the type's high byte set, so their type is
        // at least 0x8000 and cannot match a known one by chance. This makes the counts below
        // exact: 18 of 100 fast paths, all 100 macros, and 300 windows of three types.
        const bool known = i % 17 == 0 && i / 17 < 600;
        noise[at] = known ? static_cast<std::uint8_t>(types[(i / 17) % 6]) : noise[at];
        noise[at + 1] = known ? 0 : static_cast<std::uint8_t>(noise[at + 1] | 0x80);
    }
    const auto start = std::chrono::steady_clock::now();
    const auto c = core::ParseDataFile(noise);
    const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_LT(seconds, 5.0);
    EXPECT_EQ(c.fastpaths.size(), 18u);
    EXPECT_EQ(c.macros.size(), 100u);
    EXPECT_EQ(c.blocks.size(), 300u);
    for (const auto& block : c.blocks) ASSERT_LE(block.Text.size(), core::kBlockTextWidth);
    // Only a lower bound can be given: random texts without a terminator are read at full width
    // but are then too long to write, so their blocks are left out.
    EXPECT_GE(core::BuildDataFile(SaveOf(c)).size(), core::kSetupRecordSize + 18 * core::kDataFileBlockSize);
}

// Gives each test an empty directory of its own, so that counting its entries shows whether a
// write left a temporary behind.
class DataFileOnDisk : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp replaces the X characters in place, so the name has to be a writable array and
        // not a pointer to a literal.
        char name[] = "/tmp/vdl-datafile-XXXXXX";
        ASSERT_NE(::mkdtemp(name), nullptr);
        dir = name;
    }
    void TearDown() override
    {
        // A test may have taken away the write permission on the directory, and without it an
        // ordinary user could not delete the files inside.
        fs::permissions(dir, fs::perms::owner_all);
        fs::remove_all(dir);
    }
    static std::vector<std::uint8_t> Load(const fs::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    fs::path dir;
};

TEST_F(DataFileOnDisk, ReadsTheFileOrFallsBackToDefaults)
{
    const auto path = dir / "VDL.VDL";
    const auto b = SavedFile(core::OPT_SAVE_WINDOWS, true);
    b.writeTo(path);
    const auto c = core::ReadDataFile(path);
    EXPECT_TRUE(c.fromFile);
    EXPECT_EQ(core::BuildDataFile(SaveOf(c)), b.bytes());

    // A missing file and a directory in its place are treated alike: no error reaches the caller,
    // only the default record with fromFile false.
    for (const fs::path& other : {dir / "missing", dir}) {
        const auto d = core::ReadDataFile(other);
        EXPECT_FALSE(d.fromFile) << other;
        EXPECT_EQ(d.setup.OptionFlags, 0x0226) << other;
    }
    std::ofstream(dir / "empty").close();
    EXPECT_FALSE(core::ReadDataFile(dir / "empty").fromFile);

    // A FIFO in the file's place must not hold start-up: it is no data file.
    core::DataFileContents fifo;
    // Set to true first, so that the false expected below can only come from the read and not from
    // the initial value.
    fifo.fromFile = true;
    EXPECT_TRUE(fixtures::ReturnsWithFifoAt(dir / "fifo", [&] { fifo = core::ReadDataFile(dir / "fifo"); }));
    EXPECT_FALSE(fifo.fromFile);
    EXPECT_EQ(fifo.setup.OptionFlags, 0x0226);
}

TEST_F(DataFileOnDisk, WriteReplacesTheFileWholly)
{
    const auto path = dir / "VDL.VDL";
    // The old text is longer than the five new bytes, so a write over it without truncation would
    // leave a tail. The mode 0640 set next has to pass to the new contents.
    std::ofstream(path) << "old contents that are longer than the new";
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    const std::vector<std::uint8_t> data = {1, 2, 3, 0, 4};
    const platform::Result<void> written = core::WriteDataFile(path, data);
    ASSERT_TRUE(written.ok()) << written.error().text();
    EXPECT_EQ(Load(path), data);
    EXPECT_EQ(fs::status(path).permissions(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);  // no temporary left
}

TEST_F(DataFileOnDisk, NewFileFollowsTheUmask)
{
    const std::pair<mode_t, fs::perms> cases[] = {
        {077, fs::perms::owner_read | fs::perms::owner_write},
        {022, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read},
    };
    for (const auto& [mask, expected] : cases) {
        SCOPED_TRACE(mask);
        // Each mask gets its own file name, because an existing file would keep its old mode and
        // the umask would not count. The expected modes are 0666 without the masked bits: 0600 for
        // 077 and 0644 for 022.
        const auto path = dir / ("VDL" + std::to_string(mask) + ".VDL");
        // The umask belongs to the whole process, so it is changed for this one call and restored
        // before an assertion can leave the test.
        const mode_t saved = ::umask(mask);
        const platform::Result<void> written = core::WriteDataFile(path, {1, 2, 3});
        ::umask(saved);
        ASSERT_TRUE(written.ok()) << written.error().text();
        EXPECT_EQ(fs::status(path).permissions(), expected);
    }
}

TEST_F(DataFileOnDisk, FailedWriteKeepsTheOldFile)
{
    const auto path = dir / "VDL.VDL";
    const std::vector<std::uint8_t> old = SavedFile(0, false).bytes();
    SavedFile(0, false).writeTo(path);
    // Group and others keep read and execute permission, so that the user switched to below can
    // still enter the directory and is stopped only by the missing write permission.
    fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                             fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    // Root ignores permissions: check them as an ordinary user on this thread.
    const bool root = ::geteuid() == 0;
    // setfsuid changes the identity for file access on the calling thread alone, and going from 0
    // to another user also drops root's right to pass over file permissions. It must be set back
    // to 0 before the checks and TearDown.
    if (root) ::setfsuid(65534);
    // The probe finds out whether the directory really refuses new files. If it does not, the
    // write is not tried and the test is skipped, since it would prove nothing.
    const bool writable = std::ofstream(dir / "probe").is_open();
    const platform::Result<void> written = writable ? platform::Result<void>() : core::WriteDataFile(path, {9, 9, 9});
    if (root) ::setfsuid(0);
    if (writable) GTEST_SKIP() << "cannot make a directory unwritable here";
    ASSERT_FALSE(written.ok());
    EXPECT_EQ(written.rc(), platform::ERROR_ACCESS_DENIED);
    EXPECT_EQ(written.error().path, path.string());
    EXPECT_EQ(Load(path), old);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);

    // The parent directories are missing here, and WriteDataFile is expected to fail rather than
    // create them.
    EXPECT_FALSE(core::WriteDataFile((dir / "no/such/dir/VDL.VDL").string(), {1}).ok());
}

TEST_F(DataFileOnDisk, FailedWriteAfterCreateKeepsTheOldFile)
{
    const auto path = dir / "VDL.VDL";
    const std::vector<std::uint8_t> old = SavedFile(0, false).bytes();
    SavedFile(0, false).writeTo(path);
    // A file-size limit makes the write of the new data fail after its file was created.
    rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit small = saved;
    // Only the soft limit is lowered: an ordinary process may raise it again up to the hard limit,
    // but could not restore a lowered hard limit.
    small.rlim_cur = 1000;
    // Going over the limit raises SIGXFSZ, which ends the process by default. With the signal
    // ignored, write fails with EFBIG instead and the error can be checked.
    const auto handler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const platform::Result<void> written = core::WriteDataFile(path, std::vector<std::uint8_t>(5000, 7));
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, handler);
    ASSERT_FALSE(written.ok());
    EXPECT_EQ(written.error().err, EFBIG);
    // EFBIG is reported under the same code as a full disk, while err keeps the system's own
    // number.
    EXPECT_EQ(written.rc(), platform::ERROR_DISK_FULL);
    EXPECT_EQ(Load(path), old);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

namespace {

// A disk that fills up after the first 1000 bytes of a write.
ssize_t WriteUntilFull(int fd, const void* data, std::size_t count)
{
    // The count carries over from call to call. For 5000 bytes the first call writes 1000 and
    // returns that short count, and the second fails with ENOSPC. The caller therefore has to
    // carry on after a short write to meet the error at all.
    static thread_local std::size_t written = 0;
    if (count == 0) return 0;
    if (written >= 1000) {
        written = 0;  // the next WriteDataFile starts afresh
        errno = ENOSPC;
        return -1;
    }
    const ssize_t n = ::write(fd, data, std::min<std::size_t>(count, 1000 - written));
    if (n > 0) written += static_cast<std::size_t>(n);
    return n;
}

}  // namespace

TEST_F(DataFileOnDisk, FullDiskIsReportedAsSuchAndKeepsTheOldFile)
{
    const auto path = dir / "VDL.VDL";
    const std::vector<std::uint8_t> old = SavedFile(0, false).bytes();
    SavedFile(0, false).writeTo(path);
    // Replaces the write call for the whole process, so it is taken out again before the
    // assertions, which may end the test early.
    platform::SetReplaceFileWriteCall(&WriteUntilFull);
    const platform::Result<void> written = core::WriteDataFile(path, std::vector<std::uint8_t>(5000, 7));
    platform::SetReplaceFileWriteCall(nullptr);
    ASSERT_FALSE(written.ok());
    EXPECT_EQ(written.error().err, ENOSPC);
    EXPECT_EQ(written.rc(), platform::ERROR_DISK_FULL);
    EXPECT_EQ(written.error().path, path.string());
    EXPECT_EQ(Load(path), old);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

TEST_F(DataFileOnDisk, LinkedFileIsWrittenThroughItsLinks)
{
    // The data file in a dotfile repository, linked from the data directory; the target may
    // be reached through a relative link, a chain of links, or not exist yet.
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> links;  // link -> what it holds
        std::string target;                                   // relative to dir
        bool targetExists;
    };
    const Case cases[] = {
        {"absolute", {{"data/VDL.VDL", "@/repo/VDL.VDL"}}, "repo/VDL.VDL", true},
        {"relative", {{"data/VDL.VDL", "../repo/VDL.VDL"}}, "repo/VDL.VDL", true},
        {"chain", {{"data/VDL.VDL", "VDL.link"}, {"data/VDL.link", "../repo/VDL.VDL"}}, "repo/VDL.VDL", true},
        {"dangling", {{"data/VDL.VDL", "../repo/new.VDL"}}, "repo/new.VDL", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both directories are made anew for each case, so that links and files of the case before
        // do not spoil the entry counts.
        fs::remove_all(dir / "data");
        fs::remove_all(dir / "repo");
        fs::create_directories(dir / "data");
        fs::create_directories(dir / "repo");
        if (c.targetExists) {
            std::ofstream(dir / c.target) << "old";
            fs::permissions(dir / c.target, fs::perms::owner_read | fs::perms::owner_write);
        }
        // A leading "@" stands for the test directory, whose name is known only at run time.
        // substr(2) drops "@/" because a path starting with a slash would replace dir instead of
        // being appended to it. Other texts go into the link unchanged and resolve from the link's
        // own directory.
        for (const auto& [link, held] : c.links)
            fs::create_symlink(held[0] == '@' ? (dir / held.substr(2)).string() : held, dir / link);

        const std::vector<std::uint8_t> data = {5, 4, 3};
        const platform::Result<void> written = core::WriteDataFile(dir / "data/VDL.VDL", data);
        ASSERT_TRUE(written.ok()) << written.error().text();
        EXPECT_EQ(Load(dir / c.target), data);
        // Replacing the file by renaming over the given path would turn the link into a plain
        // file. The links must remain, with the new data in the file they lead to.
        for (const auto& [link, held] : c.links) EXPECT_TRUE(fs::is_symlink(dir / link)) << link;
        if (c.targetExists) {
            EXPECT_EQ(fs::status(dir / c.target).permissions(), fs::perms::owner_read | fs::perms::owner_write);
        }
        // No temporary left anywhere.
        EXPECT_EQ(std::distance(fs::directory_iterator(dir / "data"), fs::directory_iterator()),
                  static_cast<long>(c.links.size()));
        // The single entry is the target itself, which in the dangling case the write has just
        // created.
        EXPECT_EQ(std::distance(fs::directory_iterator(dir / "repo"), fs::directory_iterator()), 1);
    }

    // Links that go round are refused; nothing is written.
    fs::create_symlink("loop.b", dir / "loop.a");
    fs::create_symlink("loop.a", dir / "loop.b");
    const platform::Result<void> looped = core::WriteDataFile(dir / "loop.a", {1});
    ASSERT_FALSE(looped.ok());
    EXPECT_EQ(looped.error().err, ELOOP);
    EXPECT_TRUE(fs::is_symlink(dir / "loop.a"));
}

TEST(DataFileTextList, KeepsByteOrderAndItsLimit)
{
    core::TextList list;
    // Bytes compare as unsigned, so "\xe9" sorts after the letters, and "B" comes before "a".
    // Duplicates are kept: "a" goes in twice.
    for (const char* text : {"b", "a", "c", "B", "\xe9", "a"}) EXPECT_TRUE(list.InsertSorted(text));
    EXPECT_EQ(list.entries(), (std::vector<std::string>{"B", "a", "a", "b", "c", "\xe9"}));

    EXPECT_TRUE(list.RemoveListEntry(0));  // head
    // Five entries remain after the first removal, so index 5 is just past the end and is refused
    // without changing the list.
    EXPECT_FALSE(list.RemoveListEntry(5));
    EXPECT_EQ(list.entries(), (std::vector<std::string>{"a", "a", "b", "c", "\xe9"}));
    while (!list.full()) ASSERT_TRUE(list.InsertSorted("z"));
    EXPECT_EQ(list.size(), 18u);
    // "0" would sort before "a", but a full list refuses it and does not push out another entry.
    EXPECT_FALSE(list.InsertSorted("0"));
    EXPECT_EQ(list[0], "a");

    core::TextList one;
    one.InsertSorted("x");
    EXPECT_TRUE(one.RemoveListEntry(0));
    EXPECT_TRUE(one.empty());
}

}  // namespace
