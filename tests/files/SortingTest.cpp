// Record order of file windows and the tree: the four comparators through the container.
#include "files/Sorting.h"
#include "platform/LocalTime.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <random>

namespace {

using files::SortKeys::Date;
using files::SortKeys::Extension;
using files::SortKeys::Name;
using files::SortKeys::Size;
using ui::Container;
using ui::ItemRecord;

// "name/" is a directory, ".." the up entry.
std::unique_ptr<ItemRecord> record(std::string name, uint64_t size = 0, ui::ContainerDate date = {}, ui::ContainerTime time = {})
{
    // The slash only marks the directory and is cut off again, so expected strings show "adir" for
    // "adir/". The up entry counts as a directory without a slash.
    const bool directory = name == ".." || (!name.empty() && name.back() == '/');
    if (directory && name != "..") name.pop_back();
    auto r = ui::MakeFileRecord("/d", name, directory ? ui::FileAttr::Directory : 0, size);
    // ContainerDate is written day, month, year, while FromLocalDateTime takes the year first: {1,
    // 2, 2026} is 1 February 2026.
    r->ModifiedSeconds = platform::FromLocalDateTime({date.year, date.month, date.day, time.hours, time.minutes, time.seconds});
    return r;
}

// An option that is on is stored as 2 and one that is off as 0. The defaults give ascending order,
// directories first and case folded.
core::WindowRecord settings(int key, bool descending = false, bool directoriesLast = false, bool caseSensitive = false)
{
    core::WindowRecord w;
    w.SortKey = key;
    w.SortDescending = descending ? 2 : 0;
    w.DirectoryPlacement = directoriesLast ? 2 : 0;
    w.CaseSensitiveSort = caseSensitive ? 2 : 0;
    return w;
}

std::string order(const Container& c)
{
    std::string out;
    for (const ItemRecord* r : c.records()) out += (out.empty() ? "" : " ") + r->FileName;
    return out;
}

// Takes the records over, so every call needs a newly built set. They are inserted before the
// order is installed, which makes ApplySort itself do the sorting.
std::string sorted(std::vector<std::unique_ptr<ItemRecord>> records, const core::WindowRecord& w)
{
    Container c(1052);
    c.insertRecords(std::move(records));
    files::ApplySort(&c, w);
    return order(c);
}

// The comma fold runs from left to right, so records keep the order of the arguments. A braced
// list would not do, as it would have to copy the unique_ptrs.
template <class... Names>
std::vector<std::unique_ptr<ItemRecord>> named(Names... names)
{
    std::vector<std::unique_ptr<ItemRecord>> out;
    (out.push_back(record(names)), ...);
    return out;
}

TEST(Sorting, NameAndExtensionOrders)
{
    // Input uses the notation of record(), expected the bare names. Descending turns the order
    // round within the directories and within the files, but moves neither group nor the up entry:
    // c, a/, "..", d, b/ becomes ".. b a d c".
    struct Case {
        const char* what;
        core::WindowRecord settings;
        std::vector<std::string> input;
        const char* expected;
    };
    // Folding goes to upper case, so '_' (0x5F) comes after 'Z' (0x5A) but before 'a' (0x61) when
    // bytes count. By code point U+FF21 precedes U+1F600, though the latter's first UTF-16 unit,
    // 0xD83D, is the smaller one. An extension starts at the last dot, a leading dot starts none,
    // and equal extensions are ordered by name in the same direction: descending puts b.b before
    // a.b.
    const Case cases[] = {
        {"plain ascending", settings(Name), {"b", "a", "c"}, "a b c"},
        {"directories first", settings(Name), {"zfile", "adir/", "..", "bfile", "cdir/"}, ".. adir cdir bfile zfile"},
        {"directories last", settings(Name, false, true), {"zfile", "adir/", "..", "bfile"}, ".. bfile zfile adir"},
        {"descending, directories first", settings(Name, true), {"c", "a/", "..", "d", "b/"}, ".. b a d c"},
        {"descending, directories last", settings(Name, true, true), {"c", "a/", "d", "..", "b/"}, ".. d c b a"},
        {"case folded", settings(Name), {"b", "B2", "a", "A1"}, "a A1 b B2"},
        {"byte order", settings(Name, false, false, true), {"b", "B2", "a", "A1"}, "A1 B2 a b"},
        {"folded equals keep their order", settings(Name), {"README", "readme", "ReadMe"}, "README readme ReadMe"},
        {"folded beyond ASCII", settings(Name), {"\xC3\xA9t\xC3\xA9", "\xC3\x89T\xC3\x89", "f", "e"}, "e f \xC3\xA9t\xC3\xA9 \xC3\x89T\xC3\x89"},
        {"folded to upper case: '_' after the letters", settings(Name), {"_a", "b", "A"}, "A b _a"},
        {"byte order of '_'", settings(Name, false, false, true), {"_a", "b", "A"}, "A _a b"},
        {"upper case beyond ASCII", settings(Name), {"j", "\xC4\xB1"}, "\xC4\xB1 j"},  // dotless i is I
        {"code points, not UTF-16 units", settings(Name, false, false, true), {"\xF0\x9F\x98\x80", "\xEF\xBC\xA1"}, "\xEF\xBC\xA1 \xF0\x9F\x98\x80"},
        {"extensions, none first", settings(Extension), {"b.txt", "a", "c.doc", "d.TXT", ".bashrc", "x.tar.gz"},
         ".bashrc a c.doc x.tar.gz b.txt d.TXT"},
        {"extensions by bytes", settings(Extension, false, false, true), {"b.txt", "a", "c.doc", "d.TXT", "x.tar.gz"},
         "a d.TXT c.doc x.tar.gz b.txt"},
        {"extensions to upper case", settings(Extension), {"a._x", "b.b", "c.Z"}, "b.b c.Z a._x"},
        {"extensions descending", settings(Extension, true), {"a.c", "b", "a.b", "b.b"}, "a.c b.b a.b b"},
        {"extension of a directory", settings(Extension), {"z.a", "x.b/", "y.a/", ".."}, ".. y.a x.b z.a"},
    };
    for (const Case& c : cases) {
        std::vector<std::unique_ptr<ItemRecord>> records;
        for (const std::string& n : c.input) records.push_back(record(n));
        // EXPECT rather than ASSERT lets the remaining rows run after a failure, and `what` names
        // the row.
        EXPECT_EQ(sorted(std::move(records), c.settings), c.expected) << c.what;
    }
}

TEST(Sorting, DateAndSizeOrders)
{
    // A function rather than a list, because sorted() consumes the records.
    const auto dated = [] {
        std::vector<std::unique_ptr<ItemRecord>> out;
        // Same day as "morning" below, so only the time of day separates the two.
        out.push_back(record("noon", 0, {1, 2, 2026}, {12, 0, 0}));
        out.push_back(record("y1999", 0, {31, 12, 1999}, {23, 59, 59}));
        // dup2 and dup1 share one time stamp and go in against alphabetical order, so a tie broken
        // by name would show.
        out.push_back(record("dup2", 0, {1, 1, 2026}, {0, 0, 1}));
        out.push_back(record("dup1", 0, {1, 1, 2026}, {0, 0, 1}));
        out.push_back(record("morning", 0, {1, 2, 2026}, {8, 30, 0}));
        out.push_back(record("sub/", 0, {1, 1, 1980}, {}));
        return out;
    };
    EXPECT_EQ(sorted(dated(), settings(Date)), "sub y1999 dup2 dup1 morning noon");
    // Descending does not reverse ties: dup2 still precedes dup1. The directory stays in front
    // although it is the oldest record.
    EXPECT_EQ(sorted(dated(), settings(Date, true)), "sub noon morning dup2 dup1 y1999");

    // 2^32 + 1 would pass for 1 in 32 bits.
    const auto sized = [] {
        std::vector<std::unique_ptr<ItemRecord>> out;
        out.push_back(record("huge", (uint64_t(1) << 32) + 1));
        out.push_back(record("e2", 7));
        out.push_back(record("one", 1));
        out.push_back(record("e1", 7));
        out.push_back(record("..", 0));
        return out;
    };
    EXPECT_EQ(sorted(sized(), settings(Size)), ".. one e2 e1 huge");
    // Directories go last here, but the up entry is not moved with them, and the equal sizes e2
    // and e1 keep their inserted order.
    EXPECT_EQ(sorted(sized(), settings(Size, true, true)), ".. huge e2 e1 one");
}

TEST(Sorting, UpEntryFirstInEveryOrder)
{
    // Runs all 32 combinations of key, direction, directory placement and case setting.
    for (int key : {Name, Date, Size, Extension})
        for (bool descending : {false, true})
            for (bool last : {false, true})
                for (bool bytes : {false, true}) {
                    std::vector<std::unique_ptr<ItemRecord>> records;
                    // The values put ".." in the middle by name, date and size, so it would lose
                    // the first place in either direction if it were compared like the others. By
                    // name it lies between "!dir" and "A", by size between 9 and 99, by date
                    // between 1990 and 2030.
                    records.push_back(record("~z.zzz", 9, {1, 1, 1990}));
                    records.push_back(record("!dir/", 99, {1, 1, 2030}));
                    records.push_back(record("..", 50, {1, 1, 2000}));
                    records.push_back(record("A", 0, {1, 1, 2100}));
                    const auto w = settings(key, descending, last, bytes);
                    Container c(1052);
                    c.insertRecords(std::move(records));
                    files::ApplySort(&c, w);
                    EXPECT_EQ(c.records().front()->FileName, "..") << key << descending << last << bytes;
                    // An up entry inserted later goes first too.
                    c.removeRecord(c.records().front());
                    // No sort follows, so the place comes from the order that ApplySort left
                    // installed in the container.
                    c.insertRecord(record(".."));
                    EXPECT_EQ(c.records().front()->FileName, "..") << key << descending << last << bytes;
                    const ItemRecord& up = *c.records().front();
                    // Compared with itself the up entry must give 0. A comparator that put it
                    // first without looking at the other side would call it less than itself,
                    // which breaks the strict ordering that sorting relies on.
                    EXPECT_EQ(files::ComparatorFor(key)(up, up, w), 0);
                }
}

TEST(Sorting, InstalledOrderKeepsLaterInsertionsInPlace)
{
    Container c(1052);
    c.insertRecords(named("d", "b/", "f"));
    files::ApplySort(&c, settings(Name, true));
    EXPECT_EQ(order(c), "b f d");
    // A single record and then a batch, as both ways of inserting must respect the installed
    // order. "e" lands between f and d, and "c/" goes ahead of "b/" in the directory group.
    c.insertRecord(record("e"));
    c.insertRecords(named("a", "g", "c/", "a"));
    EXPECT_EQ(order(c), "c b g f e d a a");
}

TEST(Sorting, TreeSortsByNameOrDateOnly)
{
    Container c(1051);
    c.insertRecords(named("b/", "a/"));
    // Indexes follow the current order: [0] is b here, but a after the first sort.
    c.records()[0]->Size = 1;
    files::ApplyTreeSort(&c, settings(Size));
    EXPECT_EQ(order(c), "a b");
    // This is b. The other record, a, still has the stamp made from an all-zero date and stays
    // ahead of 1990.
    c.records()[1]->ModifiedSeconds = platform::FromLocalDateTime({1990, 1, 1});
    files::ApplyTreeSort(&c, settings(Date));
    EXPECT_EQ(order(c), "a b");
    // Now a is dated after b, so the order must turn round; a sort by name would leave it as "a
    // b".
    c.records()[0]->ModifiedSeconds = platform::FromLocalDateTime({2000, 1, 1});
    files::ApplyTreeSort(&c, settings(Date));
    EXPECT_EQ(order(c), "b a");
    // Extension has no order of its own in the tree and falls back to the name.
    EXPECT_EQ(files::TreeComparatorFor(Extension), &files::CompareByName);
}

// The keyed sort and the comparator that keeps insertions in order must agree, or insertions
// would land out of place.
TEST(Sorting, KeyedSortAgreesWithComparator)
{
    // The fixed seed gives the same names on every run, so a failure can be repeated.
    std::mt19937 rng(7);
    // Pieces that pull the orders apart: both cases, leading, trailing and repeated dots, '_'
    // between the letter cases, and two characters whose order differs between code points and
    // UTF-16 units.
    const char* parts[] = {"a", "B", "c.", ".x", "\xC3\xA9", "Z", "_", "0", "\xF0\x9F\x98\x80", "\xEF\xBC\xA1", "."};
    std::vector<std::string> names;
    for (int i = 0; i < 400; ++i) {
        std::string n;
        // One to four pieces per name; about one name in five becomes a directory.
        for (int k = 1 + int(rng() % 4); k > 0; --k) n += parts[rng() % std::size(parts)];
        if (rng() % 5 == 0) n += '/';
        names.push_back(n);
    }
    names.push_back("..");
    // The generator is seeded anew in each call, so both containers receive identical records.
    // Sizes are 0 to 3 times 2^31: cut to 32 bits, 2^32 would look like 0. Two months and two
    // seconds give just four time stamps, so ties are plentiful.
    const auto make = [&] {
        std::mt19937 values(3);
        std::vector<std::unique_ptr<ItemRecord>> out;
        for (const std::string& n : names)
            out.push_back(record(n, values() % 4 * (uint64_t(1) << 31), {1, uint8_t(1 + values() % 2), 2000}, {0, 0, uint8_t(values() % 2)}));
        return out;
    };
    for (int key : {Name, Date, Size, Extension})
        for (int bits = 0; bits < 8; ++bits) {
            // Bit 1 is descending, bit 2 directories last, bit 4 case-sensitive; bits == 5 is a
            // descending sort by bytes with the directories first.
            const auto w = settings(key, bits & 1, bits & 2, bits & 4);
            Container keyed(1052), compared(1052);
            keyed.insertRecords(make());
            compared.insertRecords(make());
            files::ApplySort(&keyed, w);
            const auto compare = files::ComparatorFor(key);
            // The comparator returns a three-way result, while the container wants "less than",
            // hence the test against 0.
            compared.sort([&](const ItemRecord& a, const ItemRecord& b) { return compare(a, b, w) < 0; });
            ASSERT_EQ(order(keyed), order(compared)) << key << " " << bits;
            const auto r = keyed.records();
            // Two sorts could agree on a wrong order, so each neighbouring pair is also checked
            // against the comparator.
            for (size_t i = 1; i < r.size(); ++i) ASSERT_LE(compare(*r[i - 1], *r[i], w), 0) << i;
        }
}

// The keyed sort compares a fixed number of leading key units first and the full keys only
// when those are equal: names that agree up to there and part later, names as long as that
// head or one unit longer, characters whose surrogate pair straddles its end, case
// differences behind it, empty and long extensions. Its order must be a stable sort by the
// comparator, in every setting.
const char* const kLongPrefixStems[] = {
        "report_2024_",         // twelve characters
        "REPORT_2024_",         // the same without case
        "report_2024",          // one shorter
        "report_2024_a",        // parts after twelve
        "report_2024_B",
        "report_2024_\xC3\xA9",  // e acute after twelve
        "report_2024_\xC3\x89",  // its upper case
        "report_202\xF0\x9F\x98\x80",   // a surrogate pair in units 11 and 12
        "report_2024\xF0\x9F\x98\x80x", // one across units 12 and 13
        "report_2024_aaaaaaaaaaaaaaaaaaaaaaaaaaaaaa",
        "report_2024_aaaaaaaaaaaaaaaaaaaaaaaaaaaaab",
        "Report_2024_aaaaaaaaaaaaaaaaaaaaaaaaaaaaaa",
        "r",
        "",
};
// The last two differ only in their final letter, well beyond the twelfth, so the leading units
// alone cannot order them.
const char* const kLongPrefixExtensions[] = {"", ".txt", ".TXT", ".tar.gz", ".", ".extension_longer_than_twelve",
                                             ".extension_longer_than_twelvf"};

// Records in order, shown as name and size.
std::string namesAndSizes(const std::vector<const ItemRecord*>& records)
{
    // The size tells apart records with the same name, which makes a broken tie order visible:
    // "a.txt#0 a.txt#2" is not "a.txt#2 a.txt#0".
    std::string out;
    for (const ItemRecord* r : records) out += (out.empty() ? "" : " ") + r->FileName + "#" + std::to_string(r->Size);
    return out;
}

// The reference order, reached without a container. The raw pointers in `out` stay valid because
// `records` lives until the string has been built.
std::string stableSortedByComparator(std::vector<std::unique_ptr<ItemRecord>> records, const core::WindowRecord& w)
{
    const auto compare = files::ComparatorFor(w.SortKey);
    std::stable_sort(records.begin(), records.end(), [&](const auto& a, const auto& b) { return compare(*a, *b, w) < 0; });
    std::vector<const ItemRecord*> out;
    for (const auto& r : records) out.push_back(r.get());
    return namesAndSizes(out);
}

std::string keyedSorted(std::vector<std::unique_ptr<ItemRecord>> records, const core::WindowRecord& w)
{
    Container c(1052);
    c.insertRecords(std::move(records));
    files::ApplySort(&c, w);
    const auto r = c.records();
    // The string is made while `c` still owns the records; returning the pointers instead would
    // leave them dangling.
    return namesAndSizes({r.begin(), r.end()});
}

TEST(Sorting, KeyedSortEqualsStableSortByFullKeyOnLongSharedPrefixes)
{
    std::vector<std::string> names;
    // 14 stems times 7 extensions, less the pair where both are empty, gives 97 names.
    for (const char* stem : kLongPrefixStems)
        for (const char* extension : kLongPrefixExtensions)
            if (*stem || *extension) names.push_back(std::string(stem) + extension);
    names.insert(names.end(), {".bashrc", ".bashrc.txt", "..", "report_2024_/", "REPORT_2024_a/", "r.txt/"});
    std::mt19937 rng(11);
    // Shuffled so that names with a common stem do not arrive side by side and the tie order
    // depends on a mixed input.
    std::shuffle(names.begin(), names.end(), rng);
    // Reseeded in each call, so the two sorts compared below start from equal records. With three
    // sizes and four time stamps, sorting by Size or Date is mostly a matter of ties.
    const auto make = [&] {
        std::mt19937 values(5);
        std::vector<std::unique_ptr<ItemRecord>> out;
        for (const std::string& n : names)
            out.push_back(record(n, values() % 3, {1, uint8_t(1 + values() % 2), 2024}, {12, 0, uint8_t(values() % 2)}));
        return out;
    };
    for (int key : {Name, Extension, Date, Size})
        for (int bits = 0; bits < 8; ++bits) {
            const auto w = settings(key, bits & 1, bits & 2, bits & 4);
            ASSERT_EQ(keyedSorted(make(), w), stableSortedByComparator(make(), w)) << "key " << key << ", settings " << bits;
        }
}

// A level big enough to be sorted in parts on several threads, full of equal keys (the sizes
// tell the equals apart): the merged parts must keep them in their first order.
TEST(Sorting, KeyedSortOfALevelSortedInPartsStaysStable)
{
    const auto make = [] {
        std::vector<std::unique_ptr<ItemRecord>> out;
        // The last stem is empty and is left out, since together with the empty extension it would
        // give an empty name.
        const size_t stems = std::size(kLongPrefixStems) - 1, extensions = std::size(kLongPrefixExtensions);
        for (size_t i = 0; i < 70'000; ++i) {  // two parts
            // The extension moves on after each full round of 13 stems: i = 14 takes stem 1 and
            // extension 1, "REPORT_2024_.txt". That makes 91 names, each used about 769 times.
            const std::string name = std::string(kLongPrefixStems[i % stems]) + kLongPrefixExtensions[i / stems % extensions];
            // The size is the insertion index, so within a run of equal keys the sizes must rise
            // in the result. Every 97th record is a directory; 97 shares no factor with 91, so
            // directories fall on all the names.
            out.push_back(record(i % 97 == 0 ? name + "/" : name, i));
        }
        return out;
    };
    for (const auto& w : {settings(Name), settings(Extension, true, true)})
        ASSERT_EQ(keyedSorted(make(), w), stableSortedByComparator(make(), w)) << "key " << w.SortKey;
}

}  // namespace
