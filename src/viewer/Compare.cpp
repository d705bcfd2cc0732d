#include "viewer/Compare.h"

#include "viewer/CompareRecords.h"
#include "files/FileWindow.h"
#include "files/Listing.h"
#include "core/OperationState.h"
#include "core/Program.h"
#include "core/ServiceThread.h"
#include "core/WindowList.h"
#include "ui/Container.h"

#include <QPointer>
#include <memory>
#include <unordered_map>
#include <utility>

namespace viewer {

namespace {

constexpr int kStatusLine = 1;

// One window's entries as they were when the comparison began, and what differs.
struct CompareSide {
    QPointer<ui::Container> container;
    std::vector<const ui::ItemRecord*> records;  // identities only: never read off the GUI thread
    std::vector<CompareEntry> entries;
    std::vector<uint32_t> differing;
};

struct CompareResult {
    CompareSide first, second;
};

// GUI thread.
void TakeSnapshot(CompareSide& side)
{
    ui::Container* container = side.container;
    if (!container) return;
    side.records.reserve(container->recordCount());
    side.entries.reserve(container->recordCount());
    for (const ui::ItemRecord* r = container->firstRecord(); r; r = container->nextRecord(r)) {
        side.records.push_back(r);
        side.entries.push_back({r->displayText(), r->ModifiedSeconds, (r->Attr & ui::Emphasis::Filtered) != 0,
                                r->isUpDir()});
    }
}

// GUI thread: only the differences end up selected (filtered entries lose their selection).
void SelectDifferences(const CompareSide& side)
{
    ui::Container* container = side.container;
    if (!container) return;
    std::unordered_map<const ui::ItemRecord*, uint32_t> chosen;
    chosen.reserve(side.differing.size());
    for (uint32_t i : side.differing) chosen.emplace(side.records[i], i);
    {
        core::FreezeSelectionStatus frozen;
        // A record that took the place of a compared one since (same address) is not taken
        // for it unless it shows the same text.
        container->selectWhere([&](const ui::ItemRecord& r) {
            const auto it = chosen.find(&r);
            return it != chosen.end() && r.displayText() == side.entries[it->second].text;
        });
    }
    files::ShowSelectionSummary(container, kStatusLine);
}

}  // namespace

bool CompareWindows(files::FileWindow& first, files::FileWindow& second)
{
    core::ServiceThread* service = core::TheProgram().service.get();
    if (!service) return false;
    const QPointer<ui::Container> a = first.container();
    const QPointer<ui::Container> b = second.container();
    auto work = [a, b](core::ServiceContext& context) {
        // Shared: the GUI thread fills it, and a call given up at shutdown may still hold it.
        auto result = std::make_shared<CompareResult>();
        result->first.container = a;
        result->second.container = b;
        if (!context.call([result] {
                TakeSnapshot(result->first);
                TakeSnapshot(result->second);
            }))
            return CompareResult{};
        CompareDifferences differences = MarkDifferences(result->first.entries, result->second.entries);
        result->first.differing = std::move(differences.first);
        result->second.differing = std::move(differences.second);
        return std::move(*result);
    };
    auto deliver = [](CompareResult result) {
        SelectDifferences(result.first);
        SelectDifferences(result.second);
    };
    return service->post(vdl::SM_COMPARE, &first, std::move(work), std::move(deliver));
}

void CompareWithCandidate(files::FileWindow& window, size_t n)
{
    const std::vector<core::WindowListNode*> candidates =
        core::CompareCandidates(core::TheProgram().windows, &window.record());
    if (n >= candidates.size()) return;
    auto* other = qobject_cast<files::FileWindow*>(candidates[n]->record->Client.data());
    if (other && other != &window) CompareWindows(window, *other);
}

}  // namespace viewer
