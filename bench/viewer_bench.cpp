// The viewer's text view on large files: the first screen of a 2 GiB file after open, the
// process's resident growth for it, the jump to its end, and a search for an absent string
// through a 1 GiB text file against `grep -c` and, case-blind, `LC_ALL=C grep -ci` on the
// same file in the same run. The files are made once under $TMPDIR/vdl-viewer-bench.
#include "viewer/TextView.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QKeyEvent>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "BenchMain.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

// An unset and an empty TMPDIR both fall back to /tmp. The result of mkdir is ignored because the
// directory normally exists from an earlier run.
std::string Directory()
{
    const char* tmp = std::getenv("TMPDIR");
    const std::string dir = std::string(tmp && *tmp ? tmp : "/tmp") + "/vdl-viewer-bench";
    mkdir(dir.c_str(), 0755);
    return dir;
}

// A file that cannot be stat'ed gives -1, which equals no wanted size, so the callers go on to
// create it.
off_t SizeOf(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? st.st_size : -1;
}

// 2 GiB: a hole with a few lines of text at its start and end.
std::string SparseFile()
{
    const std::string path = Directory() + "/sparse-2g.txt";
    // The cast comes before the shift because 2 << 30 does not fit a 32-bit int. An existing file
    // of exactly this size is reused without a look at its contents.
    const off_t size = off_t(2) << 30;
    if (SizeOf(path) == size) return path;
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const std::string head = "the first line\nthe second line\n", tail = "\nthe last line\n";
    // The tail is 15 bytes long and is written at 2147483648 - 15 = 2147483633, which makes the
    // file exactly 2 GiB. The gap between head and tail reads as zero bytes, and the newline that
    // opens the tail ends that long line.
    if (pwrite(fd, head.data(), head.size(), 0) < 0 || pwrite(fd, tail.data(), tail.size(), size - off_t(tail.size())) < 0)
        std::perror("sparse file");
    close(fd);
    return path;
}

// 1 GiB of lines of words, the same every time.
std::string TextFile()
{
    const std::string path = Directory() + "/text-1g.txt";
    const off_t size = off_t(1) << 30;
    if (SizeOf(path) == size) return path;
    static const char* words[] = {"alpha", "viewer", "Line", "of", "text", "with", "some", "Words", "and",
                                  "numbers", "the", "quick", "brown", "fox", "jumps", "over", "lazy", "dog"};
    std::string block;
    // A fixed seed and unsigned arithmetic, which wraps by definition, produce the same text on
    // each run.
    unsigned seed = 12345;
    while (block.size() < (8u << 20)) {
        // The remainder is 0 to 11, so a line has 4 to 15 words.
        const int count = 4 + int((seed = seed * 1103515245 + 12345) >> 16) % 12;
        for (int i = 0; i < count; ++i) {
            // 18 is the number of entries in words; the two must change together.
            block += words[((seed = seed * 1103515245 + 12345) >> 16) % 18];
            block += i + 1 < count ? ' ' : '\n';
        }
        block += std::to_string(seed % 100000) + "\t" + std::to_string(block.size()) + "\n";
    }
    // The loop overshoots 8 MiB by part of a line. Cutting back to exactly 8 MiB lets 128 copies
    // make exactly 1 GiB, the size the reuse test expects, and the newline put at the end keeps
    // the last line of one copy from joining the first of the next.
    block.resize(8u << 20);
    block.back() = '\n';
    std::FILE* file = std::fopen(path.c_str(), "wb");
    for (off_t written = 0; written < size; written += off_t(block.size())) std::fwrite(block.data(), 1, block.size(), file);
    std::fclose(file);
    return path;
}

// The second field of statm counts resident pages, so it is scaled by the page size: 256 pages of
// 4096 bytes give 1. The result is 0 when the file cannot be read.
double ResidentMB()
{
    long pages = 0, resident = 0;
    if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(statm);
    }
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1 << 20);
}

double CommandSeconds(const std::string& command)
{
    const auto start = Clock::now();
    // Only a negative result is reported, because grep exits with 1 when nothing matches, which is
    // the expected outcome here.
    if (std::system((command + " > /dev/null").c_str()) < 0) std::perror(command.c_str());
    return Seconds(start);
}

// Runs events until `done` or for at most `seconds`.
template <class Done>
void RunUntil(Done done, double seconds)
{
    const auto start = Clock::now();
    // The condition is tested between slices of about 5 ms, so an event arriving after 1 ms is
    // noticed only when the slice ends. A timeout returns silently; a caller that cares has to
    // test its condition again.
    while (!done() && Seconds(start) < seconds) {
        QEventLoop loop;
        QTimer::singleShot(5, &loop, &QEventLoop::quit);
        loop.exec();
    }
}

// Follows the view's status; `counted()` once it says the lines are all counted.
struct StatusWatch {
    QString last;
    explicit StatusWatch(viewer::TextView& view)
    {
        // The lambda holds this, so a copy of the watch would not follow the view. Connect before
        // open so that no status is missed.
        QObject::connect(&view, &viewer::TextView::statusChanged, [this](const QString& text) { last = text; });
    }
    bool counted() const { return last.startsWith("Line") && last.contains(" of "); }
};

void PressControlEnd(viewer::TextView& view)
{
    QKeyEvent press(QEvent::KeyPress, Qt::Key_End, Qt::ControlModifier);
    // sendEvent delivers the key before it returns and does not take ownership, so the event can
    // live on the stack.
    QCoreApplication::sendEvent(&view, &press);
}

void BM_OpenFirstScreen2GiB(benchmark::State& state)
{
    const std::string path = SparseFile();
    double best = 1e9, growth = 0, jump = 1e9;
    for (auto _ : state) {
        // Taken before the view exists, so the growth includes the widget itself as well as what
        // the file costs.
        const double before = ResidentMB();
        viewer::TextView view;
        view.resize(800, 600);
        view.show();
        // Lets the window's first events run now, outside the measured opening.
        QCoreApplication::processEvents();
        StatusWatch status(view);
        auto start = Clock::now();
        int error = 0;
        view.open(path, &error);
        // repaint paints immediately, whereas update would only queue the painting and leave it
        // out of the measured time.
        view.repaint();
        best = std::min(best, Seconds(start));
        start = Clock::now();
        PressControlEnd(view);
        view.repaint();
        jump = std::min(jump, Seconds(start));
        // Waiting for the line count is in neither stopwatch, but it comes before the growth is
        // read, so memory used by counting is included.
        RunUntil([&] { return status.counted(); }, 30);
        view.repaint();
        growth = std::max(growth, ResidentMB() - before);
    }
    state.counters["first_screen_ms"] = best * 1e3;
    state.counters["jump_to_end_ms"] = jump * 1e3;
    state.counters["rss_growth_MB"] = growth;
}
// The framework's own time covers the whole iteration with the wait for the count; the counters
// carry the separate results.
BENCHMARK(BM_OpenFirstScreen2GiB)->Iterations(3)->Unit(benchmark::kMillisecond);

void SearchCase(benchmark::State& state, bool caseSensitive)
{
    const std::string path = TextFile();
    const char* absent = "Zyzzyva-absent";
    viewer::TextView view;
    view.resize(800, 600);
    view.show();
    StatusWatch status(view);
    int error = 0;
    const auto opened = Clock::now();
    view.open(path, &error);
    // The count is finished before any search starts, so the two do not overlap in the
    // measurements.
    RunUntil([&] { return status.counted(); }, 60);
    const double counting = Seconds(opened);
    const std::string grep = std::string(caseSensitive ? "grep -c " : "LC_ALL=C grep -ci ") + absent + " '" + path + "'";
    CommandSeconds(grep);  // the file into the page cache
    double best = 1e9, bestReference = 1e9;
    // Read after opening and counting, so the growth reported below belongs to the searches.
    const double before = ResidentMB();
    for (auto _ : state) {
        bestReference = std::min(bestReference, CommandSeconds(grep));
        // -1 means not finished, 0 not found and 1 found. A timeout leaves -1, so the test for
        // nonzero below catches both a false match and a search that did not end.
        int outcome = -1;
        // Connected before the search starts so the signal cannot be missed. The lambda refers to
        // this iteration's outcome, so it must be disconnected before that variable goes out of
        // scope.
        const auto connection = QObject::connect(&view, &viewer::TextView::searchFinished, [&](bool found) { outcome = found; });
        const auto start = Clock::now();
        view.startSearch(absent, caseSensitive);
        RunUntil([&] { return outcome >= 0; }, 60);
        best = std::min(best, Seconds(start));
        QObject::disconnect(connection);
        if (outcome != 0) std::fprintf(stderr, "the search found something or did not end\n");
    }
    state.counters["line_count_ms"] = counting * 1e3;  // open until every line of the file is counted
    state.counters["ours_ms"] = best * 1e3;
    state.counters["grep_ms"] = bestReference * 1e3;
    state.counters["ratio"] = best / bestReference;
    state.counters["rss_growth_MB"] = ResidentMB() - before;
    std::printf("%s / %s = %.2f\n", caseSensitive ? "search" : "case-blind search", grep.c_str(), best / bestReference);
}
void BM_SearchAbsent1GiB(benchmark::State& state) { SearchCase(state, true); }
void BM_SearchAbsentCaseBlind1GiB(benchmark::State& state) { SearchCase(state, false); }
BENCHMARK(BM_SearchAbsent1GiB)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchAbsentCaseBlind1GiB)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return RunGuiBenchmarks(argc, argv); }
