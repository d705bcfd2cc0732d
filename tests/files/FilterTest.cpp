// The pattern filter on the container: which names stay visible.
#include "files/Filter.h"

#include <gtest/gtest.h>

namespace {

using ui::ItemRecord;

TEST(Filter, PatternAgainstNames)
{
    struct Case {
        const char* pattern;
        const char* visible;  // of: a.txt B.TXT readme notes.txt.bak sub/ ..
    };
    const Case cases[] = {
        {"*", "a.txt B.TXT readme notes.txt.bak sub .."},
        {"*.txt", "a.txt B.TXT"},
        {"*.TXT", "a.txt B.TXT"},
        {"?.*", "a.txt B.TXT .."},  // "?" stands for nothing at a dot
        {"read*", "readme"},
        {"*.bak", "notes.txt.bak"},
        {"s*", "sub"},
        {"*.t*", "a.txt B.TXT notes.txt.bak"},  // a star may stop at any later match
        {"nothing", ""},
    };
    for (const Case& c : cases) {
        ui::Container container(1052);
        for (const char* n : {"a.txt", "B.TXT", "readme", "notes.txt.bak"}) container.insertRecord(ui::MakeFileRecord("/d", n, 0));
        for (const char* n : {"sub", ".."}) container.insertRecord(ui::MakeFileRecord("/d", n, ui::FileAttr::Directory));
        container.setFilter(files::PatternFilter(c.pattern));
        std::string shown;
        for (int i = 0; i < container.model()->rowCount(); ++i)
            shown += (shown.empty() ? "" : " ") + ui::ContainerModel::recordAt(container.model()->index(i, 0))->FileName;
        EXPECT_EQ(shown, c.visible) << c.pattern;
        EXPECT_EQ(container.recordCount(), 6u);  // filtered, not removed
    }
    EXPECT_TRUE(files::FilterByPattern(nullptr, "*.txt"));
    // A star may stop at any later match, not only at the last one; literals compare through
    // the case table, whole characters at a time.
    struct Single {
        const char* pattern;
        const char* name;
        bool visible;
    };
    const Single singles[] = {
        {"*ab*", "xabyaz", true}, {"*ab*", "xaby", true},     {"*E*", "\xc3\xa9te", true},
        {"\xc3\x89*", "\xc3\xa9t\xc3\xa9", true}, {"\xc3\x89*", "e", false}, {"a*", "a\xff", true},
    };
    for (const Single& c : singles)
        EXPECT_EQ(files::FilterByPattern(ui::MakeFileRecord("/d", c.name, 0).get(), c.pattern), c.visible)
            << c.pattern << " " << c.name;
}

}  // namespace
