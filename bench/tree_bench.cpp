// Directory trees: showing a drive's first level (with placeholders) against a readdir+fstatat
// walk of the same two levels, and "Display Directory Info" over 200,000 files against
// `find DIR | wc -l`, on an even tree and on one whose first top directory holds most files, and
// on the even tree with search attributes that find hidden and system files (no DOS-bits read).
#include "core/WorkerPool.h"
#include "files/TreeReader.h"
#include "files/Sorting.h"
#include "platform/FileAttributes.h"
#include "core/WindowRecord.h"
#include "ui/Container.h"

#include <QApplication>
#include <QTemporaryDir>
#include "BenchMain.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

void MakeDir(const std::string& path) { mkdir(path.c_str(), 0755); }

void MakeFile(const std::string& path, size_t bytes)
{
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return;
    if (bytes) {
        const std::string data(bytes, 'x');
        if (write(fd, data.data(), data.size()) < 0) {}
    }
    close(fd);
}

// 10,000 directories, each with one subdirectory and two files.
const std::string& WideTree()
{
    static QTemporaryDir dir;
    static const std::string root = [] {
        const std::string r = dir.path().toStdString();
        for (int i = 0; i < 10'000; ++i) {
            const std::string d = r + "/directory" + std::to_string(i);
            MakeDir(d);
            MakeDir(d + "/inner");
            MakeFile(d + "/a.txt", 0);
            MakeFile(d + "/b.txt", 0);
        }
        return r;
    }();
    return root;
}

// 200,000 files in 10,000 directories: 100 top directories of 99 subdirectories each.
const std::string& DeepTree()
{
    static QTemporaryDir dir;
    static const std::string root = [] {
        const std::string r = dir.path().toStdString();
        for (int i = 0; i < 100; ++i) {
            const std::string top = r + "/top" + std::to_string(i);
            MakeDir(top);
            for (int k = 0; k < 20; ++k) MakeFile(top + "/f" + std::to_string(k), size_t(k));
            for (int j = 0; j < 99; ++j) {
                const std::string sub = top + "/sub" + std::to_string(j);
                MakeDir(sub);
                for (int k = 0; k < 20; ++k) MakeFile(sub + "/f" + std::to_string(k), size_t(k));
            }
        }
        return r;
    }();
    return root;
}

// About 200,000 files in about 10,000 directories, nine tenths of them below top0: top0 has
// 9,000 subdirectories, top1 .. top99 have 10 each; 20 files in each directory.
const std::string& SkewedTree()
{
    static QTemporaryDir dir;
    static const std::string root = [] {
        const std::string r = dir.path().toStdString();
        for (int i = 0; i < 100; ++i) {
            const std::string top = r + "/top" + std::to_string(i);
            MakeDir(top);
            for (int k = 0; k < 20; ++k) MakeFile(top + "/f" + std::to_string(k), size_t(k));
            const int subs = i == 0 ? 9'000 : 10;
            for (int j = 0; j < subs; ++j) {
                const std::string sub = top + "/sub" + std::to_string(j);
                MakeDir(sub);
                for (int k = 0; k < 20; ++k) MakeFile(sub + "/f" + std::to_string(k), size_t(k));
            }
        }
        return r;
    }();
    return root;
}

// The reference: every entry of the directory and of each of its subdirectories, stat'ed.
size_t ReferenceTwoLevels(const std::string& root)
{
    size_t seen = 0;
    DIR* top = opendir(root.c_str());
    if (!top) return 0;
    const int topFd = dirfd(top);
    while (const dirent* e = readdir(top)) {
        if (e->d_name[0] == '.') continue;
        struct stat st {};
        if (fstatat(topFd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(st.st_mode)) continue;
        ++seen;
        const int fd = openat(topFd, e->d_name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        DIR* sub = fd >= 0 ? fdopendir(fd) : nullptr;
        if (!sub) continue;
        while (const dirent* s = readdir(sub)) {
            if (s->d_name[0] == '.') continue;
            struct stat sst {};
            if (fstatat(dirfd(sub), s->d_name, &sst, AT_SYMLINK_NOFOLLOW) == 0) ++seen;
        }
        closedir(sub);
    }
    closedir(top);
    return seen;
}

double lastReadSeconds = 0;  // the read alone, of the last ShowTree

// Reads the tree and shows it the way the window does: under a root node, sorted, expanded.
size_t ShowTree(const std::string& root, bool directoryInfo, uint32_t searchAttributes = 0)
{
    ui::Container tree(1051);
    tree.setView(ui::Container::View::Tree);
    tree.resize(300, 600);
    tree.show();
    auto node = std::make_unique<ui::ItemRecord>();
    node->setFullPath(root);
    node->setDisplayText(QString::fromStdString(root));
    ui::ItemRecord* top = tree.insertRecord(std::move(node));

    static core::WorkerPool pool;
    files::TreeReadOptions options;
    options.directoryInfo = directoryInfo;
    options.searchAttributes = searchAttributes;
    options.pool = &pool;
    const auto readStart = Clock::now();
    files::TreeRead read = files::ReadSubdirectories(root, ui::DriveKinds::Fixed, options);
    lastReadSeconds = Seconds(readStart);
    const size_t count = read.children.size();
    tree.insertRecords(std::move(read.children), top);
    files::ApplyTreeSort(&tree, core::WindowRecord{});
    tree.expand(top);
    QApplication::processEvents();
    tree.currentView()->viewport()->repaint();
    return count;
}

size_t FindCount(const std::string& root)
{
    const std::string command = "find '" + root + "' | wc -l";
    FILE* p = popen(command.c_str(), "r");
    if (!p) return 0;
    unsigned long lines = 0;
    if (fscanf(p, "%lu", &lines) != 1) lines = 0;
    pclose(p);
    return lines;
}

// Runs ours and the reference alternately, keeps the best of each, reports both and the ratio.
template <class Ours, class Reference>
void Compare(benchmark::State& state, Ours ours, Reference reference, const char* referenceName)
{
    ours();
    reference();  // warm the caches for both
    double best = 1e9, bestReference = 1e9, bestRead = 1e9;
    for (auto _ : state) {
        auto t = Clock::now();
        benchmark::DoNotOptimize(ours());
        best = std::min(best, Seconds(t));
        bestRead = std::min(bestRead, lastReadSeconds);
        t = Clock::now();
        benchmark::DoNotOptimize(reference());
        bestReference = std::min(bestReference, Seconds(t));
    }
    state.counters["ours_ms"] = best * 1e3;
    state.counters["read_ms"] = bestRead * 1e3;
    state.counters[std::string(referenceName) + "_ms"] = bestReference * 1e3;
    state.counters["ratio"] = best / bestReference;
}

void BM_DriveTreeFirstLevel(benchmark::State& state)
{
    const std::string& root = WideTree();
    Compare(state, [&] { return ShowTree(root, false); }, [&] { return ReferenceTwoLevels(root); }, "readdir_fstatat");
}
BENCHMARK(BM_DriveTreeFirstLevel)->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_DisplayDirectoryInfo(benchmark::State& state)
{
    const std::string& root = DeepTree();
    Compare(state, [&] { return ShowTree(root, true); }, [&] { return FindCount(root); }, "find");
}
BENCHMARK(BM_DisplayDirectoryInfo)->Iterations(5)->Unit(benchmark::kMillisecond);

// Files are refused for their hidden or system bit only when the search attributes lack it:
// with both, no file's DOS bits are read.
void BM_DisplayDirectoryInfoHiddenAndSystemFound(benchmark::State& state)
{
    const std::string& root = DeepTree();
    Compare(state, [&] { return ShowTree(root, true, platform::FILE_HIDDEN | platform::FILE_SYSTEM); },
            [&] { return FindCount(root); }, "find");
}
BENCHMARK(BM_DisplayDirectoryInfoHiddenAndSystemFound)->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_DisplayDirectoryInfoOneBigSubtree(benchmark::State& state)
{
    const std::string& root = SkewedTree();
    Compare(state, [&] { return ShowTree(root, true); }, [&] { return FindCount(root); }, "find");
}
BENCHMARK(BM_DisplayDirectoryInfoOneBigSubtree)->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return RunGuiBenchmarks(argc, argv); }
