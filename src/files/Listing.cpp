#include "files/Listing.h"

#include "files/FileWindow.h"
#include "files/PendingEntries.h"
#include "files/Sorting.h"
#include "platform/DirectorySearch.h"
#include "platform/DriveSpace.h"
#include "platform/Drives.h"
#include "platform/FileAttributes.h"
#include "platform/MountTable.h"
#include "platform/ReturnCodes.h"
#include "platform/WatchedCall.h"
#include "shell/ChildWindow.h"
#include "shell/OperationMessages.h"
#include "core/AwaitCall.h"
#include "core/Program.h"
#include "core/OperationState.h"
#include "core/ServiceThread.h"
#include "core/TextHelpers.h"
#include "ui/Container.h"
#include "ui/FileIcons.h"
#include "ui/StatusLine.h"
#include "ui/StockIcons.h"

#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QScopeGuard>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <iterator>
#include <mutex>
#include <optional>
#include <string_view>
#include <unordered_set>

namespace files {

namespace {


QString Local(const std::string& text) { return QString::fromStdString(text); }

shell::ChildWindow* WindowOf(ui::Container* container)
{
    return container ? shell::ChildWindowOf(container->parentWidget()) : nullptr;
}

// Remote file systems answer each request slowly: ask for one entry at a time there.
size_t SearchBatchSize(const std::string& directory)
{
    const std::vector<platform::Drive> drives = platform::ListDrives();
    const int number = platform::DriveNumberOfPath(drives, directory);
    for (const platform::Drive& d : drives)
        if (d.number == number && d.kind == platform::DRIVE_REMOTE) return 1;
    return 1000;
}

void WriteSummary(shell::ChildWindow* window, const std::string& text, int where)
{
    if (!window) return;
    const QString line = QString::fromStdString(text);
    if (where == 1) {
        ui::SetStatusText(window, line, QStringLiteral(" "));
        return;
    }
    QWidget* field = window->findChild<QWidget*>(QString::number(vdl::ID_ENTRYFIELD));
    if (auto* edit = qobject_cast<QLineEdit*>(field)) edit->setText(line);
    else if (auto* label = qobject_cast<QLabel*>(field)) label->setText(line);
}

// A directory read on a disposable thread (a dead mount may never answer it). What it has read
// is gathered here batch by batch, so that a read given up on still shows what it had.
struct WatchedListing {
    std::mutex mutex;
    ListingBatch read;  // under mutex
    int rc = platform::NO_ERROR;  // under mutex, once the call is done
    // Under mutex: `read` sorted by the reader once it had read everything.
    std::optional<ui::ContainerModel::PreparedBatch> prepared;
    std::atomic<bool> abandoned{false};  // the reader stops at its next batch
    std::shared_ptr<platform::WatchedCall> call;

    // What was read so far, sorted by `order`; Stuck gives ERROR_NOT_READY unless something was read.
    int take(platform::WatchedCall::Outcome outcome, const ListingOrder& order, ListingBatch& out,
             ui::ContainerModel::PreparedBatch& sorted)
    {
        if (outcome != platform::WatchedCall::Outcome::Done) abandoned = true;
        std::lock_guard lock(mutex);
        out = std::move(read);
        if (prepared) sorted = std::move(*prepared);
        else if (outcome == platform::WatchedCall::Outcome::Stuck) sorted = SortListing(out.records, order);  // halfway
        if (outcome == platform::WatchedCall::Outcome::Done) return rc;
        return out.records.empty() ? platform::ERROR_NOT_READY : platform::NO_ERROR;
    }
};

// Merged listings deliver this often, so that a stuck read keeps what came before.
constexpr size_t kWatchedBatch = 1000;
// How long the service thread waits for a listing's read before it leaves the wait to the
// GUI thread and goes on with the next request.
constexpr std::chrono::milliseconds kServiceWaitsForListing{500};

void Append(ListingBatch& into, ListingBatch&& from)
{
    if (into.records.empty()) {
        into = std::move(from);
        return;
    }
    // Grows geometrically: a million records arrive in a thousand batches.
    into.records.insert(into.records.end(), std::make_move_iterator(from.records.begin()),
                        std::make_move_iterator(from.records.end()));
    into.counts += from.counts;
    for (auto it = from.iconsToResolve.begin(); it != from.iconsToResolve.end(); ++it) {
        std::vector<ui::ItemRecord*>& list = into.iconsToResolve[it.key()];
        list.insert(list.end(), it.value().begin(), it.value().end());
    }
    std::move(from.pending.begin(), from.pending.end(), std::back_inserter(into.pending));
}

std::shared_ptr<WatchedListing> StartWatchedListing(const std::string& spec, uint32_t attributes, bool icons,
                                                    const ListingOrder& order, const FileWindow::ListingTicket& stale)
{
    auto listing = std::make_shared<WatchedListing>();
    // The thread holds only the listing, the order (by value) and the ticket: it may outlive
    // the window and the program.
    listing->call = platform::WatchedCall::start([listing, spec, attributes, icons, order, stale] {
        const int rc = ReadListing(
            spec, attributes, icons, kWatchedBatch,
            [&](ListingBatch&& batch) {
                std::lock_guard lock(listing->mutex);
                Append(listing->read, std::move(batch));
            },
            [&] { return stale->load() || listing->abandoned.load(); });
        std::lock_guard lock(listing->mutex);
        listing->rc = rc;
        // Sorted here too: the GUI thread lays the listing out once and never sorts it.
        if (!stale->load() && !listing->abandoned.load()) listing->prepared = SortListing(listing->read.records, order);
    });
    return listing;
}

// GUI thread: the records of a read into the window, shown.
void ShowListing(FileWindow* window, ListingBatch& all, int rc, const ListingOrder& order,
                 ui::ContainerModel::PreparedBatch&& prepared, const FileWindow::ListingTicket& stale)
{
    ResolveListingIcons(all);
    if (!all.records.empty()) InsertListing(window, std::move(all.records), order, std::move(prepared));
    FinishListing(window, rc, all.counts);
    ShowWhenAnswered(window, std::move(all.pending), stale);
    window->listingEnded(stale);
}

// GUI thread: a listing that did not answer at once is shown when it does, or as not ready
// once its read stands still for the drive time limit.
void ShowWhenRead(FileWindow* window, std::shared_ptr<WatchedListing> listing, ListingOrder order,
                  FileWindow::ListingTicket stale)
{
    core::AwaitWatchedCall(
        window, listing->call,
        [window, listing, order, stale](platform::WatchedCall::Outcome outcome) {
            ListingBatch all;
            ui::ContainerModel::PreparedBatch prepared;
            const int rc = listing->take(outcome, order, all, prepared);
            ShowListing(window, all, rc, order, std::move(prepared), stale);
            if (outcome == platform::WatchedCall::Outcome::Stuck)
                shell::PostOperationMessage(window, shell::NotReadyMessage(window->record().WindowPath));
        },
        [listing, stale] {
            if (stale->load()) listing->abandoned = true;
            return stale->load();
        });
}

}  // namespace

std::string ListingSummaryText(const ListingCounts& c)
{
    return core::FormatThousands(c.directories) + " Dir(s)  " + core::FormatThousands(c.files) + " File(s)   " +
           core::FormatThousands(c.bytes) + " bytes occupied";
}

std::string SelectionSummaryText(const ListingCounts& c, bool selection)
{
    return core::FormatThousands(c.directories) + " Dir(s)  " + core::FormatThousands(c.files) +
           (selection ? " File(s) Selected   " : " File(s) ") + core::FormatThousands(c.bytes) + " bytes occupied";
}

std::string SpecDirectory(const std::string& spec)
{
    const size_t slash = spec.rfind('/');
    return slash == std::string::npos ? std::string() : spec.substr(0, slash + 1);
}

std::string MakeSpec(const std::string& directory, const std::string& mask)
{
    std::string spec = directory;
    if (spec.empty() || spec.back() != '/') spec += '/';
    return spec + mask;
}

bool WantsIcons(const core::WindowRecord& record)
{
    return std::find(record.ColumnLayout.begin(), record.ColumnLayout.begin() + kFileWindowColumns, kIconColumn) !=
           record.ColumnLayout.begin() + kFileWindowColumns;
}

int ReadListing(const std::string& spec, uint32_t searchAttributes, bool icons, size_t deliverEvery,
                const std::function<void(ListingBatch&&)>& sink, const std::function<bool()>& stop)
{
    const std::string directory = SpecDirectory(spec);
    // One copy of the directory for all records of the listing.
    const ui::SharedPath shared = ui::ListingDirectory(directory);
    // Copies share the icons' data; taken once here so the loop never touches the registry.
    QIcon folder, upDir;
    if (icons) {
        folder = ui::StockIcons::get().FolderIcon;
        upDir = ui::StockIcons::get().UpDirIcon;
    }
    // Icons found per type in this listing, null for a type left to the GUI thread: the shared
    // cache's lock is taken once per type, not per file.
    QHash<QString, QIcon> iconByType;
    const auto iconOf = [&](ui::ItemRecord& r, ListingBatch& batch) {
        const QString type = ui::FileIcons::mimeTypeName(r.fullPath());
        auto known = iconByType.constFind(type);
        if (known == iconByType.constEnd()) known = iconByType.insert(type, ui::FileIcons::cachedIcon(type));
        if (known->isNull()) batch.iconsToResolve[type].push_back(&r);
        else r.Icon = *known;
    };
    deliverEvery = std::max<size_t>(deliverEvery, 1);
    ListingBatch pending;
    pending.records.reserve(std::min<size_t>(deliverEvery, 4096));
    bool stopped = false;
    bool anyEntry = false;
    const auto flush = [&] {
        if (pending.records.empty()) return;
        sink(std::move(pending));
        pending = ListingBatch{};
        pending.records.reserve(std::min<size_t>(deliverEvery, 4096));
    };
    // A mount point's record shows "not ready" until its file system answers.
    platform::MountPointWatch mounts;
    for (const platform::MountEntry& m : platform::ReadMountTable()) mounts.mountPoints.push_back(m.mountPoint);
    std::sort(mounts.mountPoints.begin(), mounts.mountPoints.end());
    mounts.pending = [&](platform::PendingEntry&& entry) {
        anyEntry = true;
        auto r = ui::MakeFileRecord(shared, entry.name, ui::FileAttr::Directory);
        r->setDisplayText(NotReadyText(entry.name));
        r->ModifiedSeconds = ui::NoModificationTime;  // unknown until it answers
        r->Attr |= ui::Emphasis::ReadOnlyText;
        if (icons) r->Icon = folder;
        ++pending.counts.directories;
        pending.records.push_back(std::move(r));
        pending.pending.push_back(std::move(entry));
        if (pending.records.size() >= deliverEvery) flush();
    };
    const int rc = platform::SearchDirectory(
        spec, searchAttributes | platform::FILE_DIRECTORY,
        [&](std::vector<platform::DirEntry>&& entries) {
            anyEntry = anyEntry || !entries.empty();
            if (stopped || (stop && stop())) {
                stopped = true;
                return;
            }
            for (platform::DirEntry& e : entries) {
                const bool isDirectory = e.attributes & platform::FILE_DIRECTORY;
                if (isDirectory && e.name == ".") continue;
                auto r = ui::MakeFileRecord(shared, std::move(e));
                if (icons && isDirectory) r->Icon = r->FileName == ".." ? upDir : folder;
                else if (icons) {
                    iconOf(*r, pending);  // reads the file's first bytes
                    platform::MarkProgress();
                }
                // The way up is none of the directory's entries.
                if (isDirectory) pending.counts.directories += r->isUpDir() ? 0 : 1;
                else ++pending.counts.files;
                pending.counts.bytes += r->Size;
                pending.records.push_back(std::move(r));
                if (pending.records.size() >= deliverEvery) flush();
            }
        },
        SearchBatchSize(directory), &mounts);
    flush();
    return anyEntry ? platform::NO_ERROR : (rc == platform::NO_ERROR ? platform::ERROR_NO_MORE_FILES : rc);
}

void ResolveListingIcons(ListingBatch& batch)
{
    for (auto it = batch.iconsToResolve.cbegin(); it != batch.iconsToResolve.cend(); ++it) {
        const QIcon icon = ui::FileIcons::iconForMimeType(it.key());
        for (ui::ItemRecord* r : it.value()) r->Icon = icon;
    }
    batch.iconsToResolve.clear();
}

ui::ContainerModel::PreparedBatch SortListing(std::vector<std::unique_ptr<ui::ItemRecord>>& records,
                                              const ListingOrder& order)
{
    // Done where the records were read: a pass over a million cold records on the GUI thread
    // would hold it up for a third of a second.
    return ui::ContainerModel::Prepare(records, order.adoption, order.order);
}

ListingOrder BeginListing(FileWindow* window, const std::string& spec)
{
    ui::Container* container = window->container();
    // The flag is held only inside each step: a window closed halfway must not leave it set.
    ClearContainer(container);
    window->setTitleText(spec);
    // Installed on the empty container, so nothing is sorted here; the records come sorted by
    // its keyed order, computed once per record wherever they were read.
    {
        core::FreezeSelectionStatus frozen;
        ApplySort(container, window->record());
    }
    return {container->keyedOrder(), container->orderGeneration(), container->model()->adoption()};
}

void InsertListing(FileWindow* window, std::vector<std::unique_ptr<ui::ItemRecord>>&& records, const ListingOrder& order,
                   ui::ContainerModel::PreparedBatch&& prepared)
{
    core::FreezeSelectionStatus frozen;
    ui::Container* container = window->container();
    // The window takes the user's copies into its directory while it is read: what the read
    // found as well is shown once, as read.
    if (container->recordCount() > 0) {
        std::unordered_set<std::string_view> read;
        for (const auto& r : records) read.insert(r->FileName);
        std::vector<ui::ItemRecord*> twice;
        for (ui::ItemRecord* r : container->records())
            if (read.count(r->FileName)) twice.push_back(r);
        container->removeRecords(twice);
    }
    container->insertOrderedRecords(std::move(records), order.generation, std::move(prepared));
}

void FinishListing(FileWindow* window, int searchResult, const ListingCounts& counts)
{
    ui::Container* container = window->container();
    if (searchResult != platform::NO_ERROR) {
        container->invalidate();
        ui::SetStatusText(window, Local(ListingSummaryText({})), QStringLiteral(" "));
        return;
    }
    {
        core::FreezeSelectionStatus frozen;
        if (container->recordCount() == 1) container->invalidate();
        // The records are new, so only the first shown one can carry a selection (the
        // view's); a walk over all of them would cost a million-entry listing a fifth of a second.
        ui::ItemRecord* first = container->firstRecord();
        while (first && first->has(ui::Emphasis::Filtered)) first = container->nextRecord(first);
        container->setEmphasis(first, ui::Emphasis::Selected, false);
        // The first Home, End or Page Down moves from the first record, unless the user has
        // put the cursor somewhere already.
        if (first && !container->firstWith(ui::Emphasis::Cursored))
            container->setEmphasis(first, ui::Emphasis::Cursored, true);
        // A listing that arrives later must not pull the focus from the window the user is in.
        if (window->isActiveChild()) container->currentView()->setFocus();
    }
    ui::SetStatusText(window, Local(ListingSummaryText(counts)), QStringLiteral(" "));
}

int ListDirectory(FileWindow* window, const std::string& spec)
{
    if (!window) return platform::ERROR_INVALID_HANDLE;
    // A listing of this window still on the service thread must not add its records to these.
    const FileWindow::ListingTicket stale = window->newListingTicket();
    core::FreezeSelectionStatus frozen;
    const ListingOrder order = BeginListing(window, spec);
    ui::StockIcons::get();  // loaded here, on the GUI thread, before the reader copies them
    auto listing =
        StartWatchedListing(spec, core::TheProgram().setup.SearchAttributes, WantsIcons(window->record()), order, stale);
    // Shown here and now only when the file system answers at once.
    if (!listing->call->waitFor(platform::AnswerAtOnce())) {
        ShowWhenRead(window, std::move(listing), order, stale);
        return kListingContinues;
    }
    ListingBatch all;
    ui::ContainerModel::PreparedBatch prepared;
    const int rc = listing->take(platform::WatchedCall::Outcome::Done, order, all, prepared);
    ShowListing(window, all, rc, order, std::move(prepared), stale);
    return rc;
}

bool PostListDirectory(FileWindow* window, const std::string& spec)
{
    core::Program& program = core::TheProgram();
    if (!window || !program.service) return false;
    ui::StockIcons::get();  // loaded here, on the GUI thread, before the reader copies them
    const bool icons = WantsIcons(window->record());
    const uint32_t attributes = program.setup.SearchAttributes;
    QPointer<FileWindow> target(window);
    // Set on the GUI thread when a later listing of the window begins or the window goes: this
    // one then stops at its next batch, and what it read is never inserted.
    const FileWindow::ListingTicket stale = window->newListingTicket();
    const bool queued = program.service->post(vdl::SM_LISTDIR, window, [target, spec, icons, attributes, stale](core::ServiceContext& context) {
        // However the request ends, the window is ready again once what it read is in (a read
        // handed over ends there).
        bool handedOver = false;
        const auto ended = qScopeGuard([&] {
            if (!handedOver) context.deliver([target, stale] { if (target) target->listingEnded(stale); });
        });
        if (stale->load()) return;
        ListingOrder order;
        if (!context.call([&] { if (target && !stale->load()) order = BeginListing(target, spec); })) return;
        if (stale->load()) return;
        // Read on a thread of its own: a stuck system call holds that thread, never this one,
        // so the next request and the shutdown go on.
        auto listing = StartWatchedListing(spec, attributes, icons, order, stale);
        // A read that runs long is waited for on the GUI thread instead, so that the requests of
        // other windows (a rename, a tree branch) do not queue behind it.
        const auto handOverAt = std::chrono::steady_clock::now() + kServiceWaitsForListing;
        bool handOver = false;
        const auto outcome = listing->call->wait(platform::DriveTimeLimit(), [&] {
            handOver = std::chrono::steady_clock::now() >= handOverAt;
            return stale->load() || context.stopping() || handOver;
        });
        if (outcome == platform::WatchedCall::Outcome::Abandoned && handOver && !stale->load() && !context.stopping()) {
            handedOver = true;
            context.deliver([target, listing, order, stale] {
                if (target && !stale->load()) ShowWhenRead(target, listing, order, stale);
            });
            return;
        }
        auto all = std::make_shared<ListingBatch>();
        auto prepared = std::make_shared<ui::ContainerModel::PreparedBatch>();
        const int rc = listing->take(outcome, order, *all, *prepared);
        if (stale->load() || outcome == platform::WatchedCall::Outcome::Abandoned) return;
        const bool stuck = outcome == platform::WatchedCall::Outcome::Stuck;
        context.deliver([target, rc, all, order, prepared, stale, stuck] {
            if (!target || stale->load()) return;
            ResolveListingIcons(*all);
            if (!all->records.empty()) InsertListing(target, std::move(all->records), order, std::move(*prepared));
            FinishListing(target, rc, all->counts);
            ShowWhenAnswered(target, std::move(all->pending), stale);
            if (stuck) shell::PostOperationMessage(target, shell::NotReadyMessage(target->record().WindowPath));
        });
    });
    if (!queued) window->listingEnded(stale);
    return queued;
}

void ClearContainer(ui::Container* container)
{
    if (!container) return;
    core::FreezeSelectionStatus frozen;
    shell::ChildWindow* window = WindowOf(container);
    const vdl::WindowKind kind = window ? window->kind() : vdl::WK_FILE;
    if (kind == vdl::WK_FILE || kind == vdl::WK_FIND || kind == vdl::WK_ARCHIVE || kind == vdl::WK_DELETED) {
        container->clear();
        return;
    }
    // Trees keep the other drives' branches, which the filter hides.
    std::vector<ui::ItemRecord*> doomed;
    for (ui::ItemRecord* r : container->records())
        if (!(kind == vdl::WK_TREE && r->has(ui::Emphasis::Filtered))) doomed.push_back(r);
    container->removeRecords(doomed);
    container->invalidate();
}

bool BuildDetailColumns(ui::Container* container)
{
    shell::ChildWindow* window = WindowOf(container);
    if (!container || !window) return false;
    using ui::ColumnField;
    const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
    std::vector<ui::ColumnSpec> columns;
    int lastLeft = 0;
    for (size_t i = 0; i < kFileWindowColumns; ++i) {
        switch (window->record().ColumnLayout[i]) {
        case 0:
            lastLeft = int(columns.size());
            columns.push_back({ColumnField::DisplayText, QStringLiteral("File Name"), Qt::AlignLeft | Qt::AlignVCenter,
                               Qt::AlignLeft | Qt::AlignVCenter, true});
            break;
        case 1: columns.push_back({ColumnField::Icon, QStringLiteral("Icon"), right}); break;
        case 2: columns.push_back({ColumnField::Size, QStringLiteral("Size"), right}); break;
        case 3: columns.push_back({ColumnField::Date, QStringLiteral("Date"), right}); break;
        case 4: columns.push_back({ColumnField::Time, QStringLiteral("Time"), right}); break;
        // The attribute letters take an edit too when they come first (and change nothing).
        case 5: columns.push_back({ColumnField::AttrText, QStringLiteral("Attr"), right, Qt::AlignCenter, true}); break;
        default: break;
        }
    }
    container->setColumns(std::move(columns), lastLeft);
    return true;
}

ListingCounts CountSelection(ui::Container* container, bool* hasSelection)
{
    ListingCounts counts;
    const auto add = [&](const ui::ItemRecord& r) {
        if (r.isUpDir()) return;
        if (r.isDirectory()) ++counts.directories;
        else ++counts.files;
        counts.bytes += r.Size;
    };
    const std::vector<ui::ItemRecord*> chain = ui::GetSelectionChain(container);
    for (const ui::ItemRecord* r : chain) add(*r);
    if (chain.empty())
        for (const ui::ItemRecord* r = container->firstRecord(); r; r = container->nextRecord(r))
            if (!r->has(ui::Emphasis::Filtered)) add(*r);
    if (hasSelection) *hasSelection = !chain.empty();
    return counts;
}

void ShowSelectionSummary(ui::Container* container, int where)
{
    if (!container) return;
    bool selection = false;
    const ListingCounts counts = CountSelection(container, &selection);
    WriteSummary(WindowOf(container), SelectionSummaryText(counts, selection), where);
}

}  // namespace files
