// F1 in each operation dialog of the running program shows the dialog's own help panel, not
// the panel of the window it was opened from.
#include "ops/AttributeDialog.h"
#include "ops/DestinationDialog.h"
#include "ops/OperationDialogs.h"
#include "ops/TreeProgramFixture.h"
#include "ops/Walker.h"
#include "shell/ClientRecord.h"
#include "shell/Help.h"

#include <QPushButton>
#include <QWindow>

namespace {

using fixtures::Control;
using fixtures::WhenShown;

// Adds nothing of its own: the running program, its drive and the window helpers come from
// TreeProgramFixture, and the class only gives the test its suite name.
class OperationDialogHelpTest : public fixtures::TreeProgramFixture {};

TEST_F(OperationDialogHelpTest, F1InEachDialogShowsItsOwnPanel)
{
    shell::HelpInstance* help = started.mainWindow->help();
    ASSERT_NE(help, nullptr);
    ASSERT_TRUE(help->available());
    files::FileWindow* window = openFileWindow(drive());
    ASSERT_NE(window, nullptr);
    ui::ItemRecord item;
    item.setFullPath(path("drive/alpha"));
    item.Attributes = ui::FileAttr::Directory;
    shell::ClientRecord record;
    record.OperationCode = ops::OP_COPY;
    record.SelectionChain = {dirs->driveTreeRoot(drive())};

    struct Case {
        int panel;
        const char* close;  // the button that ends the dialog without doing anything
        std::function<void()> run;
    };
    // Each panel number serves twice, as the dialog's object name and as the help panel expected
    // after F1. The lambdas capture by reference, so window, item and record must outlive the
    // loop.
    const Case cases[] = {
        {5100, "2", [&] { ops::RunConfirmDialog(window, {&item}); }},
        {5500, "2", [&] { ops::RunCreateDirectoryDialog(window, drive()); }},
        {5600, "2", [&] { ops::RunAttributeDialog(window, item.fullPath(), {}, {}); }},
        {5800, "2", [&] { ops::RunDestinationDialog(window, record, ops::OP_COPY); }},
        {5880, "2", [&] { std::string target = path("drive/beta/a"); ops::RunOverwriteDialog(window, path("drive/a"), target); }},
        {5890, "2", [&] { std::string target = path("drive/beta/a"); ops::RunInvalidNameDialog(window, path("drive/a"), target); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.panel);
        // Hides the panel left by the previous case, so a visible help window below means that
        // this F1 opened it.
        if (help->window()) help->window()->hide();
        int shown = -1;
        // Armed before c.run(), which returns only once the dialog has closed. If the help never
        // appears, shown keeps -1, no panel's number, and the comparison after the run fails.
        WhenShown([&](QDialog& d) {
            EXPECT_EQ(d.objectName(), QString::number(c.panel));
            EXPECT_TRUE(QTest::qWaitForWindowActive(&d));
            QWidget* focus = QApplication::focusWidget();
            QTest::keyClick(focus && d.isAncestorOf(focus) ? focus : &d, Qt::Key_F1);
            if (help->window() && help->window()->isVisible()) {
                shown = help->window()->currentPanel();
                // Kept above the dialog, and not shut out by its modality.
                EXPECT_EQ(help->window()->windowHandle()->transientParent(), d.windowHandle());
            }
            // Ends the dialog so that c.run() can return; the EXPECT checks above do not leave the
            // lambda, so a failed one still gets here.
            QTest::mouseClick(Control<QPushButton>(d, c.close), Qt::LeftButton);
        });
        c.run();
        EXPECT_EQ(shown, c.panel);
    }
}

}  // namespace
