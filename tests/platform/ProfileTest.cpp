/*
 * Checks reading and writing of an INI-style settings store made of one user file and a list of
 * system files. Values are written through a Profile and then read back either through it, which
 * tests escaping and lookup order, or as raw file text, which tests the layout on disk. Lookups
 * try the user file first and then the system files, while writes go to the user file alone. Each
 * test works in its own temporary directory, and the test of the standard locations points the
 * environment variables there too.
 */
#include "ScopedEnv.h"
#include "fixtures/DataFileBuilder.h"
#include "platform/PathText.h"
#include "platform/Profile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <cerrno>
#include <climits>
#include <sys/stat.h>
#include <thread>

using platform::Profile;

namespace {

// Takes the name as UTF-8 and returns the path in the encoding the system calls expect, so it can
// be given to both Profile and functions such as stat.
std::string PathIn(const QTemporaryDir& dir, const char* name)
{
    return QFile::encodeName(dir.filePath(QString::fromUtf8(name))).toStdString();
}

// Replaces the whole file. An ASSERT in a helper leaves only the helper: the calling test is
// marked as failed but runs on. The directory must exist already.
void WriteText(const std::string& path, const std::string& content)
{
    QFile file(QFile::decodeName(path.c_str()));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content.data(), qint64(content.size()));
}

// A file that cannot be opened reads as an empty string, so a comparison with non-empty text also
// proves that the file exists.
std::string ReadText(const std::string& path)
{
    QFile file(QFile::decodeName(path.c_str()));
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll().toStdString();
}

// dir must stay declared before the two paths: members are initialised in order of declaration,
// and both paths are built from it.
class PlatformProfileTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    std::string userFile = PathIn(dir, "home/vandrel/profile.ini");  // directory not there yet
    std::string systemFile = PathIn(dir, "system.ini");
};

TEST_F(PlatformProfileTest, ByteValuesRoundTripThroughTheFile)
{
    // The value with a zero byte needs its explicit length of 8, as the plain literal would end
    // after "with". The third value contains text that looks like an escape and must come back as
    // those same characters, so backslashes need escaping too.
    const std::string values[] = {
        std::string("/data/caf\xC3\xA9/"),            // UTF-8 stays readable
        std::string("/data/\xFF\xFE\x80name/"),       // not UTF-8
        std::string("a\\b\\x41"),                     // backslashes that look like escapes
        std::string("  leading and trailing  "),
        std::string("line1\nline2\r\tend"),
        std::string("with\0nul", 8),
        std::string("key=value;#[x]"),
        std::string("\xE2\x82"),                      // cut UTF-8 sequence
        std::string(),
    };
    {
        Profile writer(userFile);
        for (size_t i = 0; i < std::size(values); ++i)
            ASSERT_TRUE(writer.writeString("VDL", "Key" + std::to_string(i), values[i])) << i;
    }
    Profile reader(userFile);  // a fresh object reads only the file
    for (size_t i = 0; i < std::size(values); ++i)
        EXPECT_EQ(reader.queryString("VDL", "Key" + std::to_string(i)), values[i]) << i;

    // Looks at the raw file: the byte FF must not appear in it as such, whereas valid UTF-8 is
    // stored as it is and can be read in an editor.
    const std::string text = ReadText(userFile);
    EXPECT_EQ(text.find('\xFF'), std::string::npos);
    EXPECT_NE(text.find("caf\xC3\xA9"), std::string::npos);
}

// The names contain the characters that give a line its structure: brackets, the equals sign,
// comment marks and blanks at the edges. All pairs are written before the first is read, and each
// value is made of its own names, so two entries that run together would show.
TEST_F(PlatformProfileTest, OddApplicationAndKeyNamesRoundTrip)
{
    Profile profile(userFile);
    const std::pair<std::string, std::string> names[] = {
        {"App]x", "k=ey"}, {"[App", ";comment-like"}, {" spaced ", "#hash"}, {"A", " "}};
    for (const auto& [app, key] : names) ASSERT_TRUE(profile.writeString(app, key, app + key));
    for (const auto& [app, key] : names) EXPECT_EQ(profile.queryString(app, key), app + key) << app << key;
    // A header for "App]x" cut at its first bracket would show up as a section "App".
    EXPECT_EQ(profile.queryString("App", "x"), std::nullopt);
}

TEST_F(PlatformProfileTest, EmptyKeyIsRefusedAndLeavesTheFileAlone)
{
    Profile profile(userFile);
    ASSERT_TRUE(profile.writeString("VDL", "k", "1"));
    const std::string before = ReadText(userFile);
    // Asks twice to show that the first refusal leaves nothing behind that changes the second
    // answer.
    for (int i = 0; i < 2; ++i) {
        const platform::Result<void> refused = profile.writeString("VDL", "", "v");
        ASSERT_FALSE(refused.ok());
        EXPECT_EQ(refused.error().err, EINVAL);
    }
    EXPECT_EQ(ReadText(userFile), before);
    EXPECT_EQ(profile.queryString("VDL", ""), std::nullopt);
}

TEST_F(PlatformProfileTest, UserValueWinsOverSystemValue)
{
    WriteText(systemFile, "[PM_National]\nsDate=.\niDate=1\n");
    // The first system file does not exist. It must be passed over without ending the search.
    Profile profile(userFile, {PathIn(dir, "missing.ini"), systemFile});
    EXPECT_EQ(profile.queryString("PM_National", "sDate"), ".");
    ASSERT_TRUE(profile.writeString("PM_National", "sDate", "-"));
    EXPECT_EQ(profile.queryString("PM_National", "sDate"), "-");
    // The lookup falls back key by key: the user file now has this section but not this key, so
    // the system value still counts.
    EXPECT_EQ(profile.queryString("PM_National", "iDate"), "1");
    EXPECT_EQ(ReadText(systemFile), "[PM_National]\nsDate=.\niDate=1\n");  // never written

    ASSERT_TRUE(profile.removeKey("PM_National", "sDate"));
    EXPECT_EQ(profile.queryString("PM_National", "sDate"), ".");  // the system value shows again
    // Removing a key that is not there counts as success, because the wanted state is already
    // reached.
    EXPECT_TRUE(profile.removeKey("PM_National", "absent"));
}

TEST_F(PlatformProfileTest, WriteKeepsOtherContentAndReplacesInPlace)
{
    QDir().mkpath(QFile::decodeName(PathIn(dir, "home/vandrel").c_str()));
    // The duplicate Path, the comment and the line without an equals sign show what a write does
    // to content it did not create.
    WriteText(userFile, "; my notes\n[VDL]\nPath=/old/\nOther=1\nPath=/dup/\n\n[Else]\nk=v\ngarbage line\n");
    chmod(userFile.c_str(), 0640);
    Profile profile(userFile);
    ASSERT_TRUE(profile.writeString("VDL", "Path", "/new/"));
    ASSERT_TRUE(profile.writeString("VDL", "Added", "2"));
    ASSERT_TRUE(profile.writeString("Third", "t", "3"));
    // The first Path takes the new value in its old place and the duplicate goes, so one value is
    // left. Added lands at the end of its section, before the blank line, and Third starts a new
    // section at the end of the file. Comment and garbage line stay.
    EXPECT_EQ(ReadText(userFile),
              "; my notes\n[VDL]\nPath=/new/\nOther=1\nAdded=2\n\n[Else]\nk=v\ngarbage line\n\n[Third]\nt=3\n");
    struct stat st {};
    ASSERT_EQ(stat(userFile.c_str(), &st), 0);
    // The file is replaced by a new one, so the mode has to be carried over; 0640 would otherwise
    // be lost.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    // Only the profile is left in the directory: the temporary file was renamed over it.
    EXPECT_EQ(QDir(QFile::decodeName(PathIn(dir, "home/vandrel").c_str())).entryList(QDir::Files),
              QStringList{"profile.ini"});
}

TEST_F(PlatformProfileTest, DamagedFileIsReadAsFarAsItIsSound)
{
    // Holds lines without a key or an equals sign, a key before any section, and a header without
    // its closing bracket. The sound header after them ends in CR LF and must still be recognised.
    std::string junk = "\x01\x02[broken\nnoequals\n=novalue\nbefore=section\n[VDL\n[VDL]\r\n";
    junk += "  Path  =  /x/  \r\n";
    // The length of 8 takes in the literal's own terminator, so the line ends in a zero byte as
    // well.
    junk += std::string("\0\xFF\xFE=\\x4", 8);
    junk += "\nTail=\\x4\n[]\nlast=\\";  // cut escapes at the ends of values
    WriteText(systemFile, junk);
    Profile profile(userFile, {systemFile});
    EXPECT_EQ(profile.queryString("VDL", "Path"), "/x/");
    EXPECT_EQ(profile.queryString("VDL", "Tail"), "\\x4");
    EXPECT_EQ(profile.queryString("", "last"), "\\");
    // A key before the first header belongs to no section, not even to the one with the empty name
    // that "[]" opens.
    EXPECT_EQ(profile.queryString("", "before"), std::nullopt);
    EXPECT_EQ(profile.queryString("VDL", "noequals"), std::nullopt);

    // A FIFO in the user file's place reads as empty instead of holding start-up.
    ASSERT_TRUE(QDir().mkpath(QFile::decodeName(platform::ParentDirectory(userFile).c_str())));
    // Declared outside the lambda so that the answer can be checked after the timed call. The FIFO
    // counts as an empty user file, so the value comes from the system file.
    std::optional<std::string> path;
    EXPECT_TRUE(fixtures::ReturnsWithFifoAt(userFile, [&] { path = profile.queryString("VDL", "Path"); }));
    EXPECT_EQ(path, "/x/");
}

TEST_F(PlatformProfileTest, QueryIntParsesLeadingNumber)
{
    WriteText(systemFile,
              "[A]\nzero=0\nneg=-1\nplain=2000\nsuffix=42ms\nspace=  7 \nword=abc\nempty=\nhuge=99999999999\n"
              "tiny=-99999999999\nsign=-\n");
    Profile profile(userFile, {systemFile});
    // The fallback of -5 occurs nowhere in the file, so it can only mean that no number was found.
    // "42ms" gives 42, a lone minus sign has no digits and gives -5, and numbers beyond the range
    // of int stop at INT_MAX or INT_MIN instead of wrapping.
    const std::pair<const char*, int> cases[] = {
        {"zero", 0},    {"neg", -1},         {"plain", 2000},       {"suffix", 42},    {"space", 7},
        {"word", -5},   {"empty", -5},       {"missing", -5},       {"huge", INT_MAX}, {"tiny", INT_MIN},
        {"sign", -5},
    };
    for (const auto& [key, expected] : cases) EXPECT_EQ(profile.queryInt("A", key, -5), expected) << key;
}

TEST_F(PlatformProfileTest, FailedWriteReportsFailureAndKeepsOldFile)
{
    // The user file's directory cannot be created: a plain file is in the way.
    WriteText(PathIn(dir, "blocker"), "x");
    Profile profile(PathIn(dir, "blocker/vandrel/profile.ini"));
    EXPECT_FALSE(profile.writeString("VDL", "Path", "/x/"));
    EXPECT_EQ(ReadText(PathIn(dir, "blocker")), "x");
}

// Renaming a new file over the link's own name would replace the link by a plain file and leave
// real.ini at its old value. The write therefore has to go to the file behind the link.
TEST_F(PlatformProfileTest, WriteThroughSymlinkKeepsTheLink)
{
    WriteText(PathIn(dir, "real.ini"), "[A]\nk=1\n");
    ASSERT_EQ(symlink(PathIn(dir, "real.ini").c_str(), PathIn(dir, "link.ini").c_str()), 0);
    Profile profile(PathIn(dir, "link.ini"));
    ASSERT_TRUE(profile.writeString("A", "k", "2"));
    struct stat st {};
    // lstat looks at the link itself, where stat would report the file it points to.
    ASSERT_EQ(lstat(PathIn(dir, "link.ini").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(ReadText(PathIn(dir, "real.ini")), "[A]\nk=2\n");
}

TEST_F(PlatformProfileTest, UserProfileFollowsXdgDirectories)
{
    ScopedEnv env;
    env.set("XDG_CONFIG_HOME", PathIn(dir, "cfg").c_str());
    // The list is searched in its given order. A relative entry is dropped, and the trailing slash
    // on the last one must not lead to a double slash in the result.
    env.set("XDG_CONFIG_DIRS", (PathIn(dir, "sys1") + ":relative/ignored:" + PathIn(dir, "sys2") + "/").c_str());
    Profile profile = Profile::user();
    EXPECT_EQ(profile.userFile(), PathIn(dir, "cfg/vandrel/profile.ini"));
    EXPECT_EQ(profile.systemFiles(), (std::vector<std::string>{PathIn(dir, "sys1/vandrel/profile.ini"),
                                                               PathIn(dir, "sys2/vandrel/profile.ini")}));

    // An empty variable counts like an unset one, so the paths fall back to $HOME/.config and
    // /etc/xdg.
    env.set("XDG_CONFIG_HOME", "");
    env.set("XDG_CONFIG_DIRS", nullptr);
    env.set("HOME", PathIn(dir, "h").c_str());
    // The paths are worked out when user() is called, so the changed environment needs a new
    // object.
    profile = Profile::user();
    EXPECT_EQ(profile.userFile(), PathIn(dir, "h/.config/vandrel/profile.ini"));
    EXPECT_EQ(profile.systemFiles(), std::vector<std::string>{"/etc/xdg/vandrel/profile.ini"});
}

// Four threads add ten keys each through one shared object. A write has to keep the rest of the
// file, so two overlapping writes that start from the same old content would lose one of the keys.
TEST_F(PlatformProfileTest, ConcurrentWritersLoseNoKey)
{
    Profile profile(userFile);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 10; ++i)
                EXPECT_TRUE(profile.writeString("T", std::to_string(t) + "." + std::to_string(i), "v"));
        });
    // All writers must be done before the check below, which expects each of the 40 keys, "0.0" to
    // "3.9".
    for (auto& thread : threads) thread.join();
    for (int t = 0; t < 4; ++t)
        for (int i = 0; i < 10; ++i)
            EXPECT_EQ(profile.queryString("T", std::to_string(t) + "." + std::to_string(i)), "v");
}

}  // namespace
