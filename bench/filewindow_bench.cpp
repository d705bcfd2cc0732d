// Listing a directory of 100,000 files into a shown file window, against `ls -l --sort=none`
// and a plain readdir + fstatat loop on the same directory; heap of the records; the longest
// stall of the GUI thread while a listing runs through the service thread. With
// VDL_BENCH_MILLION=1 also a directory of 1,000,000 entries.
#include "files/FileWindow.h"
#include "files/Listing.h"
#include "files/OpenFileWindow.h"
#include "shell/MainWindow.h"
#include "core/Program.h"
#include "platform/ProcessMemory.h"
#include "core/OperationState.h"
#include "app/Startup.h"
#include "ui/Container.h"
#include "ui/MessageBox.h"
#include "ui/RecordReaper.h"
#include "ui/StatusLine.h"

#include "BenchMain.h"
#include "resources/CommandIds.h"

#include <QApplication>
#include <QPointer>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <malloc.h>
#include <map>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string BenchRoot()
{
    const char* tmp = getenv("TMPDIR");
    return std::string(tmp && *tmp ? tmp : "/tmp") + "/vdl-filewindow-bench";
}

// A directory of `count` empty files with mixed-case names of varying length, made once.
std::string Fixture(size_t count)
{
    const std::string dir = BenchRoot() + "/d" + std::to_string(count);
    const std::string done = dir + ".ready";
    if (access(done.c_str(), F_OK) == 0) return dir;
    mkdir(BenchRoot().c_str(), 0755);
    mkdir(dir.c_str(), 0755);
    std::mt19937 rng(7);
    const int dirfd = open(dir.c_str(), O_RDONLY | O_DIRECTORY);
    for (size_t i = 0; i < count; ++i) {
        std::string name = (rng() % 2 ? "Report_" : "data-") + std::to_string(i) + std::string(rng() % 12, 'x') +
                           (rng() % 3 ? ".txt" : ".tar.gz");
        const int fd = openat(dirfd, name.c_str(), O_CREAT | O_WRONLY, 0644);
        if (fd >= 0) close(fd);
    }
    close(dirfd);
    close(open(done.c_str(), O_CREAT | O_WRONLY, 0644));
    return dir;
}

void PlainLoop(const std::string& dir)
{
    struct Entry {
        std::string name;
        struct stat st;
    };
    std::vector<Entry> entries;
    DIR* d = opendir(dir.c_str());
    const int fd = dirfd(d);
    while (dirent* e = readdir(d)) {
        Entry entry{e->d_name, {}};
        if (fstatat(fd, e->d_name, &entry.st, 0) == 0) entries.push_back(std::move(entry));
    }
    closedir(d);
    benchmark::DoNotOptimize(entries.data());
}

void BM_PlainReaddirFstatat(benchmark::State& state)
{
    const std::string dir = Fixture(size_t(state.range(0)));
    for (auto _ : state) PlainLoop(dir);
}

void BM_LsLong(benchmark::State& state)
{
    const std::string dir = Fixture(size_t(state.range(0)));
    const std::string command = "ls -l --sort=none '" + dir + "' > /dev/null";
    for (auto _ : state)
        if (std::system(command.c_str()) != 0) state.SkipWithError("ls failed");
}

// Bytes in use on the heap, blocks malloc took from mmap included (the views' item arrays of a
// big listing are such blocks).
size_t HeapInUse()
{
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
}

struct Program {
    QTemporaryDir home;
    app::StartupResult started;
    files::FileWindow* window = nullptr;
    Program()
    {
        started = StartBenchProgram(home);
        ui::ItemRecord entry;
        entry.setFullPath(home.path().toStdString());
        entry.Attributes = ui::FileAttr::Directory;
        window = files::OpenFileWindow(started.mainWindow.get(), entry);
        settle();
    }
    ~Program()
    {
        started.mainWindow.reset();
        core::ResetProgram();
        ui::MessageBox::setResponder(nullptr);
    }
    void settle()
    {
        for (int i = 0; i < 3; ++i) QApplication::processEvents();
        window->container()->currentView()->viewport()->repaint();
    }
    bool summaryWritten() const { return window->statusLine()->mainText().endsWith(QLatin1String("bytes occupied")); }
    // Until the listing begun last shows its `expected` records and its counts line (the
    // status texts were blanked before it began); false after five minutes.
    bool waitForListing(size_t expected)
    {
        QElapsedTimer deadline;
        deadline.start();
        while (!summaryWritten() || core::OperationBusy.load() || window->container()->recordCount() != expected) {
            QApplication::processEvents(QEventLoop::AllEvents, 5);
            if (deadline.elapsed() > 300'000) return false;
        }
        return true;
    }
};

// Heap of the window's records above `before` (taken with the window empty), once the records
// it let go of are freed.
void ReportHeap(benchmark::State& state, const Program& program, size_t before)
{
    ui::WaitForFreedRecords();
    const double heap = double(HeapInUse() - before);
    const double records = double(program.window->container()->recordCount());
    state.counters["heap_MB"] = heap / 1e6;
    state.counters["bytes_per_record"] = heap / records;
    state.counters["records"] = records;
}

size_t HeapOfEmptyWindow()
{
    ui::WaitForFreedRecords();  // an earlier case's records
    return HeapInUse();
}

// Request to all records shown: clear, read, build, insert, sort, summary, paint.
void BM_FileWindowList(benchmark::State& state)
{
    const std::string spec = Fixture(size_t(state.range(0))) + "/*";
    Program program;
    const size_t heapBefore = HeapOfEmptyWindow();
    const size_t expected = size_t(state.range(0)) + 1;
    for (auto _ : state) {
        program.window->statusLine()->setTexts(QStringLiteral(" "), QStringLiteral(" "));
        // A directory this large does not answer at once: the window is filled when it does.
        files::ListDirectory(program.window, spec);
        if (!program.waitForListing(expected)) state.SkipWithError("listing did not end");
        program.settle();
    }
    ReportHeap(state, program, heapBefore);
}

// The longest times the GUI thread did not run its 1 ms timer during one listing through the
// service thread: until the window was emptied (for a Refresh, what the key press costs) and
// from then until the records and the counts line were there.
struct ListingStalls {
    double clearMs = 0;
    double endMs = 0;
    bool ended = false;
};

// Lists `spec` through the service thread until this listing's records (`expected`, ".."
// included) and counts line are there.
// `refresh`: through the window's Refresh command, as F5 gives it (it shows the window's own
// directory).
ListingStalls ListThroughServiceThread(Program& program, const std::string& spec, size_t expected, bool refresh = false)
{
    ListingStalls out;
    // Null texts would leave the last summary standing.
    program.window->statusLine()->setTexts(QStringLiteral(" "), QStringLiteral(" "));
    GuiStallMeter stalls;
    if (refresh) program.started.mainWindow->command(vdl::CMD_REFRESH);
    else files::PostListDirectory(program.window, spec);
    // A listing queued before this one (the window's own) also writes a summary: wait for
    // this one's records, every entry and "..".
    QElapsedTimer deadline;
    deadline.start();
    bool emptied = false;
    while (!program.summaryWritten() || core::OperationBusy.load() || program.window->container()->recordCount() != expected) {
        QApplication::processEvents(QEventLoop::AllEvents, 5);
        if (!emptied && program.window->container()->recordCount() == 0) {
            emptied = true;
            out.clearMs = stalls.split();
        }
        if (deadline.elapsed() > 300'000) return out;
    }
    out.endMs = stalls.stop();
    out.ended = true;
    program.settle();
    return out;
}

// Times the state's listings through the service thread and keeps the longest stalls.
void TimeServiceListings(benchmark::State& state, Program& program, const std::string& spec, size_t expected,
                         bool refresh = false)
{
    ListingStalls longest;
    for (auto _ : state) {
        const ListingStalls stalls = ListThroughServiceThread(program, spec, expected, refresh);
        if (!stalls.ended) {
            state.SkipWithError("listing did not end");
            break;
        }
        longest.clearMs = std::max(longest.clearMs, stalls.clearMs);
        longest.endMs = std::max(longest.endMs, stalls.endMs);
    }
    state.counters["longest_stall_ms"] = std::max(longest.clearMs, longest.endMs);
    state.counters["clear_stall_ms"] = longest.clearMs;
    state.counters["end_stall_ms"] = longest.endMs;
}

// The same through the service thread; also the longest time the GUI thread did not run its
// timers while the listing went on.
void BM_FileWindowListAsync(benchmark::State& state)
{
    const std::string spec = Fixture(size_t(state.range(0))) + "/*";
    Program program;
    const size_t heapBefore = HeapOfEmptyWindow();
    TimeServiceListings(state, program, spec, size_t(state.range(0)) + 1);
    ReportHeap(state, program, heapBefore);
}

// Refresh: the same listing again into a window that shows it (its records go first), through
// the window's Refresh command as F5 gives it.
void BM_FileWindowRefresh(benchmark::State& state)
{
    const size_t expected = size_t(state.range(0)) + 1;
    Program program;
    program.window->record().WindowPath = Fixture(size_t(state.range(0)));  // what Refresh lists
    const std::string spec = program.window->spec();
    if (!ListThroughServiceThread(program, spec, expected).ended) {
        state.SkipWithError("listing did not end");
        return;
    }
    TimeServiceListings(state, program, spec, expected, true);
    state.counters["records"] = double(program.window->container()->recordCount());
}

// One resize of the file window that shows the listing in the details view, laid out and
// painted.
void BM_DetailsResize(benchmark::State& state)
{
    const std::string spec = Fixture(size_t(state.range(0))) + "/*";
    Program program;
    files::ListDirectory(program.window, spec);
    program.settle();
    int step = 0;
    for (auto _ : state) {
        ++step;
        program.window->resize(900 + 10 * (step % 2), 600 + 10 * (step % 2));
        program.settle();
    }
    state.counters["records"] = double(program.window->container()->recordCount());
}

// Resident size of the process, MiB.
double ResidentMiB() { return double(platform::ResidentBytes()) / (1024.0 * 1024.0); }

// Each iteration opens a file window on the directory, waits for its listing and closes every
// file window (Close All), until the window and its records are gone. Prints the resident size
// after each listing and each close: memory freed with a window goes back to the system, and
// the cycles do not grow.
void BM_ListCloseCycles(benchmark::State& state)
{
    const std::string dir = Fixture(size_t(state.range(0)));
    const size_t expected = size_t(state.range(0)) + 1;
    QTemporaryDir home;
    app::StartupResult started = StartBenchProgram(home);
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
    ui::WaitForFreedRecords();
    const double before = ResidentMiB();
    std::vector<double> listed, closed;
    for (auto _ : state) {
        ui::ItemRecord entry;
        entry.setFullPath(dir);
        entry.Attributes = ui::FileAttr::Directory;
        QPointer<files::FileWindow> window = files::OpenFileWindow(started.mainWindow.get(), entry);
        QElapsedTimer deadline;
        deadline.start();
        while (window && (!window->statusLine()->mainText().endsWith(QLatin1String("bytes occupied")) ||
                          core::OperationBusy.load() || window->container()->recordCount() != expected)) {
            QApplication::processEvents(QEventLoop::AllEvents, 5);
            if (deadline.elapsed() > 300'000) break;
        }
        if (!window || window->container()->recordCount() != expected) {
            state.SkipWithError("listing did not end");
            break;
        }
        listed.push_back(ResidentMiB());
        started.mainWindow->closeAllFileWindows();
        while (window) QApplication::processEvents(QEventLoop::AllEvents, 5);
        for (int i = 0; i < 3; ++i) QApplication::processEvents();
        ui::WaitForFreedRecords();
        closed.push_back(ResidentMiB());
        std::printf("cycle %zu: resident %.0f MiB listed, %.0f MiB closed (%.0f MiB before the first); heap in use %.0f MiB\n",
                    closed.size(), listed.back(), closed.back(), before, double(HeapInUse()) / (1024.0 * 1024.0));
    }
    if (closed.empty()) return;
    state.counters["rss_before_MiB"] = before;
    state.counters["rss_first_listed_MiB"] = listed.front();
    state.counters["rss_first_closed_MiB"] = closed.front();
    state.counters["rss_last_listed_MiB"] = listed.back();
    state.counters["rss_last_closed_MiB"] = closed.back();
    started.mainWindow.reset();
    core::ResetProgram();
    ui::MessageBox::setResponder(nullptr);
}

BENCHMARK(BM_PlainReaddirFstatat)->Arg(100'000)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1);
BENCHMARK(BM_LsLong)->Arg(100'000)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1);
BENCHMARK(BM_FileWindowList)->Arg(100'000)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1);
BENCHMARK(BM_FileWindowListAsync)->Arg(100'000)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1);
BENCHMARK(BM_FileWindowRefresh)->Arg(100'000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_DetailsResize)->Arg(100'000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);
BENCHMARK(BM_ListCloseCycles)->Arg(100'000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(4);

// Keeps each run's time per iteration, to print the ratios at the end.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> ms;
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration && !run.error_occurred)
                ms[run.run_name.function_name + "/" + run.run_name.args] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
};

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    if (qgetenv("VDL_BENCH_MILLION") == "1") {
        benchmark::RegisterBenchmark("BM_PlainReaddirFstatat", BM_PlainReaddirFstatat)
            ->Arg(1'000'000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
        // One iteration: a listing into a fresh window (BM_FileWindowRefresh times the others).
        benchmark::RegisterBenchmark("BM_FileWindowList", BM_FileWindowList)
            ->Arg(1'000'000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
        benchmark::RegisterBenchmark("BM_FileWindowListAsync", BM_FileWindowListAsync)
            ->Arg(1'000'000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
        benchmark::RegisterBenchmark("BM_FileWindowRefresh", BM_FileWindowRefresh)
            ->Arg(1'000'000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
        benchmark::RegisterBenchmark("BM_DetailsResize", BM_DetailsResize)
            ->Arg(1'000'000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
        benchmark::RegisterBenchmark("BM_ListCloseCycles", BM_ListCloseCycles)
            ->Arg(1'000'000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(4);
    }
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto& ms = reporter.ms;
    const auto ratio = [&](const char* a, const char* b) {
        if (!ms.count(a) || !ms.count(b)) return;
        std::printf("%-40s / %-36s = %.2f\n", a, b, ms.at(a) / ms.at(b));
    };
    ratio("BM_FileWindowList/100000", "BM_LsLong/100000");
    ratio("BM_FileWindowList/100000", "BM_PlainReaddirFstatat/100000");
    ratio("BM_FileWindowListAsync/100000", "BM_LsLong/100000");
    ratio("BM_FileWindowListAsync/100000", "BM_PlainReaddirFstatat/100000");
    ratio("BM_FileWindowList/1000000", "BM_PlainReaddirFstatat/1000000");
    ratio("BM_FileWindowListAsync/1000000", "BM_PlainReaddirFstatat/1000000");
    benchmark::Shutdown();
    return 0;
}
