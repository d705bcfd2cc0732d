#include "files/Sorting.h"

#include "platform/Wildcard.h"

#include <QFile>
#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <thread>

namespace files {

namespace {

using ui::ItemRecord;

enum class Key { Name, Extension, Date, Size };

struct Order {
    Key key = Key::Name;
    bool descending = false;
    bool directoriesLast = false;
    bool caseSensitive = false;
};

Order orderOf(const core::WindowRecord& w, Key key)
{
    return {key, w.SortDescending == kSortDescending, w.DirectoryPlacement == kDirectoriesLast,
            w.CaseSensitiveSort == kCaseSensitive};
}

Key keyOf(int sortKey)
{
    switch (sortKey) {
    case SortKeys::Date: return Key::Date;
    case SortKeys::Size: return Key::Size;
    case SortKeys::Extension: return Key::Extension;
    default: return Key::Name;
    }
}

// The up entry first, then the directories and files in the window's placement; the key
// only orders records of one group. Two up entries are equal.
int groupOf(const ItemRecord& r, bool directoriesLast)
{
    if (!r.isDirectory()) return directoriesLast ? 1 : 2;
    if (r.isUpDir()) return 0;
    return directoriesLast ? 2 : 1;
}

// Code points order as UTF-8 bytes do; in UTF-16 that needs the surrogates moved above the
// rest of the plane.
void appendOrderUnit(char16_t c, std::u16string& out)
{
    if (c >= 0xD800) c = c >= 0xE000 ? char16_t(c - 0x800) : char16_t(c + 0x2000);
    out.push_back(c);
}

// Case-insensitive order maps every character to upper case, as patterns compare them, so
// '_' sorts after the letters ("b" before "_a").
void appendText(const QString& text, bool caseSensitive, std::u16string& out)
{
    const char16_t* p = reinterpret_cast<const char16_t*>(text.utf16());
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        char32_t c = p[i];
        if (QChar::isHighSurrogate(c) && i + 1 < size && QChar::isLowSurrogate(p[i + 1])) {
            c = QChar::surrogateToUcs4(p[i], p[i + 1]);
            ++i;
        }
        if (!caseSensitive) c = platform::UpperCase(c);
        if (QChar::requiresSurrogates(c)) {
            appendOrderUnit(QChar::highSurrogate(c), out);
            appendOrderUnit(QChar::lowSurrogate(c), out);
        } else {
            appendOrderUnit(char16_t(c), out);
        }
    }
}

// The text key: the display text, or extension, a separator below every unit, and the name
// without extension, so that one comparison of keys compares extensions, then names.
void appendTextKey(const ItemRecord& r, const Order& o, std::u16string& out)
{
    if (o.key == Key::Name) {
        appendText(r.displayText(), o.caseSensitive, out);
        return;
    }
    if (o.key != Key::Extension) return;
    const std::string_view name = r.lastPathComponent();
    size_t dot = name.rfind('.');
    if (dot == 0 || dot == std::string_view::npos) dot = name.size();  // ".bashrc" is a name
    appendText(QFile::decodeName(QByteArray(name.data() + dot, qsizetype(name.size() - dot))), o.caseSensitive, out);
    out.push_back(u'\0');
    appendText(QFile::decodeName(QByteArray(name.data(), qsizetype(dot))), o.caseSensitive, out);
}

uint64_t numberKey(const ItemRecord& r, const Order& o)
{
    if (o.key == Key::Size) return r.Size;
    if (o.key != Key::Date) return 0;
    return uint64_t(r.ModifiedSeconds) ^ (uint64_t(1) << 63);  // signed order as unsigned
}

int compareRecords(const ItemRecord& a, const ItemRecord& b, const Order& o)
{
    const int ga = groupOf(a, o.directoriesLast);
    const int gb = groupOf(b, o.directoriesLast);
    if (ga != gb) return ga < gb ? -1 : 1;
    if (ga == 0) return 0;
    const ItemRecord& x = o.descending ? b : a;
    const ItemRecord& y = o.descending ? a : b;
    const uint64_t nx = numberKey(x, o);
    const uint64_t ny = numberKey(y, o);
    if (nx != ny) return nx < ny ? -1 : 1;
    if (o.key != Key::Name && o.key != Key::Extension) return 0;
    thread_local std::u16string kx, ky;
    kx.clear();
    ky.clear();
    appendTextKey(x, o, kx);
    appendTextKey(y, o, ky);
    const int c = kx.compare(ky);
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

// Big levels build their keys and sort on a few threads, a part each, and the sorted parts are
// merged in order: that is still one stable sort.
constexpr size_t kRecordsPerPart = 1 << 15;
constexpr size_t kMaxParts = 4;

// The keyed form of compareRecords: every key computed once, then one stable sort of small
// entries. Each entry carries its key's first units (or its number) packed into integers, so
// that most comparisons touch the entries alone; only equal heads look at the full keys, whose
// buffer (tens of megabytes for a big directory) would otherwise be read at random.
void orderLevel(const std::vector<ItemRecord*>& level, const Order& o, std::vector<uint32_t>& order)
{
    constexpr size_t kWords = 3;
    constexpr size_t kUnitsPerWord = 4;
    constexpr size_t kHeadUnits = kWords * kUnitsPerWord;
    struct Entry {
        // Compared as integers these order as the key's units do; a shorter key is padded
        // with zero units, so equal heads leave the order to the full keys.
        std::array<uint64_t, kWords> head;
        uint32_t index;
        uint16_t group;
        uint16_t longer;  // the key has more units than the head holds
    };
    static_assert(sizeof(Entry) == 32);
    const size_t count = level.size();
    const size_t parts = std::clamp<size_t>(count / kRecordsPerPart, 1, std::min<size_t>(kMaxParts, std::max(1u, std::thread::hardware_concurrency())));
    const size_t share = (count + parts - 1) / parts;
    std::vector<Entry> entries(count);
    std::vector<uint32_t> offsets(count), lengths(count);
    std::vector<std::u16string> texts(parts);  // the full keys of each part
    const bool textual = o.key == Key::Name || o.key == Key::Extension;
    const auto keyOf = [&](const Entry& e) {
        return std::u16string_view(texts[e.index / share]).substr(offsets[e.index], lengths[e.index]);
    };
    const auto keyLess = [&](const Entry& x, const Entry& y) {
        if (x.head != y.head) return x.head < y.head;
        return (x.longer || y.longer) && keyOf(x) < keyOf(y);
    };
    const auto less = [&](const Entry& a, const Entry& b) {
        if (a.group != b.group) return a.group < b.group;
        if (a.group == 0) return false;
        return o.descending ? keyLess(b, a) : keyLess(a, b);
    };
    const auto sortPart = [&](size_t part) {
        const size_t from = part * share, to = std::min(count, from + share);
        std::u16string& text = texts[part];
        if (textual) text.reserve((to - from) * 24);
        for (size_t i = from; i < to; ++i) {
            const ItemRecord& r = *level[i];
            Entry& e = entries[i];
            e = {{}, uint32_t(i), uint16_t(groupOf(r, o.directoriesLast)), 0};
            if (!textual) {
                e.head[0] = numberKey(r, o);
                continue;
            }
            const size_t start = text.size();
            appendTextKey(r, o, text);
            const size_t length = text.size() - start;
            offsets[i] = uint32_t(start);
            lengths[i] = uint32_t(length);
            for (size_t u = 0; u < std::min(length, kHeadUnits); ++u)
                e.head[u / kUnitsPerWord] |= uint64_t(text[start + u]) << (16 * (kUnitsPerWord - 1 - u % kUnitsPerWord));
            e.longer = length > kHeadUnits;
        }
        std::stable_sort(entries.begin() + std::ptrdiff_t(from), entries.begin() + std::ptrdiff_t(to), less);
    };
    {
        std::vector<std::thread> helpers;
        for (size_t part = 1; part < parts; ++part) helpers.emplace_back(sortPart, part);
        sortPart(0);
        for (std::thread& h : helpers) h.join();
    }
    for (size_t done = share; done < count; done += share)
        std::inplace_merge(entries.begin(), entries.begin() + std::ptrdiff_t(done),
                           entries.begin() + std::ptrdiff_t(std::min(count, done + share)), less);
    order.resize(count);
    for (size_t i = 0; i < count; ++i) order[i] = entries[i].index;
}

void install(ui::Container* container, const Order& o)
{
    if (!container) return;
    const auto keyed = [o](const std::vector<ItemRecord*>& level, std::vector<uint32_t>& order) {
        orderLevel(level, o, order);
    };
    container->setComparator([o](const ItemRecord& a, const ItemRecord& b) { return compareRecords(a, b, o) < 0; }, keyed);
    container->sortKeyed(keyed);
}

}  // namespace

int CompareByName(const ItemRecord& a, const ItemRecord& b, const core::WindowRecord& settings)
{
    return compareRecords(a, b, orderOf(settings, Key::Name));
}

int CompareByExtension(const ItemRecord& a, const ItemRecord& b, const core::WindowRecord& settings)
{
    return compareRecords(a, b, orderOf(settings, Key::Extension));
}

int CompareByDate(const ItemRecord& a, const ItemRecord& b, const core::WindowRecord& settings)
{
    return compareRecords(a, b, orderOf(settings, Key::Date));
}

int CompareBySize(const ItemRecord& a, const ItemRecord& b, const core::WindowRecord& settings)
{
    return compareRecords(a, b, orderOf(settings, Key::Size));
}

RecordComparator ComparatorFor(int sortKey)
{
    switch (keyOf(sortKey)) {
    case Key::Date: return CompareByDate;
    case Key::Size: return CompareBySize;
    case Key::Extension: return CompareByExtension;
    case Key::Name: break;
    }
    return CompareByName;
}

RecordComparator TreeComparatorFor(int sortKey) { return sortKey == SortKeys::Date ? CompareByDate : CompareByName; }

void ApplySort(ui::Container* container, const core::WindowRecord& record)
{
    install(container, orderOf(record, keyOf(record.SortKey)));
}

void ApplyTreeSort(ui::Container* container, const core::WindowRecord& record)
{
    install(container, orderOf(record, record.SortKey == SortKeys::Date ? Key::Date : Key::Name));
}

}  // namespace files
