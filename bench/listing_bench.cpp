// Listing a directory of 100,000 files: SearchDirectory against a plain readdir + fstatat
// loop and against `ls -l --sort=none` run as a process.
#include "platform/DirectorySearch.h"
#include "platform/FileAttributes.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The loop that fills the directory counts from 0, so with this value the names run from
// file_000000.dat to file_099999.dat.
constexpr int kFiles = 100'000;

// Created once, removed at exit.
class Fixture {
public:
    Fixture()
    {
        // mkdtemp replaces the six X's in place, so the pattern has to be a writable array, not a
        // pointer to a literal.
        char pattern[] = "/tmp/listing_bench.XXXXXX";
        if (!mkdtemp(pattern)) std::abort();
        path_ = pattern;
        const int dir = open(path_.c_str(), O_RDONLY | O_DIRECTORY);
        char name[32];
        for (int i = 0; i < kFiles; ++i) {
            std::snprintf(name, sizeof name, "file_%06d.dat", i);
            // Opening relative to the directory descriptor spares a walk of the full path for each
            // file. Nothing is written, so the files are empty.
            const int fd = openat(dir, name, O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
            if (fd < 0) std::abort();
            close(fd);
        }
        close(dir);
    }
    ~Fixture()
    {
        const std::string command = "rm -rf '" + path_ + "'";
        if (std::system(command.c_str()) != 0) std::fprintf(stderr, "could not remove %s\n", path_.c_str());
    }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// The static is built by the first call and destroyed at normal exit. Making the files takes long,
// so callers that time something call this once beforehand.
Fixture& Tree()
{
    static Fixture fixture;
    return fixture;
}

double SearchSeconds()
{
    const auto start = std::chrono::steady_clock::now();
    size_t count = 0;
    platform::SearchDirectory(Tree().path() + "/*", platform::FILE_HIDDEN | platform::FILE_SYSTEM | platform::FILE_DIRECTORY,
                              [&](std::vector<platform::DirEntry>&& batch) { count += batch.size(); });
    benchmark::DoNotOptimize(count);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double LoopSeconds()
{
    const auto start = std::chrono::steady_clock::now();
    DIR* d = opendir(Tree().path().c_str());
    // The sum uses the fields that fstatat fills in, so the loop reads what it asks for. The
    // entries "." and ".." are included, giving 100,002 calls.
    uint64_t total = 0;
    while (const dirent* e = readdir(d)) {
        struct stat st;
        if (fstatat(dirfd(d), e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0) total += uint64_t(st.st_size) + st.st_mtime;
    }
    closedir(d);
    benchmark::DoNotOptimize(total);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double LsSeconds()
{
    const auto start = std::chrono::steady_clock::now();
    // The program is started directly, without a shell in between, so the time covers process
    // start, listing, formatting and exit.
    const pid_t child = fork();
    if (child == 0) {
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        execlp("ls", "ls", "-l", "--sort=none", Tree().path().c_str(), static_cast<char*>(nullptr));
        // Reached only when execlp fails. _exit skips the static destructors, so the child does
        // not run ~Fixture and delete the directory the parent is still using.
        _exit(127);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

template <double (*Run)()>
void Timed(benchmark::State& state)
{
    Tree();
    Run();  // warm the caches the same way for every contender
    // The framework uses the seconds returned by Run only for benchmarks registered with
    // UseManualTime.
    for (auto _ : state) state.SetIterationTime(Run());
}

void BM_SearchDirectory(benchmark::State& state) { Timed<SearchSeconds>(state); }
void BM_ReaddirFstatatLoop(benchmark::State& state) { Timed<LoopSeconds>(state); }
void BM_LsLongProcess(benchmark::State& state) { Timed<LsSeconds>(state); }

// Best of several runs of each, interleaved, so that one slow moment does not decide a ratio.
void BM_Ratios(benchmark::State& state)
{
    Tree();
    for (auto _ : state) {
        // The start values are in seconds and larger than any real run, so the first round
        // replaces them.
        double search = 1e9, loop = 1e9, ls = 1e9;
        for (int i = 0; i < 5; ++i) {
            search = std::min(search, SearchSeconds());
            loop = std::min(loop, LoopSeconds());
            ls = std::min(ls, LsSeconds());
        }
        // The time reported for this benchmark is the best search alone; the other results appear
        // as counters. A ratio below 1 means SearchDirectory was faster: 0.1 s against 0.2 s gives
        // 0.5.
        state.SetIterationTime(search);
        state.counters["search_s"] = search;
        state.counters["loop_s"] = loop;
        state.counters["ls_s"] = ls;
        state.counters["search/ls"] = search / ls;
        state.counters["search/loop"] = search / loop;
    }
}

BENCHMARK(BM_SearchDirectory)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ReaddirFstatatLoop)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_LsLongProcess)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Ratios)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
