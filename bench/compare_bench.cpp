// Compare of two file windows of 100,000 entries each: from the command until both windows
// show their differences selected (the entries taken on the GUI thread, compared on the
// service thread, selected and counted back on the GUI thread, repainted).
#include "viewer/Compare.h"
#include "files/FileWindow.h"
#include "files/OpenFileWindow.h"
#include "shell/MainWindow.h"
#include "core/Program.h"
#include "core/ServiceThread.h"
#include "app/Startup.h"
#include "ui/Container.h"
#include "ui/MessageBox.h"

#include "BenchMain.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <random>

namespace {

constexpr int kEntries = 100'000;
constexpr int64_t kBase = 1'700'000'000;

// The program with two file windows on empty directories, each then filled with `count`
// records (and the up entry): of the names, a twentieth only on the left, a twentieth only on
// the right, a tenth two seconds newer on the right, a tenth with other sizes only; the rest
// alike.
struct TwoWindows {
    QTemporaryDir home;
    app::StartupResult started;
    files::FileWindow* left = nullptr;
    files::FileWindow* right = nullptr;

    explicit TwoWindows(int count)
    {
        started = StartBenchProgram(home);
        left = open("left");
        right = open("right");
        waitForService();
        fill(count);
    }
    ~TwoWindows()
    {
        started.mainWindow.reset();
        core::ResetProgram();
        ui::MessageBox::setResponder(nullptr);
    }
    files::FileWindow* open(const char* name)
    {
        QDir(home.path()).mkdir(name);
        ui::ItemRecord entry;
        entry.setFullPath((home.path() + "/" + name).toStdString());
        entry.Attributes = ui::FileAttr::Directory;
        return files::OpenFileWindow(started.mainWindow.get(), entry);
    }
    void fill(int count)
    {
        std::mt19937 rng(11);
        std::vector<std::unique_ptr<ui::ItemRecord>> a, b;
        const ui::SharedPath da = ui::ListingDirectory((home.path() + "/left").toStdString());
        const ui::SharedPath db = ui::ListingDirectory((home.path() + "/right").toStdString());
        const int names = (count * 20 + 18) / 19;  // each side lacks one name in twenty
        for (int i = 0; i < names; ++i) {
            const std::string name = (rng() % 2 ? "Report_" : "data-") + std::to_string(i) +
                                     std::string(rng() % 12, 'x') + (rng() % 3 ? ".txt" : ".tar.gz");
            const int64_t when = kBase + int64_t(rng() % 10'000'000);
            const unsigned kind = unsigned(i % 20);
            if (kind != 1) {
                auto r = ui::MakeFileRecord(da, name, 0, 100);
                r->ModifiedSeconds = when;
                a.push_back(std::move(r));
            }
            if (kind != 0) {
                auto r = ui::MakeFileRecord(db, name, 0, kind == 4 || kind == 5 ? 200 : 100);
                r->ModifiedSeconds = kind == 2 || kind == 3 ? when + 2 : when;
                b.push_back(std::move(r));
            }
        }
        left->container()->insertRecords(std::move(a));
        right->container()->insertRecords(std::move(b));
        settle();
    }
    void settle()
    {
        for (int i = 0; i < 3; ++i) QApplication::processEvents();
        for (files::FileWindow* w : {left, right}) w->container()->currentView()->viewport()->repaint();
    }
    static bool waitForService()
    {
        QElapsedTimer deadline;
        deadline.start();
        while (!core::TheProgram().service->idle()) {
            QApplication::processEvents(QEventLoop::AllEvents, 1);
            if (deadline.elapsed() > 60'000) return false;
        }
        return true;
    }
    static size_t selectedIn(files::FileWindow* w)
    {
        size_t n = 0;
        for (const ui::ItemRecord* r = w->container()->firstWith(ui::Emphasis::Selected); r;
             r = w->container()->nextWith(r, ui::Emphasis::Selected))
            ++n;
        return n;
    }
};

void BM_CompareWindows(benchmark::State& state)
{
    TwoWindows program(int(state.range(0)));
    for (auto _ : state) {
        // Each round from windows without a selection, as a first compare finds them.
        state.PauseTiming();
        for (files::FileWindow* w : {program.left, program.right}) w->container()->deselectAll();
        program.settle();
        state.ResumeTiming();
        viewer::CompareWindows(*program.left, *program.right);
        if (!TwoWindows::waitForService()) state.SkipWithError("compare did not end");
        program.settle();
    }
    state.counters["left_selected"] = double(TwoWindows::selectedIn(program.left));
    state.counters["right_selected"] = double(TwoWindows::selectedIn(program.right));
    state.counters["entries"] = double(program.left->container()->recordCount());
}

BENCHMARK(BM_CompareWindows)->Arg(kEntries)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

}  // namespace

int main(int argc, char** argv) { return RunGuiBenchmarks(argc, argv); }
