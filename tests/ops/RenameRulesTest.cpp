// The rules of in-place rename and clone: the new path from the edited text, the bytes an
// edited text stands for, the attribute column's rule, the paths of a moved directory.
#include "ops/Rename.h"
#include "platform/PathText.h"
#include "ui/WindowText.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

using ops::EditTargetPath;

TEST(RenameRules, NewPathFromTheEditedText)
{
    const struct {
        const char* fullPath;
        bool directory;
        bool shownAsPath;
        const char* newText;
        const char* path;  // nullptr: no target
        bool refresh;
    } cases[] = {
        {"/d/old.txt", false, false, "new.txt", "/d/new.txt", false},
        {"/d/old.txt", false, false, "sub/new.txt", "/d/sub/new.txt", false},  // into a subdirectory
        {"/d/old.txt", false, false, "../up.txt", "/d/../up.txt", false},
        {"/d/sub", true, false, "renamed/", "/d/renamed", false},  // a shown directory keeps its '/'
        {"/d/sub", true, false, "renamed", "/d/renamed", true},    // without it the window is listed again
        {"/old.txt", false, false, "new.txt", "/new.txt", false},
        // A shown text that is a path (find results) is replaced by the path typed.
        {"/d/e/f.txt", false, true, "/other/g.txt", "/other/g.txt", false},
        {"/d/e", true, true, "/d/x/", "/d/x", false},
        // Without shown paths an absolute text stays inside the directory.
        {"/d/f.txt", false, false, "/x.txt", "/d//x.txt", false},
        {"/d/f.txt", false, false, "", nullptr, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.fullPath) + " -> " + c.newText);
        const auto target = EditTargetPath(c.fullPath, c.directory, c.shownAsPath, c.newText);
        ASSERT_EQ(target.has_value(), c.path != nullptr);
        if (!target) continue;
        EXPECT_EQ(target->path, c.path);
        EXPECT_EQ(target->refreshWindow, c.refresh);
    }
}

// Bytes that are not UTF-8 and control characters show as other text; what the edit leaves
// around them keeps the bytes, so appending to such a name does not lose them.
TEST(RenameRules, EditedTextKeepsTheBytesItDidNotChange)
{
    const auto shown = [](const std::string& bytes) { return ui::ShownName(bytes); };
    const struct {
        std::string shownBytes;
        QString newText;
        std::string bytes;
    } cases[] = {
        {"plain.txt", "other.txt", "other.txt"},
        {"caf\xe9.txt", shown("caf\xe9.txt"), "caf\xe9.txt"},                          // unchanged
        {"caf\xe9.txt", shown("caf\xe9") + "-2.txt", "caf\xe9-2.txt"},                 // appended before the suffix
        {"\xff\xfe name", "new" + shown("\xff\xfe name"), "new\xff\xfe name"},         // prefixed
        {"a\xffz", "a" + QString(u'\u00e9') + "z", "a\xc3\xa9z"},                      // the bad byte replaced
        {"caf\xc3\xa9 \"q\" it's\nx", shown("caf\xc3\xa9 \"q\" it's\n") + "y", "caf\xc3\xa9 \"q\" it's\ny"},  // the newline kept
        {"trunc\xe2\x82", shown("trunc\xe2\x82") + "!", "trunc\xe2\x82!"},              // a cut-off sequence
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shownBytes);
        EXPECT_EQ(ops::EditedBytes(c.shownBytes, c.newText), c.bytes);
    }
}

TEST(RenameRules, AttributeColumnTakesFourCharactersStartingWithALetter)
{
    for (const char* good : {"r--a", "abcd", "----"}) EXPECT_EQ(ops::AttributeTextAccepted(good), good[0] != '-') << good;
    for (const char* bad : {"abcde", "1bcd", "abc", ""}) EXPECT_FALSE(ops::AttributeTextAccepted(bad)) << bad;
}

TEST(RenameRules, MessagesAndMovedPaths)
{
    EXPECT_EQ(ops::EditResultMessage("RENAMED ", "/d/a", "/d/b"), "RENAMED /d/a to /d/b");
    const std::string longPath = "/home/user/a/very/long/directory/name.txt";
    const std::string shown = ops::EditResultMessage("CLONED ", longPath, "/d/b");
    EXPECT_EQ(shown.substr(0, 7), "CLONED ");
    EXPECT_LT(shown.find(" to /d/b"), std::string::npos);
    EXPECT_LT(shown.size(), 7 + longPath.size() + 8);  // the long path abbreviated

    EXPECT_EQ(platform::PathAfterMove("/a/b", "/a/b", "/a/c"), "/a/c");
    EXPECT_EQ(platform::PathAfterMove("/a/b/x/y", "/a/b", "/a/c"), "/a/c/x/y");
    EXPECT_EQ(platform::PathAfterMove("/a/bc", "/a/b", "/a/c"), std::nullopt);  // a sibling with the same start
    EXPECT_EQ(platform::PathAfterMove("/a", "/a/b", "/a/c"), std::nullopt);
}

}  // namespace
