/*
 * Pins the byte layout of the setup record in both directions. The decode test reads a hand-built
 * file image field by field; the encode tests write the decoded record back and compare whole
 * images, so bytes that belong to no field count as well. Further tests cover the default record,
 * texts too long for their field, input that ends early, and the repair of damaged values. The
 * expected images are built without the codec, so a change of layout has to be made here as well
 * as there.
 */
#include <gtest/gtest.h>

#include <string>

#include "fixtures/DataFileBuilder.h"
#include "core/SetupRecord.h"

namespace {

using fixtures::ByteImage;
namespace at = fixtures::setup_at;

// Every field set to a value of its own; texts at their limits; gaps hold stray bytes that a
// rewrite must keep.
ByteImage DistinctSetupImage()
{
    ByteImage b(at::Size);
    b.u16(at::FileSortKey, 8).u16(at::TreeSortKey, 2).u16(at::Reserved4, 0xA4A4).u16(at::FileSortOrder, 2);
    b.u16(at::TreeSortOrder, 2).u16(at::Reserved10, 0xB0B0).u16(at::CaseSensitiveSort, 2);
    b.u16(at::OptionFlags, 0x8421).u16(at::FileView, 2).u16(at::TreeView, 2).u16(at::DrivesView, 1);
    b.u16(at::ClockFlags, 31);
    // The extremes -32768 and 32767 show that these words are read as signed.
    b.i16(at::MainRestoreX, -5).i16(at::MainX, 11).i16(at::MainRestoreY, -32768).i16(at::MainY, 32767);
    b.i16(at::MainWidth, 800).i16(at::MainHeight, 600);
    b.swp(at::DirsWindowPos, {0x0B, 400, 243, -7, -9, 3, 0x80000001u, 5, 6});
    b.swp(at::FileWindowRefPos, {1, 2, 3, 4, 5, 6, 7, 8, 9});
    b.swp(at::ViewerWindowPos, {0xFFFFFFFFu, -1, -2, -3, -4, 10, 11, 12, 13});
    b.swp(at::CommandBoxPos, {21, 22, 23, 24, 25, 26, 27, 28, 29});
    b.text(at::DefaultExtractPath, std::string(255, 'e'));  // longest that fits
    b.text(at::FindSpec, std::string(256, 'f'));            // fills the field, no terminator
    // The second text lies behind the end of the first. Decoding must stop before it, yet writing
    // the unchanged record must bring it back.
    b.text(at::DefaultMask, "*.txt").text(at::DefaultMask + 6, "stale");
    b.u32(at::SearchAttributes, 6).u32(at::FindAttributes, 0xDEADBEEF);
    b.rgb(at::TreeForeground, 1, 2, 3, 4).rgb(at::FileForeground, 5, 6, 7, 8);
    b.rgb(at::StatusForeground, 9, 10, 11, 12).rgb(at::TreeBackground, 13, 14, 15, 16);
    b.rgb(at::FileBackground, 17, 18, 19, 20).rgb(at::StatusBackground, 21, 22, 23, 24);
    b.rgb(at::ViewerForeground, 25, 26, 27, 28).rgb(at::ViewerBackground, 0xFD, 0xFE, 0xFF, 0x80);
    // The order matters: the whole 168-byte block is filled first, then the size and the face name
    // are laid over it. The face is zeroed because 0x11 bytes behind Courier would read as part of
    // the name.
    b.fill(at::MainFont, 168, 0x11).u32(at::MainFontPointSize, 10 << 16).fill(at::MainFontFace, 32, 0);
    b.text(at::MainFontFace, "Courier");
    // (8 << 16) | 0x8000 is 557056; with a nonzero low half, a reader that dropped the lower 16
    // bits would be noticed.
    b.fill(at::ViewerFont, 168, 0x22).u32(at::ViewerFontPointSize, (8 << 16) | 0x8000);
    b.fill(at::ViewerFontFace, 32, 0).text(at::ViewerFontFace, std::string(31, 'V'));
    b.text(at::TempDrive, "D").text(at::PrinterDestination, "/dev/usb/lp000");  // 14 of 15
    b.text(at::CommandProcessor, "/usr/bin/zsh");                               // 12 of 13
    b.u16(1354, 0x5454);                                                         // gap
    b.u32(at::MaxOpenWindows, 7).words(at::ColumnLayout, {5, 4, 3, 2, 1, 0, 6, 6, 6, 1});
    b.u16(at::FormatMark, 3).u16(1382, 0x8282).u32(at::Reserved1384, 0x01020304);
    b.u32(at::CurrentArchiver, 4).u16(at::DefaultSelection, 7963).u16(1394, 0x9494);
    b.u32(at::MainFrameState, 0x0800).u16(at::DirectoryPlacement, 2).u16(at::SelectionMethod, 2);
    b.u32(at::DrivesPaneHeight, 123).fill(1408, 10, 0x88);
    // The digit in each text shows which slot was read, so a wrong stride between slots is
    // noticed.
    for (std::size_t i = 0; i < 8; ++i) {
        b.text(at::ArchiveProgram + at::ProgramWidth * i, "add" + std::to_string(i));
        b.text(at::ExtractProgram + at::ProgramWidth * i, "get" + std::to_string(i));
        b.text(at::SignatureText + at::SignatureWidth * i, "sig" + std::to_string(i));
    }
    // Slot 7 of two tables is overwritten with the longest text that fits, 127 of 128 bytes and 19
    // of 20, so the last slot is tested right up to its terminator.
    b.text(at::ArchiveProgram + at::ProgramWidth * 7, std::string(127, 'z'));
    b.text(at::SignatureText + at::SignatureWidth * 7, std::string(19, 's'));
    b.u16(3626, 0x3626);
    // Gives 50, 49, 48, 47, 46; 50 is the largest position that RepairSetupRecord keeps.
    for (std::size_t i = 0; i < 5; ++i) b.u32(at::SignaturePosition + 4 * i, 50 - static_cast<std::uint32_t>(i));
    b.fill(3648, 12, 0x99);
    return b;
}

TEST(SetupRecordDecode, ReadsEveryFieldAtItsOffset)
{
    const auto r = core::DecodeSetupRecord(DistinctSetupImage().bytes());
    EXPECT_EQ(r.FileSortKey, 8);
    EXPECT_EQ(r.TreeSortKey, 2);
    EXPECT_EQ(r.Reserved4, 0xA4A4);
    EXPECT_EQ(r.FileSortOrder, 2);
    EXPECT_EQ(r.TreeSortOrder, 2);
    EXPECT_EQ(r.Reserved10, 0xB0B0);
    EXPECT_EQ(r.CaseSensitiveSort, 2);
    EXPECT_EQ(r.OptionFlags, 0x8421);
    EXPECT_TRUE(r.saveWindows());
    EXPECT_EQ(r.FileView, 2);
    EXPECT_EQ(r.TreeView, 2);
    EXPECT_EQ(r.DrivesView, 1);
    EXPECT_EQ(r.ClockFlags, 31);
    EXPECT_EQ(r.MainRestoreX, -5);
    EXPECT_EQ(r.MainX, 11);
    EXPECT_EQ(r.MainRestoreY, -32768);
    EXPECT_EQ(r.MainY, 32767);
    EXPECT_EQ(r.MainWidth, 800);
    EXPECT_EQ(r.MainHeight, 600);
    EXPECT_EQ(r.DirsWindowPos, (core::Swp{0x0B, 400, 243, -7, -9, 3, 0x80000001u, 5, 6}));
    EXPECT_EQ(r.FileWindowRefPos, (core::Swp{1, 2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(r.ViewerWindowPos, (core::Swp{0xFFFFFFFFu, -1, -2, -3, -4, 10, 11, 12, 13}));
    EXPECT_EQ(r.CommandBoxPos, (core::Swp{21, 22, 23, 24, 25, 26, 27, 28, 29}));
    EXPECT_EQ(r.DefaultExtractPath, std::string(255, 'e'));
    EXPECT_EQ(r.FindSpec, std::string(256, 'f'));  // stops at the field's end, not in DefaultMask
    EXPECT_EQ(r.DefaultMask, "*.txt");
    EXPECT_EQ(r.SearchAttributes, 6u);
    EXPECT_EQ(r.FindAttributes, 0xDEADBEEFu);
    EXPECT_EQ(r.TreeForeground, (core::Rgb2{1, 2, 3, 4}));
    EXPECT_EQ(r.FileForeground, (core::Rgb2{5, 6, 7, 8}));
    EXPECT_EQ(r.StatusForeground, (core::Rgb2{9, 10, 11, 12}));
    EXPECT_EQ(r.TreeBackground, (core::Rgb2{13, 14, 15, 16}));
    EXPECT_EQ(r.FileBackground, (core::Rgb2{17, 18, 19, 20}));
    EXPECT_EQ(r.StatusBackground, (core::Rgb2{21, 22, 23, 24}));
    EXPECT_EQ(r.ViewerForeground, (core::Rgb2{25, 26, 27, 28}));
    EXPECT_EQ(r.ViewerBackground, (core::Rgb2{0xFD, 0xFE, 0xFF, 0x80}));
    EXPECT_EQ(r.MainFont.faceName(), "Courier");
    EXPECT_EQ(r.MainFont.pointSize(), 10 << 16);
    // First and last byte of the 168-byte block, both outside the size and the face name.
    EXPECT_EQ(r.MainFont.bytes[0], 0x11);
    EXPECT_EQ(r.MainFont.bytes[167], 0x11);
    EXPECT_EQ(r.ViewerFont.faceName(), std::string(31, 'V'));
    EXPECT_EQ(r.ViewerFont.pointSize(), (8 << 16) | 0x8000);
    EXPECT_EQ(r.TempDrive, "D");
    EXPECT_EQ(r.PrinterDestination, "/dev/usb/lp000");
    EXPECT_EQ(r.CommandProcessor, "/usr/bin/zsh");
    EXPECT_EQ(r.MaxOpenWindows, 7u);
    EXPECT_EQ(r.ColumnLayout, (core::ColumnLayoutWords{5, 4, 3, 2, 1, 0, 6, 6, 6, 1}));
    EXPECT_EQ(r.FormatMark, 3);
    EXPECT_EQ(r.Reserved1384, 0x01020304u);
    EXPECT_EQ(r.CurrentArchiver, 4u);
    EXPECT_EQ(r.DefaultSelection, 7963);
    EXPECT_EQ(r.MainFrameState, 0x0800u);
    EXPECT_EQ(r.DirectoryPlacement, 2);
    EXPECT_EQ(r.SelectionMethod, 2);
    EXPECT_EQ(r.DrivesPaneHeight, 123u);
    // Stops before slot 7, where two of the three tables hold their longest text instead.
    for (std::size_t i = 0; i < 7; ++i) {
        EXPECT_EQ(r.ArchiveProgram[i], "add" + std::to_string(i));
        EXPECT_EQ(r.ExtractProgram[i], "get" + std::to_string(i));
        EXPECT_EQ(r.SignatureText[i], "sig" + std::to_string(i));
    }
    EXPECT_EQ(r.ArchiveProgram[7], std::string(127, 'z'));
    EXPECT_EQ(r.ExtractProgram[7], "get7");
    EXPECT_EQ(r.SignatureText[7], std::string(19, 's'));
    EXPECT_EQ(r.SignaturePosition, (std::array<std::uint32_t, 5>{50, 49, 48, 47, 46}));
}

TEST(SetupRecordEncode, RewritesTheBytesReadExceptTheFormatMark)
{
    auto image = DistinctSetupImage();
    // The replaced byte turns FindSpec into 255 characters and a terminator. With all 256 filled
    // the encoder would write the field empty, and the images would differ.
    image.text(at::FindSpec + 255, std::string(1, '\0'));  // a field-filling text cannot be written
    const auto encoded = core::EncodeSetupRecord(core::DecodeSetupRecord(image.bytes()));
    // The image holds 3 here, but the encoder writes 12 whatever was read.
    image.u16(at::FormatMark, 12);
    EXPECT_EQ(std::vector<std::uint8_t>(encoded.begin(), encoded.end()), image.bytes());
}

TEST(SetupRecordEncode, ChangedTextsClearTheRestOfTheirField)
{
    auto r = core::DecodeSetupRecord(DistinctSetupImage().bytes());
    // Both the rest of *.txt and the stray bytes behind it must go, unlike in the test above,
    // where the text is unchanged and they are kept.
    r.DefaultMask = "*";
    // Helv is shorter than Courier, so the 32-byte face is expected without the old tail; the rest
    // of the font block keeps its bytes.
    r.MainFont.setFaceName("Helv");
    const auto out = core::EncodeSetupRecord(r);
    auto expected = DistinctSetupImage();
    expected.fill(at::DefaultMask, 256, 0).text(at::DefaultMask, "*");
    expected.fill(at::MainFontFace, 32, 0).text(at::MainFontFace, "Helv");
    expected.fill(at::FindSpec, 256, 0);  // it never fitted
    expected.u16(at::FormatMark, 12);
    EXPECT_EQ(std::vector<std::uint8_t>(out.begin(), out.end()), expected.bytes());
}

TEST(SetupRecordDefaults, EncodeToTheDocumentedBytes)
{
    ByteImage b(at::Size);
    b.u16(at::OptionFlags, 0x0226).u16(at::FileView, 1).u16(at::TreeView, 4).u16(at::DrivesView, 4);
    b.u16(at::ClockFlags, 30).i16(at::MainRestoreX, 604).i16(at::MainX, 10).i16(at::MainRestoreY, 474);
    b.i16(at::MainY, 10).i16(at::MainWidth, 604).i16(at::MainHeight, 474);
    b.text(at::FindSpec, "*").text(at::DefaultMask, "*");
    b.rgb(at::TreeBackground, 201, 201, 232).rgb(at::FileBackground, 201, 201, 170);
    b.rgb(at::StatusBackground, 201, 237, 201).rgb(at::ViewerBackground, 201, 201, 201);
    b.text(at::MainFontFace, "Helv").u32(at::MainFontPointSize, 12 << 16);
    b.text(at::ViewerFontFace, "Helv").u32(at::ViewerFontPointSize, 12 << 16);
    b.text(at::TempDrive, "C").text(at::PrinterDestination, "LPT1").text(at::CommandProcessor, "sh");
    b.u32(at::MaxOpenWindows, 20).words(at::ColumnLayout, {0, 6, 2, 3, 4, 5, 6, 6, 6, 6});
    b.u16(at::FormatMark, 12).u32(at::Reserved1384, 0x070F1F1F).u16(at::DefaultSelection, 7962);
    b.u16(at::SelectionMethod, 1).u32(at::DrivesPaneHeight, 70);
    const char* add[] = {"zip", "zoo", "arc", "lh32", "pkzip"};
    const char* get[] = {"unzip", "zoo", "arc", "lh32", "pkunzip"};
    // The doubled backslashes make the stored text hold the escapes as characters: the first
    // signature takes 10 characters, P, K and two groups of four, not 4 bytes.
    const char* sig[] = {"PK\\x03\\x04", "\\xdc\\xa7\\xc4\\xfd", "\\x1a", "-lh", "PK\\x03\\x04\\n"};
    // Index i joins the lists: entry 3 has lh32 as both programs and the signature -lh at position
    // 2. The text tables have 8 slots, and slots 5 to 7 stay as the image starts.
    const std::uint32_t pos[] = {0, 20, 0, 2, 0};
    for (std::size_t i = 0; i < 5; ++i) {
        b.text(at::ArchiveProgram + at::ProgramWidth * i, add[i]);
        b.text(at::ExtractProgram + at::ProgramWidth * i, get[i]);
        b.text(at::SignatureText + at::SignatureWidth * i, sig[i]);
        b.u32(at::SignaturePosition + 4 * i, pos[i]);
    }
    core::UnfittedFields unfitted;
    const auto out = core::EncodeSetupRecord(core::DefaultSetupRecord(), &unfitted);
    EXPECT_EQ(std::vector<std::uint8_t>(out.begin(), out.end()), b.bytes());
    EXPECT_TRUE(unfitted.empty());
}

TEST(SetupRecordEncode, TooLongTextsAreReportedAndWrittenEmpty)
{
    struct Case {
        const char* name;
        std::size_t offset, width;
        // A function pointer is enough because the lambdas below capture nothing; converting to it
        // fixes their auto parameters.
        void (*set)(core::SetupRecord&, std::string);
    };
    const Case cases[] = {
        {"DefaultExtractPath", at::DefaultExtractPath, 256, [](auto& r, auto s) { r.DefaultExtractPath = s; }},
        {"TempDrive", at::TempDrive, 2, [](auto& r, auto s) { r.TempDrive = s; }},
        {"PrinterDestination", at::PrinterDestination, 15, [](auto& r, auto s) { r.PrinterDestination = s; }},
        {"CommandProcessor", at::CommandProcessor, 13, [](auto& r, auto s) { r.CommandProcessor = s; }},
        {"ArchiveProgram[4]", at::ArchiveProgram + 4 * 128, 128, [](auto& r, auto s) { r.ArchiveProgram[4] = s; }},
        {"ExtractProgram[0]", at::ExtractProgram, 128, [](auto& r, auto s) { r.ExtractProgram[0] = s; }},
        {"SignatureText[7]", at::SignatureText + 7 * 20, 20, [](auto& r, auto s) { r.SignatureText[7] = s; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto r = core::DefaultSetupRecord();
        // One byte less than the field leaves room for the terminator. For TempDrive, width 2,
        // that is one x at the offset and a 0 after it.
        c.set(r, std::string(c.width - 1, 'x'));
        core::UnfittedFields unfitted;
        auto out = core::EncodeSetupRecord(r, &unfitted);
        EXPECT_TRUE(unfitted.empty());
        EXPECT_EQ(out[c.offset + c.width - 2], 'x');
        EXPECT_EQ(out[c.offset + c.width - 1], 0);

        c.set(r, std::string(c.width, 'x'));
        out = core::EncodeSetupRecord(r, &unfitted);
        // unfitted was left empty by the first encoding, so it now names just this field, with its
        // slot for an array element.
        EXPECT_EQ(unfitted, core::UnfittedFields{c.name});
        for (std::size_t i = 0; i < c.width; ++i) ASSERT_EQ(out[c.offset + i], 0) << i;
        const auto defaults = core::EncodeSetupRecord(core::DefaultSetupRecord());
        for (std::size_t i = 0; i < at::Size; ++i)
            if (i < c.offset || i >= c.offset + c.width) {
                ASSERT_EQ(out[i], defaults[i]) << i;
            }
    }
    core::FontDialog font = core::DefaultSetupRecord().MainFont;
    // 32 characters would fill the face without a terminator. The refusal also clears the name, so
    // the default Helv is gone.
    EXPECT_FALSE(font.setFaceName(std::string(32, 'F')));
    EXPECT_EQ(font.faceName(), "");
    EXPECT_TRUE(font.setFaceName(std::string(31, 'F')));
    EXPECT_EQ(font.faceName(), std::string(31, 'F'));
}

TEST(SetupRecordDecode, ShortInputReadsAsZeroFilled)
{
    // The input ends inside DefaultExtractPath: the text stops there, all later fields are zero.
    auto image = DistinctSetupImage();
    // DefaultExtractPath begins at byte 180, so 185 bytes hold five of its characters, and the
    // terminator comes from the zero fill. The image is a named variable because both iterators
    // must come from the same container.
    const std::vector<std::uint8_t> shortInput(image.bytes().begin(), image.bytes().begin() + 185);
    const auto r = core::DecodeSetupRecord(shortInput);
    EXPECT_EQ(r.OptionFlags, 0x8421);
    EXPECT_EQ(r.CommandBoxPos.reserved2, 29u);
    EXPECT_EQ(r.DefaultExtractPath, "eeeee");
    EXPECT_EQ(r.FindSpec, "");
    EXPECT_EQ(r.MaxOpenWindows, 0u);
    EXPECT_EQ(r.SignaturePosition[4], 0u);
    // No input at all is the same case taken to its end: the record is still returned, with zero
    // in the field.
    EXPECT_EQ(core::DecodeSetupRecord({}).OptionFlags, 0);
}

TEST(SetupRecordRepair, ReplacesOnlyTheZeroValues)
{
    core::SetupRecord zero;
    core::RepairSetupRecord(zero);
    EXPECT_EQ(zero.DrivesPaneHeight, 70u);
    EXPECT_EQ(zero.PrinterDestination, "LPT1");
    EXPECT_EQ(zero.MaxOpenWindows, 20u);

    // Small values within the limits count as a choice, so repair leaves them alone even where
    // they differ from the defaults 70, LPT1 and 20.
    core::SetupRecord set;
    set.DrivesPaneHeight = 1;
    set.PrinterDestination = "/tmp/out";
    set.MaxOpenWindows = 3;
    core::RepairSetupRecord(set);
    EXPECT_EQ(set.DrivesPaneHeight, 1u);
    EXPECT_EQ(set.PrinterDestination, "/tmp/out");
    EXPECT_EQ(set.MaxOpenWindows, 3u);
}

TEST(SetupRecordRepair, ValuesOutsideTheirLimitsTakeTheirDefaults)
{
    // A damaged file: above 20 windows the count no longer limits anything (and above 2^31
    // no file window opens at all); a signature lies in the first 50 bytes.
    struct Case {
        const char* name;
        void (*damage)(core::SetupRecord&);
        bool becomesDefault;
    };
    // For SignaturePosition 50 is kept and 51 replaced, which places the limit at 50 itself. For
    // MaxOpenWindows 21 is the first value replaced; the kept one is 19, since 20 is the default
    // and would encode equal to it.
    const Case cases[] = {
        {"MaxOpenWindows 21", [](auto& r) { r.MaxOpenWindows = 21; }, true},
        {"MaxOpenWindows 2^32-1", [](auto& r) { r.MaxOpenWindows = 0xFFFFFFFF; }, true},
        {"SignaturePosition[1] 51", [](auto& r) { r.SignaturePosition[1] = 51; }, true},
        {"MaxOpenWindows 19", [](auto& r) { r.MaxOpenWindows = 19; }, false},
        {"SignaturePosition[1] 50", [](auto& r) { r.SignaturePosition[1] = 50; }, false},
        // Kept as read: saving it tells that it could not be stored.
        {"a text that fills its field", [](auto& r) { r.DefaultMask = std::string(256, 'm'); }, false},
    };
    const auto defaults = core::EncodeSetupRecord(core::DefaultSetupRecord());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        core::SetupRecord r = core::DefaultSetupRecord();
        c.damage(r);
        core::RepairSetupRecord(r);
        // Where true is expected, comparing whole encoded records also shows that repair changed
        // nothing besides the damaged field. The overlong mask is encoded as an empty field, which
        // differs from the default *, so false there proves that repair did not replace it.
        EXPECT_EQ(core::EncodeSetupRecord(r) == defaults, c.becomesDefault);
    }
}

}  // namespace
