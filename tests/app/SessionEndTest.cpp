// The program binary run for real (offscreen) and ended from outside, as a logout or a
// service manager ends it.
#include "core/DataFile.h"
#include "fixtures/DataFileBuilder.h"
#include "fixtures/ProgramProcess.h"
#include "fixtures/RemoveTree.h"
#include "resources/VDL.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>
#include <gtest/gtest.h>

namespace {

// True once the process has left its start directory for "/" (start-up has begun and the
// signal handlers are installed).
bool WaitForStartUp(qint64 pid, int ms)
{
    const QString link = QStringLiteral("/proc/%1/cwd").arg(pid);
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        if (QFileInfo(link).symLinkTarget() == QStringLiteral("/")) return true;
        QThread::msleep(20);
    }
    return false;
}

// Starts the program binary offscreen with its home, configuration and data in `home` and
// its help searched in `dataDirs`.
void StartProgram(QProcess& program, const QString& home, const QString& dataDirs)
{
    QProcessEnvironment env = fixtures::ProgramEnvironment(home, dataDirs);
    env.insert("QT_QPA_PLATFORM", "offscreen");
    program.setProcessEnvironment(env);
    program.setWorkingDirectory(home + "/work");
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.start(QStringLiteral(VDL_BUILD_DIR "/vandrel"), {});
}

}  // namespace

// With save mode "Windows", SIGTERM and SIGHUP save VDL.VDL with the window blocks and end the
// program normally; with save mode "None" the file stays as it was.
TEST(SessionEnd, TerminationSignalsSaveAsTheSaveModeSays)
{
    namespace at = fixtures::setup_at;
    struct Case {
        const char* name;
        int signal;
        uint16_t options;
        bool written;
    };
    const Case cases[] = {
        {"SIGTERM, Windows", SIGTERM, core::OPT_SAVE_WINDOWS, true},
        {"SIGHUP, Windows", SIGHUP, core::OPT_SAVE_WINDOWS, true},
        {"SIGTERM, None", SIGTERM, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir home;
        ASSERT_TRUE(home.isValid());
        const QString dataDir = home.path() + "/data/vandrel";
        QDir().mkpath(dataDir);
        QDir().mkpath(home.path() + "/work");
        fixtures::DataFileBuilder b;
        b.setup().u32(at::MaxOpenWindows, 20).u32(at::DrivesPaneHeight, 70).text(at::DefaultMask, "*");
        b.setup().u16(at::MainX, 20).u16(at::MainY, 20).u16(at::MainWidth, 700).u16(at::MainHeight, 500);
        b.setup().u16(at::OptionFlags, c.options);
        const std::string file = (dataDir + "/VDL.VDL").toStdString();
        b.writeTo(file);
        const std::vector<uint8_t> before = b.bytes();

        QProcess program;
        StartProgram(program, home.path(), QStringLiteral(VDL_BUILD_DIR "/share"));
        ASSERT_TRUE(program.waitForStarted(10000));
        ASSERT_TRUE(WaitForStartUp(program.processId(), 20000));
        ::kill(pid_t(program.processId()), c.signal);
        ASSERT_TRUE(program.waitForFinished(20000));
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.exitCode(), 0);

        QFile saved(QString::fromStdString(file));
        ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
        const QByteArray bytes = saved.readAll();
        const bool unchanged = bytes == QByteArray(reinterpret_cast<const char*>(before.data()), qsizetype(before.size()));
        EXPECT_EQ(!unchanged, c.written);
        if (c.written) {
            const core::DataFileContents contents = core::ReadDataFile(file);
            ASSERT_TRUE(contents.fromFile);
            EXPECT_EQ(contents.setup.FormatMark, core::kFormatMark);
            EXPECT_FALSE(contents.blocks.empty());  // the drives pane at least
        }
    }
}

// A signal while a start-up message box waits for an answer (here: the help file in the data
// directory is damaged) still ends the program: the box's own loop must not keep it running.
TEST(SessionEnd, TerminationSignalEndsTheProgramWhileAStartUpBoxIsOpen)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    QDir().mkpath(home.path() + "/work");
    QDir().mkpath(home.path() + "/data/vandrel");
    QFile damaged(home.path() + "/data/vandrel/VDL.HLP");
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    damaged.write("not a help file");
    damaged.close();
    QProcess program;
    StartProgram(program, home.path(), QStringLiteral(VDL_BUILD_DIR "/share"));
    ASSERT_TRUE(program.waitForStarted(10000));
    ASSERT_TRUE(WaitForStartUp(program.processId(), 20000));
    QThread::msleep(500);  // the box is up by now on any machine this runs on
    ::kill(pid_t(program.processId()), SIGTERM);
    const bool finished = program.waitForFinished(15000);
    if (!finished) program.kill();
    ASSERT_TRUE(finished);
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
}
