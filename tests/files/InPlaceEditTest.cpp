// In-place editing in a file window of the running program.
#include "files/FileWindow.h"
#include "files/OpenFileWindow.h"
#include "fixtures/ProgramFixture.h"
#include "ui/Container.h"
#include "resources/CommandIds.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <fstream>
#include <sys/stat.h>

namespace {

using InPlaceEditInTheProgram = fixtures::ProgramFixture;

// Inside the running program the main window's Esc accelerator must not take the key from the
// editor: Esc ends the edit and keeps the typed text, as Enter does.
TEST_F(InPlaceEditInTheProgram, EscapeReachesTheEditorAndKeepsTheText)
{
    const std::string dir = path("d");
    mkdir(dir.c_str(), 0755);
    std::ofstream(dir + "/old.txt") << "x";
    start();
    files::FileWindow* window = openFileWindow(dir);
    ASSERT_NE(window, nullptr);
    ui::ItemRecord* record = nullptr;
    for (ui::ItemRecord* r : window->container()->records())
        if (r->FileName == "old.txt") record = r;
    ASSERT_NE(record, nullptr);
    ASSERT_TRUE(window->container()->editRecord(record));
    settle();
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr);
    editor->setText("new.txt");
    QTest::keyClick(editor, Qt::Key_Escape);
    settle();
    EXPECT_FALSE(window->container()->isEditing());
    EXPECT_EQ(record->displayText(), "new.txt");
    EXPECT_NE(window->record().OperationCode, vdl::CMD_ABORT);
}

}  // namespace
