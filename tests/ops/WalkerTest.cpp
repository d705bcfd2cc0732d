// The copy, move and delete walkers on real trees in a temporary directory, with a scripted
// host in place of the dialogs and message boxes.
#include "ops/Walker.h"
#include "platform/FileService.h"
#include "platform/ReturnCodes.h"
#include "ScriptedHost.h"
#include "TempTreeFixture.h"
#include "fixtures/FileContents.h"
#include "fixtures/RemoveTree.h"
#include "resources/VDL.h"
#include "core/TextHelpers.h"
#include "shell/OperationMessages.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/types.h>
#include <vector>

using namespace ops;

namespace {

using fixtures::PathExists;
using fixtures::Tree;
using fixtures::ReadFile;
using fixtures::WriteFile;

using fixtures::ScriptedHost;
using fixtures::Asked;

// Each test runs the walkers on real files below root and checks three things: what is left on
// disk, what the scripted host was asked, and what the walk state holds afterwards. Host, state
// and options are members, so settings made in a test apply to its later calls, and an answer or
// abort kept in the state carries over too.
class WalkerTest : public fixtures::TempTreeFixture {
protected:
    // src/project with a dot-directory, an odd name and a nested level.
    void MakeProject()
    {
        // Leaves eight entries below project: three directories and five files. Parents are made
        // before their children, since mkdir makes one level at a time. A test may call this again
        // once the project has been moved away or deleted.
        const std::string p = root + "/src/project";
        ::mkdir(p.c_str(), 0755);
        ::mkdir((p + "/.git").c_str(), 0755);
        ::mkdir((p + "/sub").c_str(), 0755);
        ::mkdir((p + "/sub/deeper").c_str(), 0755);
        WriteFile(p + "/.git/HEAD", "ref");
        // The space, the line feed and a byte that is not valid UTF-8 show that names pass through
        // as raw bytes.
        WriteFile(p + "/a b\n\xff.txt", "odd");
        WriteFile(p + "/sub/one", "1");
        WriteFile(p + "/sub/deeper/two", "2");
        WriteFile(p + "/.hidden", "h");
    }
    ItemResult Run(Operation op, const std::string& path, bool isDirectory, const std::string& destination = {})
    {
        // The Walk is new for each call but works on the fixture's state, so a flag such as
        // forceDelete stays set for the next Run.
        Walk walk{host, state, options};
        return ProcessItem(walk, op, path, isDirectory, destination);
    }

    ScriptedHost host;
    // Declared before state, which is given its address; members are initialised in order of
    // declaration.
    std::atomic<bool> cancel{false};
    WalkState state{&cancel};
    WalkOptions options;
};

TEST_F(WalkerTest, CopyingATreeTakesEverythingDotNamesIncluded)
{
    MakeProject();
    // The destination ends in a slash, so the item keeps its own name below it: /dst/ becomes
    // /dst/project.
    const ItemResult result = Run(Operation::Copy, root + "/src/project", true, root + "/dst/");
    EXPECT_TRUE(result.done);
    EXPECT_EQ(result.target, root + "/dst/project");
    EXPECT_EQ(Tree(root + "/dst/project"), Tree(root + "/src/project"));
    // The count keeps the comparison above from passing on two empty trees.
    EXPECT_EQ(Tree(root + "/dst/project").size(), 8u);
    EXPECT_TRUE(host.messages.empty());
    // The top directory is reported first, because it must exist before anything can be put in it.
    EXPECT_EQ(host.infos.front(), "CREATED directory " + root + "/dst/project");
}

TEST_F(WalkerTest, CopyingADirectoryIntoItselfIsRefusedBeforeAnythingIsWritten)
{
    MakeProject();
    // Taken over the whole of src, so that even an empty directory left by a half-started copy
    // would show as a difference.
    const auto before = Tree(root + "/src");
    const ItemResult result = Run(Operation::Copy, root + "/src/project", true, root + "/src/project/sub/");
    EXPECT_FALSE(result.done);
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].code, 6004);
    EXPECT_EQ(Tree(root + "/src"), before);
}

// A directory of the same name at the target is reused at every level; a file the user keeps
// at the target (Ignore) stays in the source with its directory.
TEST_F(WalkerTest, ExistingDirectoriesAreReusedAndAMoveKeepsWhatItDidNotMove)
{
    MakeProject();
    ::mkdir((root + "/dst/project").c_str(), 0755);
    ::mkdir((root + "/dst/project/sub").c_str(), 0755);
    // The one file that collides. The directories project and sub also exist at the target, but
    // they must not raise a question.
    WriteFile(root + "/dst/project/sub/one", "old");
    options.confirmReplace = true;
    host.overwriteAnswer = OverwriteAnswer::Ignore;
    const ItemResult result = Run(Operation::Move, root + "/src/project", true, root + "/dst/");
    // One file left behind is enough for the whole item to count as not done, although the rest
    // has moved.
    EXPECT_FALSE(result.done);
    EXPECT_TRUE(host.messages.empty());
    EXPECT_EQ(host.overwrites, std::vector<std::string>{root + "/src/project/sub/one"});
    EXPECT_EQ(ReadFile(root + "/dst/project/sub/one"), "old");
    EXPECT_EQ(ReadFile(root + "/src/project/sub/one"), "1");  // kept, with its directory
    EXPECT_EQ(ReadFile(root + "/dst/project/sub/deeper/two"), "2");
    // deeper was emptied and is gone, while its parent sub must stay because it still holds one.
    EXPECT_FALSE(PathExists(root + "/src/project/sub/deeper"));
    EXPECT_EQ(ReadFile(root + "/dst/project/.git/HEAD"), "ref");
}

// Within one file system a directory not yet at the target moves by one rename.
TEST_F(WalkerTest, ADirectoryMovesWithinItsFileSystemInOneStep)
{
    MakeProject();
    // Must be read before the move, as the source no longer exists afterwards.
    const auto before = Tree(root + "/src/project");
    platform::FailFileServiceCall(0, 0);
    EXPECT_TRUE(Run(Operation::Move, root + "/src/project", true, root + "/dst/").done);
    // Moving the eight entries one by one could not stay within a single call, so this limit tells
    // a rename from a walk.
    EXPECT_LE(platform::FileServiceCallsMade(), 1);
    EXPECT_EQ(Tree(root + "/dst/project"), before);
    EXPECT_FALSE(PathExists(root + "/src/project"));
}

// Links are copied, moved and deleted as links: a link to a directory is never walked through,
// so deleting it, or a tree that holds it, leaves the directory it names whole.
TEST_F(WalkerTest, LinksAreHandledAsLinksAndNeverFollowed)
{
    ::mkdir((root + "/keep").c_str(), 0755);
    WriteFile(root + "/keep/precious", "p");
    ::mkdir((root + "/src/tree").c_str(), 0755);
    ASSERT_EQ(::symlink((root + "/keep").c_str(), (root + "/src/tree/link").c_str()), 0);
    ASSERT_EQ(::symlink((root + "/keep").c_str(), (root + "/src/toplink").c_str()), 0);
    // Opening a pipe to read its data would block until a writer came, so a copy has to make a new
    // pipe instead.
    ASSERT_EQ(::mkfifo((root + "/src/tree/pipe").c_str(), 0600), 0);

    EXPECT_TRUE(Run(Operation::Copy, root + "/src/tree", true, root + "/dst/").done);
    struct stat st;
    // lstat looks at the link itself; stat would follow it and report the directory keep.
    ASSERT_EQ(::lstat((root + "/dst/tree/link").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    ASSERT_EQ(::lstat((root + "/dst/tree/pipe").c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));

    // A delete to the trash moves the tree whole. A forced one has to take it apart entry by
    // entry, which is where following a link would do harm.
    state.forceDelete = true;
    EXPECT_TRUE(Run(Operation::Delete, root + "/src/tree", true).done);
    // The caller says directory, yet the item is a link. The walker has to go by what is on disk,
    // or it would empty keep.
    EXPECT_TRUE(Run(Operation::Delete, root + "/src/toplink", true).done);  // shown as a directory
    EXPECT_FALSE(PathExists(root + "/src/tree"));
    EXPECT_FALSE(PathExists(root + "/src/toplink"));
    EXPECT_EQ(ReadFile(root + "/keep/precious"), "p");
}

TEST_F(WalkerTest, AFileIsNeverCopiedOntoItself)
{
    WriteFile(root + "/src/same", "content");
    // With confirmation on, a walker that took the file for an ordinary collision would ask about
    // replacing it. The empty overwrites list below shows that the check for the same file comes
    // first.
    options.confirmReplace = true;
    Walk walk{host, state, options};
    DelCpyMovFileSearch(walk, root + "/src/*", Operation::Copy, {}, root + "/src/");
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].code, 6009);
    EXPECT_TRUE(host.overwrites.empty());
    EXPECT_EQ(ReadFile(root + "/src/same"), "content");
}

// A name the target refuses always brings the Invalid Name dialog, also a short one; Cancel
// there stops the request.
TEST_F(WalkerTest, ARefusedNameAsksForAnother)
{
    WriteFile(root + "/src/a.txt", "x");
    // The second file is there to show that Cancel ends the request: had the walk gone on, b.txt
    // would have reached the target.
    WriteFile(root + "/src/b.txt", "y");
    Walk walk{host, state, options};
    platform::FailFileServiceCall(1, EINVAL);  // the target file system refuses the name
    DelCpyMovFileSearch(walk, root + "/src/*", Operation::Copy, {}, root + "/dst/");
    EXPECT_EQ(host.invalidNames, 1);
    EXPECT_TRUE(state.aborted());
    // The dialog takes the place of an error message, so the user does not get both for one name.
    EXPECT_TRUE(host.messages.empty());
    EXPECT_TRUE(Tree(root + "/dst").empty());
}

TEST_F(WalkerTest, AMoveWithAnIgnoredFileLeavesThatFileAndItsDirectory)
{
    MakeProject();
    ::mkdir((root + "/dst/project").c_str(), 0755);
    // Since project already exists at the target, the move cannot be one rename and has to go
    // through the entries.
    WriteFile(root + "/dst/project/.hidden", "old");
    options.confirmReplace = true;
    host.overwriteAnswer = OverwriteAnswer::Ignore;
    const ItemResult result = Run(Operation::Move, root + "/src/project", true, root + "/dst/");
    EXPECT_FALSE(result.done);
    EXPECT_EQ(host.overwrites, std::vector<std::string>{root + "/src/project/.hidden"});
    EXPECT_EQ(ReadFile(root + "/src/project/.hidden"), "h");  // not moved, not deleted
    EXPECT_EQ(ReadFile(root + "/dst/project/.hidden"), "old");
    EXPECT_EQ(ReadFile(root + "/dst/project/sub/deeper/two"), "2");
    EXPECT_FALSE(PathExists(root + "/src/project/sub"));  // emptied, removed
}

TEST_F(WalkerTest, OverwriteAnswersApplyAsTheyShould)
{
    for (const std::string name : {"a", "b", "c"}) {
        WriteFile(root + "/src/" + name, "new " + name);
        WriteFile(root + "/dst/" + name, "old " + name);
    }
    options.confirmReplace = true;
    host.overwriteAnswer = OverwriteAnswer::OverWriteAll;
    Walk walk{host, state, options};
    DelCpyMovFileSearch(walk, root + "/src/*", Operation::Copy, {}, root + "/dst/");
    EXPECT_EQ(host.overwrites.size(), 1u);  // asked once, then all replaced
    for (const std::string name : {"a", "b", "c"}) EXPECT_EQ(ReadFile(root + "/dst/" + name), "new " + name);

    // An edited name applies to that file only: the next one asks again.
    host.overwrites.clear();
    host.renameTo = root + "/dst/renamed";
    // The answer for all files is remembered in the state, so it has to be cleared before
    // questions can appear again.
    state.overwriteMode = 0;
    DelCpyMovFileSearch(walk, root + "/src/*", Operation::Copy, {}, root + "/dst/");
    EXPECT_EQ(host.overwrites.size(), 3u);
    // All three files go to the one name renamed, and the order of the directory decides which is
    // written last. So the test compares the first four characters, "new ", and not the letter
    // after them.
    EXPECT_EQ(ReadFile(root + "/dst/renamed").substr(0, 4), "new ");

    // Without "Confirm on REPLACE" nothing is asked.
    host.overwrites.clear();
    options.confirmReplace = false;
    // The targets a, b and c still exist, so each file collides again and the silence comes from
    // the option.
    Walk quiet{host, state, options};
    DelCpyMovFileSearch(quiet, root + "/src/*", Operation::Copy, {}, root + "/dst/");
    EXPECT_TRUE(host.overwrites.empty());
}

TEST_F(WalkerTest, AFullDiskAsksAndNoStopsTheRequest)
{
    for (const std::string name : {"a", "b", "c"}) WriteFile(root + "/src/" + name, name);
    Walk walk{host, state, options};
    // Answers are looked up by message code, so this No applies to the disk full question.
    host.answers[112] = vdl::MBID_NO;
    platform::FailFileServiceCall(3, ENOSPC);  // lstat, open, then the temporary file
    DelCpyMovFileSearch(walk, root + "/src/*", Operation::Copy, {}, root + "/dst/");
    // Three files were due but one message came: after No the other two are not tried.
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].code, 112);
    EXPECT_EQ(host.messages[0].rc, platform::ERROR_DISK_FULL);
    EXPECT_TRUE(state.aborted());
    EXPECT_TRUE(host.infos.empty());
    // Neither a target nor a temporary file may be left after the failure.
    EXPECT_TRUE(Tree(root + "/dst").empty());
    EXPECT_EQ(Tree(root + "/src").size(), 3u);
}

// The messages say what went wrong: a socket is a kind of file that is not copied (no I/O
// failed), and a full disk names the file that did not fit there, not the one being read.
TEST_F(WalkerTest, ASocketAndAFullDiskAreReportedForWhatTheyAre)
{
    const std::string socketPath = root + "/src/listening";
    sockaddr_un address{};
    // sun_path is a small fixed array and needs room for the closing null. A path exactly as long
    // as the array would not fit, hence >= and not >.
    if (socketPath.size() >= sizeof address.sun_path) GTEST_SKIP() << "temporary directory too deep for a socket";
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size() + 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    // bind creates the socket's entry in the directory. Closing the descriptor leaves that entry
    // in place, so it is there for the walker and is unlinked later.
    ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ::close(fd);
    // Builds the text from the recorded code, file and return code, so the wording is checked
    // along with the numbers.
    const auto shown = [&](size_t n) {
        const Asked& asked = host.messages.at(n);
        return shell::BuildOperationMessage(asked.code, asked.text, asked.rc)->text;
    };
    Walk walk{host, state, options};
    DelCpyMovFileSearch(walk, root + "/src/*", Operation::Copy, {}, root + "/dst/");
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(shown(0), core::AbbreviatePath(socketPath, 32) +
                            " is a socket or a device, and files of that kind are not copied.  RC = 50");
    EXPECT_TRUE(Tree(root + "/dst").empty());

    ::unlink(socketPath.c_str());
    WriteFile(root + "/src/read", "data");
    // Cleared so that index 0 means the message of the second copy.
    host.messages.clear();
    platform::FailFileServiceCall(3, ENOSPC);  // lstat, open, then the target
    // The target gets another name than the source, read against written, so the expected text can
    // match only if the message names the target.
    DelCpyMovFileSearch(walk, root + "/src/read", Operation::Copy, {}, root + "/dst/", "written");
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(shown(0), "Disk is either FULL or WRITE protected, file " + core::AbbreviatePath(root + "/dst/written", 32) +
                            " not processed. Do you want to continue?");
}

TEST_F(WalkerTest, DeletesGoToTheTrashAndForcedOnesForGood)
{
    MakeProject();
    WriteFile(root + "/src/file", "f");
    EXPECT_TRUE(Run(Operation::Delete, root + "/src/file", false).done);
    EXPECT_EQ(ReadFile(root + "/data/Trash/files/file"), "f");
    EXPECT_TRUE(Run(Operation::Delete, root + "/src/project", true).done);
    EXPECT_EQ(ReadFile(root + "/data/Trash/files/project/sub/deeper/two"), "2");  // whole
    EXPECT_FALSE(PathExists(root + "/src/project"));

    // The first project is now in the trash, so the forced delete needs a new one.
    MakeProject();
    state.forceDelete = true;
    EXPECT_TRUE(Run(Operation::Delete, root + "/src/project", true).done);
    EXPECT_FALSE(PathExists(root + "/src/project"));
    // The name project is already taken in the trash, so the test looks for the numbered name that
    // a second one would get there.
    EXPECT_FALSE(PathExists(root + "/data/Trash/files/project.2"));
}

TEST_F(WalkerTest, ConfirmingEachSubDirectoryKeepsThoseAnsweredNo)
{
    MakeProject();
    options.confirmSubdirectoryDelete = true;
    // Without this the tree would go to the trash whole, and there would be no subdirectories to
    // ask about.
    state.forceDelete = true;
    host.answers[6010] = vdl::MBID_NO;
    const ItemResult result = Run(Operation::Delete, root + "/src/project", true);
    EXPECT_FALSE(result.done);
    ASSERT_FALSE(host.messages.empty());
    EXPECT_EQ(host.messages.front().code, 6010);
    // A No for a directory keeps everything below it, here a file two levels down.
    EXPECT_EQ(ReadFile(root + "/src/project/sub/deeper/two"), "2");
}

TEST_F(WalkerTest, WithoutATrashTheUserIsAskedOnceAndNoKeepsTheFiles)
{
    ::mkdir((root + "/data").c_str(), 0700);
    // A plain file stands where the trash directory belongs, so the directory cannot be created.
    WriteFile(root + "/data/Trash", "not a directory");
    for (const std::string name : {"a", "b"}) WriteFile(root + "/src/" + name, name);
    Walk walk{host, state, options};
    DelCpyMovFileSearch(walk, root + "/src/*", Operation::Delete, {}, {});
    // Two files but one question: the refusal is remembered for the rest of the request.
    EXPECT_EQ(host.noTrashAsked.size(), 1u);
    EXPECT_EQ(Tree(root + "/src").size(), 2u);
    EXPECT_FALSE(state.itemSucceeded);

    // A new state forgets the earlier refusal; with the old one the changed answer below would not
    // be asked for.
    WalkState fresh{&cancel};
    Walk allowed{host, fresh, options};
    host.allowDeleteWithoutTrash = true;
    DelCpyMovFileSearch(allowed, root + "/src/*", Operation::Delete, {}, {});
    EXPECT_TRUE(Tree(root + "/src").empty());
}

TEST_F(WalkerTest, AbortStopsBeforeTheNextFile)
{
    for (const std::string name : {"a", "b", "c", "d"}) WriteFile(root + "/src/" + name, name);
    // The flag is raised from inside the walk, at the first report. The file being reported is
    // already copied, so exactly one is expected at the target.
    host.onInfo = [&](const std::string&) { cancel = true; };
    Walk walk{host, state, options};
    DelCpyMovFileSearch(walk, root + "/src/*", Operation::Copy, {}, root + "/dst/");
    EXPECT_EQ(Tree(root + "/dst").size(), 1u);
}

TEST_F(WalkerTest, LongNamesTravelInTheirAttribute)
{
    // The value is two marker bytes, the length in two bytes with the low one first, then the
    // text: 2 + 2 + 4 = 8. The size is passed because the zero byte would otherwise end the string
    // early.
    EXPECT_EQ(EncodeAsciiEa("name"), std::string("\xFD\xFF\x04\x00name", 8));
    std::string text;
    EXPECT_TRUE(DecodeAsciiEa(EncodeAsciiEa("a long name.text"), text));
    EXPECT_EQ(text, "a long name.text");
    // The length says 9 but five bytes follow, so decoding must fail and not read beyond the
    // buffer.
    EXPECT_FALSE(DecodeAsciiEa(std::string("\xFD\xFF\x09\x00short", 9), text));  // length past the end
    // AUTOEXEC.BAT is the limit with 8 and 3 characters. LONGERNAME has 10 before the dot and html
    // has 4 after it, so both fail; a name without an extension fits.
    for (const auto& [name, fits] : std::vector<std::pair<std::string, bool>>{
             {"README", true}, {"AUTOEXEC.BAT", true}, {"LONGERNAME.TXT", false}, {"a.html", false}, {"noext", true}})
        EXPECT_EQ(FitsEightDotThree(name), fits) << name;

    const std::string file = root + "/src/f";
    WriteFile(file, "x");
    // Some file systems do not store user attributes. The checks above need none and have already
    // run.
    if (SetEA(file, ".LONGNAME", "the original name.txt") != platform::NO_ERROR)
        GTEST_SKIP() << "no user extended attributes here";
    std::string buffer;
    // 21 is the length of the text alone, without the four bytes in front of it.
    EXPECT_EQ(GetEA(".longname", file, buffer), 21);  // names compare ignoring case
    EXPECT_EQ(buffer, "the original name.txt");
    options.saveLongNames = true;
    Walk walk{host, state, options};
    DelCpyMovFileSearch(walk, root + "/src/*", Operation::Copy, {}, root + "/dst/");
    // The copy is named after the attribute and not after the source file f.
    EXPECT_EQ(ReadFile(root + "/dst/the original name.txt"), "x");
}

}  // namespace
