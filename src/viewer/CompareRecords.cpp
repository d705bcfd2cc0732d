#include "viewer/CompareRecords.h"

#include "platform/LocalTime.h"
#include "ui/ItemRecord.h"

#include <QHashFunctions>
#include <QStringView>
#include <climits>
#include <unordered_map>

namespace viewer {

namespace {

struct TextHash {
    size_t operator()(QStringView text) const { return qHash(text); }
};

platform::LocalDateTime Shown(int64_t seconds)
{
    // A record without a time shows 99 in every field.
    if (seconds == ui::NoModificationTime) return {99, 99, 99, 99, 99, 99};
    return platform::ToLocalDateTime(seconds);
}

}  // namespace

bool SameDateAndTime(int64_t a, int64_t b)
{
    if (a == b) return true;
    // Different seconds may still read alike (the hour repeated when summer time ends).
    const platform::LocalDateTime x = Shown(a);
    const platform::LocalDateTime y = Shown(b);
    return x.year == y.year && x.month == y.month && x.day == y.day && x.hours == y.hours &&
           x.minutes == y.minutes && x.seconds == y.seconds;
}

CompareDifferences MarkDifferences(const std::vector<CompareEntry>& first, const std::vector<CompareEntry>& second)
{
    constexpr uint32_t kNone = UINT32_MAX;
    // One slot per text of `first` with the first unfiltered entry of that text on each side:
    // one index serves both directions, and each entry is looked up once.
    struct Partners {
        uint32_t first = kNone, second = kNone;
    };
    std::vector<Partners> texts;
    std::vector<uint32_t> slotOfFirst(first.size(), kNone);
    std::unordered_map<QStringView, uint32_t, TextHash> index;
    index.reserve(first.size());
    for (uint32_t i = 0; i < first.size(); ++i) {
        if (first[i].filtered) continue;
        const auto [at, added] = index.emplace(QStringView(first[i].text), uint32_t(texts.size()));
        if (added) texts.push_back({i, kNone});
        slotOfFirst[i] = at->second;
    }

    CompareDifferences differences;
    const auto differs = [](const CompareEntry& e, const CompareEntry* partner) {
        return !e.upEntry && (!partner || !SameDateAndTime(e.modified, partner->modified));
    };
    for (uint32_t j = 0; j < second.size(); ++j) {
        const CompareEntry& e = second[j];
        if (e.filtered) continue;
        const auto found = index.find(QStringView(e.text));
        const CompareEntry* partner = nullptr;
        if (found != index.end()) {
            Partners& slot = texts[found->second];
            if (slot.second == kNone) slot.second = j;
            partner = &first[slot.first];
        }
        if (differs(e, partner)) differences.second.push_back(j);
    }
    for (uint32_t i = 0; i < first.size(); ++i) {
        if (slotOfFirst[i] == kNone) continue;  // filtered
        const uint32_t j = texts[slotOfFirst[i]].second;
        if (differs(first[i], j == kNone ? nullptr : &second[j])) differences.first.push_back(i);
    }
    return differences;
}

}  // namespace viewer
