// Bulk selection, the pattern filter and the filter commands on a real container.
#include "files/FilterDialog.h"
#include "files/Selection.h"
#include "resources/ContextMenus.h"
#include "resources/VDL.h"
#include "shell/ChildWindow.h"
#include "core/Program.h"
#include "ui/Container.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Drives the filter and selection commands against one container of five records: "..", the
// directory sub, and the files a.txt, b.doc and c.txt. Commands go through run(), with the
// window's record supplying the pattern; selected(), visible() and the summaries counter then tell
// what the command did. A command that opens a modal dialog needs answer() called before run().
struct SelectionFixture : ::testing::Test {
    shell::ChildWindow window{vdl::WK_FILE};
    ui::Container* container = nullptr;
    int summaries = 0;

    void SetUp() override
    {
        // The window member is constructed before this reset and destroyed only after the one in
        // TearDown.
        core::ResetProgram();
        container = new ui::Container(vdl::ID_FILEBOX, &window);
        container->setSelectionStyle(ui::Container::SelectionStyle::Extended);
        container->insertRecord(ui::MakeFileRecord("/d", "..", ui::FileAttr::Directory));
        container->insertRecord(ui::MakeFileRecord("/d", "sub", ui::FileAttr::Directory));
        for (const char* n : {"a.txt", "b.doc", "c.txt"}) container->insertRecord(ui::MakeFileRecord("/d", n, 0));
    }
    void TearDown() override { core::ResetProgram(); }

    ui::ItemRecord* rec(const char* name) const
    {
        for (ui::ItemRecord* r : container->records())
            if (r->FileName == name) return r;
        return nullptr;
    }
    // Names come in the order of records(), joined by single spaces, so expectations spell out
    // that order; nothing selected gives "".
    std::string selected() const
    {
        std::string out;
        for (const ui::ItemRecord* r : container->records())
            if (r->has(ui::Emphasis::Selected)) out += (out.empty() ? "" : " ") + r->FileName;
        return out;
    }
    // Counts the model's rows, which a filter reduces, while the container's record count stays
    // the same.
    int visible() const { return container->model()->rowCount(); }
    bool run(int id)
    {
        return files::HandleFilterCommand(&window, container, window.record(), id, [this](ui::Container* c, int where) {
            EXPECT_EQ(c, container);
            EXPECT_EQ(where, 1);
            ++summaries;
        });
    }
    // Answers the next modal dialog: `fill` edits it, then button `id` is clicked.
    void answer(int id, std::function<void(QDialog*)> fill = {})
    {
        // run() does not return while the dialog is open, so the answer is queued first and fires
        // inside the dialog's own event loop. The captures are copies because answer() has
        // returned by then.
        QTimer::singleShot(0, [id, fill] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            if (fill) fill(dialog);
            // Buttons are found by object name, which is the decimal form of their id.
            dialog->findChild<QPushButton*>(QString::number(id))->click();
        });
    }
};

TEST_F(SelectionFixture, SelectAllFilesSelectsNoDirectoryAndLeavesFilteredFilesAlone)
{
    // Selected beforehand, so sub must have lost its emphasis by the end for the last expectation
    // to hold.
    container->setEmphasis(rec("sub"), ui::Emphasis::Selected, true);
    files::UseFilter(container, "*.txt");  // hides b.doc, sub and ..
    EXPECT_TRUE(run(vdl::CMD_SELECT_ALL));
    EXPECT_EQ(selected(), "a.txt c.txt");
    EXPECT_EQ(summaries, 1);
    EXPECT_TRUE(run(vdl::CMD_DESELECT_ALL));
    EXPECT_EQ(selected(), "");
    files::ResetFilter(container);
    files::SelectAllFiles(container);
    EXPECT_EQ(selected(), "a.txt b.doc c.txt");
}

TEST_F(SelectionFixture, SelectByFilterAddsMatchesDirectoriesIncludedButNeverTheUpEntry)
{
    container->setEmphasis(rec("b.doc"), ui::Emphasis::Selected, true);
    window.record().FilterPattern = "*.txt";
    EXPECT_TRUE(run(vdl::CMD_SELECT_BY_FILTER));
    EXPECT_EQ(selected(), "a.txt b.doc c.txt");  // b.doc does not match and keeps its state
    files::DeselectAll(container);
    // The pattern "*" matches all five records, yet four end up selected: ".." is skipped.
    files::SelectByFilter(container, "*");
    EXPECT_EQ(selected(), "sub a.txt b.doc c.txt");
    files::DeselectAll(container);
    // With only a.txt showing, "*" selects just that one: hidden records are not picked up.
    files::UseFilter(container, "a*");
    files::SelectByFilter(container, "*");
    EXPECT_EQ(selected(), "a.txt");
}

TEST_F(SelectionFixture, FilterCommands)
{
    window.record().FilterPattern = "*.txt";
    EXPECT_TRUE(run(vdl::CMD_USE_FILTER));
    EXPECT_EQ(visible(), 2);
    EXPECT_TRUE(run(vdl::CMD_RESET_FILTER));
    EXPECT_EQ(visible(), 5);
    EXPECT_EQ(summaries, 2);
    // An id that is no filter command returns false without calling the summary callback, so the
    // count stays at 2.
    EXPECT_FALSE(run(vdl::CMD_SORT_NAME));
    EXPECT_EQ(summaries, 2);
}

TEST_F(SelectionFixture, SetFilterThenCloseLeavesTheContainerUnchanged)
{
    container->setEmphasis(rec("a.txt"), ui::Emphasis::Selected, true);
    answer(files::ID_CLOSE_BUTTON, [](QDialog* d) { d->findChild<QLineEdit*>("5854")->setText("*.doc"); });
    EXPECT_TRUE(run(vdl::CMD_FILTER));
    EXPECT_EQ(visible(), 5);
    EXPECT_EQ(selected(), "a.txt");
    EXPECT_EQ(window.record().FilterPattern, "*");
    EXPECT_EQ(summaries, 0);

    // The same edit ended with the action button is stored in the window's record and applied,
    // leaving b.doc as the one row.
    answer(files::ID_ACTION_BUTTON, [](QDialog* d) { d->findChild<QLineEdit*>("5854")->setText("*.doc"); });
    EXPECT_TRUE(run(vdl::CMD_FILTER));
    EXPECT_EQ(window.record().FilterPattern, "*.doc");
    EXPECT_EQ(visible(), 1);
    EXPECT_EQ(summaries, 1);
}

TEST_F(SelectionFixture, SetSelectByFilterSelectsWhateverTheDialogEndedWith)
{
    window.record().FilterPattern = "b*";
    // Unlike CMD_FILTER, closing the dialog here still carries out the selection, using the
    // record's unchanged "b*".
    answer(files::ID_CLOSE_BUTTON);
    EXPECT_TRUE(run(vdl::CMD_SET_SELECT_BY_FILTER));
    EXPECT_EQ(selected(), "b.doc");
    EXPECT_EQ(visible(), 5);  // selection only, no filter
}

}  // namespace
