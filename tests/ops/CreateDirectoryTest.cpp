// Create Directory (2071) in the running program: in a file window and in the Drives and
// Directory window's tree the new directory appears at once; a refused creation is reported.
#include "ui/StatusLine.h"
#include "ops/OperationDialogs.h"
#include "ops/TreeProgramFixture.h"
#include "platform/FileService.h"
#include "shell/InfoBar.h"
#include "shell/OperationMessages.h"
#include "resources/CommandIds.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <cerrno>

namespace {

using fixtures::Control;
using fixtures::RecordAt;
using fixtures::WhenShown;

// Drives the command end to end through the modal dialog and checks its effect in four places: the
// disk, the container records, the info bar and the collected message boxes. Each test goes
// through create() except the one that expects no dialog. create() arms a dialog handler, sets the
// selection, sends the command and waits for the file service, so the checks after it see a
// finished operation. File windows supply the parent from their own directory, while the tree
// takes it from the selected record.
class CreateDirectoryTest : public fixtures::TreeProgramFixture {
protected:
    // Sends 2071 to the window with `chain` as its selection, types `name` into 5500 and
    // presses OK (or Cancel for an empty name); returns what 5402 showed.
    std::string create(shell::ChildWindow* window, std::vector<ui::ItemRecord*> chain, const std::string& name)
    {
        // Stays empty if the dialog never appears, so a caller that compares the result with a
        // path fails.
        std::string where;
        // Must be armed before the command is sent, since the click that ends the dialog comes
        // from this handler.
        WhenShown([&](QDialog& d) {
            EXPECT_EQ(d.objectName(), "5500");
            where = Control<QLabel>(d, "5402")->text().toStdString();
            Control<QLineEdit>(d, "5501")->setText(QFile::decodeName(QByteArray::fromStdString(name)));
            QTest::mouseClick(Control<QPushButton>(d, name.empty() ? "2" : "1"), Qt::LeftButton);
        });
        // Replaces whatever the window had selected and is not restored afterwards.
        window->record().SelectionChain = std::move(chain);
        window->command(vdl::CMD_CREATE_DIRECTORY);
        waitForService();
        return where;
    }
    static QString infoBarMessage() { return shell::InfoBar::instance()->field(shell::IB_MESSAGE); }
};

TEST_F(CreateDirectoryTest, FileWindowShowsTheNewDirectoryAtOnce)
{
    // The window's directory keeps its bytes, which are not UTF-8.
    const std::string odd = drive() + "/beta/caf\xe9";
    // The byte e9 followed by the end of the name is not valid UTF-8; a file system that refuses
    // such names stops the test here.
    ASSERT_EQ(mkdir(odd.c_str(), 0755), 0);
    files::FileWindow* window = openFileWindow(odd);
    ASSERT_NE(window, nullptr);
    waitForService();
    const QString countsBefore = window->statusLine()->mainText();
    const std::string made = odd + "/fresh one";
    // The label holds decoded text, so the expected value takes the same decoding. The exists()
    // check that follows uses the raw bytes instead, and so proves the directory was made under
    // the undecoded parent.
    EXPECT_EQ(create(window, {}, "fresh one"), QFile::decodeName(QByteArray::fromStdString(odd)).toStdString());
    EXPECT_TRUE(exists(made));
    ui::ItemRecord* shown = RecordAt(window->container(), made);
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(shown->isDirectory());
    EXPECT_EQ(infoBarMessage(), "CREATED directory " + QFile::decodeName(QByteArray::fromStdString(made)));
    EXPECT_NE(window->statusLine()->mainText(), countsBefore);  // one directory more
    // Cancel makes nothing.
    const size_t before = window->container()->recordCount();
    // The empty name makes create() click button 2 instead of 1.
    create(window, {}, "");
    EXPECT_EQ(window->container()->recordCount(), before);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(CreateDirectoryTest, TreeShowsTheNewNodeUnderTheSelectedOne)
{
    ui::Container* tree = dirs->treeContainer();
    ui::ItemRecord* beta = RecordAt(tree, drive() + "/beta");
    ASSERT_NE(beta, nullptr);
    EXPECT_EQ(create(dirs, {beta}, "child"), drive() + "/beta");
    EXPECT_TRUE(exists(drive() + "/beta/child"));
    ui::ItemRecord* node = RecordAt(tree, drive() + "/beta/child");
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->ParentRecord, beta);
    EXPECT_EQ(node->displayText(), "child");
    EXPECT_EQ(infoBarMessage(), QString::fromStdString("CREATED directory " + drive() + "/beta/child"));
    EXPECT_TRUE(boxes.empty());
}

// Ctrl+K in a file window: the tree shows the directory under its parent where it has read the
// parent's children, and a parent without any becomes expandable.
TEST_F(CreateDirectoryTest, TheTreeFollowsADirectoryMadeInAFileWindow)
{
    ui::Container* tree = dirs->treeContainer();
    ui::ItemRecord* alpha = RecordAt(tree, drive() + "/alpha");
    ASSERT_NE(alpha, nullptr);
    tree->expand(alpha);
    waitForService();
    ASSERT_TRUE(alpha->extraOrEmpty().ChildrenRead);
    // Only /alpha was expanded above; /beta is a sibling this test never expands, and /alpha/sub1
    // lies one level deeper.
    for (const char* parent : {"/alpha", "/beta", "/alpha/sub1"}) {
        SCOPED_TRACE(parent);
        const std::string directory = drive() + parent;
        files::FileWindow* window = openFileWindow(directory);
        ASSERT_NE(window, nullptr);
        waitForService();
        create(window, {}, "made");
        ui::ItemRecord* node = RecordAt(tree, directory + "/made");
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->ParentRecord, RecordAt(tree, directory));
        EXPECT_EQ(node->displayText(), "made");
        EXPECT_FALSE(node->hasChildren());
    }
    EXPECT_TRUE(tree->isExpanded(alpha));
    EXPECT_TRUE(boxes.empty());
}

TEST_F(CreateDirectoryTest, NothingSelectedInTheTreeShowsNothing)
{
    bool shown = false;
    // Queued before the command because a modal dialog would block it: the timer would then fire
    // inside the dialog's event loop and close it. With no dialog it finds no modal widget and
    // shown stays false.
    QTimer::singleShot(0, [&] {
        if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            shown = true;
            d->reject();
        }
    });
    dirs->record().SelectionChain.clear();
    dirs->command(vdl::CMD_CREATE_DIRECTORY);
    settle();
    EXPECT_FALSE(shown);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(CreateDirectoryTest, RefusedCreationShowsMessage6004)
{
    ui::Container* tree = dirs->treeContainer();
    ui::ItemRecord* beta = RecordAt(tree, drive() + "/beta");
    files::FileWindow* window = openFileWindow(drive() + "/alpha");
    ASSERT_NE(window, nullptr);
    waitForService();
    const size_t listed = window->container()->recordCount();
    // Both rounds select beta, yet the file window's expected parent is its own /alpha: a
    // selection there must not redirect the creation.
    const std::pair<shell::ChildWindow*, std::string> where[] = {{dirs, drive() + "/beta"}, {window, drive() + "/alpha"}};
    for (const auto& [w, parent] : where) {
        boxes.clear();
        // Makes the next file service call fail with EACCES; create() waits for the service, so
        // the fault is disarmed only after the attempt.
        platform::FailFileServiceCall(1, EACCES);
        create(w, {beta}, "denied");
        platform::FailFileServiceCall(0, 0);
        EXPECT_FALSE(exists(parent + "/denied"));
        EXPECT_EQ(RecordAt(w == dirs ? tree : window->container(), parent + "/denied"), nullptr);
        ASSERT_EQ(boxes.size(), 1u);
        // The injected EACCES is expected to reach the user as return code 5.
        EXPECT_EQ(boxes[0].text.toStdString(),
                  shell::BuildOperationMessage(shell::MSG_CREATE_DIRECTORY_FAILED, parent + "/denied", 5)->text);
        EXPECT_EQ(boxes[0].title, "Vandrel - Directory Error");
    }
    EXPECT_EQ(window->container()->recordCount(), listed);
}

}  // namespace
