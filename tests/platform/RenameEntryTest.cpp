// Renaming and cloning one entry in place: nothing existing is ever replaced, and a failed
// clone leaves nothing behind.
#include "platform/FileService.h"
#include "platform/ReturnCodes.h"
#include "fixtures/FileContents.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <vector>

using namespace platform;

namespace {

using fixtures::PathExists;
using fixtures::ReadFile;
using fixtures::WriteFile;

// Every test works in a temporary directory of its own, which goes away with the fixture. Failures
// are injected by number: FailFileServiceCall(n, e) makes the nth file service call fail with
// errno e, and (0, 0) turns that off.
class RenameEntryTest : public ::testing::Test {
protected:
    // The armed failure lives outside the fixture, so a test that stops at an ASSERT would
    // otherwise hand it on to the next one.
    void TearDown() override { FailFileServiceCall(0, 0); }
    std::string at(const std::string& name) const { return dir.path().toStdString() + "/" + name; }
    // Sorted, because readdir promises no order and the tests compare with fixed lists. Hidden
    // names are kept, so a leftover temporary shows up whatever it is called.
    std::vector<std::string> names() const
    {
        std::vector<std::string> out;
        if (DIR* d = ::opendir(dir.path().toLocal8Bit().constData())) {
            while (dirent* e = ::readdir(d))
                if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") out.push_back(e->d_name);
            ::closedir(d);
        }
        std::sort(out.begin(), out.end());
        return out;
    }
    QTemporaryDir dir;
};

// With and without RENAME_NOREPLACE (a file system answering EINVAL for the flag).
TEST_F(RenameEntryTest, RenameNeverReplacesAFileOrAnEmptyDirectory)
{
    for (bool flagRefused : {false, true}) {
        SCOPED_TRACE(flagRefused ? "without the flag" : "with the flag");
        WriteFile(at("a"), "A");
        WriteFile(at("b"), "B");
        ASSERT_EQ(::mkdir(at("d").c_str(), 0755), 0);
        ASSERT_EQ(::mkdir(at("empty").c_str(), 0755), 0);
        // Armed anew for each rename and disarmed before the result is checked, so the refusal
        // hits the first call of that rename and nothing else.
        const auto rename = [&](const char* from, const char* to) {
            if (flagRefused) FailFileServiceCall(1, EINVAL);
            const int rc = RenameEntry(at(from), at(to)).rc();
            FailFileServiceCall(0, 0);
            return rc;
        };
        EXPECT_EQ(rename("a", "b"), ERROR_FILE_EXISTS);
        // A plain rename(2) lets a directory take the place of an empty one, just as it lets a
        // file replace a file, so success here would mean the target was lost.
        EXPECT_EQ(rename("d", "empty"), ERROR_FILE_EXISTS);
        EXPECT_EQ(ReadFile(at("a")), "A");
        EXPECT_EQ(ReadFile(at("b")), "B");
        EXPECT_EQ(rename("a", "c"), NO_ERROR);
        EXPECT_EQ(rename("d", "e"), NO_ERROR);
        EXPECT_EQ(names(), (std::vector<std::string>{"b", "c", "e", "empty"}));
        EXPECT_EQ(ReadFile(at("c")), "A");
        EXPECT_EQ(rename("missing", "x"), ERROR_FILE_NOT_FOUND);
        // The second round makes the same names again: a leftover "empty" would fail its mkdir,
        // and a leftover "c" would block the rename of "a".
        for (const char* n : {"b", "c"}) ::unlink(at(n).c_str());
        for (const char* n : {"e", "empty"}) ::rmdir(at(n).c_str());
    }
    WriteFile(at("a"), "A");
    // Unlike EINVAL, this errno must come through as an error, with the source left in place.
    // TearDown disarms it.
    FailFileServiceCall(1, EXDEV);
    EXPECT_EQ(RenameEntry(at("a"), at("f")).rc(), ERROR_NOT_SAME_DEVICE);
    EXPECT_EQ(ReadFile(at("a")), "A");
}

TEST_F(RenameEntryTest, CloneCopiesTheFileAndRefusesAnExistingTarget)
{
    WriteFile(at("src"), "payload");
    // A mode that a file created with common defaults, such as 0644, would not have by chance.
    ASSERT_EQ(::chmod(at("src").c_str(), 0604), 0);
    // Not every file system takes user attributes, so the copy's attribute is checked only if the
    // source could get one.
    const bool xattrs = ::setxattr(at("src").c_str(), "user.note", "v", 1, 0) == 0;
    // Access time first, then modification time. They are set after the write, which would move
    // the modification time to now.
    const timespec times[2] = {{1000000000, 5}, {1100000000, 7}};
    ASSERT_EQ(::utimensat(AT_FDCWD, at("src").c_str(), times, 0), 0);
    ASSERT_EQ(CloneFile(at("src"), at("copy")).rc(), NO_ERROR);
    EXPECT_EQ(ReadFile(at("copy")), "payload");
    struct stat st {};
    ASSERT_EQ(::stat(at("copy").c_str(), &st), 0);
    // The mask drops the file type bits: 0100604 becomes 0604.
    EXPECT_EQ(st.st_mode & 07777, 0604u);
    EXPECT_EQ(st.st_mtim.tv_sec, 1100000000);
    if (xattrs) {
        char value[4] = {};
        // getxattr returns the length of the value, 1 for "v", or -1 if the copy lacks the
        // attribute.
        EXPECT_EQ(::getxattr(at("copy").c_str(), "user.note", value, sizeof value), 1);
    }
    WriteFile(at("taken"), "mine");
    EXPECT_EQ(CloneFile(at("src"), at("taken")).rc(), ERROR_FILE_EXISTS);
    EXPECT_EQ(ReadFile(at("taken")), "mine");
    ASSERT_EQ(::mkdir(at("dir").c_str(), 0755), 0);
    EXPECT_EQ(CloneFile(at("dir"), at("dir2")).rc(), ERROR_ACCESS_DENIED);
    EXPECT_FALSE(PathExists(at("dir2")));
}

// Whichever call of the clone fails, the target's name is free again and no temporary file stays.
TEST_F(RenameEntryTest, FailedCloneLeavesNothingBehind)
{
    WriteFile(at("src"), std::string(3 << 20, 'x'));  // large enough to go through a temporary name
    FailFileServiceCall(0, 0);
    ASSERT_EQ(CloneFile(at("src"), at("probe")).rc(), NO_ERROR);
    // A clone without failures tells how many calls there are to break; the loop below then fails
    // each of them in turn.
    const int calls = FileServiceCallsMade();
    ::unlink(at("probe").c_str());
    ASSERT_GT(calls, 3);
    for (int nth = 1; nth <= calls; ++nth) {
        SCOPED_TRACE(nth);
        FailFileServiceCall(nth, EIO);
        const int rc = CloneFile(at("src"), at("copy")).rc();
        FailFileServiceCall(0, 0);
        if (rc == NO_ERROR) {
            ::unlink(at("copy").c_str());  // a call with a fallback of its own
            continue;
        }
        // The whole directory is compared, which catches a partial target and a temporary alike.
        EXPECT_EQ(names(), std::vector<std::string>{"src"});
    }
}

}  // namespace
