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
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace ops;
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
    // A tree with one large directory (several pieces), small ones, odd names and a directory
    // whose file cannot be removed.
    bool MakeTree(const std::string& top)
    {
        ::mkdir(top.c_str(), 0755);
        for (int f = 0; f < 700; ++f) WriteFile(top + "/f" + std::to_string(f), "x");
        for (const char* dir : {"/a", "/a/deep", "/odd \n name", "/stuck"}) ::mkdir((top + dir).c_str(), 0755);
        for (const char* file : {"/a/1", "/a/deep/2", "/odd \n name/\xff 3", "/stuck/held", "/stuck/zz"})
            WriteFile(top + file, "y");
        return SetImmutable(top + "/stuck", true);
    }

    std::vector<std::string> ForcedDelete(const std::string& top, bool oneByOne)
    {
        if (oneByOne) platform::FailFileServiceCall(INT_MAX, EIO);
        LoggingHost host;
        // At the first report: are more files gone than reported?
        host.onInfo = [&] {
            if (host.log.size() != 1) return;
            // Nothing runs beside the walker one file after another: one look is enough there.
            for (int i = 0; i < (oneByOne ? 1 : 500) && !removedAhead; ++i) {
                removedAhead = Tree(top).size() < 700 + 9 - 1;
                if (!removedAhead) ::usleep(10000);
            }
        };
        std::atomic<int> code{0};
        WalkState state(&code);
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

    bool removedAhead = false;
};

TEST_F(DeleteAheadTest, AForcedDeleteTellsAndLeavesWhatOneFileAfterAnotherWould)
{
    const std::string ahead = root + "/src/ahead", oneByOne = root + "/src/seq";
    if (!MakeTree(ahead) || !MakeTree(oneByOne)) GTEST_SKIP() << "no directory here can refuse its entries";
    const std::vector<std::string> alone = ForcedDelete(oneByOne, true);
    EXPECT_FALSE(removedAhead);
    const std::vector<std::string> withWorkers = ForcedDelete(ahead, false);
    EXPECT_TRUE(removedAhead);
    EXPECT_EQ(withWorkers, alone);
    EXPECT_GT(withWorkers.size(), 700u);
    int messages = 0;
    for (const std::string& line : alone) messages += line.rfind("message ", 0) == 0;
    EXPECT_EQ(messages, 2);  // the two held files; OK answered, their directories are not tried
    EXPECT_EQ(Tree(ahead), Tree(oneByOne));
    EXPECT_EQ(Tree(ahead).size(), 3u);  // stuck/, stuck/held, stuck/zz
}

}  // namespace
