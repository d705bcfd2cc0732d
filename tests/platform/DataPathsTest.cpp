/*
 * Checks how the program works out its data directory and the files in it, and the path helpers
 * beside that. A value, given directly or read from a profile, is split into a data directory, a
 * program directory and the data and help file paths, and one test turns that result into a help
 * search list. The environment and the working directory belong to the whole process, so the tests
 * that depend on them set them before resolving anything. Paths are compared as raw bytes, so
 * names that are not UTF-8 must come through unchanged.
 */
#include "ScopedEnv.h"
#include "platform/DataPaths.h"
#include "platform/PathText.h"
#include "platform/Profile.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string PathIn(const QTemporaryDir& dir, const char* name)
{
    return QFile::encodeName(dir.filePath(QString::fromUtf8(name))).toStdString();
}

TEST(PlatformDataPathsTest, SplitKeepsTheDirectoryPart)
{
    struct Case {
        std::string value, dataDirectory, programDirectory;
    } cases[] = {
        {"/opt/vandrel/", "/opt/vandrel/", "/opt/vandrel"},
        {"/opt/tools", "/opt/", "/opt"},  // no trailing '/': the last component is dropped
        {"/", "/", "/"},
        {std::string("/data/\xFF\x01 x/"), std::string("/data/\xFF\x01 x/"), std::string("/data/\xFF\x01 x")},
    };
    // For "/opt/tools" the last component goes, so the data directory is "/opt/", the program
    // directory "/opt" and the data file "/opt/VDL.VDL". The data directory keeps its final '/',
    // which is why file names can be appended directly.
    for (const Case& c : cases) {
        const platform::DataPaths paths = platform::DataPathsFromValue(c.value);
        EXPECT_EQ(paths.dataDirectory, c.dataDirectory) << c.value;
        EXPECT_EQ(paths.programDirectory, c.programDirectory) << c.value;
        EXPECT_EQ(paths.dataFilePath, c.dataDirectory + "VDL.VDL") << c.value;
        EXPECT_EQ(paths.helpPath, c.dataDirectory + "VDL.HLP") << c.value;
    }
}

TEST(PlatformDataPathsTest, RelativeValueIsPinnedToTheWorkingDirectory)
{
    QTemporaryDir dir;
    char old[4096];
    ASSERT_NE(getcwd(old, sizeof old), nullptr);
    ASSERT_EQ(chdir(PathIn(dir, "").c_str()), 0);
    const platform::DataPaths paths = platform::DataPathsFromValue("sub/");
    // Go back before any later check can end the test, since the working directory is shared by
    // the whole process and this one is deleted with dir.
    ASSERT_EQ(chdir(old), 0);
    char real[4096];
    // The temporary path may lead through a symbolic link, while the working directory is reported
    // resolved, so the expected value is resolved too.
    ASSERT_NE(realpath(PathIn(dir, "").c_str(), real), nullptr);
    EXPECT_EQ(paths.dataDirectory, std::string(real) + "/sub/");
}

TEST(PlatformDataPathsTest, ProfileValueElseXdgDataHome)
{
    QTemporaryDir dir;
    ScopedEnv env;
    env.set("XDG_DATA_HOME", PathIn(dir, "share").c_str());
    platform::Profile profile(PathIn(dir, "profile.ini"));

    platform::DataPaths paths = platform::ResolveDataPaths(profile);
    EXPECT_EQ(paths.dataDirectory, PathIn(dir, "share/vandrel/"));
    EXPECT_EQ(paths.dataFilePath, PathIn(dir, "share/vandrel/VDL.VDL"));
    struct stat st {};
    EXPECT_NE(stat(PathIn(dir, "share/vandrel").c_str(), &st), 0);  // not created by resolving

    const std::string stored = std::string("/srv/d\xE9j\xE0/");  // Latin-1 bytes, not UTF-8
    ASSERT_TRUE(profile.writeString("VDL", "Path", stored));
    // A second Profile on the same file reads the value back, and the stored path now wins over
    // XDG_DATA_HOME, which is still set.
    paths = platform::ResolveDataPaths(platform::Profile(PathIn(dir, "profile.ini")));
    EXPECT_EQ(paths.dataDirectory, stored);
    EXPECT_EQ(paths.dataFilePath, stored + "VDL.VDL");

    env.set("XDG_DATA_HOME", nullptr);
    env.set("HOME", PathIn(dir, "home").c_str());
    EXPECT_EQ(platform::DefaultDataDirectory(), PathIn(dir, "home/.local/share/vandrel/"));
}

TEST(PlatformDataPathsTest, HelpSearchPathStartsWithDataDirectory)
{
    ScopedEnv env;
    // One entry ends in '/', one is relative and must be dropped, and /usr/share comes twice but
    // may appear once in the result.
    env.set("XDG_DATA_DIRS", "/usr/share/:relative:/opt/share:/usr/share");
    const platform::DataPaths paths = platform::DataPathsFromValue("/home/u/vdl/");
    // Last, beside the program: this test runs from the build directory, as the program does.
    EXPECT_EQ(platform::ProgramPath(), VDL_BUILD_DIR "/tests_platform");
    const std::string build = VDL_BUILD_DIR "/share/vandrel/";
    const std::string prefix = platform::ParentDirectory(VDL_BUILD_DIR) + "/share/vandrel/";
    EXPECT_EQ(platform::HelpSearchPath(paths),
              (std::vector<std::string>{"/home/u/vdl/", "/usr/share/vandrel/", "/opt/share/vandrel/", build, prefix}));
    // Without the variable the XDG defaults apply, /usr/local/share before /usr/share.
    env.set("XDG_DATA_DIRS", nullptr);
    EXPECT_EQ(platform::HelpSearchPath(paths), (std::vector<std::string>{"/home/u/vdl/", "/usr/local/share/vandrel/",
                                                                         "/usr/share/vandrel/", build, prefix}));
}

TEST(PlatformDataPathsTest, EnsureDirectoryCreatesEveryLevel)
{
    QTemporaryDir dir;
    const std::string deep = PathIn(dir, "a/b//c/");
    EXPECT_TRUE(platform::EnsureDirectory(deep));
    struct stat st {};
    ASSERT_EQ(stat(PathIn(dir, "a/b/c").c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_TRUE(platform::EnsureDirectory(deep));  // existing is fine

    QFile file(dir.filePath("file"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    const platform::Result<void> onFile = platform::EnsureDirectory(PathIn(dir, "file"));
    ASSERT_FALSE(onFile.ok());
    EXPECT_EQ(onFile.error().err, ENOTDIR);
    // A regular file in the middle of the path cannot become a directory, and an empty path is
    // refused too.
    EXPECT_FALSE(platform::EnsureDirectory(PathIn(dir, "file/sub")));
    EXPECT_FALSE(platform::EnsureDirectory(""));
}

}  // namespace

namespace {

TEST(PlatformPathTextTest, ParentDirectoryAndTrailingSlashes)
{
    // A trailing or doubled '/' does not count as a component, the root is its own parent, and a
    // bare or empty name has the parent ".".
    const std::pair<std::string, std::string> parents[] = {
        {"/a/b", "/a"}, {"/a/b/", "/a"}, {"/a//b", "/a"}, {"/a", "/"}, {"/", "/"}, {"name", "."}, {"", "."}};
    for (const auto& [path, parent] : parents) EXPECT_EQ(platform::ParentDirectory(path), parent) << path;
    EXPECT_EQ(platform::StripTrailingSlashes("/x///"), "/x");
    EXPECT_EQ(platform::StripTrailingSlashes("///"), "/");
}

}  // namespace
