/*
 * Checks how directory entries become list records and what those records show: attribute letters,
 * display names, paths, dates and folded order. The text functions are driven by tables of input
 * and expected result. The record tests build records with MakeFileRecord, from separate arguments
 * or from a directory entry, and read them back through their accessors. No state passes from one
 * test to the next. Names count as raw bytes, so several of them are deliberately not valid UTF-8.
 */
#include "ui/ItemRecord.h"

#include "platform/LocalTime.h"

#include <gtest/gtest.h>
#include <tuple>

namespace {

// The letters have fixed places in the order r, h, s, a, and a clear bit leaves a dash, so
// ReadOnly | Archived gives "r--a". Directory has no letter of its own: alone it still gives four
// dashes.
TEST(ItemRecordTest, AttributeTextTable)
{
    using namespace ui::FileAttr;
    const struct {
        uint32_t attrs;
        const char* text;
    } cases[] = {
        {0, "----"},
        {ReadOnly | Archived, "r--a"},
        {Hidden, "-h--"},
        {System, "--s-"},
        {ReadOnly | Hidden | System | Archived | Directory, "rhsa"},
        {Directory, "----"},
    };
    for (const auto& c : cases) EXPECT_EQ(ui::AttributeText(c.attrs), c.text) << c.attrs;
}

TEST(ItemRecordTest, DisplayTextTable)
{
    const struct {
        std::string name;
        bool directory;
        QString text;
    } cases[] = {
        {"README.TXT", false, "README.TXT"},
        {"SUBDIR", true, "SUBDIR/"},
        {"..", true, "<UP_DIR>"},
        {"..x", true, "..x/"},  // only ".." itself is the up entry
        {"..", false, ".."},
        {"with space", false, "with space"},
        {"caf\xc3\xa9", true, QString::fromUtf8("caf\xc3\xa9/")},
    };
    for (const auto& c : cases) EXPECT_EQ(ui::FileDisplayText(c.name, c.directory), c.text) << c.name;
    EXPECT_EQ(ui::DriveDisplayText("/media/usb"), "/media/usb");
    EXPECT_EQ(ui::TreeNodeDisplayText("src"), "src");
}

TEST(ItemRecordTest, FileRecordOfAListing)
{
    // The factory itself marks the up entry with ReadOnlyText. The path is joined as it stands,
    // without resolving "..".
    auto up = ui::MakeFileRecord("/home/u", "..", ui::FileAttr::Directory);
    EXPECT_EQ(up->displayText(), "<UP_DIR>");
    EXPECT_TRUE(up->isUpDir());
    EXPECT_TRUE(up->Attr & ui::Emphasis::ReadOnlyText);
    EXPECT_EQ(up->fullPath(), "/home/u/..");

    // The root already ends in a slash, so joining must not give "//a.txt". The size is above
    // 4,294,967,295 and would be cut if it passed through 32 bits.
    auto f = ui::MakeFileRecord("/", "a.txt", ui::FileAttr::ReadOnly | ui::FileAttr::Archived, 5'000'000'000ULL);
    EXPECT_EQ(f->fullPath(), "/a.txt");
    EXPECT_EQ(f->attributeText(), "r--a");
    EXPECT_EQ(f->Size, 5'000'000'000ULL);
    EXPECT_FALSE(f->isDirectory());
    // Attr holds emphasis bits, not file attributes: the file is ReadOnly, yet Attr stays 0.
    EXPECT_EQ(f->Attr, 0u);
    EXPECT_FALSE(f->hasExtra());  // plain files carry no drive or tree block
}

// A record made of a reader's entry keeps all of its data, gives it back as an entry, and
// shows the local reading of its time; a drive tree's root shows 99 in every field.
TEST(ItemRecordTest, RecordOfAnEntry)
{
    const ui::SharedPath directory = ui::ListingDirectory("/d");
    // The time is built from local fields, so the date and time expected below hold in whatever
    // time zone the test runs.
    const int64_t when = platform::FromLocalDateTime({2003, 7, 9, 23, 59, 58});
    platform::DirEntry link;
    link.name = "to dir\n\xff";
    link.size = 0;
    link.mtimeSeconds = when;
    link.mtimeNanoseconds = 5;
    // The Directory bit sits on an entry whose type is Symlink. The record must count as a
    // directory and still give back the type unchanged.
    link.attributes = ui::FileAttr::Directory | ui::FileAttr::Hidden;
    link.type = platform::EntryType::Symlink;
    // A copy is handed over because link is compared with the result afterwards.
    auto r = ui::MakeFileRecord(directory, platform::DirEntry(link));
    EXPECT_EQ(r->fullPath(), "/d/to dir\n\xff");
    EXPECT_TRUE(r->isDirectory());
    EXPECT_FALSE(r->isUpDir());
    const platform::DirEntry back = r->entry();
    EXPECT_EQ(std::tie(back.name, back.size, back.mtimeSeconds, back.mtimeNanoseconds, back.attributes, back.type),
              std::tie(link.name, link.size, link.mtimeSeconds, link.mtimeNanoseconds, link.attributes, link.type));
    // The date fields run day, month, year, so 9 July 2003 is {9, 7, 2003}.
    EXPECT_EQ(r->date(), (ui::ContainerDate{9, 7, 2003}));
    EXPECT_EQ(r->time(), (ui::ContainerTime{23, 59, 58}));
    EXPECT_EQ(r->attributeText(), "-h--");

    platform::DirEntry up;
    up.name = "..";
    up.attributes = ui::FileAttr::Directory;
    up.type = platform::EntryType::Directory;
    EXPECT_TRUE(ui::MakeFileRecord(directory, std::move(up))->has(ui::Emphasis::ReadOnlyText));

    ui::ItemRecord root;
    root.ModifiedSeconds = ui::NoModificationTime;
    EXPECT_EQ(root.date(), (ui::ContainerDate{99, 99, 99}));
    EXPECT_EQ(root.time(), (ui::ContainerTime{99, 99, 99}));
}

TEST(ItemRecordTest, DisplayTextDerivedOrSet)
{
    // Names need not be UTF-8: stray, lone and cut-off bytes too.
    for (const char* name : {"a.txt", "caf\xc3\xa9", "\xf0\x9f\x98\x80x", "..", "\xff\xfe.txt", "a\x80\x80" "b", "x\xf0\x9f", "\xc3"})
        for (bool directory : {false, true}) {
            auto r = ui::MakeFileRecord("/d", name, directory ? ui::FileAttr::Directory : 0);
            EXPECT_EQ(r->displayText(), ui::FileDisplayText(name, directory)) << name;
            // The length counts UTF-16 units, not bytes: the four-byte emoji takes two, so with
            // its "x" the length is 3, or 4 with a directory's slash.
            EXPECT_EQ(r->displayTextLength(), r->displayText().size()) << name;
        }
    // A text set by hand replaces the derived "x/". The record then counts as the up entry
    // although its name is "x", and the lower-case spelling is enough.
    auto r = ui::MakeFileRecord("/d", "x", ui::FileAttr::Directory);
    r->setDisplayText(QStringLiteral("<up_dir>"));
    EXPECT_EQ(r->displayText(), "<up_dir>");
    EXPECT_EQ(r->displayTextLength(), 8);
    EXPECT_TRUE(r->isUpDir());
}

TEST(ItemRecordTest, FoldedTextOrder)
{
    // Only the sign of a comparison is promised, so both sides are reduced to -1, 0 or 1 before
    // they are compared.
    const auto sign = [](int v) { return (v > 0) - (v < 0); };
    const struct {
        QString a, b;
        int sign;
    } table[] = {
        {"abc", "ABC", 0},
        {"Abc", "abd", -1},
        {"b", "A", 1},
        {"ab", "abc", -1},
        {"", "", 0},
        {QString::fromUtf8("\xc3\x84x"), QString::fromUtf8("\xc3\xa4x"), 0},  // Ä, ä
        {QString::fromUtf8("\xc3\xa4"), "b", 1},
    };
    for (const auto& t : table) {
        EXPECT_EQ(sign(ui::CompareTextFolded(t.a, t.b)), t.sign) << t.a.toStdString() << " " << t.b.toStdString();
        EXPECT_EQ(sign(ui::CompareTextFolded(t.a, t.b)), sign(QString::compare(t.a, t.b, Qt::CaseInsensitive)));
    }
}

TEST(ItemRecordTest, RecordStaysSmall)
{
    // 100,000 records with their strings and the model must fit in 40 MB.
    EXPECT_LE(sizeof(ui::ItemRecord), 280u);
}

}  // namespace
