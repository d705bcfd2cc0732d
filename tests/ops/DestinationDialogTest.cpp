// The Copy/Move Destination dialog in the running program, over real directories: what it
// shows, what selecting and typing give, and what OK does with a path that exists, one whose
// last component is missing, one that cannot be used.
#include "ops/DestinationDialog.h"
#include "ops/TreeProgramFixture.h"
#include "ops/Walker.h"
#include "platform/DriveSpace.h"
#include "platform/FileService.h"
#include "platform/ReturnCodes.h"
#include "shell/ClientRecord.h"
#include "shell/InfoBar.h"
#include "shell/OperationMessages.h"
#include "core/TextHelpers.h"

#include <QLineEdit>
#include <QPushButton>
#include <cerrno>

namespace {

using fixtures::ClickRecord;
using fixtures::Control;
using fixtures::RecordAt;
using fixtures::WhenShown;

// Each test sets up `record`, passes run() a lambda that plays the user inside the open dialog,
// and then checks the answer, `record`, the message boxes and the disk. Controls are found by
// object name: "5402" is the path field, "1050" the drives, "1051" the tree, "1" OK and "2"
// Cancel. The lambda has to end with a click on OK or Cancel, since run() returns only with the
// dialog's answer.
class DestinationDialogTest : public fixtures::TreeProgramFixture {
protected:
    // Opens the dialog from the file window of the drive, lets `act` work on it and returns
    // the dialog's answer.
    bool run(int operationCode, std::function<void(QDialog&)> act)
    {
        // Armed before the dialog opens, because the next call does not return until the dialog is
        // answered.
        WhenShown(std::move(act));
        return ops::RunDestinationDialog(started.mainWindow.get(), record, operationCode);
    }
    static void click(QDialog& d, const char* id) { QTest::mouseClick(Control<QPushButton>(d, id), Qt::LeftButton); }
    // encodeName() gives back the file name's bytes and the QByteArray is copied as it is;
    // QString::toStdString() would write UTF-8 instead and alter names that are not UTF-8.
    static std::string typed(QDialog& d) { return QFile::encodeName(Control<QLineEdit>(d, "5402")->text()).toStdString(); }
    static void type(QDialog& d, const std::string& text)
    {
        Control<QLineEdit>(d, "5402")->setText(QFile::decodeName(QByteArray::fromStdString(text)));
    }
    // The info bar is shared by the whole program, so a message stays until something replaces it;
    // a test that checks it clears it first.
    static QString infoBarMessage() { return shell::InfoBar::instance()->field(shell::IB_MESSAGE); }

    // Both input and result: the dialog opens with DestinationPath in its field and leaves the
    // chosen path there, so a second run() in the same test starts from the first one's choice.
    shell::ClientRecord record;
};

TEST_F(DestinationDialogTest, TitlesControlsAndATreeOfItsOwn)
{
    const std::pair<int, const char*> titles[] = {
        {ops::OP_COPY, "COPY Dialog"}, {ops::OP_MOVE, "MOVE Dialog"}, {ops::ARCHIVE_EXTRACT_DIALOG, "EXTRACT Dialog"}};
    for (const auto& [code, title] : titles) {
        // Set again for each title, since the Cancel of the pass before left OP_ABORT and an empty
        // chain. The chain starts with one record so that finding it empty afterwards proves
        // Cancel cleared it.
        record.OperationCode = code;
        record.SelectionChain = {dirs->driveTreeRoot(drive())};
        // `title = title` makes a copy under the same name: C++17 does not let a lambda capture a
        // structured binding directly.
        EXPECT_FALSE(run(code, [&, title = title](QDialog& d) {
            EXPECT_EQ(d.objectName(), "5800");
            EXPECT_EQ(d.windowTitle(), title);
            for (const char* id : {"5402", "1", "2"}) EXPECT_NE(d.findChild<QWidget*>(id), nullptr) << id;
            auto* drivesBox = Control<ui::Container>(d, "1050");
            auto* tree = Control<ui::Container>(d, "1051");
            // The drives and the tree read so far, in records of the dialog's own.
            ui::ItemRecord* driveRecord = files::FindDriveRecord(drivesBox, drive());
            ASSERT_NE(driveRecord, nullptr);
            EXPECT_NE(driveRecord, files::FindDriveRecord(dirs->drivesContainer(), drive()));
            EXPECT_EQ(drivesBox->records().size(), dirs->drivesContainer()->records().size());
            ui::ItemRecord* root = RecordAt(tree, drive());
            ASSERT_NE(root, nullptr);
            EXPECT_NE(root, dirs->driveTreeRoot(drive()));
            EXPECT_FALSE(root->has(ui::Emphasis::Filtered));  // the drive shown in the window
            EXPECT_TRUE(tree->isExpanded(root));
            ui::ItemRecord* alpha = RecordAt(tree, drive() + "/alpha");
            ASSERT_NE(alpha, nullptr);
            EXPECT_EQ(alpha->children().size(), 1u);  // its placeholder
            click(d, "2");
        }));
        EXPECT_EQ(record.OperationCode, ops::OP_ABORT);
        EXPECT_TRUE(record.SelectionChain.empty());
    }
    EXPECT_TRUE(boxes.empty());
}

TEST_F(DestinationDialogTest, SelectionFillsThePathAndTheNextOpeningShowsTheChoice)
{
    record.DestinationPath = "/somewhere/else/";
    EXPECT_TRUE(run(ops::OP_COPY, [&](QDialog& d) {
        EXPECT_EQ(typed(d), "/somewhere/else/");
        auto* tree = Control<ui::Container>(d, "1051");
        ClickRecord(tree, RecordAt(tree, drive() + "/beta"));
        EXPECT_EQ(typed(d), drive() + "/beta");
        auto* drivesBox = Control<ui::Container>(d, "1050");
        ClickRecord(drivesBox, files::FindDriveRecord(drivesBox, drive()));
        EXPECT_EQ(typed(d), drive() + "/");  // a drive gives its mount point with a '/'
        ClickRecord(tree, RecordAt(tree, drive() + "/alpha"));
        EXPECT_EQ(typed(d), drive() + "/alpha");
        click(d, "1");
    }));
    // OK adds the closing '/': the field said <drive>/alpha, the record gets <drive>/alpha/.
    EXPECT_EQ(record.DestinationPath, drive() + "/alpha/");
    EXPECT_TRUE(run(ops::OP_MOVE, [&](QDialog& d) {
        EXPECT_EQ(typed(d), drive() + "/alpha/");
        click(d, "1");
    }));
    EXPECT_EQ(record.DestinationPath, drive() + "/alpha/");
    EXPECT_TRUE(boxes.empty());
}

TEST_F(DestinationDialogTest, ExpandingABranchReadsItForTheDialogAlone)
{
    EXPECT_FALSE(run(ops::OP_COPY, [&](QDialog& d) {
        auto* tree = Control<ui::Container>(d, "1051");
        ui::ItemRecord* alpha = RecordAt(tree, drive() + "/alpha");
        ASSERT_NE(alpha, nullptr);
        ASSERT_EQ(alpha->children().size(), 1u);  // the placeholder
        tree->expand(alpha);
        // The branch is read after expand() returns; the wait lets sub1 and sub2 take the
        // placeholder's place, so the count goes from 1 to 2.
        waitInDialog();
        ASSERT_EQ(alpha->children().size(), 2u);
        EXPECT_NE(RecordAt(tree, drive() + "/alpha/sub2"), nullptr);
        click(d, "2");
    }));
    // The window's own branch is as it was.
    EXPECT_EQ(RecordAt(dirs->treeContainer(), drive() + "/alpha")->children().size(), 1u);
}

TEST_F(DestinationDialogTest, OkTakesCreatesOrRefusesTheTypedPath)
{
    // One typed path and all that OK should do with it. An accepted path ends in exactly one '/',
    // so "/" stays "/"; a refused one is still stored, just as typed.
    struct Case {
        const char* name;
        std::string typed;
        bool accepted;
        std::string destination;  // DestinationPath afterwards
        std::string created;      // a directory OK made, or ""
        int message = 0;          // the message box's code with its path and return code, or 0
        std::string messagePath;
        int rc = 0;
        bool failMakeDirectory = false;
    };
    const std::string d = drive();
    const Case cases[] = {
        {"existing", d + "/beta", true, d + "/beta/", ""},
        {"trailing slash", d + "/beta/", true, d + "/beta/", ""},
        {"root", "/", true, "/", ""},
        {"new last component", d + "/beta/new", true, d + "/beta/new/", d + "/beta/new"},
        // The drive is the mount point of the path.
        {"two missing levels", d + "/one/two", false, d + "/one/two", "", shell::MSG_DRIVE_IO_ERROR, d, 3},
        {"creation refused", d + "/beta/locked", false, d + "/beta/locked", "", shell::MSG_CREATE_DIRECTORY_FAILED,
         d + "/beta/locked", 5, true},
        {"a file", d + "/file.txt", false, d + "/file.txt", "", shell::MSG_DRIVE_IO_ERROR, d, 3},
    };
    // An empty regular file for the last case: its path exists but is no directory, and is
    // answered like a path with two missing levels.
    QFile file(QFile::decodeName(QByteArray::fromStdString(d + "/file.txt")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        boxes.clear();
        shell::SetInfoBarMessage(QString());
        record.OperationCode = ops::OP_COPY;
        // Makes the very next file service call fail, so it is armed only once everything else for
        // the case is ready.
        if (c.failMakeDirectory) platform::FailFileServiceCall(1, EACCES);
        EXPECT_EQ(run(ops::OP_COPY, [&](QDialog& dialog) {
                      type(dialog, c.typed);
                      click(dialog, "1");
                  }),
                  c.accepted);
        // Disarmed before the checks, so that a fault left unused cannot hit the calls that
        // refresh the tree or the next case.
        platform::FailFileServiceCall(0, 0);
        EXPECT_EQ(record.DestinationPath, c.destination);
        // A refused OK and a Cancel both make run() return false; the operation code tells them
        // apart.
        EXPECT_EQ(record.OperationCode, ops::OP_COPY);  // only Cancel aborts
        if (!c.created.empty()) {
            EXPECT_TRUE(exists(c.created));
            EXPECT_EQ(infoBarMessage(), QString::fromStdString("CREATED directory " + c.created));
            // The new directory reaches the window's tree through the service thread, so the
            // record is looked up only after that work is done.
            waitForService();
            EXPECT_NE(RecordAt(dirs->treeContainer(), c.created), nullptr) << "the tree shows it";
        }
        std::vector<std::string> expected;
        // The expected text comes from the program's own builder, so this checks code, path and
        // return code rather than wording. With message 0 the list stays empty and no box may have
        // appeared.
        if (c.message) expected.push_back(shell::BuildOperationMessage(c.message, c.messagePath, c.rc)->text);
        EXPECT_EQ(boxTexts(), expected);
    }
    EXPECT_FALSE(exists(d + "/one"));
    EXPECT_FALSE(exists(d + "/beta/locked"));
}

TEST_F(DestinationDialogTest, DriveThatDoesNotAnswerIsNotReady)
{
    // Every drive now reports not ready, although the directories on disk are still there.
    platform::SetDriveSpaceProbe([](const std::string&) {
        platform::DriveSpace space;
        space.rc = platform::ERROR_NOT_READY;
        return space;
    });
    // Only the last component is missing, which OK would otherwise create; that it is absent at
    // the end shows that the drive's state stops the creation.
    record.DestinationPath = drive() + "/beta/new";
    EXPECT_FALSE(run(ops::OP_COPY, [&](QDialog& d) { click(d, "1"); }));
    platform::SetDriveSpaceProbe({});
    // The drive is a fixed one: it has no diskette to insert.
    EXPECT_EQ(boxTexts(), std::vector<std::string>{"The drive " + core::AbbreviatePath(drive(), 32) + " does not answer."});
    EXPECT_FALSE(exists(drive() + "/beta/new"));
}

TEST_F(DestinationDialogTest, NamesThatAreNotUtf8KeepTheirBytes)
{
    // Neither byte is valid here: \xe9 would need continuation bytes after it, and \xff never
    // occurs in UTF-8. The space also ends the first hex escape.
    const std::string odd = drive() + "/caf\xe9 \xff";
    ASSERT_EQ(mkdir(odd.c_str(), 0755), 0);
    // The directory was made behind the program's back, and the dialog starts from the tree read
    // so far, so the window has to read it first.
    dirs->refreshTree();
    waitForService();
    // Chosen in the tree.
    EXPECT_TRUE(run(ops::OP_COPY, [&](QDialog& d) {
        auto* tree = Control<ui::Container>(d, "1051");
        ClickRecord(tree, RecordAt(tree, odd));
        click(d, "1");
    }));
    EXPECT_EQ(record.DestinationPath, odd + "/");
    // Shown from the last choice and created below it.
    record.DestinationPath = odd + "/n\xe9w";
    // Nothing is typed: the path goes from the record into the field and back, and the directory
    // is created from the result, so a byte lost on the way would show in its name.
    EXPECT_TRUE(run(ops::OP_COPY, [&](QDialog& d) { click(d, "1"); }));
    EXPECT_EQ(record.DestinationPath, odd + "/n\xe9w/");
    EXPECT_TRUE(exists(odd + "/n\xe9w"));
    EXPECT_TRUE(boxes.empty());
}

}  // namespace
