// The program binary restarted for real on an X display of the test's own (Xvfb), driven with
// keys (xdotool) as a user drives it: Save Setup and Exit, then a new start, twice.
#include "core/DataFile.h"
#include "core/SetupRecord.h"
#include "fixtures/DataFileBuilder.h"
#include "fixtures/ProgramProcess.h"
#include "fixtures/RemoveTree.h"
#include "resources/VDL.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <optional>
#include <utility>
#include <vector>

namespace {

// An X server on a display no one else uses, stopped with the test.
class XServer {
public:
    ~XServer()
    {
        if (server_.state() == QProcess::NotRunning) return;
        server_.terminate();
        if (!server_.waitForFinished(10000)) server_.kill();
        server_.waitForFinished(5000);
    }
    // False when Xvfb or xdotool is missing or the server does not come up.
    bool start()
    {
        if (QStandardPaths::findExecutable("Xvfb").isEmpty() || QStandardPaths::findExecutable("xdotool").isEmpty())
            return false;
        // -displayfd: the server picks a free display and writes its number once it listens.
        server_.start("Xvfb", {"-displayfd", "1", "-screen", "0", "1280x1000x24", "-nolisten", "tcp", "-noreset"});
        if (!server_.waitForStarted(10000)) return false;
        QElapsedTimer waited;
        waited.start();
        while (!server_.canReadLine() && server_.state() == QProcess::Running && waited.elapsed() < 30000)
            server_.waitForReadyRead(200);
        display_ = ":" + QString::fromLatin1(server_.readLine()).trimmed();
        return display_.size() > 1;
    }
    const QString& display() const { return display_; }
    // A client that comes just after the server wrote its number is at times turned away: the
    // server is up once it answers.
    bool answers() const
    {
        return QTest::qWaitFor([this] { return xdotool({"getdisplaygeometry"}, 10000).has_value(); }, 30000);
    }

    // xdotool's output, or nothing when it failed or did not end within `ms` (--sync waits).
    std::optional<QString> xdotool(const QStringList& args, int ms = 30000) const
    {
        QProcess tool;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DISPLAY", display_);
        tool.setProcessEnvironment(env);
        tool.start("xdotool", args);
        if (!tool.waitForFinished(ms)) {
            tool.kill();
            tool.waitForFinished(5000);
            return std::nullopt;
        }
        if (tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0) return std::nullopt;
        return QString::fromLatin1(tool.readAllStandardOutput()).trimmed();
    }

private:
    QProcess server_;
    QString display_;
};

// The test programs' own suppressions (tests/test_main.cpp) hold for the program they start:
// on a display, Qt's D-Bus and pooled threads and the X connection's reading thread meet the
// program's objects inside the uninstrumented Qt libraries too.
#if defined(__SANITIZE_THREAD__)
extern "C" const char* __tsan_default_suppressions();
#endif
#if defined(__SANITIZE_ADDRESS__)
extern "C" const char* __lsan_default_suppressions();
#endif

using Blocks = std::vector<std::pair<uint16_t, std::string>>;

class RestartTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!x.start()) GTEST_SKIP() << "no Xvfb and xdotool to run the program on a display";
        ASSERT_TRUE(x.answers()) << "the X server on " << x.display().toStdString() << " does not answer";
        ASSERT_TRUE(home.isValid());
        for (const char* d : {"Documents", "Music", "Projects/alpha/src", "data/vandrel", "config/vandrel", "nothing"})
            ASSERT_TRUE(QDir().mkpath(home.path() + "/" + d));
        // No product information over the windows that get the keys.
        QFile profile(home.path() + "/config/vandrel/profile.ini");
        ASSERT_TRUE(profile.open(QIODevice::WriteOnly));
        profile.write("[PM_ControlPanel]\nLogoDisplayTime=0\n");
    }
    void TearDown() override
    {
        if (program.state() != QProcess::NotRunning) {
            program.kill();
            program.waitForFinished(10000);
        }
        if (home.isValid()) fixtures::RemoveTree(QFile::encodeName(home.path()).toStdString());
    }
    std::string path(const char* relative) const { return QFile::encodeName(home.path() + "/" + relative).toStdString(); }
    QString dataFile() const { return home.path() + "/data/vandrel/VDL.VDL"; }
    // A sanitizer's suppressions handed to the started program through its options variable.
    void passSuppressions(QProcessEnvironment& env, const char* variable, const char* file, const char* list) const
    {
        QFile suppressions(home.path() + "/" + file);
        EXPECT_TRUE(suppressions.open(QIODevice::WriteOnly));
        suppressions.write(list);
        suppressions.close();
        env.insert(variable, env.value(variable) + " suppressions=" + suppressions.fileName());
    }

    // Starts the program with no help file on $XDG_DATA_DIRS and returns its main window once
    // shown. The help file beside the program is found: its failure box would come first.
    QString start()
    {
        QProcessEnvironment env = fixtures::ProgramEnvironment(home.path(), home.path() + "/nothing");
        env.insert("QT_QPA_PLATFORM", "xcb");
        env.insert("DISPLAY", x.display());
#if defined(__SANITIZE_THREAD__)
        passSuppressions(env, "TSAN_OPTIONS", "tsan.supp", __tsan_default_suppressions());
#endif
#if defined(__SANITIZE_ADDRESS__)
        passSuppressions(env, "LSAN_OPTIONS", "lsan.supp", __lsan_default_suppressions());
#endif
        program.setProcessEnvironment(env);
        program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        program.start(QStringLiteral(VDL_BUILD_DIR "/vandrel"), {});
        EXPECT_TRUE(program.waitForStarted(10000));
        const std::optional<QString> found = x.xdotool({"search", "--sync", "--onlyvisible", "--name", "^Vandrel$"});
        EXPECT_TRUE(found.has_value()) << "no main window";
        EXPECT_FALSE(x.xdotool({"search", "--name", "Help Creation Error"}, 10000).has_value());
        return found ? found->section('\n', 0, 0) : QString();
    }
    void keys(const QString& window, const QStringList& names)
    {
        ASSERT_TRUE(x.xdotool({"windowfocus", "--sync", window}).has_value());
        ASSERT_TRUE(x.xdotool(QStringList{"key", "--delay", "40"} + names).has_value());
    }
    // Ctrl+S, waiting for the file it writes.
    void saveSetup(const QString& window)
    {
        QFile::remove(dataFile());
        keys(window, {"ctrl+s"});
        EXPECT_TRUE(QTest::qWaitFor([&] { return QFile::exists(dataFile()); }, 20000)) << "Save Setup wrote nothing";
    }
    // F3 and Yes: the program ends normally.
    void exitProgram(const QString& window)
    {
        keys(window, {"F3"});
        const std::optional<QString> box = x.xdotool({"search", "--sync", "--onlyvisible", "--name", "^Vandrel - EXIT$"});
        ASSERT_TRUE(box.has_value()) << "no Exit question";
        keys(box->section('\n', 0, 0), {"Return"});
        ASSERT_TRUE(program.waitForFinished(30000));
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.exitCode(), 0);
    }
    Blocks saved() const
    {
        const core::DataFileContents contents = core::ReadDataFile(QFile::encodeName(dataFile()).toStdString());
        EXPECT_TRUE(contents.fromFile);
        Blocks out;
        for (const core::DataFileBlock& b : contents.blocks) out.emplace_back(b.BlockType, b.Text);
        return out;
    }

    XServer x;
    QTemporaryDir home;
    QProcess program;
};

// After a save and an exit, the next start shows the drive and the directory that were
// selected (the save keeps them whatever the save mode), and the file windows that the save
// mode keeps; the start after that again.
TEST_F(RestartTest, TheTreeAndTheWindowsTheSaveModeKeepsComeBack)
{
    namespace at = fixtures::setup_at;
    namespace blk = fixtures::block_at;
    struct Case {
        const char* name;
        uint16_t mode;
    };
    const Case cases[] = {
        {"None: Save Setup after a first start", 0},
        {"Windows", core::OPT_SAVE_WINDOWS},
        {"Windows + Contents", core::OPT_SAVE_WINDOWS_CONTENTS},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(dataFile());
        Blocks expected = {{vdl::DIRBOXRECORD, path("")}};
        if (c.mode != 0) {
            fixtures::DataFileBuilder b;
            b.setup().u16(at::OptionFlags, c.mode).text(at::DefaultMask, "*").u32(at::MaxOpenWindows, 20);
            b.setup().u16(at::MainX, 20).u16(at::MainY, 20).u16(at::MainWidth, 900).u16(at::MainHeight, 700);
            b.addBlock(vdl::DRVBOXRECORD).text(blk::Text, "/");
            b.addBlock(vdl::DIRBOXRECORD).text(blk::Text, path("Projects/alpha"));
            for (const char* d : {"Documents", "Music"})
                b.addBlock(vdl::FLEBOXRECORD).text(blk::Text, path(d)).swp(blk::FramePos, {0, 300, 400, 10, 250, 0, 1, 0, 0});
            b.writeTo(QFile::encodeName(dataFile()).toStdString());
            expected = {{vdl::DIRBOXRECORD, path("Projects/alpha")},
                        {vdl::FLEBOXRECORD, path("Documents")},
                        {vdl::FLEBOXRECORD, path("Music")}};
        } else {
            expected.front().second = QFile::encodeName(home.path()).toStdString();
        }
        for (int run = 1; run <= 2; ++run) {
            SCOPED_TRACE(run);
            const QString window = start();
            ASSERT_FALSE(window.isEmpty());
            if (c.mode == 0) {
                saveSetup(window);
            } else {
                QFile::remove(dataFile());  // read at the start; written again at the exit
            }
            exitProgram(window);
            if (HasFatalFailure()) return;
            Blocks got = saved();
            ASSERT_FALSE(got.empty());
            EXPECT_EQ(got.front().first, vdl::DRVBOXRECORD);
            got.erase(got.begin());
            EXPECT_EQ(got, expected);
        }
    }
}

}  // namespace
