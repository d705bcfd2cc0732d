// Rename (3503) and Clone (2005) by in-place editing in the running program: the edit ends with
// Enter or Esc, the entry is renamed or copied on disk without replacing anything, and the
// windows show the outcome.
#include "core/TextHelpers.h"
#include "fixtures/FileContents.h"
#include "files/Listing.h"
#include "ops/TreeProgramFixture.h"
#include "platform/FileService.h"
#include "resources/ContextMenus.h"
#include "shell/InfoBar.h"
#include "ui/WindowText.h"

#include <QLineEdit>
#include <cerrno>
#include <sys/stat.h>

namespace {

using fixtures::PathExists;
using fixtures::ReadFile;
using fixtures::RecordAt;
using fixtures::WriteFile;

QString Shown(const std::string& bytes) { return ui::ShownName(bytes); }

class RenameTest : public fixtures::TreeProgramFixture {
protected:
    void TearDown() override
    {
        platform::FailFileServiceCall(0, 0);
        TreeProgramFixture::TearDown();
    }
    files::FileWindow* window(const std::string& directory)
    {
        files::FileWindow* w = openFileWindow(directory);
        waitForService();
        return w;
    }
    // Gives `command` to the window with `record` as its selection, types `text` into the
    // editor and ends the edit with `key`; waits for the outcome and any listing it asks for.
    // False when no editor opened.
    bool edit(shell::ChildWindow* w, ui::Container* c, ui::ItemRecord* record, const QString& text,
              int command = vdl::CMD_RENAME, Qt::Key key = Qt::Key_Return, const std::function<void()>& beforeKey = {})
    {
        w->record().SelectionChain = {record};
        w->command(command);
        settle();
        // The editor of an earlier edit may still wait for its deletion.
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        if (!c->isEditing() || !editor || editor->objectName() != "32762") return false;
        editor->setText(text);
        if (beforeKey) beforeKey();
        QTest::keyClick(editor, key);
        for (int i = 0; i < 3; ++i) {
            waitForService();
            settle();
        }
        return !c->isEditing();
    }
    static QString infoBar() { return shell::InfoBar::instance()->field(shell::IB_MESSAGE); }
    std::string ioError(const std::string& path, int rc) const
    {
        return "I/O error during file operation on " + core::AbbreviatePath(path, 32) + ".  RC = " + std::to_string(rc);
    }
    // A name that is taken is named whole, with the directory it is taken in.
    static std::string nameExists(const std::string& directory, const std::string& name)
    {
        return name + " already exists in " + core::AbbreviatePath(directory, 32) + ". Choose another name.";
    }
    static ui::ItemRecord* named(ui::Container* c, const std::string& name)
    {
        for (ui::ItemRecord* r : c->records())
            if (r->FileName == name) return r;
        return nullptr;
    }
};

// Names with blanks, quotes, a line break and bytes that are not UTF-8 arrive on disk exactly,
// and the record shows the new name at once; Esc ends the edit as Enter does.
TEST_F(RenameTest, RenamesToTheTypedNameExactly)
{
    const std::string dir = drive() + "/beta";
    const struct {
        std::string from;
        std::function<QString()> typed;
        std::string to;
        Qt::Key key;
    } cases[] = {
        {"plain.txt", [] { return QString("new name.txt"); }, "new name.txt", Qt::Key_Return},
        {"quote.txt", [] { return QString("it's \"quoted\".txt"); }, "it's \"quoted\".txt", Qt::Key_Escape},
        {"line\nbreak", [] { return Shown("line\nbreak") + "2"; }, "line\nbreak2", Qt::Key_Return},
        {"caf\xe9.txt", [] { return Shown("caf\xe9") + " 2.txt"; }, "caf\xe9 2.txt", Qt::Key_Escape},
    };
    for (const auto& c : cases) WriteFile(dir + "/" + c.from, "content of " + c.from);
    files::FileWindow* w = window(dir);
    ASSERT_NE(w, nullptr);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.to);
        ui::ItemRecord* r = named(w->container(), c.from);
        ASSERT_NE(r, nullptr);
        ASSERT_TRUE(edit(w, w->container(), r, c.typed(), vdl::CMD_RENAME, c.key));
        EXPECT_FALSE(PathExists(dir + "/" + c.from));
        EXPECT_EQ(ReadFile(dir + "/" + c.to), "content of " + c.from);
        ui::ItemRecord* renamed = named(w->container(), c.to);
        ASSERT_EQ(renamed, r);  // the same record, renamed
        EXPECT_EQ(renamed->fullPath(), dir + "/" + c.to);
        EXPECT_EQ(renamed->displayText(), Shown(c.to));
        EXPECT_EQ(infoBar(), Shown("RENAMED " + core::AbbreviatePath(dir + "/" + c.from, 32) + " to " +
                                   core::AbbreviatePath(dir + "/" + c.to, 32)));
    }
    EXPECT_EQ(boxTexts(), std::vector<std::string>{});
}

TEST_F(RenameTest, RelativeSubdirectoryMovesTheFileThere)
{
    const std::string dir = drive() + "/alpha";
    WriteFile(dir + "/f.txt", "f");
    files::FileWindow* w = window(dir);
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(edit(w, w->container(), named(w->container(), "f.txt"), "sub1/g.txt"));
    EXPECT_FALSE(PathExists(dir + "/f.txt"));
    EXPECT_EQ(ReadFile(dir + "/sub1/g.txt"), "f");
    // The listing shows what the directory holds now.
    EXPECT_EQ(named(w->container(), "f.txt"), nullptr);
    EXPECT_EQ(RecordAt(w->container(), dir + "/sub1/g.txt"), nullptr);
    EXPECT_EQ(boxTexts(), std::vector<std::string>{});
}

// Linux rename would replace the file, and an empty directory, silently.
TEST_F(RenameTest, ExistingNameIsRefusedAndBothStayIntact)
{
    const std::string dir = drive() + "/alpha";
    WriteFile(dir + "/one.txt", "1");
    WriteFile(dir + "/two.txt", "2");
    files::FileWindow* w = window(dir);
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(edit(w, w->container(), named(w->container(), "one.txt"), "two.txt"));
    EXPECT_EQ(ReadFile(dir + "/one.txt"), "1");
    EXPECT_EQ(ReadFile(dir + "/two.txt"), "2");
    ASSERT_NE(named(w->container(), "one.txt"), nullptr);
    EXPECT_EQ(named(w->container(), "one.txt")->displayText(), "one.txt");

    WriteFile(dir + "/sub1/keep", "k");
    ASSERT_TRUE(edit(w, w->container(), named(w->container(), "sub1"), "sub2/"));
    EXPECT_EQ(ReadFile(dir + "/sub1/keep"), "k");
    EXPECT_TRUE(PathExists(dir + "/sub2"));
    EXPECT_EQ(named(w->container(), "sub1")->displayText(), "sub1/");
    EXPECT_EQ(boxTexts(), (std::vector<std::string>{nameExists(dir, "two.txt"), nameExists(dir, "sub2")}));
    for (const ui::MessageBoxRequest& box : boxes) EXPECT_EQ(box.buttons, ui::MessageBox::Buttons::Ok);
}

TEST_F(RenameTest, AnotherFileSystemFailsWithTheIoMessage)
{
    const std::string dir = drive() + "/alpha";
    WriteFile(dir + "/f.txt", "f");
    files::FileWindow* w = window(dir);
    ASSERT_NE(w, nullptr);
    ui::ItemRecord* r = named(w->container(), "f.txt");
    ASSERT_TRUE(edit(w, w->container(), r, "g.txt", vdl::CMD_RENAME, Qt::Key_Return,
                     [] { platform::FailFileServiceCall(1, EXDEV); }));
    platform::FailFileServiceCall(0, 0);
    EXPECT_EQ(ReadFile(dir + "/f.txt"), "f");
    EXPECT_FALSE(PathExists(dir + "/g.txt"));
    EXPECT_EQ(r->displayText(), "f.txt");
    EXPECT_EQ(boxTexts(), std::vector<std::string>{ioError(dir + "/g.txt", 17)});

    // A record shown with its full path (as find results are) takes a typed path; on another
    // file system for real when the machine has one at hand.
    struct stat here {}, shm {};
    if (stat("/dev/shm", &shm) != 0 || stat(dir.c_str(), &here) != 0 || shm.st_dev == here.st_dev) return;
    r->setDisplayText(Shown(dir + "/f.txt"));
    const std::string away = "/dev/shm/vdl-rename-test-" + std::to_string(getpid());
    ASSERT_TRUE(edit(w, w->container(), r, Shown(away)));
    EXPECT_EQ(ReadFile(dir + "/f.txt"), "f");
    EXPECT_FALSE(PathExists(away));
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxTexts()[1], ioError(away, 17));
}

TEST_F(RenameTest, CloneCopiesNextToTheOriginalAndNeverReplaces)
{
    const std::string dir = drive() + "/alpha";
    WriteFile(dir + "/orig.txt", "data");
    chmod((dir + "/orig.txt").c_str(), 0640);
    WriteFile(dir + "/taken.txt", "taken");
    files::FileWindow* w = window(dir);
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(edit(w, w->container(), named(w->container(), "orig.txt"), "copy.txt", vdl::CMD_CLONE));
    EXPECT_EQ(ReadFile(dir + "/orig.txt"), "data");
    EXPECT_EQ(ReadFile(dir + "/copy.txt"), "data");
    struct stat st {};
    ASSERT_EQ(stat((dir + "/copy.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    ASSERT_NE(named(w->container(), "orig.txt"), nullptr);  // the entry keeps its name
    EXPECT_NE(named(w->container(), "copy.txt"), nullptr);  // and the listing shows the copy
    EXPECT_EQ(infoBar(), Shown("CLONED " + core::AbbreviatePath(dir + "/orig.txt", 32) + " to " +
                               core::AbbreviatePath(dir + "/copy.txt", 32)));
    EXPECT_FALSE(w->record().CloneOnEdit);

    ASSERT_TRUE(edit(w, w->container(), named(w->container(), "orig.txt"), "taken.txt", vdl::CMD_CLONE, Qt::Key_Escape));
    EXPECT_EQ(ReadFile(dir + "/taken.txt"), "taken");
    EXPECT_EQ(ReadFile(dir + "/orig.txt"), "data");
    EXPECT_EQ(boxTexts(), std::vector<std::string>{nameExists(dir, "taken.txt")});
    EXPECT_FALSE(w->record().CloneOnEdit);  // cleared whatever the outcome

    // A clone edit left unchanged clones nothing, and the next edit renames.
    ASSERT_TRUE(edit(w, w->container(), named(w->container(), "orig.txt"), "orig.txt", vdl::CMD_CLONE));
    ASSERT_TRUE(edit(w, w->container(), named(w->container(), "orig.txt"), "moved.txt"));
    EXPECT_FALSE(PathExists(dir + "/orig.txt"));
    EXPECT_EQ(ReadFile(dir + "/moved.txt"), "data");
}

// With the attribute letters as the first shown column the edit opens there: it takes four
// characters starting with a letter and changes neither the file nor what the record shows.
TEST_F(RenameTest, AttributeColumnFirstTakesOnlyFourLettersAndRenamesNothing)
{
    const std::string dir = drive() + "/alpha";
    WriteFile(dir + "/f.txt", "f");
    files::FileWindow* w = window(dir);
    ASSERT_NE(w, nullptr);
    w->record().ColumnLayout = core::kEmptyColumnLayout;
    w->record().ColumnLayout[0] = 5;  // Attr
    w->record().ColumnLayout[1] = 0;  // File Name
    ASSERT_TRUE(files::BuildDetailColumns(w->container()));
    ui::ItemRecord* r = named(w->container(), "f.txt");
    ASSERT_NE(r, nullptr);
    std::vector<bool> accepted;
    QObject::connect(w->container(), &ui::Container::endEdit,
                     [&](ui::ItemRecord*, const QString&, bool ok) { accepted.push_back(ok); });
    for (const char* typed : {"abcde", "1bcd", "wxyz"}) {
        SCOPED_TRACE(typed);
        ASSERT_TRUE(edit(w, w->container(), r, typed));
        ASSERT_NE(w->container()->editedColumn(), nullptr);
        EXPECT_EQ(w->container()->editedColumn()->field, ui::ColumnField::AttrText);
    }
    EXPECT_EQ(accepted, (std::vector<bool>{false, false, true}));
    EXPECT_EQ(ReadFile(dir + "/f.txt"), "f");
    EXPECT_EQ(r->displayText(), "f.txt");
    EXPECT_EQ(r->attributeText(), ui::AttributeText(r->Attributes));
    EXPECT_EQ(boxTexts(), std::vector<std::string>{});
}

// The tree renames its node's directory; the node, its branch and an open file window of it follow.
TEST_F(RenameTest, TreeRenameUpdatesTheNodeAndItsFileWindow)
{
    ui::Container* tree = dirs->treeContainer();
    const std::string alpha = drive() + "/alpha";
    WriteFile(alpha + "/sub1/inside.txt", "i");
    files::FileWindow* shown = window(alpha + "/sub1");
    ASSERT_NE(shown, nullptr);
    files::FileWindow* top = window(drive());
    ASSERT_NE(top, nullptr);
    ui::ItemRecord* node = RecordAt(tree, alpha);
    ASSERT_NE(node, nullptr);
    tree->expand(node);
    waitForService();
    ASSERT_NE(RecordAt(tree, alpha + "/sub1"), nullptr);
    ASSERT_TRUE(edit(dirs, tree, node, "gamma", vdl::CMD_RENAME, Qt::Key_Escape));
    const std::string gamma = drive() + "/gamma";
    EXPECT_FALSE(PathExists(alpha));
    EXPECT_EQ(ReadFile(gamma + "/sub1/inside.txt"), "i");
    EXPECT_EQ(RecordAt(tree, gamma), node);
    EXPECT_EQ(node->displayText(), "gamma");
    ASSERT_NE(RecordAt(tree, gamma + "/sub1"), nullptr);
    EXPECT_EQ(RecordAt(tree, gamma + "/sub1")->ParentRecord, node);
    EXPECT_EQ(shown->record().WindowPath, gamma + "/sub1");
    EXPECT_NE(RecordAt(shown->container(), gamma + "/sub1/inside.txt"), nullptr);
    EXPECT_NE(RecordAt(top->container(), gamma), nullptr);  // the window of the parent follows too
    EXPECT_EQ(RecordAt(top->container(), alpha), nullptr);
    EXPECT_TRUE(infoBar().startsWith("RENAMED "));

    // A directory renamed in a file window: its tree node and its own window follow too.
    files::FileWindow* parent = window(gamma);
    ASSERT_NE(parent, nullptr);
    ui::ItemRecord* sub1 = named(parent->container(), "sub1");
    ASSERT_NE(sub1, nullptr);
    ASSERT_TRUE(edit(parent, parent->container(), sub1, "renamed/"));
    EXPECT_EQ(ReadFile(gamma + "/renamed/inside.txt"), "i");
    EXPECT_EQ(named(parent->container(), "renamed"), sub1);
    EXPECT_EQ(sub1->displayText(), "renamed/");
    EXPECT_NE(RecordAt(tree, gamma + "/renamed"), nullptr);
    EXPECT_EQ(RecordAt(tree, gamma + "/sub1"), nullptr);
    EXPECT_EQ(shown->record().WindowPath, gamma + "/renamed");
    EXPECT_NE(RecordAt(shown->container(), gamma + "/renamed/inside.txt"), nullptr);
    EXPECT_EQ(boxTexts(), std::vector<std::string>{});
}

// Renamed into another directory that the tree has read: the node leaves its parent and shows
// under the new one, in use by the file window that follows the directory there.
TEST_F(RenameTest, DirectoryMovedByRenameShowsUnderItsNewParentInUse)
{
    ui::Container* tree = dirs->treeContainer();
    const std::string alpha = drive() + "/alpha", beta = drive() + "/beta";
    ui::ItemRecord* alphaNode = RecordAt(tree, alpha);
    ui::ItemRecord* betaNode = RecordAt(tree, beta);
    ASSERT_TRUE(alphaNode && betaNode);
    tree->expand(alphaNode);
    waitForService();
    files::FileWindow* shown = files::OpenFileWindow(dirs, *betaNode);  // Enter on the node
    waitForService();
    ASSERT_NE(shown, nullptr);
    ASSERT_EQ(shown->record().TreeRecord, betaNode);
    files::FileWindow* top = window(drive());
    ASSERT_NE(top, nullptr);
    ASSERT_TRUE(edit(top, top->container(), named(top->container(), "beta"), "alpha/beta/"));
    ASSERT_TRUE(PathExists(alpha + "/beta"));
    EXPECT_EQ(RecordAt(tree, beta), nullptr);
    ui::ItemRecord* moved = RecordAt(tree, alpha + "/beta");
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(moved->ParentRecord, alphaNode);
    EXPECT_EQ(shown->record().WindowPath, alpha + "/beta");
    EXPECT_EQ(shown->record().TreeRecord, moved);
    EXPECT_TRUE(moved->has(ui::Emphasis::InUse));
    EXPECT_EQ(boxTexts(), std::vector<std::string>{});
}

}  // namespace
