// Copying 10,000 small files into a directory of 100,000 entries whose file window is open,
// against the same copy with that window closed, in one run: the whole request through
// StartFileOperation (its own thread, info bar, window updates) until the program is idle.
#include "app/Startup.h"
#include "core/OperationState.h"
#include "core/Program.h"
#include "core/ServiceThread.h"
#include "files/FileWindow.h"
#include "files/OpenFileWindow.h"
#include "ops/FileOperation.h"
#include "ops/Walker.h"
#include "shell/MainWindow.h"
#include "ui/Container.h"
#include "ui/ItemRecord.h"
#include "ui/MessageBox.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMdiSubWindow>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Times the same copy twice a round into one directory, first without a window on it and then with
// one, and prints each round and the best times. main builds both directories, starts the program
// and opens the source window, which stays open and issues every request. The work is spread over
// threads that need the GUI event loop, so each wait goes through WaitUntil, mostly with Idle as
// its condition. RemoveCopies has to run before each copy, so that the target names are free. A
// failed listing or copy ends the run with exit code 1.
constexpr int kShown = 100'000;
constexpr int kCopied = 10'000;

// Names are opened relative to the directory descriptor, which spares resolving the whole path for
// each file. With `bytes` 0 nothing is written and the files stay empty.
void MakeFiles(const std::string& dir, const char* prefix, int count, size_t bytes)
{
    mkdir(dir.c_str(), 0755);
    const int dirfd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const std::string data(bytes, 'c');
    for (int i = 0; i < count; ++i) {
        const std::string name = prefix + std::to_string(i);
        const int fd = openat(dirfd, name.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
        if (fd >= 0 && bytes && write(fd, data.data(), data.size()) < 0) {}
        if (fd >= 0) close(fd);
    }
    close(dirfd);
}

// Removes just the names a copy creates and leaves the "entry" files. Names that do not exist are
// passed over, so the first round may call it on a fresh directory.
void RemoveCopies(const std::string& dir)
{
    for (int i = 0; i < kCopied; ++i) unlink((dir + "/copy" + std::to_string(i)).c_str());
}

// The condition is tested first, so one that already holds returns without handling events. A pass
// handles events for about 5 ms at most and returns early when none are waiting, so this polls. It
// gives up after 300,000 ms, five minutes.
bool WaitUntil(const std::function<bool()>& done)
{
    QElapsedTimer deadline;
    deadline.start();
    while (!done()) {
        QApplication::processEvents(QEventLoop::AllEvents, 5);
        if (deadline.elapsed() > 300'000) return false;
    }
    return true;
}

// All three must hold together: no file operation, no busy flag, and nothing left for the service
// thread, where work can outlast the copy itself.
bool Idle() { return !ops::FileOperationRunning() && !core::OperationBusy.load() && core::TheProgram().service->idle(); }

files::FileWindow* Open(shell::MainWindow* main, const std::string& dir, size_t records)
{
    ui::ItemRecord entry;
    entry.setFullPath(dir);
    entry.Attributes = ui::FileAttr::Directory;
    files::FileWindow* window = files::OpenFileWindow(main, entry);
    // Being idle alone does not prove that the listing has arrived, so the record count is checked
    // too. It is a lower bound because the list also holds the ".." entry.
    if (!window || !WaitUntil([&] { return Idle() && window->container()->recordCount() >= records; })) return nullptr;
    return window;
}

void Close(files::FileWindow* window)
{
    // The file window lies inside an MDI frame, so the parents are searched for the nearest one
    // and that is closed.
    for (QWidget* w = window; w; w = w->parentWidget())
        if (auto* frame = qobject_cast<QMdiSubWindow*>(w)) {
            frame->close();
            break;
        }
    WaitUntil(Idle);
}

// One request copying every file of `source` into `target`; seconds, negative on failure.
double Copy(files::FileWindow* sourceWindow, const std::string& source, const std::string& target)
{
    std::vector<ops::OperationItem> items;
    for (int i = 0; i < kCopied; ++i) {
        ops::OperationItem item;
        item.path = source + "/copy" + std::to_string(i);
        // Must match the 100 bytes main gives each source file.
        item.size = 100;
        items.push_back(std::move(item));
    }
    // The request takes its destination from the window's record, not from an argument, so this
    // has to come before the start.
    sourceWindow->record().DestinationPath = target + "/";
    QElapsedTimer clock;
    clock.start();
    if (!ops::StartFileOperation(*sourceWindow, ops::OP_COPY, std::move(items))) return -1;
    if (!WaitUntil(Idle)) return -1;
    return double(clock.nsecsElapsed()) / 1e9;
}

}  // namespace

int main(int argc, char** argv)
{
    // Keeps a platform that is already set. QApplication reads the variable when constructed, so
    // this must come first.
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    QTemporaryDir home;
    const std::string root = home.path().toStdString();
    qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toLocal8Bit());
    qputenv("XDG_DATA_HOME", (home.path() + "/data").toLocal8Bit());
    ui::MessageBox::setResponder([](const ui::MessageBoxRequest&) { return int(vdl::MBID_OK); });
    const std::string source = root + "/source", shown = root + "/shown";
    MakeFiles(source, "copy", kCopied, 100);
    MakeFiles(shown, "entry", kShown, 0);

    core::ResetProgram();
    app::StartupResult started = app::StartProgram(core::TheProgram(), false);
    core::TheProgram().logoTime = 0;
    started.mainWindow->resize(1200, 800);
    files::FileWindow* sourceWindow = Open(started.mainWindow.get(), source, kCopied);
    if (!sourceWindow) {
        std::fprintf(stderr, "the source window did not list\n");
        return 1;
    }
    // Larger than any time a copy can return, so the first round replaces both.
    double bestOpen = 1e9, bestClosed = 1e9;
    for (int round = 0; round < 3; ++round) {
        RemoveCopies(shown);
        // Writes pending changes out now, so that the disk work of the step before does not fall
        // into the timed copy.
        sync();
        const double closed = Copy(sourceWindow, source, shown);
        RemoveCopies(shown);
        sync();
        // Opened only after the copies are gone, so it lists the original 100,000 entries.
        files::FileWindow* target = Open(started.mainWindow.get(), shown, kShown);
        const double open = target ? Copy(sourceWindow, source, shown) : -1;
        // Read before the window is closed. If the window followed the copy, it holds 100,000 +
        // 10,000 files and "..", 110,001 records.
        const size_t records = target ? target->container()->recordCount() : 0;
        if (target) Close(target);
        if (closed < 0 || open < 0) {
            std::fprintf(stderr, "a copy did not end\n");
            return 1;
        }
        std::printf("round %d: window closed %7.1f ms, open %7.1f ms (%zu records after), ratio %.2f\n", round,
                    closed * 1e3, open * 1e3, records, open / closed);
        // The two minima may come from different rounds: open 300 and 280 ms with closed 200 and
        // 210 ms give 280 / 200 = 1.40.
        bestOpen = std::min(bestOpen, open);
        bestClosed = std::min(bestClosed, closed);
    }
    std::printf("copy of %d files into a directory of %d entries: window closed %.1f ms, open %.1f ms, ratio %.2f\n",
                kCopied, kShown, bestClosed * 1e3, bestOpen * 1e3, bestOpen / bestClosed);
    // The main window goes before the program state it works on, and the responder last, so that a
    // message box during the teardown is still answered.
    started.mainWindow.reset();
    core::ResetProgram();
    ui::MessageBox::setResponder(nullptr);
    return 0;
}
