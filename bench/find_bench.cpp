// Find over 200,000 files in 10,000 directories, against `find DIR -name MASK` on the same
// tree in the same run: the walk alone (a mask matching one file in twenty, and one matching
// half of them), and the whole Find in the running program, whose result window receives
// 100,000 matches; the longest time the GUI thread did not run meanwhile.
#include "app/Startup.h"
#include "core/Program.h"
#include "core/ServiceThread.h"
#include "files/FileWindow.h"
#include "shell/MainWindow.h"
#include "ui/Container.h"
#include "ui/MessageBox.h"
#include "viewer/FindWalk.h"
#include "viewer/FindWindow.h"

#include "BenchMain.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

// 100 top directories of 99 subdirectories each (10,000 directories), 20 files in each:
// f0.txt .. f9.txt and f0.dat .. f9.dat. Made once under $TMPDIR (or /tmp) and kept.
std::string Tree()
{
    const char* tmp = getenv("TMPDIR");
    const std::string root = std::string(tmp && *tmp ? tmp : "/tmp") + "/vdl-find-bench";
    const std::string ready = root + ".ready";
    if (access(ready.c_str(), F_OK) == 0) return root;
    mkdir(root.c_str(), 0755);
    const auto fill = [](const std::string& dir) {
        mkdir(dir.c_str(), 0755);
        for (int k = 0; k < 10; ++k)
            for (const char* ext : {".txt", ".dat"}) close(open((dir + "/f" + std::to_string(k) + ext).c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644));
    };
    for (int i = 0; i < 100; ++i) {
        const std::string top = root + "/top" + std::to_string(i);
        fill(top);
        for (int j = 0; j < 99; ++j) fill(top + "/sub" + std::to_string(j));
    }
    close(open(ready.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644));
    return root;
}

size_t Walk(const std::string& root, const std::string& mask)
{
    size_t found = 0;
    viewer::FindCallbacks callbacks;
    callbacks.found = [&](viewer::FoundFiles&& f) { found += f.entries.size(); };
    viewer::FindFiles({{root}, mask, 0}, callbacks);
    return found;
}

int FindCommand(const std::string& root, const std::string& mask)
{
    return std::system(("find '" + root + "' -name '" + mask + "' > /dev/null").c_str());
}

// Ours and the reference alternately, the best of each, and their ratio.
template <class Ours, class After = void (*)()>
void Compare(benchmark::State& state, const std::string& mask, Ours ours, After after = [] {})
{
    const std::string root = Tree();
    ours();
    after();
    FindCommand(root, mask);  // both with warm caches
    double best = 1e9, bestReference = 1e9;
    for (auto _ : state) {
        auto t = Clock::now();
        benchmark::DoNotOptimize(ours());
        best = std::min(best, Seconds(t));
        after();
        t = Clock::now();
        benchmark::DoNotOptimize(FindCommand(root, mask));
        bestReference = std::min(bestReference, Seconds(t));
    }
    state.counters["ours_ms"] = best * 1e3;
    state.counters["find_ms"] = bestReference * 1e3;
    state.counters["ratio"] = best / bestReference;
}

void BM_FindWalkFewMatches(benchmark::State& state)
{
    const std::string root = Tree();
    Compare(state, "f7.txt", [&] { return Walk(root, "f7.txt"); });
}
BENCHMARK(BM_FindWalkFewMatches)->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_FindWalk100000Matches(benchmark::State& state)
{
    const std::string root = Tree();
    Compare(state, "*.txt", [&] { return Walk(root, "*.txt"); });
}
BENCHMARK(BM_FindWalk100000Matches)->Iterations(5)->Unit(benchmark::kMillisecond);

// The program on a temporary home; every search opens a result window, closed afterwards.
struct Program {
    QTemporaryDir home;
    app::StartupResult started;
    Program()
    {
        qputenv("HOME", QFile::encodeName(home.path()));
        qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toLocal8Bit());
        qputenv("XDG_DATA_HOME", (home.path() + "/data").toLocal8Bit());
        ui::MessageBox::setResponder([](const ui::MessageBoxRequest&) { return int(vdl::MBID_OK); });
        core::ResetProgram();
        started = app::StartProgram(core::TheProgram(), false);
        core::TheProgram().logoTime = 0;
        started.mainWindow->resize(1200, 800);
        started.mainWindow->show();
        while (!core::TheProgram().service->idle()) QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    ~Program()
    {
        started.mainWindow.reset();
        core::ResetProgram();
        ui::MessageBox::setResponder(nullptr);
    }
};

std::unique_ptr<Program> program;  // started by the first search, ended before the application
double longestStallMs = 0;

// The whole Find into a shown result window: until the search has ended and the window shows
// every match.
size_t FindInWindow(const std::string& root)
{
    if (!program) program = std::make_unique<Program>();
    core::TheProgram().setupStore.set(&core::SetupRecord::FindSpec, "*.txt");
    GuiStallMeter stalls;
    files::FileWindow* window = viewer::OpenFindWindow(program->started.mainWindow.get(), {root});
    while (viewer::FindRunning()) QApplication::processEvents(QEventLoop::AllEvents, 5);
    QApplication::processEvents();
    window->container()->currentView()->viewport()->repaint();
    longestStallMs = std::max(longestStallMs, stalls.stop());
    return window->container()->recordCount();
}

// Not timed: the window of the last search goes with its records.
void CloseFindWindows()
{
    for (QMdiSubWindow* frame : program->started.mainWindow->mdiArea()->subWindowList())
        if (auto* w = qobject_cast<files::FileWindow*>(frame->widget()); w && w->kind() == vdl::WK_FIND) frame->close();
    QApplication::processEvents();
}

void BM_FindWindow100000Matches(benchmark::State& state)
{
    const std::string root = Tree();
    size_t shown = 0;
    Compare(state, "*.txt", [&] { return shown = FindInWindow(root); }, CloseFindWindows);
    state.counters["shown"] = double(shown);
    state.counters["longest_stall_ms"] = longestStallMs;
}
BENCHMARK(BM_FindWindow100000Matches)->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    program.reset();
    return 0;
}
