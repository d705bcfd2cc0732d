/*
 * Runs directory searches against real temporary trees and checks which entries come back, with
 * which attributes, types, sizes and times, and which error is reported when nothing can be
 * listed. Most tests go through one helper that gathers the callback's batches into a map sorted
 * by name, so a whole listing can be compared with a sorted list. A shared fixture builds one tree
 * of plain, hidden, system, linked and oddly named entries; other tests build their own for
 * batching, large directories, permissions and very long paths. DOS attribute bits are planted as
 * extended attributes, so the temporary directory's file system has to support them.
 */
#include "platform/DirectorySearch.h"
#include "platform/FileAttributes.h"
#include "platform/LocalTime.h"
#include "platform/ReturnCodes.h"

#include <QFile>
#include <QTemporaryDir>
#include "fixtures/RemoveTree.h"
#include <climits>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <map>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

using namespace platform;

constexpr uint32_t kAll = FILE_HIDDEN | FILE_SYSTEM | FILE_DIRECTORY;

std::string Root(const QTemporaryDir& dir) { return QFile::encodeName(dir.path()).toStdString(); }

// A QTemporaryDir that cleans up what QDir cannot.
struct TempTree {
    // Must stay above path, which is initialised from it. The destructor body runs before the
    // members are destroyed, so the tree is already removed when QTemporaryDir does its own
    // cleanup.
    QTemporaryDir dir;
    std::string path = Root(dir);
    ~TempTree() { EXPECT_TRUE(fixtures::RemoveTree(path)) << path; }
};

// The mode given to open is reduced by the umask, so chmod sets the exact bits afterwards. A
// failed ASSERT here returns from this helper, not from the calling test.
void MakeFile(const std::string& path, mode_t mode = 0644)
{
    const int fd = open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC, mode);
    ASSERT_GE(fd, 0) << path;
    close(fd);
    ASSERT_EQ(chmod(path.c_str(), mode), 0);
}

// Everything one search produced. Inside this namespace the name hides platform::Result, so the
// library's type has to be written with its qualifier. The rc of -1 stands until the search has
// returned its code.
struct Result {
    int rc = -1;
    std::vector<size_t> batchSizes;
    std::map<std::string, DirEntry> entries;
};

// Runs one search and collects its batches. The callback writes to r by reference without a lock.
// A name delivered twice is reported at once, because the map would otherwise silently merge the
// two.
Result Search(const std::string& spec, uint32_t mask, size_t batchSize = 1000)
{
    Result r;
    r.rc = SearchDirectory(spec, mask, [&](std::vector<DirEntry>&& batch) {
        r.batchSizes.push_back(batch.size());
        for (DirEntry& e : batch) {
            EXPECT_EQ(r.entries.count(e.name), 0u) << "twice: " << e.name;
            // std::move is only a cast, so e.name is still whole when the key is copied from it;
            // the assignment then empties the entry.
            r.entries[e.name] = std::move(e);
        }
    }, batchSize).rc();
    return r;
}

// The names come out in the map's byte order, so expected lists must be sorted the same way: "."
// before "..", and both before letters.
std::vector<std::string> Names(const Result& r)
{
    std::vector<std::string> names;
    for (const auto& [name, e] : r.entries) names.push_back(name);
    return names;
}

// One entry of each kind.
class PlatformDirectoryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        root = tree.path;
        MakeFile(root + "/plain.txt");
        MakeFile(root + "/readonly.txt", 0444);
        MakeFile(root + "/.dotfile");
        MakeFile(root + "/xhidden");
        // The length 3 covers the text "0x2" without its terminating zero. The name has no leading
        // dot, so the hidden bit can come from the attribute alone.
        ASSERT_EQ(setxattr((root + "/xhidden").c_str(), kDosAttributeXattr, "0x2", 3, 0), 0);
        MakeFile(root + "/system.sys");
        ASSERT_EQ(setxattr((root + "/system.sys").c_str(), kDosAttributeXattr, "0x4", 3, 0), 0);
        ASSERT_EQ(mkdir((root + "/subdir").c_str(), 0755), 0);
        ASSERT_EQ(mkdir((root + "/.hiddendir").c_str(), 0755), 0);
        ASSERT_EQ(symlink("subdir", (root + "/dirlink").c_str()), 0);
        // The target does not exist, so nothing can be learned by following this link. The tests
        // expect it to be listed as a file.
        ASSERT_EQ(symlink("nowhere", (root + "/dangling").c_str()), 0);
        MakeFile(root + "/with space.txt");
        MakeFile(root + "/quote'\"s.txt");
        MakeFile(root + "/new\nline.txt");
        MakeFile(root + "/bad\xFF\xFE.txt");
    }

    TempTree tree;
    std::string root;
};

TEST_F(PlatformDirectoryTest, AttributeMaskDecidesWhatIsFound)
{
    const std::vector<std::string> normal = {"bad\xFF\xFE.txt", "dangling", "new\nline.txt", "plain.txt",
                                             "quote'\"s.txt", "readonly.txt", "with space.txt"};
    struct Case {
        uint32_t mask;
        std::vector<std::string> extra;
    } cases[] = {
        {FILE_NORMAL, {}},
        {FILE_READONLY | FILE_ARCHIVED, {}},  // these never keep an entry out
        {FILE_HIDDEN, {".dotfile", "xhidden"}},
        {FILE_SYSTEM, {"system.sys"}},
        {FILE_DIRECTORY, {".", "..", "dirlink", "subdir"}},
        {kAll, {".", "..", ".dotfile", ".hiddendir", "dirlink", "subdir", "system.sys", "xhidden"}},
    };
    // A mask bit admits entries that carry it, and an entry with two such bits needs both. That is
    // why FILE_DIRECTORY alone finds "subdir" but not ".hiddendir", which appears only under kAll.
    for (const Case& c : cases) {
        std::vector<std::string> expected = normal;
        expected.insert(expected.end(), c.extra.begin(), c.extra.end());
        // The extra names were appended after the normal ones, so the list is sorted again to
        // match the order of Names.
        std::sort(expected.begin(), expected.end());
        const Result r = Search(root + "/*", c.mask);
        EXPECT_EQ(r.rc, NO_ERROR) << c.mask;
        EXPECT_EQ(Names(r), expected) << "mask " << c.mask;
    }
    // The MUST_HAVE bits narrow a search and do not widen it: kAll is still needed here, or
    // ".hiddendir" would be kept out before the directory condition counts.
    const Result dirsOnly = Search(root + "/*", kAll | MUST_HAVE_DIRECTORY);
    EXPECT_EQ(Names(dirsOnly), (std::vector<std::string>{".", "..", ".hiddendir", "dirlink", "subdir"}));
    const Result readOnly = Search(root + "/*", kAll | MUST_HAVE_READONLY);
    EXPECT_EQ(Names(readOnly), (std::vector<std::string>{"readonly.txt"}));
}

TEST_F(PlatformDirectoryTest, EntriesCarryTheirAttributes)
{
    const Result r = Search(root + "/*", kAll);
    ASSERT_EQ(r.rc, NO_ERROR);
    const std::map<std::string, std::pair<uint32_t, EntryType>> expected = {
        {"plain.txt", {FILE_NORMAL, EntryType::File}},
        {"readonly.txt", {FILE_READONLY, EntryType::File}},
        {".dotfile", {FILE_HIDDEN, EntryType::File}},
        {"xhidden", {FILE_HIDDEN, EntryType::File}},
        {"system.sys", {FILE_SYSTEM, EntryType::File}},
        {"subdir", {FILE_DIRECTORY, EntryType::Directory}},
        {".hiddendir", {FILE_DIRECTORY | FILE_HIDDEN, EntryType::Directory}},
        {".", {FILE_DIRECTORY, EntryType::Directory}},
        {"..", {FILE_DIRECTORY, EntryType::Directory}},
        {"dirlink", {FILE_DIRECTORY, EntryType::Symlink}},
        {"dangling", {FILE_NORMAL, EntryType::Symlink}},  // a file: the link's own data
    };
    // The leading dot hides ".dotfile" and ".hiddendir" but not "." and "..", which are expected
    // with the directory bit alone. A link to a directory gets the directory bit while its type
    // stays Symlink.
    for (const auto& [name, want] : expected) {
        ASSERT_EQ(r.entries.count(name), 1u) << name;
        EXPECT_EQ(r.entries.at(name).attributes, want.first) << name;
        EXPECT_EQ(r.entries.at(name).type, want.second) << name;
    }
    EXPECT_EQ(r.entries.at("subdir").size, 0u);
    // The link's own text "subdir" is 6 bytes long, but a link that counts as a directory reports
    // size 0 like a real one.
    EXPECT_EQ(r.entries.at("dirlink").size, 0u);
    EXPECT_EQ(r.entries.at("dangling").size, 7u);  // length of "nowhere"
}

// Listings do not read link targets; the separate call does, for any length, and refuses
// what is no link.
TEST(PlatformDirectorySearchTest, LinkTargetsAndOtherEntries)
{
    QTemporaryDir dir;
    const std::string root = Root(dir);
    // 304 bytes with a '/', a newline and a space in them. The target need not exist, since
    // symlink stores the text without resolving it.
    const std::string longTarget = std::string(300, 'x') + "/\n y";
    ASSERT_EQ(symlink(longTarget.c_str(), (root + "/long").c_str()), 0);
    ASSERT_EQ(mkfifo((root + "/fifo").c_str(), 0600), 0);
    MakeFile(root + "/plain");

    const Result r = Search(root + "/*", FILE_NORMAL);
    ASSERT_EQ(r.rc, NO_ERROR);
    EXPECT_EQ(r.entries.at("long").type, EntryType::Symlink);
    EXPECT_EQ(r.entries.at("fifo").type, EntryType::Other);
    EXPECT_EQ(r.entries.at("plain").type, EntryType::File);

    EXPECT_EQ(ReadLinkTarget(root + "/long").value_or("failed"), longTarget);
    const int fd = open(root.c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(fd, 0);
    // The same target must be read when the link is named relative to an open directory.
    EXPECT_EQ(ReadLinkTarget(fd, "long").value_or("failed"), longTarget);
    close(fd);
    EXPECT_NE(ReadLinkTarget(root + "/plain").rc(), NO_ERROR);
    const auto missing = ReadLinkTarget(root + "/missing");
    EXPECT_EQ(missing.rc(), ERROR_FILE_NOT_FOUND);
    // The error names the full path that was asked for and the call that failed, so a caller can
    // report it without keeping either.
    EXPECT_EQ(missing.error().path, root + "/missing");
    EXPECT_EQ(missing.error().call, "ReadLinkTarget");
}

TEST_F(PlatformDirectoryTest, MaskSelectsNamesCaseInsensitively)
{
    struct Case {
        std::string mask;
        std::vector<std::string> names;
    } cases[] = {
        {"*.TXT", {"bad\xFF\xFE.txt", "new\nline.txt", "plain.txt", "quote'\"s.txt", "readonly.txt", "with space.txt"}},
        {"?ubdir", {"subdir"}},
        {"*.", {".", "..", "dangling", "dirlink", "subdir", "xhidden"}},
        {"PLAIN.TXT", {"plain.txt"}},
        {"with *", {"with space.txt"}},
        {"*\n*", {"new\nline.txt"}},
        {"*\xFF*", {"bad\xFF\xFE.txt"}},
    };
    // Matching ignores case, so "*.TXT" finds "plain.txt", and '*' also covers a newline or bytes
    // that are not UTF-8. The mask "*." selects names without an extension, such as "subdir" and
    // "xhidden", along with "." and "..".
    for (const Case& c : cases) {
        const Result r = Search(root + "/" + c.mask, kAll);
        EXPECT_EQ(r.rc, NO_ERROR) << c.mask;
        EXPECT_EQ(Names(r), c.names) << c.mask;
    }
    // Nothing found: no batch, and the code tells a missing name from an empty match.
    const Result none = Search(root + "/*.none", kAll);
    EXPECT_EQ(none.rc, ERROR_NO_MORE_FILES);
    EXPECT_TRUE(none.batchSizes.empty());
    const Result missing = Search(root + "/missing.txt", kAll);
    EXPECT_EQ(missing.rc, ERROR_FILE_NOT_FOUND);
    EXPECT_TRUE(missing.batchSizes.empty());
    // Hidden entries stay out under a matching mask unless the mask asks for them.
    EXPECT_EQ(Search(root + "/xhidden", FILE_NORMAL).rc, ERROR_FILE_NOT_FOUND);
}

TEST(PlatformDirectorySearchTest, BatchesOfTheGivenSize)
{
    QTemporaryDir dir;
    const std::string root = Root(dir);
    for (int i = 0; i < 25; ++i) MakeFile(root + "/f" + std::to_string(i));
    struct Case {
        size_t batchSize;
        std::vector<size_t> sizes;
    } cases[] = {{10, {10, 10, 7}}, {27, {27}}, {1000, {27}}, {1, std::vector<size_t>(27, 1)}, {0, std::vector<size_t>(27, 1)}};
    // Batches are filled to the given size and the last one holds the rest: 27 entries in tens
    // give 10, 10 and 7. A size of 0 acts like 1 and gives 27 batches of one entry.
    for (const Case& c : cases) {
        const Result r = Search(root + "/*", FILE_DIRECTORY, c.batchSize);  // 25 files, "." and ".."
        EXPECT_EQ(r.rc, NO_ERROR);
        EXPECT_EQ(r.batchSizes, c.sizes) << c.batchSize;
        EXPECT_EQ(r.entries.size(), 27u);
    }
}

// Large directories are examined on several threads: every entry once, with its own bits.
TEST(PlatformDirectorySearchTest, LargeDirectoryKeepsEveryEntryAndItsBits)
{
    QTemporaryDir dir;
    const std::string root = Root(dir);
    constexpr int kCount = 6000;
    for (int i = 0; i < kCount; ++i) {
        const std::string path = root + "/n" + std::to_string(i);
        MakeFile(path);
        // Multiples of 11 are tested first, so 77, a multiple of both, becomes hidden and not
        // archived. The check loop below relies on the same order.
        const char* bits = i % 11 == 0 ? "0x2" : i % 7 == 0 ? "0x20" : nullptr;
        if (bits) {
            ASSERT_EQ(setxattr(path.c_str(), kDosAttributeXattr, bits, std::strlen(bits), 0), 0);
        }
    }
    const Result r = Search(root + "/n*", FILE_NORMAL, 1000);
    ASSERT_EQ(r.rc, NO_ERROR);
    size_t hidden = 0;
    for (int i = 0; i < kCount; ++i) {
        const std::string name = "n" + std::to_string(i);
        if (i % 11 == 0) {
            EXPECT_EQ(r.entries.count(name), 0u) << name;
            ++hidden;
            continue;
        }
        ASSERT_EQ(r.entries.count(name), 1u) << name;
        EXPECT_EQ(r.entries.at(name).attributes, i % 7 == 0 ? FILE_ARCHIVED : FILE_NORMAL) << name;
    }
    // 546 of the 6000 numbers are multiples of 11, counting 0, so 5454 entries remain. "." and
    // ".." are not among them, as they do not match "n*".
    EXPECT_EQ(r.entries.size(), kCount - hidden);
    // Rounded up: (5454 + 999) / 1000 is 6, five full batches and a last one of 454. Batches have
    // to stay full even when several threads do the work.
    EXPECT_EQ(r.batchSizes.size(), (r.entries.size() + 999) / 1000);
    for (size_t i = 0; i + 1 < r.batchSizes.size(); ++i) EXPECT_EQ(r.batchSizes[i], 1000u);
}

TEST(PlatformDirectorySearchTest, ErrorsOfTheDirectory)
{
    QTemporaryDir dir;
    const std::string root = Root(dir);
    MakeFile(root + "/file");
    struct Case {
        std::string spec;
        int rc;
    } cases[] = {
        {root + "/missing/*", ERROR_PATH_NOT_FOUND},
        {root + "/missing/deeper/*", ERROR_PATH_NOT_FOUND},
        {root + "/file/*", ERROR_PATH_NOT_FOUND},
    };
    // A missing directory, a missing parent and a regular file in the directory's place all give
    // the same code, and the callback is not called.
    for (const Case& c : cases) {
        const Result r = Search(c.spec, kAll);
        EXPECT_EQ(r.rc, c.rc) << c.spec;
        EXPECT_TRUE(r.batchSizes.empty()) << c.spec;
    }

    // Access denied, searched as an unprivileged user (root passes every permission check).
    const std::string locked = root + "/locked";
    ASSERT_EQ(mkdir(locked.c_str(), 0700), 0);
    MakeFile(locked + "/inside");
    // QTemporaryDir makes its directory accessible to the owner alone. Opening it up lets the
    // child pass through, so that the refusal comes from "locked" itself.
    ASSERT_EQ(chmod(root.c_str(), 0755), 0);
    // Dropping root cannot be undone within a process, so it happens in a child and the test
    // process keeps its rights for the cleanup.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (geteuid() == 0 && setuid(65534) != 0) _exit(100);
        int calls = 0;
        const int rc = SearchDirectory(locked + "/*", kAll, [&](std::vector<DirEntry>&&) { ++calls; }).rc();
        // The result travels back as the exit status: 100 means the user could not be changed, 101
        // that a batch was delivered in spite of the lock. _exit skips the destructors, so the
        // child does not delete the parent's temporary directory.
        _exit(calls ? 101 : rc);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), ERROR_ACCESS_DENIED);
}

TEST(PlatformDirectorySearchTest, RootHasNoParentEntry)
{
    const Result root = Search("/*", kAll);
    ASSERT_EQ(root.rc, NO_ERROR);
    // The kernel does list ".." in "/", so the search has to leave it out itself.
    EXPECT_EQ(root.entries.count(".."), 0u);
    EXPECT_EQ(root.entries.count("."), 1u);
    EXPECT_EQ(root.entries.count("tmp"), 1u);

    QTemporaryDir dir;
    const Result sub = Search(Root(dir) + "/*", kAll);
    // An empty directory still yields these two, so the search succeeds instead of reporting that
    // nothing was found.
    EXPECT_EQ(Names(sub), (std::vector<std::string>{".", ".."}));
}

TEST(PlatformDirectorySearchTest, ParentEntryIsAPlainDirectoryWhateverTheParentIs)
{
    // A hidden, system, read-only parent: ".." is found with the directory bit alone and
    // carries no other bit; "." keeps the listed directory's own bits.
    TempTree tree;
    const std::string child = tree.path + "/child";
    ASSERT_EQ(mkdir(child.c_str(), 0755), 0);
    ASSERT_EQ(setxattr(child.c_str(), kDosAttributeXattr, "0x20", 4, 0), 0);
    ASSERT_EQ(setxattr(tree.path.c_str(), kDosAttributeXattr, "0x6", 3, 0), 0);
    // Comes last, because an owner who is not root could not create the child in a directory
    // without write permission.
    ASSERT_EQ(chmod(tree.path.c_str(), 0555), 0);
    struct Case {
        uint32_t mask;
        std::vector<std::string> names;
    } cases[] = {
        {FILE_DIRECTORY, {".", ".."}},
        {kAll, {".", ".."}},
        {kAll | MUST_HAVE_DIRECTORY, {".", ".."}},
        {kAll | MUST_HAVE_HIDDEN, {}},
        {kAll | MUST_HAVE_ARCHIVED, {"."}},
    };
    // The parent's hidden and system bits, 0x6, must not reach "..": asking for hidden entries
    // finds nothing. The child's own 0x20 does show on ".", so asking for archived entries finds
    // that one alone.
    for (const Case& c : cases) {
        const Result r = Search(child + "/*", c.mask);
        EXPECT_EQ(Names(r), c.names) << "mask " << c.mask;
        if (r.entries.count("..")) {
            EXPECT_EQ(r.entries.at("..").attributes, FILE_DIRECTORY) << "mask " << c.mask;
        }
        if (r.entries.count(".")) {
            EXPECT_EQ(r.entries.at(".").attributes, FILE_DIRECTORY | FILE_ARCHIVED) << "mask " << c.mask;
        }
    }
    // Gives the write permission back, so that the child can be removed when tree is destroyed.
    ASSERT_EQ(chmod(tree.path.c_str(), 0755), 0);
}

TEST(PlatformDirectorySearchTest, LargeSizesTimesAndLocalDates)
{
    QTemporaryDir dir;
    const std::string root = Root(dir);
    const std::string big = root + "/big";
    const int fd = open(big.c_str(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(fd, 0);
    // A size cut to 32 bits would come back as 705032827.
    ASSERT_EQ(ftruncate(fd, 5'000'000'123LL), 0);  // sparse, above 4 GB
    close(fd);

    struct tm tm {};
    tm.tm_year = 2001 - 1900;
    tm.tm_mon = 3 - 1;
    tm.tm_mday = 4;
    tm.tm_hour = 10;
    tm.tm_min = 5;
    tm.tm_sec = 6;
    // Lets mktime decide whether daylight saving time applies; a fixed value could move the result
    // by an hour.
    tm.tm_isdst = -1;
    const time_t when = mktime(&tm);
    MakeFile(root + "/dated");
    const struct timespec times[2] = {{when, 123456789}, {when, 123456789}};
    ASSERT_EQ(utimensat(AT_FDCWD, (root + "/dated").c_str(), times, 0), 0);
    // An hour later and on a day before 1970, so the cached zone offset is checked too.
    MakeFile(root + "/later");
    // 3659 seconds after 10:05:06 is 11:06:05, so hour, minute and second all differ from the
    // first file, unless the zone shifts in between.
    const struct timespec later[2] = {{when + 3600 + 59, 0}, {when + 3600 + 59, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, (root + "/later").c_str(), later, 0), 0);
    MakeFile(root + "/old");
    // Minus 31536001 seconds is 1968-12-31 23:59:59 UTC, which tests rounding of negative times as
    // well as the offset.
    const struct timespec old[2] = {{-86400 * 365 - 1, 0}, {-86400 * 365 - 1, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, (root + "/old").c_str(), old, 0), 0);

    const Result r = Search(root + "/*", FILE_NORMAL);
    ASSERT_EQ(r.rc, NO_ERROR);
    EXPECT_EQ(r.entries.at("big").size, 5'000'000'123ULL);
    // Compares the conversion with localtime_r for the same instant. The expected year and month
    // are adjusted because struct tm counts years from 1900 and months from 0, while LocalDateTime
    // holds the full year and months from 1.
    const auto check = [&](const char* name, time_t t) {
        struct tm want {};
        ASSERT_NE(localtime_r(&t, &want), nullptr);
        EXPECT_EQ(r.entries.at(name).mtimeSeconds, t) << name;
        const LocalDateTime e = ToLocalDateTime(t);
        EXPECT_EQ((std::vector<int>{e.year, e.month, e.day, e.hours, e.minutes, e.seconds}),
                  (std::vector<int>{want.tm_year + 1900, want.tm_mon + 1, want.tm_mday, want.tm_hour, want.tm_min,
                                    want.tm_sec}))
            << name;
    };
    EXPECT_EQ(r.entries.at("dated").mtimeSeconds, when);
    EXPECT_EQ(r.entries.at("dated").mtimeNanoseconds, 123456789u);
    const LocalDateTime dated = ToLocalDateTime(r.entries.at("dated").mtimeSeconds);
    EXPECT_EQ((std::vector<int>{dated.year, dated.month, dated.day, dated.hours, dated.minutes, dated.seconds}),
              (std::vector<int>{2001, 3, 4, 10, 5, 6}));
    check("later", when + 3600 + 59);
    check("old", -86400 * 365 - 1);
}

TEST(PlatformDirectorySearchTest, PathsBeyondPathMax)
{
    TempTree tree;
    std::string path = tree.path;
    const std::string component(200, 'd');
    int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(fd, 0);
    // A path above PATH_MAX cannot be handed to the kernel in one piece, so each level is created
    // and opened relative to the one before. Each round adds 201 bytes, so with a PATH_MAX of 4096
    // and a 25-byte root it stops after 22 levels, at 4447.
    while (path.size() <= PATH_MAX + 200) {
        ASSERT_EQ(mkdirat(fd, component.c_str(), 0755), 0);
        const int next = openat(fd, component.c_str(), O_RDONLY | O_DIRECTORY);
        // Closed before next is checked, so the old descriptor is released even if the open
        // failed.
        close(fd);
        ASSERT_GE(next, 0);
        fd = next;
        path += "/" + component;
    }
    const int file = openat(fd, "deep file", O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(file, 0);
    close(file);
    ASSERT_EQ(fsetxattr(fd, kDosAttributeXattr, "0x20", 4, 0), 0);

    const Result r = Search(path + "/*", kAll);
    ASSERT_EQ(r.rc, NO_ERROR);
    EXPECT_EQ(Names(r), (std::vector<std::string>{".", "..", "deep file"}));
    // The bit was set through the descriptor of the deepest directory, so seeing it on "." shows
    // that the search reached that very directory.
    EXPECT_EQ(r.entries.at(".").attributes, FILE_DIRECTORY | FILE_ARCHIVED);

    EXPECT_EQ(WriteAttributes(path + "/deep file", FILE_READONLY | FILE_SYSTEM).rc(), NO_ERROR);
    struct stat st {};
    // The written bits are read back through the open descriptor, independently of how
    // WriteAttributes handled the long path.
    ASSERT_EQ(fstatat(fd, "deep file", &st, 0), 0);
    EXPECT_EQ(ReadAttributes(fd, "deep file", st), FILE_READONLY | FILE_SYSTEM);
    close(fd);
}

}  // namespace

// What the callers show comes from these errors: a missing directory is a path not found, a
// missing or masked-out entry in one that exists a file not found, each naming what it is about.
TEST_F(PlatformDirectoryTest, EntriesAndDirectoriesAnswerWithTheErrorOfWhatIsMissing)
{
    // Written with its qualifier because this test stands outside the unnamed namespace, where
    // plain Result could mean either the library's template or the helper struct above.
    const platform::Result<DirEntry> plain = ReadDirectoryEntry(root + "/plain.txt", 0);
    ASSERT_TRUE(plain.ok());
    EXPECT_EQ(plain->name, "plain.txt");

    struct Case {
        std::string path;
        uint32_t mask;
        int rc;
        std::string about;
    };
    const Case cases[] = {
        {root + "/missing", 0, ERROR_FILE_NOT_FOUND, root + "/missing"},
        {root + "/xhidden", 0, ERROR_FILE_NOT_FOUND, root + "/xhidden"},
        {root + "/nodir/x", 0, ERROR_PATH_NOT_FOUND, root + "/nodir"},
        {root + "/plain.txt/x", 0, ERROR_PATH_NOT_FOUND, root + "/plain.txt"},
    };
    // A mask of 0 keeps hidden entries out, so "xhidden" is answered like a name that does not
    // exist. When the directory part is at fault the error names that part: for "nodir/x" it is
    // "nodir", not the whole path.
    for (const Case& c : cases) {
        const platform::Result<DirEntry> entry = ReadDirectoryEntry(c.path, c.mask);
        ASSERT_FALSE(entry.ok()) << c.path;
        EXPECT_EQ(entry.error().rc, c.rc) << c.path;
        EXPECT_EQ(entry.error().path, c.about) << c.path;
    }

    const platform::Result<UniqueFd> opened = OpenDirectory(root + "/subdir");
    ASSERT_TRUE(opened.ok());
    struct stat st {};
    ASSERT_EQ(fstat(opened->get(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    const platform::Result<UniqueFd> missing = OpenDirectory(root + "/nodir");
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error().rc, ERROR_PATH_NOT_FOUND);
    // The error keeps the system's errno beside the translated code.
    EXPECT_EQ(missing.error().err, ENOENT);
}
