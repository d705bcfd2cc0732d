// The Filter dialog: the remembered patterns, its buttons and what it writes back.
#include "files/FilterDialog.h"
#include "core/Program.h"
#include "core/WindowRecord.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

struct FilterDialogFixture : ::testing::Test {
    core::WindowRecord record;
    void SetUp() override
    {
        core::ResetProgram();
        record.FilterPattern = "*.c";
    }
    void TearDown() override { core::ResetProgram(); }

    static std::vector<std::string> Listed(const files::FilterDialog& d)
    {
        std::vector<std::string> out;
        for (int i = 0; i < d.listBox()->count(); ++i) out.push_back(d.listBox()->item(i)->text().toStdString());
        return out;
    }
    static void addPattern(files::FilterDialog& d, const char* text)
    {
        d.entryField()->setText(text);
        d.addButton()->click();
    }
};

TEST_F(FilterDialogFixture, OpensWithThePatternTheAttributesAndTheList)
{
    core::TheProgram().setup.SearchAttributes = 0x16;
    core::TheProgram().filters.InsertSorted("*.h");
    files::FilterDialog d(nullptr, record);
    EXPECT_EQ(d.objectName(), "5990");
    EXPECT_EQ(d.windowTitle(), "Filter");
    EXPECT_EQ(d.entryField()->text(), "*.c");
    EXPECT_TRUE(d.systemBox()->isChecked());
    EXPECT_TRUE(d.hiddenBox()->isChecked());
    EXPECT_EQ(Listed(d), std::vector<std::string>{"*.h"});
    EXPECT_FALSE(d.deleteButton()->isEnabled());
    EXPECT_TRUE(d.addButton()->isEnabled());
    EXPECT_TRUE(d.findChild<QPushButton*>("1")->isDefault());
}

TEST_F(FilterDialogFixture, AddedPatternsAreListedInOrderAndTheNineteenthIsRefused)
{
    files::FilterDialog d(nullptr, record);
    for (const char* p : {"b", "a", "c"}) addPattern(d, p);
    EXPECT_EQ(Listed(d), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(core::TheProgram().filters.entries(), (std::vector<std::string>{"a", "b", "c"}));
    for (int i = 3; i < 18; ++i) {
        EXPECT_TRUE(d.addButton()->isEnabled());
        addPattern(d, ("p" + std::to_string(i)).c_str());
    }
    EXPECT_EQ(core::TheProgram().filters.size(), 18u);
    EXPECT_FALSE(d.addButton()->isEnabled());
    addPattern(d, "nineteenth");
    EXPECT_EQ(core::TheProgram().filters.size(), 18u);
    EXPECT_EQ(d.listBox()->count(), 18);
}

TEST_F(FilterDialogFixture, SelectingCopiesTheItemAndDeleteRemovesIt)
{
    for (const char* p : {"*.a", "*.b"}) core::TheProgram().filters.InsertSorted(p);
    files::FilterDialog d(nullptr, record);
    d.listBox()->item(1)->setSelected(true);
    EXPECT_TRUE(d.deleteButton()->isEnabled());
    EXPECT_EQ(d.entryField()->text(), "*.b");
    d.deleteButton()->click();
    EXPECT_EQ(Listed(d), std::vector<std::string>{"*.a"});
    EXPECT_FALSE(d.deleteButton()->isEnabled());
    EXPECT_EQ(d.entryField()->selectedText(), "*.b");
}

TEST_F(FilterDialogFixture, SetWritesPatternAndAttributesDoubleClickOnlyThePattern)
{
    core::TheProgram().setup.SearchAttributes = 0x21;
    {
        files::FilterDialog d(nullptr, record);
        d.systemBox()->setChecked(true);
        d.entryField()->setText("*.txt");
        d.findChild<QPushButton*>("1")->click();
        EXPECT_EQ(d.result(), files::kDialogDone);
        EXPECT_EQ(record.FilterPattern, "*.txt");
        EXPECT_EQ(core::TheProgram().setup.SearchAttributes, 4u);  // other bits cleared
    }
    core::TheProgram().filters.InsertSorted("*.md");
    {
        files::FilterDialog d(nullptr, record);
        d.hiddenBox()->setChecked(true);
        emit d.listBox()->itemActivated(d.listBox()->item(0));
        EXPECT_EQ(d.result(), files::kDialogDone);
        EXPECT_EQ(record.FilterPattern, "*.md");
        EXPECT_EQ(core::TheProgram().setup.SearchAttributes, 4u);
    }
    {
        files::FilterDialog d(nullptr, record);
        d.entryField()->setText("*.x");
        d.show();
        QTest::keyClick(&d, Qt::Key_Escape);
        EXPECT_EQ(d.result(), files::kDialogClosed);
        EXPECT_EQ(record.FilterPattern, "*.md");
    }
}

}  // namespace
