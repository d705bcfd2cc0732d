// The Filter dialog: the remembered patterns, its buttons and what it writes back.
#include "files/FilterDialog.h"
#include "files/Fastpath.h"
#include "resources/VDL.h"
#include "ui/MessageBox.h"
#include "core/Program.h"
#include "core/WindowRecord.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Each test gets its own record, but the setup values and both pattern lists live in the one
// program object, so that is reset before and after each test to keep entries from leaking into
// the next.
struct FilterDialogFixture : ::testing::Test {
    core::WindowRecord record;
    void SetUp() override
    {
        core::ResetProgram();
        record.FilterPattern = "*.c";
    }
    void TearDown() override { core::ResetProgram(); }

    // Reads the rows of the widget, not the program's list, so a test can check separately that
    // the two agree.
    static std::vector<std::string> Listed(const files::FilterDialog& d)
    {
        std::vector<std::string> out;
        for (int i = 0; i < d.listBox()->count(); ++i) out.push_back(d.listBox()->item(i)->text().toStdString());
        return out;
    }
    // Goes through the real button. Qt ignores click() on a disabled button, so a call made when
    // the list is full changes only the text in the entry field.
    static void addPattern(files::FilterDialog& d, const char* text)
    {
        d.entryField()->setText(text);
        d.addButton()->click();
    }
};

TEST_F(FilterDialogFixture, OpensWithThePatternTheAttributesAndTheList)
{
    // 0x16 is 0x10 + 0x04 + 0x02. Both boxes must open checked although a further bit is set
    // beside theirs.
    core::TheProgram().setupStore.set(&core::SetupRecord::SearchAttributes, 0x16);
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
    // Added out of order on purpose: b, a, c must come back as a, b, c.
    for (const char* p : {"b", "a", "c"}) addPattern(d, p);
    EXPECT_EQ(Listed(d), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(core::TheProgram().filters.entries(), (std::vector<std::string>{"a", "b", "c"}));
    // Three entries exist already and i runs from 3 to 17, adding fifteen more to reach 18. The
    // button is checked before each add, so it must still be enabled at 17 entries.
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
    // The list is sorted, so row 1 is "*.b".
    d.listBox()->item(1)->setSelected(true);
    EXPECT_TRUE(d.deleteButton()->isEnabled());
    EXPECT_EQ(d.entryField()->text(), "*.b");
    d.deleteButton()->click();
    EXPECT_EQ(Listed(d), std::vector<std::string>{"*.a"});
    EXPECT_FALSE(d.deleteButton()->isEnabled());
    // The deleted pattern stays in the field, fully selected, so it can be added again or typed
    // over.
    EXPECT_EQ(d.entryField()->selectedText(), "*.b");
}

TEST_F(FilterDialogFixture, SetWritesPatternAndAttributesDoubleClickOnlyThePattern)
{
    // 0x21 does not contain the 0x04 that the system box writes. Merging would give 0x25, so the 4
    // expected below proves that the value is replaced.
    core::TheProgram().setupStore.set(&core::SetupRecord::SearchAttributes, 0x21);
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
        // The checked box must be ignored here: the attributes stay at the 4 left by the block
        // above, so the order of these blocks matters.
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
        // Escape drops the typed "*.x", and the record keeps the "*.md" from the previous block.
        QTest::keyClick(&d, Qt::Key_Escape);
        EXPECT_EQ(d.result(), files::kDialogClosed);
        EXPECT_EQ(record.FilterPattern, "*.md");
    }
}

}  // namespace

// Entries are counted in bytes, as their place in VDL.VDL holds them: a name in another script
// passes the entry field's character limit long before.
TEST_F(FilterDialogFixture, EntriesTooLongToBeStoredAreRefusedInBothDialogs)
{
    // Appends a letter that takes two bytes in UTF-8 but counts as one character.
    const auto cyrillic = [](int letters, std::string text) {
        for (int i = 0; i < letters; ++i) text += "\xd0\xb6";
        return text;
    };
    struct Case {
        const char* name;
        std::string entry;
        bool taken;
    };
    // The limit lies between 259 and 260 bytes. Two cases have 130 characters each, yet 1 + 2 *
    // 129 = 259 is taken and 2 * 130 = 260 is refused, so counting characters could not tell them
    // apart.
    const Case cases[] = {
        {"259 bytes", std::string(259, 'a'), true},
        {"259 bytes, 130 characters", cyrillic(129, "/"), true},
        {"260 bytes, 130 characters", cyrillic(130, ""), false},
        {"308 bytes, 158 characters", cyrillic(150, "/srv/ab/"), false},
    };
    for (bool fastpath : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(fastpath ? "Fastpath " : "Filter ") + c.name);
            core::ResetProgram();
            ui::ScopedMessageBoxResponder boxes(vdl::MBID_OK);
            std::unique_ptr<files::TextListDialog> d;
            if (fastpath) d = std::make_unique<files::FastpathDialog>(nullptr);
            else d = std::make_unique<files::FilterDialog>(nullptr, record);
            const core::TextList& list = fastpath ? core::TheProgram().fastpaths : core::TheProgram().filters;
            d->entryField()->setText(QString::fromStdString(c.entry));
            // Stops the case if the field shortened the text, since the checks below would then
            // test a different entry.
            ASSERT_EQ(d->entryBytes(), c.entry);
            d->addButton()->click();
            EXPECT_EQ(list.entries(), c.taken ? std::vector<std::string>{c.entry} : std::vector<std::string>{});
            EXPECT_EQ(d->listBox()->count(), c.taken ? 1 : 0);
            // Must be an ASSERT: front() below needs a recorded request.
            ASSERT_EQ(boxes.count(), c.taken ? 0u : 1u);
            if (!c.taken) {
                const ui::MessageBoxRequest box = boxes.requests().front();
                EXPECT_EQ(box.text, QString("The entry is %1 bytes long: at most 259 bytes can be remembered.")
                                        .arg(c.entry.size()));
                EXPECT_EQ(box.title, fastpath ? "Vandrel - Fastpath" : "Vandrel - Filter");
                EXPECT_EQ(d->entryBytes(), c.entry);  // kept for shortening
            }
            if (!fastpath) {
                // Set gives the window the pattern, which VDL.VDL keeps too.
                record.FilterPattern = "*";
                d->findChild<QPushButton*>(QString::number(files::ID_ACTION_BUTTON))->click();
                EXPECT_EQ(record.FilterPattern, c.taken ? c.entry : "*");
                // The count runs on through the case: a refused entry raises one box on Add and a
                // second on Set.
                EXPECT_EQ(boxes.count(), c.taken ? 0u : 2u);
            }
        }
    }
}
