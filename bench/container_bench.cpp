// The container with 100,000 records: insertion with layout per view, sort, select all, memory.
#include "files/Filter.h"
#include "files/Sorting.h"
#include "platform/LocalTime.h"
#include "ui/Container.h"

#include <QApplication>
#include "BenchMain.h"

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <random>
#include <unistd.h>

namespace {

// Measures a ui::Container on its own, without the main window of the program. The container cases
// build a Shown, fill it from makeRecords and repeat one operation; where a round needs a fresh
// start, the reset stands between PauseTiming and ResumeTiming. Calling settle inside the timed
// part makes the figures include event handling and painting, and calling it after a reset keeps
// the leftover work of that reset out of them. BM_PlainStableSortFolded leaves the container out
// to time bare comparisons, and BM_Memory delivers its result as counters.
constexpr int kRecords = 100'000;
using ui::Container;
using ui::ItemRecord;

// The fixed seed makes repeated calls return equal records, so cases and rounds work on the same
// data. Numbers are drawn from a million values and may repeat, so sorts can meet equal names.
std::vector<std::unique_ptr<ItemRecord>> makeRecords(int count)
{
    std::mt19937 rng(42);
    std::vector<std::unique_ptr<ItemRecord>> out;
    out.reserve(size_t(count));
    const ui::SharedPath directory = ui::ListingDirectory("/home/user/projects/listing");  // as a listing shares it
    for (int i = 0; i < count; ++i) {
        std::string name = (rng() % 2 ? "File" : "file") + std::to_string(rng() % 1'000'000) + ".txt";
        auto r = ui::MakeFileRecord(directory, name, 0x20, rng() % 100'000);
        // Years run from 1990 to 2025, and days stop at 28 so that the date exists in February
        // too.
        r->ModifiedSeconds = platform::FromLocalDateTime({int(1990 + rng() % 36), int(1 + rng() % 12), int(1 + rng() % 28)});
        out.push_back(std::move(r));
    }
    return out;
}

std::vector<ui::ColumnSpec> fileColumns()
{
    using ui::ColumnField;
    return {{ColumnField::DisplayText, "File Name", Qt::AlignLeft | Qt::AlignVCenter, Qt::AlignLeft, true},
            {ColumnField::Size, "Size"},
            {ColumnField::Date, "Date"},
            {ColumnField::Time, "Time"},
            {ColumnField::AttrText, "Attr"}};
}

// Handlers may post further events, hence three passes instead of one. repaint() paints before it
// returns, whereas update() would only queue the painting and let it slip out of the measured
// time.
void settle(Container& c)
{
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
    c.currentView()->viewport()->repaint();
}

// Columns, view and size are set before show(), and the first layout and paint are finished in the
// constructor. The container must be visible, since Qt does not paint a hidden widget.
struct Shown {
    explicit Shown(Container::View view)
    {
        c.setColumns(fileColumns(), 0);
        c.setView(view);
        c.setSelectionStyle(Container::SelectionStyle::Extended);
        c.resize(1000, 700);
        c.show();
        settle(c);
    }
    Container c{1052};
};

bool byNameFolded(const ItemRecord& a, const ItemRecord& b) { return ui::CompareTextFolded(a.displayText(), b.displayText()) < 0; }
bool byNameQtFolded(const ItemRecord& a, const ItemRecord& b)
{
    return QString::compare(a.displayText(), b.displayText(), Qt::CaseInsensitive) < 0;
}
// Unlike the folded comparisons, this one puts capitals first: "File900.txt" comes before
// "file1.txt", because 'F' is less than 'f'.
bool byNameBytes(const ItemRecord& a, const ItemRecord& b) { return a.FileName < b.FileName; }

void BM_Insert(benchmark::State& state)
{
    Shown s(Container::View(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        s.c.clear();
        settle(s.c);
        // Insertion takes the records over, so each round needs a new set; it is built while the
        // clock stands.
        auto records = makeRecords(kRecords);
        state.ResumeTiming();
        s.c.insertRecords(std::move(records));
        settle(s.c);
    }
}
BENCHMARK(BM_Insert)->Arg(int(Container::View::Icon))->Arg(int(Container::View::Text))->Arg(int(Container::View::Details))
    ->ArgName("view")->Unit(benchmark::kMillisecond);

void BM_SortByName(benchmark::State& state)
{
    Shown s(Container::View::Details);
    s.c.insertRecords(makeRecords(kRecords));
    settle(s.c);
    for (auto _ : state) {
        state.PauseTiming();
        // Sizes are drawn independently of names, so this undoes the name order. Without it,
        // rounds after the first would sort a list already in order.
        s.c.sort([](const ItemRecord& a, const ItemRecord& b) { return a.Size < b.Size; });  // scramble
        settle(s.c);
        state.ResumeTiming();
        s.c.sort(state.range(0) ? byNameFolded : byNameBytes);
        settle(s.c);
    }
}
BENCHMARK(BM_SortByName)->Arg(0)->Arg(1)->ArgName("folded")->Unit(benchmark::kMillisecond);

// A window's sort command: keys computed once per record, then one stable sort.
void BM_ApplySort(benchmark::State& state)
{
    Shown s(Container::View::Details);
    s.c.insertRecords(makeRecords(kRecords));
    settle(s.c);
    core::WindowRecord w;
    w.SortKey = int(state.range(0));
    w.CaseSensitiveSort = int(state.range(1));
    for (auto _ : state) {
        state.PauseTiming();
        // The remainder serves as key because one case sorts by size: a scramble by plain size
        // would hand that case an ordered list. Here size 7 (remainder 0) goes before size 1
        // (remainder 1).
        s.c.sort([](const ItemRecord& a, const ItemRecord& b) { return a.Size % 7 < b.Size % 7; });  // scramble
        settle(s.c);
        state.ResumeTiming();
        files::ApplySort(&s.c, w);
        settle(s.c);
    }
}
// Four keys times two case settings give eight runs.
BENCHMARK(BM_ApplySort)
    ->ArgsProduct({{files::SortKeys::Name, files::SortKeys::Extension, files::SortKeys::Date, files::SortKeys::Size}, {0, 2}})
    ->ArgNames({"key", "case"})->Unit(benchmark::kMillisecond);

void BM_PlainStableSortFolded(benchmark::State& state)
{
    auto records = makeRecords(kRecords);
    for (auto _ : state) {
        state.PauseTiming();
        // A new generator with the same seed applies the same permutation each round. The first
        // round shuffles the generated order, later ones the sorted result of the round before.
        // Only the pointers move, not the records.
        std::shuffle(records.begin(), records.end(), std::mt19937(1));
        state.ResumeTiming();
        std::stable_sort(records.begin(), records.end(), [&](const auto& a, const auto& b) {
            return state.range(0) ? byNameQtFolded(*a, *b) : byNameFolded(*a, *b);
        });
    }
}
BENCHMARK(BM_PlainStableSortFolded)->Arg(0)->Arg(1)->ArgName("qt")->Unit(benchmark::kMillisecond);

void BM_FilterTxt(benchmark::State& state)
{
    Shown s(Container::View::Details);
    auto records = makeRecords(kRecords);
    for (size_t i = 0; i < records.size(); i += 2) records[i]->FileName += ".bak";  // half stay visible
    s.c.insertRecords(std::move(records));
    settle(s.c);
    for (auto _ : state) {
        s.c.setFilter(files::PatternFilter("*.txt"));
        settle(s.c);
        state.PauseTiming();
        // Taking the filter off again is untimed and gives the next round the full list to filter.
        s.c.setFilter(nullptr);
        settle(s.c);
        state.ResumeTiming();
    }
    // The loop ends with no filter set, so it is set once more before the visible rows are
    // counted. The counter shows whether the filter really took effect.
    s.c.setFilter(files::PatternFilter("*.txt"));
    state.counters["visible"] = double(s.c.model()->rowCount());
}
BENCHMARK(BM_FilterTxt)->Unit(benchmark::kMillisecond);

void BM_SelectAll(benchmark::State& state)
{
    Shown s(Container::View::Details);
    s.c.insertRecords(makeRecords(kRecords));
    settle(s.c);
    for (auto _ : state) {
        state.PauseTiming();
        s.c.deselectAll();
        settle(s.c);
        state.ResumeTiming();
        s.c.selectAll();
        settle(s.c);
    }
    // The selection of the last round still stands here, so the chain length shows whether
    // selectAll reached the records.
    state.counters["chain"] = double(ui::GetSelectionChain(&s.c).size());
}
BENCHMARK(BM_SelectAll)->Unit(benchmark::kMillisecond);

void BM_ScrollToEnd(benchmark::State& state)
{
    Shown s(Container::View(state.range(0)));
    s.c.insertRecords(makeRecords(kRecords));
    settle(s.c);
    // The list does not change during the loop, so both ends are looked up once. A round is two
    // jumps, down and back, each with its own paint, and leaves the view at the start for the
    // next.
    const auto last = s.c.records().back();
    const auto first = s.c.records().front();
    for (auto _ : state) {
        s.c.scrollToRecord(last);
        settle(s.c);
        s.c.scrollToRecord(first);
        settle(s.c);
    }
}
BENCHMARK(BM_ScrollToEnd)->Arg(int(Container::View::Icon))->Arg(int(Container::View::Text))->Arg(int(Container::View::Details))
    ->ArgName("view")->Unit(benchmark::kMillisecond);

// Linux gives the total and the resident size in pages as the first two fields of statm; the first
// is read only to reach the second. With pages of 4096 bytes, 1000 resident pages give 4,096,000.
// The result is 0 if the file cannot be opened or read.
long rssBytes()
{
    long pages = 0, resident = 0;
    if (FILE* f = fopen("/proc/self/statm", "r")) {
        if (fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        fclose(f);
    }
    return resident * sysconf(_SC_PAGESIZE);
}

void BM_Memory(benchmark::State& state)
{
    for (auto _ : state) {
        Shown s(Container::View::Details);
        // Hands free heap memory back to the system first. Otherwise the records could fill pages
        // left resident by earlier cases, and the resident size would grow by less than they take.
        malloc_trim(0);
        const long rssBefore = rssBytes();
        // uordblks leaves out blocks that malloc took from mmap; the resident size covers their
        // touched pages.
        const size_t heapBefore = mallinfo2().uordblks;
        s.c.insertRecords(makeRecords(kRecords));
        settle(s.c);
        state.counters["rss_MB"] = double(rssBytes() - rssBefore) / 1e6;
        state.counters["heap_MB"] = double(mallinfo2().uordblks - heapBefore) / 1e6;
    }
}
// One round is enough, as a further one would overwrite the counters. The time shown also covers
// creating the window and the records.
BENCHMARK(BM_Memory)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return RunGuiBenchmarks(argc, argv); }
