// The copy, move and delete walkers against the system's own commands on the same trees in the
// same run: a tree of small files copied (`cp -r`), one large file copied (`cp`), the tree
// deleted for good (`rm -rf`), deleted to the trash and moved within one file system (each one
// rename; also with each sub-directory confirmed, answered "Yes to All"), and the heap the large copy needs. VDL_BENCH_LARGE=1 uses 100,000 files in 10,000
// directories and a 2 GiB file; the default is 20,000 files in 2,000 directories and 256 MiB.
#include "ops/Walker.h"
#include "resources/VDL.h"
#include "shell/OperationMessages.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <malloc.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

bool Large() { return std::getenv("VDL_BENCH_LARGE") != nullptr; }
int TreeFiles() { return Large() ? 100'000 : 20'000; }
int TreeDirectories() { return Large() ? 10'000 : 2'000; }
off_t BigFileBytes() { return Large() ? (off_t(2) << 30) : (off_t(256) << 20); }

// Answers nothing, counts what it is told.
class QuietHost : public ops::OperationHost {
public:
    int messages = 0;
    int infos = 0;
    int message(int, const std::string&, long) override
    {
        ++messages;
        return 1;  // MBID_OK
    }
    ops::OverwriteAnswer overwrite(const std::string&, std::string&) override { return ops::OverwriteAnswer::Cancel; }
    bool invalidName(const std::string&, std::string&) override { return false; }
    void info(const std::string&) override { ++infos; }
    bool deleteWithoutTrash(const std::string&) override { return false; }
};

void MakeFile(const std::string& path, size_t bytes)
{
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return;
    const std::string data(bytes, 'x');
    if (bytes && write(fd, data.data(), data.size()) < 0) {}
    close(fd);
}

// The bench's own directory; XDG_DATA_HOME points into it so the trash is on the same file system.
const std::string& Root()
{
    static QTemporaryDir dir;
    static const std::string root = [] {
        const std::string r = dir.path().toStdString();
        setenv("XDG_DATA_HOME", (r + "/data").c_str(), 1);
        mkdir((r + "/data").c_str(), 0755);
        return r;
    }();
    return root;
}

// `files` small files (0..199 bytes) spread over `directories` directories below `path`.
void MakeTree(const std::string& path, int files, int directories)
{
    mkdir(path.c_str(), 0755);
    const int perDirectory = files / directories;
    for (int d = 0; d < directories; ++d) {
        const std::string sub = path + "/d" + std::to_string(d);
        mkdir(sub.c_str(), 0755);
        for (int f = 0; f < perDirectory; ++f) MakeFile(sub + "/f" + std::to_string(f), size_t((d + f) % 200));
    }
}

const std::string& SourceTree()
{
    static const std::string tree = [] {
        const std::string t = Root() + "/tree";
        MakeTree(t, TreeFiles(), TreeDirectories());
        return t;
    }();
    return tree;
}

const std::string& BigFile()
{
    static const std::string file = [] {
        const std::string f = Root() + "/big.bin";
        const int fd = open(f.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        std::string block(1 << 20, 'y');
        for (off_t at = 0; at < BigFileBytes(); at += off_t(block.size())) {
            block[0] = char(at >> 20);
            if (write(fd, block.data(), block.size()) < 0) break;
        }
        close(fd);
        return f;
    }();
    return file;
}

void Shell(const std::string& command)
{
    if (std::system(command.c_str()) != 0) std::fprintf(stderr, "failed: %s\n", command.c_str());
}

void RemoveAll(const std::string& path) { Shell("rm -rf '" + path + "'"); }

ops::ItemResult Walk(ops::Operation operation, const std::string& path, bool directory, const std::string& destination,
                     bool force, QuietHost& host, const ops::WalkOptions& options = {})
{
    ops::WalkState state;
    state.forceDelete = force;
    ops::Walk walk{host, state, options};
    return ops::ProcessItem(walk, operation, path, directory, destination);
}

void Report(benchmark::State& state, const char* name, double ours, double reference, const char* referenceName)
{
    state.counters["ours_ms"] = ours * 1e3;
    state.counters[std::string(referenceName) + "_ms"] = reference * 1e3;
    state.counters["ratio"] = ours / reference;
    std::printf("%-28s ours %9.1f ms  %-8s %9.1f ms  ratio %.2f\n", name, ours * 1e3, referenceName,
                reference * 1e3, ours / reference);
}

// The same number of small files in one directory.
const std::string& FlatTree()
{
    static const std::string tree = [] {
        const std::string t = Root() + "/flat";
        MakeTree(t, TreeFiles(), 1);
        return t;
    }();
    return tree;
}

// Copies alternate with the reference; the best of each is kept.
void CopyTree(benchmark::State& state, const std::string& source, const char* name)
{
    const std::string out = Root() + "/out";
    double best = 1e9, bestReference = 1e9;
    int messages = 0;
    for (auto _ : state) {
        RemoveAll(out);
        mkdir(out.c_str(), 0755);
        Shell("sync");
        auto t = Clock::now();
        Shell("cp -r '" + source + "' '" + out + "/'");
        bestReference = std::min(bestReference, Seconds(t));
        RemoveAll(out);
        mkdir(out.c_str(), 0755);
        Shell("sync");
        QuietHost host;
        t = Clock::now();
        Walk(ops::Operation::Copy, source, true, out, false, host);
        best = std::min(best, Seconds(t));
        messages += host.messages;
    }
    RemoveAll(out);
    state.counters["messages"] = messages;
    Report(state, name, best, bestReference, "cp-r");
}
void BM_CopyTree(benchmark::State& state) { CopyTree(state, SourceTree(), "copy tree"); }
BENCHMARK(BM_CopyTree)->Iterations(3)->Unit(benchmark::kMillisecond);
void BM_CopyFlatDirectory(benchmark::State& state) { CopyTree(state, FlatTree(), "copy flat directory"); }
BENCHMARK(BM_CopyFlatDirectory)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_CopyBigFile(benchmark::State& state)
{
    const std::string source = BigFile();
    const std::string out = Root() + "/bigout";
    mkdir(out.c_str(), 0755);
    double best = 1e9, bestReference = 1e9;
    double heapMB = 0;
    for (auto _ : state) {
        unlink((out + "/big.bin").c_str());
        auto t = Clock::now();
        Shell("cp '" + source + "' '" + out + "/'");
        bestReference = std::min(bestReference, Seconds(t));
        unlink((out + "/big.bin").c_str());
        QuietHost host;
        const struct mallinfo2 before = mallinfo2();
        t = Clock::now();
        Walk(ops::Operation::Copy, source, false, out + "/", false, host);
        best = std::min(best, Seconds(t));
        const struct mallinfo2 after = mallinfo2();
        heapMB = std::max(heapMB, (double(after.uordblks + after.hblkhd) - double(before.uordblks + before.hblkhd)) / 1e6);
    }
    unlink((out + "/big.bin").c_str());
    state.counters["heap_MB_after"] = heapMB;
    Report(state, "copy big file", best, bestReference, "cp");
}
BENCHMARK(BM_CopyBigFile)->Iterations(3)->Unit(benchmark::kMillisecond);

// A size field of /proc/self/status ("VmHWM", "VmRSS") in kB, 0 when it cannot be read.
long StatusFieldKb(const char* field)
{
    FILE* f = std::fopen("/proc/self/status", "r");
    if (!f) return 0;
    const std::string format = std::string(field) + ": %ld";
    char line[256];
    long kb = 0;
    while (std::fgets(line, sizeof line, f))
        if (std::sscanf(line, format.c_str(), &kb) == 1) break;
    std::fclose(f);
    return kb;
}

// The peak resident size above idle while `source` is copied into a fresh `out` (VmHWM, reset
// first): the big file streams through a bounded buffer; the tree's walk holds no list of all
// its files.
void PeakMemoryOfCopy(benchmark::State& state, const std::string& source, bool directory, const std::string& out,
                      const char* name)
{
    long peakAboveIdle = 0;
    for (auto _ : state) {
        RemoveAll(out);
        mkdir(out.c_str(), 0755);
        if (FILE* clear = std::fopen("/proc/self/clear_refs", "w")) {
            std::fputs("5", clear);  // resets VmHWM to the current size
            std::fclose(clear);
        }
        const long idle = StatusFieldKb("VmRSS");
        QuietHost host;
        Walk(ops::Operation::Copy, source, directory, out + "/", false, host);
        peakAboveIdle = std::max(peakAboveIdle, StatusFieldKb("VmHWM") - idle);
    }
    RemoveAll(out);
    state.counters["peak_above_idle_MB"] = double(peakAboveIdle) / 1024;
    std::printf("%-28s peak above idle %.1f MB\n", name, double(peakAboveIdle) / 1024);
}
void BM_CopyBigFilePeakMemory(benchmark::State& state)
{
    PeakMemoryOfCopy(state, BigFile(), false, Root() + "/bigout", "copy big file");
}
BENCHMARK(BM_CopyBigFilePeakMemory)->Iterations(1)->Unit(benchmark::kMillisecond);
void BM_CopyTreePeakMemory(benchmark::State& state)
{
    PeakMemoryOfCopy(state, SourceTree(), true, Root() + "/out", "copy tree");
}
BENCHMARK(BM_CopyTreePeakMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

// A copy of `tree` deleted for good by `rm -rf` and by the walker, alternately.
void ForcedDelete(benchmark::State& state, const std::string& tree, const char* name)
{
    const std::string copy = Root() + "/victim";
    double best = 1e9, bestReference = 1e9;
    for (auto _ : state) {
        state.PauseTiming();
        RemoveAll(copy);
        Shell("cp -r '" + tree + "' '" + copy + "'");
        Shell("sync");
        state.ResumeTiming();
        auto t = Clock::now();
        RemoveAll(copy);
        bestReference = std::min(bestReference, Seconds(t));
        state.PauseTiming();
        Shell("cp -r '" + tree + "' '" + copy + "'");
        Shell("sync");
        state.ResumeTiming();
        QuietHost host;
        t = Clock::now();
        Walk(ops::Operation::Delete, copy, true, {}, true, host);
        best = std::min(best, Seconds(t));
    }
    RemoveAll(copy);
    Report(state, name, best, bestReference, "rm-rf");
}
void BM_ForcedDeleteTree(benchmark::State& state) { ForcedDelete(state, SourceTree(), "forced delete tree"); }
BENCHMARK(BM_ForcedDeleteTree)->Iterations(2)->Unit(benchmark::kMillisecond);
void BM_ForcedDeleteFlatDirectory(benchmark::State& state) { ForcedDelete(state, FlatTree(), "forced delete flat"); }
BENCHMARK(BM_ForcedDeleteFlatDirectory)->Iterations(2)->Unit(benchmark::kMillisecond);

// Answers the sub-directory question "Yes to All" and notes when.
class YesToAllHost : public QuietHost {
public:
    int message(int code, const std::string& text, long rc) override
    {
        if (code != shell::MSG_CONFIRM_DELETE_TREE) return QuietHost::message(code, text, rc);
        ++questions;
        answered = Clock::now();
        return vdl::MBID_YESTOALL;
    }
    int questions = 0;
    Clock::time_point answered;
};

// An ordinary delete to the trash and a move within the file system: each is one rename, so
// the reference is `mv` of the same tree. A delete that confirms each sub-directory (the
// default setup) is timed from its "Yes to All" to the end.
void RenameCase(benchmark::State& state, const char* name, ops::Operation operation,
                const ops::WalkOptions& options = {})
{
    const std::string copy = Root() + "/renamed";
    const std::string moved = Root() + "/movedto";
    double best = 1e9, bestReference = 1e9;
    int questions = 0;
    for (auto _ : state) {
        RemoveAll(copy);
        RemoveAll(moved);
        Shell("cp -r '" + SourceTree() + "' '" + copy + "'");
        mkdir(moved.c_str(), 0755);
        auto t = Clock::now();
        Shell("mv '" + copy + "' '" + moved + "/'");
        bestReference = std::min(bestReference, Seconds(t));
        Shell("mv '" + moved + "/renamed' '" + copy + "'");
        YesToAllHost host;
        t = Clock::now();
        Walk(operation, copy, true, moved, false, host, options);
        best = std::min(best, Seconds(host.questions ? host.answered : t));
        questions += host.questions;
        struct stat st;
        if (lstat(copy.c_str(), &st) == 0) std::fprintf(stderr, "%s: the tree is still there\n", name);
    }
    RemoveAll(copy);
    RemoveAll(moved);
    RemoveAll(Root() + "/data/Trash");
    if (questions) state.counters["questions"] = questions;
    Report(state, name, best, bestReference, "mv");
}
void BM_DeleteTreeToTrashConfirmed(benchmark::State& state)
{
    ops::WalkOptions options;
    options.confirmSubdirectoryDelete = true;
    RenameCase(state, "delete to trash, Yes to All", ops::Operation::Delete, options);
}
BENCHMARK(BM_DeleteTreeToTrashConfirmed)->Iterations(3)->Unit(benchmark::kMillisecond);
void BM_DeleteTreeToTrash(benchmark::State& state) { RenameCase(state, "delete tree to trash", ops::Operation::Delete); }
void BM_MoveTree(benchmark::State& state) { RenameCase(state, "move tree", ops::Operation::Move); }
BENCHMARK(BM_DeleteTreeToTrash)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MoveTree)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
