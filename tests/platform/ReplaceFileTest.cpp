// Replacing a file's contents (the data file's and the profile's saves): a save killed half way
// leaves the old file and no temporary; the temporaries a save can leave (killed between naming
// its new contents and renaming them) are removed once their process is gone.
#include "platform/ReplaceFile.h"
#include "fixtures/FileContents.h"
#include "fixtures/RemoveTree.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <dirent.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace platform;

namespace {

using fixtures::Names;
using fixtures::ReadFile;
using fixtures::WriteFile;

ssize_t KillWhileWriting(int, const void*, size_t)
{
    ::raise(SIGKILL);
    return -1;
}

// A process id that was in use and is gone now.
pid_t GonePid()
{
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    int status = 0;
    ::waitpid(child, &status, 0);
    return child;
}

class ReplaceFileTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        SetReplaceFileWriteCall(nullptr);
        fixtures::RemoveTree(root);
    }
    QTemporaryDir dir;
    std::string root = dir.path().toStdString();
    std::string file = root + "/VDL.VDL";
};

TEST_F(ReplaceFileTest, ASaveKilledWhileItWritesLeavesTheOldFileAndNothingElse)
{
    WriteFile(file, "old setup");
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        SetReplaceFileWriteCall(&KillWhileWriting);
        ReplaceFile(file, std::string(10000, 'n'));
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
    EXPECT_EQ(Names(root), std::vector<std::string>{"VDL.VDL"});
    EXPECT_EQ(ReadFile(file), "old setup");
    // And a save that is not killed still replaces it.
    ASSERT_TRUE(ReplaceFile(file, "new setup").ok());
    EXPECT_EQ(ReadFile(file), "new setup");
    EXPECT_EQ(Names(root), std::vector<std::string>{"VDL.VDL"});
}

TEST_F(ReplaceFileTest, OnlyTemporariesOfProcessesThatAreGoneAreRemoved)
{
    WriteFile(file, "setup");
    const std::string gone = std::to_string(GonePid());
    const std::string running = std::to_string(::getppid());
    const std::string own = std::to_string(::getpid());
    const struct {
        std::string name;
        bool removed;
    } cases[] = {
        {"VDL.VDL.tmp." + gone + ".0", true},
        {"VDL.VDL.tmp." + gone + ".17", true},
        {"VDL.VDL.tmp." + running + ".0", false},  // its save may be running now
        {"VDL.VDL.tmp." + own + ".3", false},
        {"VDL.VDL.tmp." + gone, false},  // not of the form
        {"VDL.VDL.tmp." + gone + ".x", false},
        {"VDL.VDL.tmp.x" + gone + ".1", false},
        {"VDL.VDL.tmp.." + gone, false},
        {"VDL.VDLX.tmp." + gone + ".0", false},  // beside another file
        {"profile.ini.tmp." + gone + ".0", false},
    };
    for (const auto& c : cases) WriteFile(root + "/" + c.name, "half");
    EXPECT_EQ(RemoveStaleTemporaries(file), 2);
    for (const auto& c : cases) EXPECT_EQ(fixtures::PathExists(root + "/" + c.name), !c.removed) << c.name;
    EXPECT_EQ(ReadFile(file), "setup");

    // A data file reached through a link has its temporaries beside the file it names.
    ::mkdir((root + "/real").c_str(), 0755);
    WriteFile(root + "/real/VDL.VDL", "setup");
    WriteFile(root + "/real/VDL.VDL.tmp." + gone + ".0", "half");
    ASSERT_EQ(::symlink("real/VDL.VDL", (root + "/linked").c_str()), 0);
    EXPECT_EQ(RemoveStaleTemporaries(root + "/linked"), 1);
    EXPECT_EQ(Names(root + "/real"), std::vector<std::string>{"VDL.VDL"});
}

}  // namespace
