// Record storage of the container: order, comparator, sort, filter, removal, tree levels.
#include "ui/Container.h"

#include <QAbstractItemModelTester>
#include <QPersistentModelIndex>
#include <gtest/gtest.h>

namespace {

using ui::Container;
using ui::ItemRecord;

// A record in directory /d with no attributes set, so tests differ only in name and size.
std::unique_ptr<ItemRecord> file(const std::string& name, uint64_t size = 0)
{
    return ui::MakeFileRecord("/d", name, 0, size);
}

// Takes plain pairs because an initializer list can't give up move-only unique_ptr elements.
std::vector<std::unique_ptr<ItemRecord>> files(std::initializer_list<std::pair<const char*, uint64_t>> list)
{
    std::vector<std::unique_ptr<ItemRecord>> out;
    for (const auto& [name, size] : list) out.push_back(file(name, size));
    return out;
}

// Joins the names with blanks, so an expected order reads as one string. Given c.records() it
// shows the stored order, hidden records included; rows() below shows what the filter lets
// through.
std::string names(const std::vector<ItemRecord*>& records)
{
    std::string out;
    for (const ItemRecord* r : records) out += (out.empty() ? "" : " ") + r->FileName;
    return out;
}

// Names of the model's rows (what the views show).
std::string rows(const Container& c, const QModelIndex& parent = {})
{
    std::vector<ItemRecord*> shown;
    for (int i = 0; i < c.model()->rowCount(parent); ++i)
        shown.push_back(ui::ContainerModel::recordAt(c.model()->index(i, 0, parent)));
    return names(shown);
}

bool byName(const ItemRecord& a, const ItemRecord& b) { return a.FileName < b.FileName; }
bool bySize(const ItemRecord& a, const ItemRecord& b) { return a.Size < b.Size; }

class ContainerModelTest : public ::testing::Test {
protected:
    Container c{1052};
    // Checks the model's signals and indexes during each change and aborts on an inconsistency, so
    // every test of this fixture also tests the model protocol. It must be declared after the
    // container whose model it watches.
    QAbstractItemModelTester tester{c.model(), QAbstractItemModelTester::FailureReportingMode::Fatal};
};

TEST_F(ContainerModelTest, BatchInsertKeepsOrderFirstAndLast)
{
    c.insertRecords(files({{"b", 0}, {"a", 0}}));
    // First puts the batch in front as a block, keeping its own order: z y, not y z.
    c.insertRecords(files({{"z", 0}, {"y", 0}}), nullptr, Container::Position::First);
    c.insertRecords(files({{"m", 0}}));
    EXPECT_EQ(names(c.records()), "z y b a m");
    EXPECT_EQ(rows(c), "z y b a m");
    EXPECT_EQ(c.recordCount(), 5u);
    // Insertion also sets the back pointer from the record to its container.
    for (ItemRecord* r : c.records()) EXPECT_EQ(r->Container, &c);
}

TEST_F(ContainerModelTest, ComparatorKeepsLaterInsertionsSorted)
{
    c.insertRecords(files({{"d", 0}, {"b", 0}, {"f", 0}}));
    c.sort(byName);
    // Installing a comparator doesn't reorder what is already there, so the level is sorted first;
    // later insertions rely on that order.
    c.setComparator(byName);
    c.insertRecords(files({{"e", 0}, {"a", 0}, {"g", 0}, {"c", 0}}));  // batch: merged
    c.insertRecord(file("bb"));                                     // one: placed directly
    EXPECT_EQ(rows(c), "a b bb c d e f g");
    c.setComparator(nullptr);
    // "0" would sort before "a", but without a comparator it goes to the end.
    c.insertRecord(file("0"));
    EXPECT_EQ(names(c.records()), "a b bb c d e f g 0");
}

TEST_F(ContainerModelTest, EqualKeysKeepInsertionOrder)
{
    // Sizes act as keys and names tell equal keys apart: the y records have 1, the x records 2,
    // and the digit gives the insertion order.
    c.insertRecords(files({{"x1", 2}, {"y1", 1}, {"x2", 2}, {"y2", 1}, {"x3", 2}}));
    c.sort(bySize);
    EXPECT_EQ(rows(c), "y1 y2 x1 x2 x3");
    c.setComparator(bySize);
    c.insertRecords(files({{"y3", 1}, {"x4", 2}}));
    c.insertRecord(file("y4", 1));
    // Position now chooses among equal keys: y0 goes before the records of size 1, while y4 above
    // went behind them and still ahead of x1.
    c.insertRecord(file("y0", 1), nullptr, Container::Position::First);
    EXPECT_EQ(rows(c), "y0 y1 y2 y3 y4 x1 x2 x3 x4");
}

TEST_F(ContainerModelTest, SortKeepsPersistentIndexesOnTheirRecords)
{
    c.insertRecords(files({{"c", 0}, {"a", 0}, {"b", 0}}));
    ItemRecord* cRec = c.records()[0];
    // Starts at row 0. After sorting to a b c it must have followed its record to row 2 instead of
    // staying on the row.
    QPersistentModelIndex p = c.model()->indexOf(cRec);
    c.sort(byName);
    EXPECT_EQ(p.row(), 2);
    EXPECT_EQ(ui::ContainerModel::recordAt(p), cRec);
}

TEST_F(ContainerModelTest, FilterHidesAndSetsTheBit)
{
    c.insertRecords(files({{"a.txt", 0}, {"b.c", 0}, {"c.txt", 0}, {"d.h", 0}}));
    c.setSelectionStyle(Container::SelectionStyle::Multiple);
    // Everything is selected before filtering, to show that hidden records drop out of the
    // selection chain yet keep their Selected bit.
    for (ItemRecord* r : c.records()) c.setEmphasis(r, ui::Emphasis::Selected, true);
    c.setFilter([](const ItemRecord& r) { return r.FileName.ends_with(".txt"); });
    EXPECT_EQ(rows(c), "a.txt c.txt");
    for (ItemRecord* r : c.records())
        EXPECT_EQ(bool(r->Attr & ui::Emphasis::Filtered), !r->FileName.ends_with(".txt")) << r->FileName;
    EXPECT_EQ(names(ui::GetSelectionChain(&c)), "a.txt c.txt");

    // A filter in force applies to later insertions too.
    c.insertRecords(files({{"e.txt", 0}, {"f.o", 0}}));
    EXPECT_EQ(rows(c), "a.txt c.txt e.txt");

    c.setFilter(nullptr);
    EXPECT_EQ(rows(c), "a.txt b.c c.txt d.h e.txt f.o");
    // Removing the filter must clear the Filtered bit too, not just bring the rows back.
    EXPECT_EQ(c.firstWith(ui::Emphasis::Filtered), nullptr);
    // The selection survived the hiding.
    EXPECT_EQ(names(ui::GetSelectionChain(&c)), "a.txt b.c c.txt d.h");
}

TEST_F(ContainerModelTest, ComparatorWithFilterPlacesHiddenAndShownRecords)
{
    c.insertRecords(files({{"a", 0}, {"c", 0}, {"e", 0}}));
    c.setComparator(byName);
    // Hides c and d, so the insertions below have to find their place among records that have no
    // row.
    c.setFilter([](const ItemRecord& r) { return r.FileName != "c" && r.FileName != "d"; });
    c.insertRecord(file("d"));
    c.insertRecord(file("b"));
    // The hidden d is placed in order as well, between c and e, so it would show at the right spot
    // once the filter goes.
    EXPECT_EQ(names(c.records()), "a b c d e");
    EXPECT_EQ(rows(c), "a b e");
}

TEST_F(ContainerModelTest, SingleInsertSignalsTheRowItIsShownAt)
{
    // A comparator installed without sorting, over a level that holds a hidden record.
    c.insertRecords(files({{"b", 0}, {"a", 0}}));
    c.setFilter([](const ItemRecord& r) { return r.FileName != "a"; });
    c.setComparator(byName);
    std::vector<ItemRecord*> signalled;
    // Looks up the records at the signalled rows during the signal. With a hidden record in the
    // level, stored position and visible row can differ, and signalling the stored one would name
    // a wrong row.
    QObject::connect(c.model(), &QAbstractItemModel::rowsInserted, [&](const QModelIndex& parent, int first, int last) {
        for (int row = first; row <= last; ++row)
            signalled.push_back(ui::ContainerModel::recordAt(c.model()->index(row, 0, parent)));
    });
    ItemRecord* added = c.insertRecord(file("aa"));
    EXPECT_EQ(signalled, std::vector<ItemRecord*>{added});
    EXPECT_EQ(rows(c), "b aa");
}

TEST_F(ContainerModelTest, RemovalOfScatteredRecords)
{
    std::vector<std::unique_ptr<ItemRecord>> batch;
    for (int i = 0; i < 400; ++i) batch.push_back(file(std::to_string(i)));
    c.insertRecords(std::move(batch));
    // Few runs go row by row, many runs reset the model; both must leave the same order.
    for (int step : {100, 2}) {
        std::vector<ItemRecord*> doomed;
        // A copy of the list, taken before the removal changes the container.
        const auto all = c.records();
        // Step 100 removes 0, 100, 200 and 300. Step 2 then removes every other one of the
        // remaining 396, starting with "1", which leaves "2" in front and "399" at the end.
        for (size_t i = 0; i < all.size(); i += size_t(step)) doomed.push_back(all[i]);
        const size_t before = c.recordCount();
        c.removeRecords(doomed);
        EXPECT_EQ(c.recordCount(), before - doomed.size());
        EXPECT_EQ(c.model()->rowCount(), int(c.recordCount()));
    }
    EXPECT_EQ(c.records().front()->FileName, "2");
    EXPECT_EQ(c.records().back()->FileName, "399");
    c.clear();
    EXPECT_EQ(c.recordCount(), 0u);
    EXPECT_EQ(c.model()->rowCount(), 0);
}

TEST_F(ContainerModelTest, TreeLevelsClearChildrenAndContainerOrder)
{
    auto root = file("root");
    // The container takes ownership; the raw pointer stays valid until the record is removed.
    ItemRecord* r = c.insertRecord(std::move(root));
    c.insertRecords(files({{"a", 0}, {"b", 0}}), r);
    ItemRecord* a = c.childrenOf(r)[0];
    c.insertRecords(files({{"a1", 0}, {"a2", 0}}), a);
    c.insertRecord(file("other"));
    EXPECT_EQ(a->ParentRecord, r);
    EXPECT_EQ(r->extra().LastChild->FileName, "b");
    EXPECT_EQ(rows(c, c.model()->indexOf(a)), "a1 a2");

    std::vector<ItemRecord*> order;
    // Container order is depth first: a record, then its children, then its next sibling. That's
    // why "other" comes after the whole tree under root.
    for (ItemRecord* x = c.firstRecord(); x; x = c.nextRecord(x)) order.push_back(x);
    EXPECT_EQ(names(order), "root a a1 a2 b other");

    c.setEmphasis(c.childrenOf(a)[1], ui::Emphasis::InUse, true);
    EXPECT_EQ(c.firstWith(ui::Emphasis::InUse)->FileName, "a2");

    // Takes the grandchildren along: a, b, a1 and a2 go and the count falls from 6 to 2. The
    // pointer `a` must not be used from here on.
    c.clearChildren(r);
    EXPECT_TRUE(c.childrenOf(r).empty());
    EXPECT_EQ(r->extra().LastChild, nullptr);
    EXPECT_EQ(c.model()->rowCount(c.model()->indexOf(r)), 0);
    EXPECT_EQ(c.recordCount(), 2u);
    EXPECT_EQ(c.firstWith(ui::Emphasis::InUse), nullptr);

    // A record and its ancestor removed together.
    c.insertRecords(files({{"x", 0}}), r);
    // Removing the root already takes x with it, so x must not be removed or counted twice: 3
    // records become 1.
    c.removeRecords({c.childrenOf(r)[0], r});
    EXPECT_EQ(names(c.records()), "other");
    EXPECT_EQ(c.recordCount(), 1u);
}

TEST_F(ContainerModelTest, SortOrdersEveryLevel)
{
    ItemRecord* r = c.insertRecord(file("r"));
    c.insertRecords(files({{"c", 0}, {"a", 0}, {"b", 0}}), r);
    // Added last at the top level, so both levels are out of order before the sort. Children are
    // sorted among themselves and stay under their parent.
    c.insertRecord(file("0"));
    c.sort(byName);
    EXPECT_EQ(names(c.records()), "0 r");
    EXPECT_EQ(names(c.childrenOf(r)), "a b c");
    EXPECT_EQ(rows(c, c.model()->indexOf(r)), "a b c");
}

TEST_F(ContainerModelTest, DetailColumnsShowRecordFields)
{
    using ui::ColumnField;
    // The model has one more column than this list, in front, so list entry 0 is model column 1
    // and five entries make six columns.
    c.setColumns({{ColumnField::DisplayText, "File Name", Qt::AlignLeft, Qt::AlignLeft, true},
                  {ColumnField::Size, "Size"},
                  {ColumnField::AttrText, "Attr"},
                  {ColumnField::FreeBytes, "Free"},
                  {ColumnField::FileName, "Label"}},
                 0);
    // The size is 2 to the power of 32, which a 32-bit field would turn into 0.
    auto r = ui::MakeFileRecord("/", "big", ui::FileAttr::ReadOnly, 4'294'967'296ULL);
    r->extra().FreeBytes = 7;
    ItemRecord* rec = c.insertRecord(std::move(r));
    const auto* m = c.model();
    EXPECT_EQ(m->columnCount(), 6);
    EXPECT_EQ(m->headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), "File Name");
    EXPECT_EQ(m->data(m->indexOf(rec, 1), Qt::DisplayRole).toString(), "big");
    EXPECT_EQ(m->data(m->indexOf(rec, 2), Qt::DisplayRole).toString(), "4294967296");
    EXPECT_EQ(m->data(m->indexOf(rec, 3), Qt::DisplayRole).toString(), "r---");
    EXPECT_EQ(m->data(m->indexOf(rec, 4), Qt::DisplayRole).toString(), "7");
    EXPECT_TRUE(m->flags(m->indexOf(rec, 1)) & Qt::ItemIsEditable);
    EXPECT_FALSE(m->flags(m->indexOf(rec, 2)) & Qt::ItemIsEditable);
    // The bit withdraws editing for this one record, even in the column that allows it.
    rec->Attr |= ui::Emphasis::ReadOnlyText;
    EXPECT_FALSE(m->flags(m->indexOf(rec, 1)) & Qt::ItemIsEditable);
}

}  // namespace

namespace {

TEST_F(ContainerModelTest, KeyedSortAppliesOnlyPermutations)
{
    c.insertRecords(files({{"b", 0}, {"c", 0}, {"a", 0}}));
    // Makes a sort function that ignores the records and returns a fixed order, to feed sortKeyed
    // both valid and broken results.
    const auto fixed = [](std::vector<uint32_t> result) {
        return [result](const std::vector<ItemRecord*>&, std::vector<uint32_t>& order) { order = result; };
    };
    // A repeated index, a missing one and one out of range. Applying them would duplicate or lose
    // records, so the order must stay as it was.
    for (const auto& bad : {std::vector<uint32_t>{0, 0, 1}, {0, 1}, {0, 1, 3}}) {
        c.sortKeyed(fixed(bad));
        EXPECT_EQ(rows(c), "b c a");
    }
    // Entry i names the old position of the record that moves to i: 2, 0, 1 turns b c a into a b
    // c.
    c.sortKeyed(fixed({2, 0, 1}));
    EXPECT_EQ(rows(c), "a b c");
    // Installed with a comparator, the keyed form orders a batch of insertions.
    c.setComparator([](const ItemRecord& x, const ItemRecord& y) { return x.FileName < y.FileName; },
                    [](const std::vector<ItemRecord*>& level, std::vector<uint32_t>& order) {
                        // The function has to size and fill the order itself. It starts from 0, 1,
                        // 2 and sorts stably, so equal names keep their order.
                        order.resize(level.size());
                        for (uint32_t i = 0; i < order.size(); ++i) order[i] = i;
                        std::stable_sort(order.begin(), order.end(),
                                         [&](uint32_t x, uint32_t y) { return level[x]->FileName < level[y]->FileName; });
                    });
    // The batch becomes a0 bb d and is then merged into a b c.
    c.insertRecords(files({{"d", 0}, {"a0", 0}, {"bb", 0}}));
    EXPECT_EQ(rows(c), "a a0 b bb c d");
}

TEST_F(ContainerModelTest, PreparedBatchShowsLikeAnOrdinaryInsert)
{
    c.setFilter([](const ItemRecord& r) { return r.FileName != "hidden"; });
    auto batch = files({{"a", 0}, {"hidden", 0}, {"longer name", 0}, {"c", 0}});
    // Prepare reads the batch while the test still owns it, using the filter set above through
    // adoption(). The batch is then moved in together with its prepared result, and the two must
    // belong together.
    auto prepared = ui::ContainerModel::Prepare(batch, c.model()->adoption());
    c.insertOrderedRecords(std::move(batch), c.orderGeneration(), std::move(prepared));
    EXPECT_EQ(rows(c), "a longer name c");
    EXPECT_EQ(names(c.records()), "a hidden longer name c");
    EXPECT_EQ(c.recordCount(), 4u);
    // The length of "longer name", 11 characters.
    EXPECT_EQ(c.model()->longestText(), 11);
    // The fourth record sits at row 2, because the hidden one before it takes no row.
    EXPECT_EQ(c.model()->indexOf(c.records()[3]).row(), 2);
    for (ItemRecord* r : c.records()) EXPECT_EQ(r->Container, &c);
    EXPECT_TRUE(c.records()[1]->has(ui::Emphasis::Filtered));
}

TEST_F(ContainerModelTest, PreparedBatchMadeBeforeAFilterChangeIsFilteredAgain)
{
    auto batch = files({{"a", 0}, {"b", 0}});
    auto prepared = ui::ContainerModel::Prepare(batch, c.model()->adoption());
    // The prepared result was made without a filter and would show "a". The insert has to notice
    // the change and filter again.
    c.setFilter([](const ItemRecord& r) { return r.FileName != "a"; });
    c.insertOrderedRecords(std::move(batch), c.orderGeneration(), std::move(prepared));
    EXPECT_EQ(rows(c), "b");
    // Only into an empty level: a second batch goes through the ordinary insert.
    auto more = files({{"c", 0}});
    auto late = ui::ContainerModel::Prepare(more, c.model()->adoption());
    c.insertOrderedRecords(std::move(more), c.orderGeneration(), std::move(late));
    EXPECT_EQ(rows(c), "b c");
    // The stored order is a b c with a hidden, so the third record is at row 1.
    EXPECT_EQ(c.model()->indexOf(c.records()[2]).row(), 1);
}

}  // namespace
