// A forced delete whose files are removed ahead on worker threads: what the user is told (every
// report and message, in its order) and what is left are those of a delete one file after
// another. The reference is the same delete with the file service's fault seam armed far beyond
// its calls, which keeps every removal on the walker's thread.
#include "ops/Walker.h"
#include "platform/FileService.h"
#include "TempTreeFixture.h"
#include "fixtures/FileContents.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <functional>
#include <iostream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace ops;
using fixtures::BindMount;
using fixtures::Tree;
using fixtures::WriteFile;

namespace {

class LoggingHost : public OperationHost {
public:
    int message(int code, const std::string& text, long rc) override
    {
        log.push_back("message " + std::to_string(code) + " " + text + " " + std::to_string(rc));
        return 1;  // OK: go on
    }
    OverwriteAnswer overwrite(const std::string&, std::string&) override { return OverwriteAnswer::Cancel; }
    bool invalidName(const std::string&, std::string&) override { return false; }
    void info(const std::string& text) override
    {
        log.push_back("info " + text);
        if (onInfo) onInfo();
    }
    bool deleteWithoutTrash(const std::string&) override { return false; }
    std::vector<std::string> log;
    std::function<void()> onInfo;
};

class DeleteAheadTest : public fixtures::TempTreeFixture {
protected:
    // A tree with one large directory (several pieces), many small ones (one holding more),
    // odd names, a directory whose file cannot be removed and a mount point, which is kept.
    bool MakeTree(const std::string& top)
    {
        ::mkdir(top.c_str(), 0755);
        for (int f = 0; f < 700; ++f) WriteFile(top + "/f" + std::to_string(f), "x");
        for (const char* dir : {"/a", "/a/deep", "/odd \n name", "/stuck", "/many"}) ::mkdir((top + dir).c_str(), 0755);
        for (const char* file : {"/a/1", "/a/deep/2", "/odd \n name/\xff 3", "/stuck/held", "/stuck/zz"})
            WriteFile(top + file, "y");
        for (int d = 0; d < kSmall; ++d) {
            const std::string dir = top + "/many/d" + std::to_string(d);
            ::mkdir(dir.c_str(), 0755);
            for (int f = 0; f < kSmallFiles; ++f) WriteFile(dir + "/g" + std::to_string(f), "z");
        }
        ::mkdir((top + "/many/d5/under").c_str(), 0755);
        WriteFile(top + "/many/d5/under/u", "u");
        return SetImmutable(top + "/stuck", true);
    }

    // Files of the small directories of `top` that are there.
    static int SmallFiles(const std::string& top)
    {
        int left = 0;
        for (const auto& [path, content] : Tree(top + "/many")) left += content == "z";
        return left;
    }

    static constexpr int kSmall = 40, kSmallFiles = 3;

    std::vector<std::string> ForcedDelete(const std::string& top, bool oneByOne)
    {
        if (oneByOne) platform::FailFileServiceCall(INT_MAX, EIO);
        LoggingHost host;
        // At the first report: are more files gone than reported? At the first of a small
        // directory: are files of other small directories gone too (its own may be)?
        bool sawInfo = false;
        int smallReported = 0;
        const size_t entries = Tree(top).size();
        const int smallFiles = SmallFiles(top);
        host.onInfo = [&] {
            const std::string& line = host.log.back();
            const bool first = !sawInfo;
            sawInfo = true;
            // Only the small directories hold files named g<n> (the report may shorten the path).
            const bool small = line.compare(line.rfind('/'), 2, "/g") == 0 &&
                               line.find("DELETED directory") == std::string::npos;
            smallReported += small;
            const bool look = small && smallReported == 1;
            if (!first && !look) return;
            // Nothing runs beside the walker one file after another: one look is enough there.
            for (int i = 0; i < (oneByOne ? 1 : 500); ++i) {
                if (first) removedAhead = removedAhead || Tree(top).size() < entries - 1;
                if (look) otherDirectoriesAhead = otherDirectoriesAhead || smallFiles - SmallFiles(top) > kSmallFiles;
                if ((!first || removedAhead) && (!look || otherDirectoriesAhead)) break;
                ::usleep(10000);
            }
        };
        std::atomic<bool> cancel{false};
        WalkState state(&cancel);
        state.forceDelete = true;
        Walk walk{host, state, {}};
        const ItemResult result = ProcessItem(walk, Operation::Delete, top, true, {});
        platform::FailFileServiceCall(0, 0);
        EXPECT_FALSE(result.done);
        // The same log whichever tree it was.
        for (std::string& line : host.log)
            for (size_t at; (at = line.find(top)) != std::string::npos;) line.replace(at, top.size(), "<top>");
        return host.log;
    }

    bool removedAhead = otherDirectoriesAhead = false;
    bool otherDirectoriesAhead = false;  // files of sub-directories the walker is not in yet
};

TEST_F(DeleteAheadTest, AForcedDeleteTellsAndLeavesWhatOneFileAfterAnotherWould)
{
    const std::string ahead = root + "/src/ahead", oneByOne = root + "/src/seq", outside = root + "/outside";
    if (!MakeTree(ahead) || !MakeTree(oneByOne)) GTEST_SKIP() << "no directory here can refuse its entries";
    ::mkdir(outside.c_str(), 0755);
    WriteFile(outside + "/kept", "k");
    // The mount point sits among the small directories, where the walker reads ahead.
    const BindMount mountSeq(outside, oneByOne + "/many/d7"), mountAhead(outside, ahead + "/many/d7");
    ASSERT_EQ(mountSeq.mounted, mountAhead.mounted);
    const std::vector<std::string> alone = ForcedDelete(oneByOne, true);
    EXPECT_FALSE(removedAhead);
    EXPECT_FALSE(otherDirectoriesAhead);
    removedAhead = otherDirectoriesAhead = false;
    const std::vector<std::string> withWorkers = ForcedDelete(ahead, false);
    EXPECT_TRUE(removedAhead);
    EXPECT_TRUE(otherDirectoriesAhead);
    EXPECT_EQ(withWorkers, alone);
    EXPECT_GT(withWorkers.size(), size_t(700 + kSmall * kSmallFiles));
    int messages = 0;
    for (const std::string& line : alone) messages += line.rfind("message ", 0) == 0;
    // The two held files (OK answered, their directories are not tried) and the mount point.
    EXPECT_EQ(messages, mountSeq.mounted ? 3 : 2);
    EXPECT_EQ(Tree(ahead), Tree(oneByOne));
    // stuck/, stuck/held, stuck/zz; many/, many/d7/ and what is mounted there.
    EXPECT_EQ(Tree(ahead).size(), mountSeq.mounted ? 6u : 3u);
    EXPECT_EQ(fixtures::ReadFile(outside + "/kept"), "k");
    if (!mountSeq.mounted) std::cout << "without the mount point: " << mountSeq.refusal << "\n";
}

}  // namespace
