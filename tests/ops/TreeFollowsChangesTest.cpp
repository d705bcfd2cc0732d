// The directory tree follows what the program itself does to directories: a copy or move
// shows the directory under its new parent (expandable when it holds directories), a move or
// delete takes it out, and branches the tree has not read are left to their own reading.
#include "core/OperationState.h"
#include "fixtures/WaitUntil.h"
#include "ops/FileOperation.h"
#include "ops/TreeProgramFixture.h"
#include "platform/PathText.h"
#include "resources/CommandIds.h"

namespace {

using fixtures::RecordAt;

class TreeFollowsChangesTest : public fixtures::TreeProgramFixture {
protected:
    void SetUp() override
    {
        for (const char* d : {"drive/pictures/old", "drive/newsub/deep"})
            ASSERT_TRUE(QDir().mkpath(QFile::decodeName(QByteArray::fromStdString(path(d)))));
        TreeProgramFixture::SetUp();
        core::TheProgram().setupStore.set(&core::SetupRecord::OptionFlags, 0);  // no confirmations
        previous = ops::SetDestinationChooser([this](QWidget*, core::WindowRecord& record, int) {
            record.DestinationPath = destination;
            return true;
        });
    }
    void TearDown() override
    {
        ASSERT_TRUE(fixtures::WaitUntil([] { return !ops::FileOperationRunning(); }));
        ops::SetDestinationChooser(std::move(previous));
        TreeProgramFixture::TearDown();
    }
    // The File menu's `command` on the item `item` of a file window of its directory, into
    // `into` for a copy or move, to the end of the request and the reads it asked for.
    void run(int command, const std::string& item, const std::string& into = {})
    {
        files::FileWindow* window = openFileWindow(platform::ParentDirectory(item));
        ASSERT_NE(window, nullptr);
        waitForService();
        ui::ItemRecord* record = RecordAt(window->container(), item);
        ASSERT_NE(record, nullptr) << item;
        window->container()->deselectAll();
        window->container()->setEmphasis(record, ui::Emphasis::Selected, true);
        destination = platform::WithTrailingSlash(into);
        started.mainWindow->setCurrentWindow(&window->record());
        started.mainWindow->command(command);
        settle();
        ASSERT_TRUE(fixtures::WaitUntil([] { return !ops::FileOperationRunning() && !core::OperationBusy.load(); }));
        waitForService();
    }
    ui::ItemRecord* node(const std::string& relative) const { return RecordAt(dirs->treeContainer(), path(relative)); }
    void expand(const std::string& relative)
    {
        ui::ItemRecord* n = node(relative);
        ASSERT_NE(n, nullptr) << relative;
        dirs->treeContainer()->expand(n);
        waitForService();
        ASSERT_TRUE(n->extraOrEmpty().ChildrenRead);
    }

    std::string destination;
    ops::DestinationChooser previous;
};

TEST_F(TreeFollowsChangesTest, CopiesMovesAndDeletesOfDirectoriesShowInTheTree)
{
    expand("drive/pictures");
    ui::ItemRecord* pictures = node("drive/pictures");

    // Moved under an expanded node: it shows there, expandable, and leaves its old parent.
    run(vdl::CMD_MOVE, path("drive/newsub"), path("drive/pictures"));
    ASSERT_TRUE(QFileInfo(QString::fromStdString(path("drive/pictures/newsub/deep"))).isDir());
    ui::ItemRecord* moved = node("drive/pictures/newsub");
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(moved->ParentRecord, pictures);
    EXPECT_EQ(moved->displayText(), "newsub");
    ASSERT_EQ(moved->children().size(), 1u) << "expandable: it holds a directory";
    EXPECT_EQ(moved->children().front()->fullPath(), path("drive/pictures/newsub/deep"));
    EXPECT_EQ(node("drive/newsub"), nullptr);

    // Copied into a first-level node that had no subdirectories: that node becomes expandable.
    ui::ItemRecord* beta = node("drive/beta");
    ASSERT_TRUE(beta && !beta->hasChildren());
    run(vdl::CMD_COPY, path("drive/pictures/newsub"), path("drive/beta"));
    ASSERT_NE(node("drive/beta/newsub"), nullptr);
    EXPECT_EQ(node("drive/beta/newsub")->ParentRecord, beta);
    EXPECT_NE(node("drive/pictures/newsub"), nullptr) << "a copy leaves the source";
    // An unread node that is expandable already shows it when it is read.
    run(vdl::CMD_COPY, path("drive/beta/newsub"), path("drive/alpha"));
    EXPECT_EQ(node("drive/alpha")->children().size(), 1u) << "only the placeholder";
    expand("drive/alpha");
    EXPECT_NE(node("drive/alpha/newsub"), nullptr);
    EXPECT_EQ(node("drive/alpha")->children().size(), 3u);

    // Copied into a directory of the same name that the tree has read: what arrived inside shows.
    expand("drive/pictures/newsub");
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(path("drive/other/newsub/fresh"))));
    run(vdl::CMD_COPY, path("drive/other/newsub"), path("drive/pictures"));
    ASSERT_TRUE(QFileInfo(QString::fromStdString(path("drive/pictures/newsub/fresh"))).isDir());
    ASSERT_NE(node("drive/pictures/newsub/fresh"), nullptr);
    EXPECT_EQ(node("drive/pictures/newsub/fresh")->ParentRecord, node("drive/pictures/newsub"));
    EXPECT_EQ(node("drive/pictures/newsub")->children().size(), 2u);

    // Deleted: it leaves the tree.
    run(vdl::CMD_DELETE, path("drive/pictures/newsub"));
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(path("drive/pictures/newsub"))));
    EXPECT_EQ(node("drive/pictures/newsub"), nullptr);
    ASSERT_EQ(pictures->children().size(), 1u);
    EXPECT_EQ(boxTexts(), std::vector<std::string>{});
}

}  // namespace
