#include "viewer/FindWindow.h"

#include "core/DirectoryChanges.h"
#include "core/Job.h"
#include "core/OperationState.h"
#include "shell/ChildWindow.h"
#include "core/Program.h"
#include "core/TextHelpers.h"
#include "files/FileWindow.h"
#include "files/Listing.h"
#include "files/Sorting.h"
#include "platform/PathAt.h"
#include "shell/InfoBar.h"
#include "shell/MainWindow.h"
#include "shell/OperationMessages.h"
#include "shell/WindowArrangement.h"
#include "ui/Container.h"
#include "ui/Beep.h"
#include "ui/ItemRecord.h"
#include "ui/FileIcons.h"
#include "ui/WindowText.h"
#include "viewer/FindWalk.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QStyle>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <optional>
#include <set>
#include <span>

namespace viewer {

namespace {

// A hand-over of records to the window at most this often, so that a search with many
// matches keeps the window responsive without a hand-over per directory.
constexpr auto kDeliverEvery = std::chrono::milliseconds(100);
// Tested after a whole directory has been added, so a batch can be larger than this.
constexpr size_t kDeliverRecords = 8192;

// The search that runs (one at a time); GUI thread only.
struct Running {
    std::shared_ptr<core::Job> job;
    core::DirectoryChanges::Subscription went;
};

// Paths the program removed or renamed away while a search ran (entries and directories); GUI
// thread. The window followed those changes before records found earlier reached it.
using WentPaths = std::set<std::string>;

void NoteWent(WentPaths& went, std::span<const core::DirectoryChange> changes)
{
    using Kind = core::DirectoryChange::Kind;
    for (const core::DirectoryChange& c : changes) {
        if (c.kind == Kind::Gone) went.insert(c.directory);
        else if (c.kind == Kind::Removed || c.kind == Kind::Renamed) went.insert(c.path());
    }
}

// Whether `path` or a directory above it went.
bool AtOrUnderWent(std::string path, const WentPaths& went)
{
    while (!path.empty()) {
        if (went.count(path)) return true;
        const size_t slash = path.find_last_of('/');
        path.resize(slash == std::string::npos ? 0 : slash);
    }
    return false;
}

// Takes out of `records` those at or under a path that went and that are no longer on the disk
// (one put back there since stays).
void DropWent(std::vector<std::unique_ptr<ui::ItemRecord>>& records, const WentPaths& went)
{
    if (went.empty()) return;
    std::erase_if(records, [&](const std::unique_ptr<ui::ItemRecord>& record) {
        const std::string path = record->fullPath();
        return AtOrUnderWent(path, went) && !platform::StatAt(path).ok();
    });
}

std::optional<Running>& Current()
{
    static std::optional<Running> running;
    return running;
}

// What each open result window searched for, so that Refresh can search again; GUI thread.
std::map<const files::FileWindow*, FindRequest>& Searches()
{
    static std::map<const files::FileWindow*, FindRequest> searches;
    return searches;
}

std::string FindTitle(const std::string& mask) { return "Find - " + mask; }

files::FileWindow* NewFindWindow(shell::MainWindow& main, const std::string& title)
{
    const core::SetupRecord& setup = core::TheProgram().setup;
    auto* window = new files::FileWindow(vdl::WK_FIND);
    core::WindowRecord& record = window->record();
    record.ColumnLayout = setup.ColumnLayout;
    // The root marker: no one directory is shown (assign from a literal trips a false
    // -Wrestrict in GCC 12).
    record.WindowPath.assign(1, '/');
    window->setProperty("helpPanel", vdl::DLG_FIND);
    QObject::connect(window, &QObject::destroyed, [window] { Searches().erase(window); });
    QMdiSubWindow* frame = main.addChildWindow(window, title);
    files::BuildDetailColumns(window->container());
    window->container()->setShowsPaths(true);
    window->setTitleText(title);

    QWidget* viewport = main.mdiArea()->viewport();
    std::optional<ui::PmRect> dirs;
    if (QMdiSubWindow* d = main.dirsFrame()) dirs = main.childFrameRect(d);
    const int gap = 2 * frame->style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, frame);
    const ui::PmRect rect =
        FindWindowRect(setup.FileWindowRefPos, dirs ? &*dirs : nullptr, viewport->width(), viewport->height(), gap);
    main.placeChildFrame(frame, shell::ClearOfOthers(main.mdiArea(), frame, rect));
    frame->show();
    main.mdiArea()->setActiveSubWindow(frame);
    main.setCurrentWindow(&record);
    window->focusTarget()->setFocus();
    return window;
}

// GUI thread: the end of the search.
void FinishSearch(files::FileWindow* window)
{
    Current().reset();
    if (shell::InfoBar* bar = shell::InfoBar::instance()) bar->setStopVisible(false);
    if (!window) return;
    window->setSearching(false);
    core::FreezeSelectionStatus frozen;  // the summary follows once the search has ended
    ui::Container* container = window->container();
    if (ui::ItemRecord* first = container->firstRecord()) container->setEmphasis(first, ui::Emphasis::Selected, false);
}

// What a search holds to its end: its own window not ready (the other windows go on), and
// Exit's question whether to stop it.
struct SearchHolds {
    explicit SearchHolds(files::FileWindow& window) : notReady(window) {}
    shell::NotReadyHold notReady;
    core::HoldRequestRunning running;
};

// Empties `window` and fills it with what `request` finds.
void StartSearch(files::FileWindow* window, FindRequest request);

}  // namespace

std::string SearchEndMessage(size_t found, bool stopped)
{
    return std::string(stopped ? "SEARCH STOPPED: " : "SEARCH ENDED: ") + core::FormatThousands(found) +
           (found == 1 ? " file found" : " files found");
}

// A remembered rectangle with a real size wins, then the space right of the drives frame, then the
// whole client area. With a frame at x 0, 300 wide, a gap of 8 and a client width of 1000, the
// window starts at 308 and is 692 wide; with a client width of 200 the width is held at 1.
ui::PmRect FindWindowRect(const core::Swp& remembered, const ui::PmRect* dirsFrame, int clientWidth, int clientHeight,
                          int gap)
{
    if (remembered.cx > 0 && remembered.cy > 0) return {remembered.x, remembered.y, remembered.cx, remembered.cy};
    if (!dirsFrame) return {0, 0, clientWidth, clientHeight};
    const int x = dirsFrame->x + dirsFrame->cx + gap;
    return {x, 0, std::max(1, clientWidth - x), clientHeight};
}

files::FileWindow* OpenFindWindow(shell::ChildWindow& dirs)
{
    std::vector<std::string> roots;
    for (const ui::ItemRecord* drive : dirs.selectionChain(vdl::ID_DRIVESBOX)) roots.push_back(drive->fullPath());
    return OpenFindWindow(&dirs, roots);
}

files::FileWindow* OpenFindWindow(QWidget* owner, const std::vector<std::string>& roots)
{
    shell::MainWindow* main = shell::MainWindow::instance();
    if (!main) return nullptr;
    if (Current()) {
        ui::Beep();  // one search at a time
        return nullptr;
    }
    if (roots.empty()) {
        shell::ShowDirectMessage(owner, shell::msg::NoDriveSelected);
        return nullptr;
    }
    const core::SetupRecord& setup = core::TheProgram().setup;
    files::FileWindow* window = NewFindWindow(*main, FindTitle(setup.FindSpec));
    FindRequest request;
    request.roots = roots;
    request.mask = setup.FindSpec;
    request.attributes = setup.FindAttributes & (platform::FILE_HIDDEN | platform::FILE_SYSTEM);
    request.makeRecords = true;
    Searches()[window] = request;
    StartSearch(window, std::move(request));
    return window;
}

bool RefreshFindWindow(files::FileWindow& window)
{
    const auto known = Searches().find(&window);
    if (Current()) ui::Beep();  // one search at a time
    if (Current() || known == Searches().end()) return false;
    StartSearch(&window, known->second);
    return true;
}

namespace {

void StartSearch(files::FileWindow* window, FindRequest request)
{
    auto holds = std::make_shared<SearchHolds>(*window);
    files::ClearContainer(window->container());
    window->setSearching(true);
    window->record().OperationAborted = false;  // an Esc of the last search stops no new one
    const bool icons = files::WantsIcons(window->record());
    const QPointer<files::FileWindow> guard(window);
    auto went = std::make_shared<WentPaths>();
    core::DirectoryChanges::Subscription following = core::TheProgram().directoryChanges.subscribeBatches(
        [went](std::span<const core::DirectoryChange> changes) { NoteWent(*went, changes); });

    core::JobList::Body body = [=, request = std::move(request),
                                holds = std::move(holds)](core::JobContext& context) mutable -> std::function<void()> {
        std::shared_ptr<SearchHolds> holdsUntilEnd = std::move(holds);
        files::ListingBatch pending;
        auto lastDelivery = std::chrono::steady_clock::now();
        const auto deliver = [&] {
            if (pending.records.empty()) return;
            auto batch = std::make_shared<files::ListingBatch>(std::move(pending));
            pending = files::ListingBatch();
            context.deliver([guard, batch, went] {
                if (!guard) return;
                files::ResolveListingIcons(*batch);  // the icon theme is the GUI thread's
                DropWent(batch->records, *went);
                // Frozen for this window's insertion only: the other windows count their
                // selections meanwhile.
                core::FreezeSelectionStatus frozen;
                guard->container()->insertRecords(std::move(batch->records));
            });
            lastDelivery = std::chrono::steady_clock::now();
        };
        FindCallbacks callbacks;
        // Each directory's matches go over whole, in one insertion.
        callbacks.found = [&](FoundFiles&& found) {
            for (std::unique_ptr<ui::ItemRecord>& record : found.records) {
                if (icons) {
                    // Read here, off the GUI thread: the type may come from the file's bytes.
                    const QString type = ui::FileIcons::mimeTypeName(record->fullPath());
                    record->Icon = ui::FileIcons::cachedIcon(type);
                    if (record->Icon.isNull()) pending.iconsToResolve[type].push_back(record.get());
                }
                pending.records.push_back(std::move(record));
            }
            if (pending.records.size() >= kDeliverRecords || std::chrono::steady_clock::now() - lastDelivery >= kDeliverEvery)
                deliver();
        };
        // Only the newest directory shows: lines the GUI thread has not shown yet give way.
        callbacks.searched = [&](const std::string& directory) {
            context.progress(QStringLiteral("SEARCHED ") + ui::ShownName(directory));
        };
        callbacks.stop = [&] { return context.cancelled(); };
        const bool completed = FindFiles(request, callbacks);
        deliver();
        return [guard, completed, holdsUntilEnd = std::move(holdsUntilEnd)]() mutable {
            FinishSearch(guard.data());
            holdsUntilEnd.reset();
            if (!guard) return;
            files::ShowSelectionSummary(guard->container(), 1);
            // The last "SEARCHED" line would read as if the search were still at that directory.
            shell::SetInfoBarMessage(QString::fromStdString(SearchEndMessage(guard->container()->recordCount(), !completed)));
        };
    };
    std::shared_ptr<core::Job> job = core::JobList::program().start(
        nullptr, std::move(body),
        core::JobList::ProgressHandler([](const core::JobProgress& progress) { shell::SetInfoBarMessage(progress.text); }));
    if (!job) {
        window->setSearching(false);
        return;
    }
    Current() = Running{job, std::move(following)};
    if (shell::InfoBar* bar = shell::InfoBar::instance()) bar->setStopVisible(true);
}

}  // namespace

bool AbortFind()
{
    if (!Current()) return false;
    Current()->job->cancel();
    return true;
}

bool FindRunning() { return Current().has_value(); }

}  // namespace viewer
