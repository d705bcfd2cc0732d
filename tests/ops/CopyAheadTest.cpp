// Tree copies whose small files are copied ahead on worker threads: what the user sees (the
// questions, reports and messages, in their order) and what ends up at the target are those of
// a copy one file after another. The reference is the same copy with the file service's fault
// seam armed far beyond the copy's calls, which keeps every call on the walker's thread.
#include "ops/Walker.h"
#include "platform/FileService.h"
#include "platform/ReturnCodes.h"
#include "resources/VDL.h"
#include "shell/OperationMessages.h"
#include "TempTreeFixture.h"
#include "fixtures/FileContents.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <linux/fs.h>
#include <map>
#include <set>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace ops;
using fixtures::ReadFile;
using fixtures::Tree;
using fixtures::WriteFile;

namespace {

constexpr int kDirectories = 30;
constexpr int kFilesPerDirectory = 8;

std::string DirectoryName(int d) { return std::string("d") + char('0' + d / 10) + char('0' + d % 10); }

// Everything the walker tells or asks, in order.
class LoggingHost : public OperationHost {
public:
    int message(int code, const std::string& text, long rc) override
    {
        log.push_back("message " + std::to_string(code) + " " + text + " " + std::to_string(rc));
        return vdl::MBID_OK;
    }
    OverwriteAnswer overwrite(const std::string& existing, std::string& target) override
    {
        log.push_back("overwrite " + existing + " -> " + target);
        if (onOverwrite) onOverwrite(target);
        if (overwrites == 0 && !renameTo.empty()) target = renameTo;
        return overwrites++ % 2 == 0 ? OverwriteAnswer::OverWrite : OverwriteAnswer::Ignore;
    }
    bool invalidName(const std::string&, std::string&) override { return false; }
    void info(const std::string& text) override
    {
        log.push_back("info " + text);
        if (text.rfind("COPIED ", 0) == 0 || text.rfind("Copied ", 0) == 0) ++copiedReports;
        if (text.rfind("CREATED directory ", 0) == 0) created.insert(text.substr(18));
        if (onInfo) onInfo();
    }
    bool deleteWithoutTrash(const std::string&) override { return false; }

    std::vector<std::string> log;
    std::string renameTo;  // the name typed at the first question
    int overwrites = 0;
    int copiedReports = 0;
    std::set<std::string> created;
    std::function<void(const std::string&)> onOverwrite;
    std::function<void()> onInfo;
};

int FilesIn(const std::string& root)
{
    int files = 0;
    for (const auto& [path, content] : Tree(root)) files += content != "/";
    return files;
}

// Waits (a few seconds at most) until `done` holds.
bool Eventually(const std::function<bool()>& done)
{
    for (int i = 0; i < 500; ++i) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return done();
}

class CopyAheadTest : public fixtures::TempTreeFixture {
protected:
    void SetUp() override
    {
        fixtures::TempTreeFixture::SetUp();
        source = root + "/src/tree";
        ::mkdir(source.c_str(), 0755);
        for (int d = 0; d < kDirectories; ++d) {
            const std::string dir = source + "/" + DirectoryName(d);
            ::mkdir(dir.c_str(), 0755);
            for (int f = 0; f < kFilesPerDirectory; ++f)
                WriteFile(dir + "/f" + std::to_string(f), DirectoryName(d) + "/f" + std::to_string(f));
        }
        ::mkdir((root + "/seq").c_str(), 0755);
    }
    // The copy of src/tree into `destination`; with `oneByOne` every copy stays on this thread.
    void Copy(const std::string& destination, LoggingHost& host, bool oneByOne)
    {
        if (oneByOne) platform::FailFileServiceCall(INT_MAX, EIO);
        options.confirmReplace = true;
        Walk walk{host, state, options};
        result = ProcessItem(walk, Operation::Copy, source, true, destination);
        platform::FailFileServiceCall(0, 0);
    }

    // The log with `destination` written as <dst>.
    static std::vector<std::string> Normal(std::vector<std::string> log, const std::string& destination)
    {
        for (std::string& line : log)
            for (size_t at; (at = line.find(destination)) != std::string::npos;) line.replace(at, destination.size(), "<dst>");
        return log;
    }

    std::string source;
    std::atomic<bool> cancel{false};
    WalkState state{&cancel};
    WalkOptions options;
    ItemResult result;
};

// Files already at the target are asked about in the walk's order, each while it still holds
// its old content, and an Ignored one keeps it; meanwhile other directories' files are copied.
TEST_F(CopyAheadTest, ExistingTargetsAreAskedAboutInWalkOrderAndKeptUntilAnswered)
{
    const std::vector<std::string> existing = {"/tree/d03/f3", "/tree/d11/f0", "/tree/d11/f7", "/tree/d20/f5"};
    for (const std::string& dst : {root + "/dst", root + "/seq"}) {
        for (const std::string& path : existing) {
            ::mkdir((dst + "/tree").c_str(), 0755);
            ::mkdir((dst + path.substr(0, 9)).c_str(), 0755);
            WriteFile(dst + path, "old");
        }
    }
    LoggingHost ahead;
    bool copiedAhead = false;
    ahead.onOverwrite = [&](const std::string& target) {
        EXPECT_EQ(ReadFile(target), "old") << target;
        // Files reported so far plus those that were there: any more were copied ahead.
        copiedAhead = copiedAhead || Eventually([&] {
            return FilesIn(root + "/dst") > ahead.copiedReports + int(existing.size());
        });
    };
    Copy(root + "/dst", ahead, false);
    LoggingHost oneByOne;
    Copy(root + "/seq", oneByOne, true);

    EXPECT_TRUE(copiedAhead);
    EXPECT_EQ(ahead.overwrites, int(existing.size()));
    EXPECT_EQ(Normal(ahead.log, root + "/dst"), Normal(oneByOne.log, root + "/seq"));
    EXPECT_EQ(Tree(root + "/dst"), Tree(root + "/seq"));
    int kept = 0;
    for (const std::string& path : existing) kept += ReadFile(root + "/dst" + path) == "old";
    EXPECT_EQ(kept, int(existing.size()) / 2);  // every second one was Ignored
}

// The name typed at a question may be that of a file of the tree already copied ahead: the
// copy goes there as it would one file after another, and that file's own turn then asks.
TEST_F(CopyAheadTest, ATypedNameOfAFileCopiedAheadIsTreatedAsOneByOne)
{
    // The walker takes a directory's files in the order the directory gives them.
    std::vector<std::string> order;
    DIR* d = ::opendir((source + "/d07").c_str());
    while (dirent* e = ::readdir(d))
        if (e->d_name[0] != '.') order.push_back(e->d_name);
    ::closedir(d);
    ASSERT_EQ(order.size(), size_t(kFilesPerDirectory));
    for (const std::string& dst : {root + "/dst", root + "/seq"}) {
        ::mkdir((dst + "/tree").c_str(), 0755);
        ::mkdir((dst + "/tree/d07").c_str(), 0755);
        WriteFile(dst + "/tree/d07/" + order.front(), "old");
    }
    LoggingHost ahead;
    ahead.renameTo = root + "/dst/tree/d07/" + order.back();
    Copy(root + "/dst", ahead, false);
    LoggingHost oneByOne;
    oneByOne.renameTo = root + "/seq/tree/d07/" + order.back();
    Copy(root + "/seq", oneByOne, true);

    EXPECT_EQ(ahead.overwrites, 2);  // the typed name's own file finds it taken
    EXPECT_EQ(Normal(ahead.log, root + "/dst"), Normal(oneByOne.log, root + "/seq"));
    EXPECT_EQ(Tree(root + "/dst"), Tree(root + "/seq"));
    EXPECT_EQ(ReadFile(root + "/dst/tree/d07/" + order.back()), "d07/" + order.front());
}

// Abort part way: the target holds exactly the files reported copied, each whole, and the
// directories reported created; nothing copied ahead of the walker stays behind.
TEST_F(CopyAheadTest, AnAbortLeavesExactlyTheReportedFilesAndDirectories)
{
    LoggingHost host;
    bool unreportedSeen = false;
    host.onInfo = [&] {
        if (host.copiedReports != kDirectories * kFilesPerDirectory / 3 || state.aborted()) return;
        unreportedSeen = Eventually([&] { return FilesIn(root + "/dst") > host.copiedReports; });
        state.abort();
    };
    Copy(root + "/dst", host, false);

    EXPECT_TRUE(unreportedSeen);
    EXPECT_FALSE(result.done);
    const auto copied = Tree(root + "/dst");
    std::set<std::string> directories;
    int files = 0;
    for (const auto& [path, content] : copied) {
        if (content == "/") {
            directories.insert(root + "/dst" + path);
        } else {
            ++files;
            EXPECT_EQ(content, ReadFile(source + path.substr(5))) << path;  // whole, under its name
        }
    }
    EXPECT_EQ(files, host.copiedReports);
    EXPECT_EQ(uint64_t(files), state.filesDone);
    EXPECT_EQ(directories, host.created);
    EXPECT_LT(files, kDirectories * kFilesPerDirectory);
}

// A file that cannot be written is reported once, in its place among the reports, and the
// copy goes on with the rest.
TEST_F(CopyAheadTest, AFailingFileIsReportedOnceInItsTurn)
{
    const std::string lone = source + "/d13";
    for (int f = 1; f < kFilesPerDirectory; ++f) ::unlink((lone + "/f" + std::to_string(f)).c_str());
    for (const std::string& dst : {root + "/dst", root + "/seq"}) {
        ::mkdir((dst + "/tree").c_str(), 0755);
        ::mkdir((dst + "/tree/d13").c_str(), 0755);
        if (!SetImmutable(dst + "/tree/d13", true)) GTEST_SKIP() << "no read-only directory can be made here";
    }
    LoggingHost ahead;
    Copy(root + "/dst", ahead, false);
    LoggingHost oneByOne;
    Copy(root + "/seq", oneByOne, true);

    std::vector<std::string> messages;
    for (const std::string& line : ahead.log)
        if (line.rfind("message ", 0) == 0) messages.push_back(line);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].substr(0, 13), "message " + std::to_string(shell::MSG_IO_ERROR_CONFIRM) + " ");
    EXPECT_NE(messages[0].find("f0 " + std::to_string(platform::ERROR_ACCESS_DENIED)), std::string::npos) << messages[0];
    EXPECT_EQ(Normal(ahead.log, root + "/dst"), Normal(oneByOne.log, root + "/seq"));
    EXPECT_EQ(FilesIn(root + "/dst"), (kDirectories - 1) * kFilesPerDirectory);
    EXPECT_EQ(Tree(root + "/dst"), Tree(root + "/seq"));
}

// One directory of many files, copied ahead in pieces on several workers: the same questions and
// reports in the same order as one file after another, and an Abort part way leaves exactly the
// files reported.
TEST_F(CopyAheadTest, AFlatDirectoryIsCopiedInPiecesWithTheReportsOfOneByOne)
{
    source = root + "/src/flat";
    ::mkdir(source.c_str(), 0755);
    constexpr int kFiles = 700;  // more than two pieces
    for (int f = 0; f < kFiles; ++f) WriteFile(source + "/f" + std::to_string(f), "flat " + std::to_string(f));
    for (const std::string& dst : {root + "/dst", root + "/seq"}) {
        ::mkdir((dst + "/flat").c_str(), 0755);
        for (const char* name : {"/flat/f5", "/flat/f300", "/flat/f650"}) WriteFile(dst + name, "old");
    }
    LoggingHost ahead;
    Copy(root + "/dst", ahead, false);
    LoggingHost oneByOne;
    Copy(root + "/seq", oneByOne, true);
    EXPECT_EQ(ahead.overwrites, 3);
    EXPECT_EQ(Normal(ahead.log, root + "/dst"), Normal(oneByOne.log, root + "/seq"));
    EXPECT_EQ(Tree(root + "/dst"), Tree(root + "/seq"));

    fixtures::RemoveTree(root + "/dst/flat");
    LoggingHost host;
    host.onInfo = [&] {
        if (host.copiedReports == kFiles / 2 && !state.aborted()) state.abort();
    };
    Copy(root + "/dst", host, false);
    EXPECT_EQ(FilesIn(root + "/dst"), host.copiedReports);
    EXPECT_EQ(host.copiedReports, kFiles / 2);
}

}  // namespace
