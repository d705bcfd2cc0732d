// Records a container lets go of are freed on the reaper's thread, all of them, and the model
// stays consistent meanwhile.
#include "platform/ProcessMemory.h"
#include "ui/Container.h"
#include "ui/RecordReaper.h"

#include <QAbstractItemModelTester>
#include <QIconEngine>
#include <QPainter>
#include <QThread>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>

namespace {

using ui::Container;
using ui::ItemRecord;

// Tells on which thread the last icon holding it went.
class WitnessEngine : public QIconEngine {
public:
    // Keeps a reference to the caller's atomic, which must therefore outlive every icon made with
    // this engine.
    explicit WitnessEngine(std::atomic<QThread*>& freedOn) : freedOn_(freedOn) {}
    // A QIcon's copies share one engine, so this runs on whichever thread drops the last of them.
    ~WitnessEngine() override { freedOn_ = QThread::currentThread(); }
    void paint(QPainter*, const QRect&, QIcon::Mode, QIcon::State) override {}
    // A clone reports to the same atomic as its source.
    QIconEngine* clone() const override { return new WitnessEngine(freedOn_); }

private:
    std::atomic<QThread*>& freedOn_;
};

// A listing's worth of records sharing `directory`; the last one carries the witness icon.
std::vector<std::unique_ptr<ItemRecord>> listing(const ui::SharedPath& directory, size_t count,
                                                 std::atomic<QThread*>& freedOn)
{
    std::vector<std::unique_ptr<ItemRecord>> out;
    for (size_t i = 0; i < count; ++i) out.push_back(ui::MakeFileRecord(directory, "file " + std::to_string(i), 0, i));
    // QIcon takes ownership of the engine. The count must be at least 1, since back() needs an
    // element.
    out.back()->Icon = QIcon(new WitnessEngine(freedOn));
    return out;
}

TEST(RecordReaper, LargeBatchesGoOnTheWorkerAndAllOfThemAreFreed)
{
    // The reference count of this path serves as a leak detector: it is 1 when only this variable
    // holds it, and more while records still share it.
    const ui::SharedPath directory = ui::ListingDirectory("/d");
    struct Case {
        const char* name;
        size_t count;
        bool freedElsewhere;
        std::function<void(std::unique_ptr<Container>&)> letGo;
    };
    // The three ways of letting go of 20,000 records must free them on another thread, while a
    // batch of 10 is freed on the calling one.
    const Case cases[] = {
        {"clear", 20'000, true, [](std::unique_ptr<Container>& c) { c->clear(); }},
        {"remove", 20'000, true, [](std::unique_ptr<Container>& c) { c->removeRecords(c->records()); }},
        {"close", 20'000, true, [](std::unique_ptr<Container>& c) { c.reset(); }},
        {"small clear", 10, false, [](std::unique_ptr<Container>& c) { c->clear(); }},
    };
    for (const Case& k : cases) {
        // Declared before the container so that it is still there when the last record's icon
        // writes to it.
        std::atomic<QThread*> freedOn{nullptr};
        auto c = std::make_unique<Container>(1052);
        QAbstractItemModelTester tester(c->model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
        c->insertRecords(listing(directory, k.count, freedOn));
        ASSERT_EQ(c->recordCount(), k.count);
        k.letGo(c);
        // Null after the "close" case, which destroys the container itself.
        if (c) {
            EXPECT_EQ(c->recordCount(), 0u) << k.name;
            EXPECT_EQ(c->model()->rowCount(), 0) << k.name;
            c->insertRecords(listing(directory, 3, freedOn));  // the container is usable at once
            EXPECT_EQ(c->model()->rowCount(), 3) << k.name;
        }
        // Freeing goes on in the background, so neither the witness nor the reference count means
        // anything until this returns.
        ui::WaitForFreedRecords();
        ASSERT_NE(freedOn.load(), nullptr) << k.name;
        // Still tells of the first batch: the three records added since carry a witness too, but
        // they remain in the container until the reset below.
        EXPECT_EQ(freedOn.load() != QThread::currentThread(), k.freedElsewhere) << k.name;
        c.reset();
        ui::WaitForFreedRecords();
        EXPECT_EQ(directory.use_count(), 1) << k.name << ": a record was not freed";
    }
}

double ResidentMiB() { return double(platform::ResidentBytes()) / (1024.0 * 1024.0); }

// A big listing read on several threads, as the directory search does, then let go of: what
// it took goes back to the system, and listing it again and again does not grow the process.
TEST(RecordReaper, FreedListingsGiveTheirMemoryBack)
{
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's own allocator keeps what is freed, whatever malloc is told";
#endif
    const ui::SharedPath directory = ui::ListingDirectory("/d");
    constexpr size_t kThreads = 4, kPerThread = 100'000;
    // Lets records left over from earlier tests go first, so that they do not inflate the starting
    // figure.
    ui::WaitForFreedRecords();
    const double before = ResidentMiB();
    std::vector<double> listed, freed;
    for (int cycle = 0; cycle < 3; ++cycle) {
        // Sized up front, with each thread appending only to its own part, so the readers need no
        // lock. One cycle makes 4 x 100,000 records.
        std::vector<std::vector<std::unique_ptr<ItemRecord>>> parts(kThreads);
        std::vector<std::thread> readers;
        for (size_t t = 0; t < kThreads; ++t)
            readers.emplace_back([&, t] {
                for (size_t i = 0; i < kPerThread; ++i)
                    parts[t].push_back(ui::MakeFileRecord(directory, "a file name of some length " + std::to_string(i), 0, i));
            });
        for (std::thread& r : readers) r.join();
        // Taken after the joins, when all the records exist and none has been let go.
        listed.push_back(ResidentMiB());
        for (auto& part : parts) ui::FreeRecordsLater(std::move(part));
        ui::WaitForFreedRecords();
        freed.push_back(ResidentMiB());
    }
    const double grown = listed.front() - before;
    // With too little growth, the quarter allowed below would be lost in ordinary variation of the
    // process size.
    ASSERT_GT(grown, 40) << "the records should take tens of megabytes";
    // Each cycle is measured against the same starting figure, so memory kept from one cycle to
    // the next adds up and fails. With 50 MiB before and 130 after the first listing, growth is 80
    // and each freed figure must stay below 70.
    for (int cycle = 0; cycle < 3; ++cycle)
        EXPECT_LT(freed[cycle] - before, grown / 4) << "cycle " << cycle + 1 << ": " << before << " MiB before, "
                                                    << listed[cycle] << " listed, " << freed[cycle] << " freed";
    EXPECT_EQ(directory.use_count(), 1);
}

}  // namespace
