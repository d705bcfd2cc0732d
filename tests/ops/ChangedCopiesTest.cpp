// A file that changes while the walker copies or moves it: the user is asked "changed while it
// was copied"; the copy becomes the target only on Yes, and a move never removes such a source.
// The change comes through the file service's seam, between two reads of the copy.
#include "ops/Walker.h"
#include "platform/FileService.h"
#include "platform/ReturnCodes.h"
#include "resources/VDL.h"
#include "shell/OperationMessages.h"
#include "TempTreeFixture.h"
#include "fixtures/FileContents.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace ops;
using fixtures::PathExists;
using fixtures::ReadFile;
using fixtures::WriteFile;

namespace {

class AnsweringHost : public OperationHost {
public:
    int message(int code, const std::string& text, long) override
    {
        asked.push_back(std::to_string(code) + " " + text);
        return answer;
    }
    OverwriteAnswer overwrite(const std::string&, std::string&) override { return OverwriteAnswer::Cancel; }
    bool invalidName(const std::string&, std::string&) override { return false; }
    void info(const std::string& text) override { infos.push_back(text); }
    bool deleteWithoutTrash(const std::string&) override { return false; }

    int answer = vdl::MBID_NO;
    std::vector<std::string> asked, infos;
};

class ChangedCopiesTest : public fixtures::TempTreeFixture {
protected:
    void TearDown() override
    {
        platform::RunAtFileServiceRead(0, {});
        fixtures::TempTreeFixture::TearDown();
    }
};

TEST_F(ChangedCopiesTest, AFileChangedWhileItIsCopiedIsTheTargetOnlyWhenTheUserKeepsIt)
{
    // A move to another file system copies; /dev/shm is one where it is writable.
    QTemporaryDir other("/dev/shm/vdl-changed-XXXXXX");
    struct stat shm, tmp;
    const bool otherFileSystem = other.isValid() && ::stat(other.path().toLocal8Bit().constData(), &shm) == 0 &&
                                 ::stat(root.c_str(), &tmp) == 0 && shm.st_dev != tmp.st_dev;
    const struct {
        Operation operation;
        size_t size;  // a small file is copied at once, a large one by the transfer
        int read;     // the read after which it shrinks
    } cases[] = {
        {Operation::Copy, 100 << 10, 1}, {Operation::Copy, 3 << 20, 2}, {Operation::Move, 3 << 20, 2}};
    for (const auto& c : cases) {
        for (const int answer : {vdl::MBID_NO, vdl::MBID_YES}) {
            const bool move = c.operation == Operation::Move;
            if (move && !otherFileSystem) continue;
            SCOPED_TRACE(std::string(move ? "move " : "copy ") + std::to_string(c.size) + (answer == vdl::MBID_YES ? " yes" : " no"));
            const std::string source = root + "/src/log";
            const std::string destination = move ? other.path().toStdString() : root + "/dst";
            const std::string target = destination + "/log";
            WriteFile(source, std::string(c.size, 'x'));
            bool changed = false;
            platform::RunAtFileServiceRead(c.read, [&] {
                // Grows for the small file (one read only), shrinks for the large one.
                if (c.read == 1) std::ofstream(source, std::ios::app) << "more";
                else ASSERT_EQ(::truncate(source.c_str(), 1 << 20), 0);
                changed = true;
            });
            AnsweringHost host;
            host.answer = answer;
            std::atomic<bool> cancel{false};
            WalkState state(&cancel);
            Walk walk{host, state, {}};
            const ItemResult result = ProcessItem(walk, c.operation, source, false, destination + "/");
            platform::RunAtFileServiceRead(0, {});
            if (!changed) GTEST_SKIP() << "the file system cloned the file in one step";

            ASSERT_EQ(host.asked.size(), 1u);
            EXPECT_EQ(host.asked[0].rfind(std::to_string(shell::MSG_CHANGED_WHILE_COPIED) + " ", 0), 0u) << host.asked[0];
            EXPECT_NE(host.asked[0].find("/src/log"), std::string::npos) << host.asked[0];
            const bool kept = answer == vdl::MBID_YES;
            ASSERT_TRUE(PathExists(source));  // a move never removes it
            EXPECT_EQ(PathExists(target), kept);
            if (kept) {
                EXPECT_TRUE(ReadFile(target) == ReadFile(source));  // no zeros after the data
            }
            // Only a kept copy is done; a move that kept its source is not.
            EXPECT_EQ(result.done, kept && !move);
            EXPECT_EQ(host.infos.empty(), !(kept && !move));
            ::unlink(target.c_str());
        }
    }
}

}  // namespace
