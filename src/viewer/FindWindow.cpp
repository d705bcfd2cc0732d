#include "viewer/FindWindow.h"

#include "core/Job.h"
#include "core/OperationState.h"
#include "core/Program.h"
#include "core/TextHelpers.h"
#include "files/FileWindow.h"
#include "files/Listing.h"
#include "files/Sorting.h"
#include "shell/InfoBar.h"
#include "shell/MainWindow.h"
#include "shell/OperationMessages.h"
#include "shell/WindowArrangement.h"
#include "ui/Container.h"
#include "ui/ItemRecord.h"
#include "ui/FileIcons.h"
#include "ui/WindowText.h"
#include "viewer/FindWalk.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QStyle>
#include <atomic>
#include <chrono>
#include <map>
#include <optional>

namespace viewer {

namespace {

// A hand-over of records to the window at most this often, so that a search with many
// matches keeps the window responsive without a hand-over per directory.
constexpr auto kDeliverEvery = std::chrono::milliseconds(100);
constexpr size_t kDeliverRecords = 8192;

// The search that runs (one at a time: it keeps the program busy); GUI thread only.
struct Running {
    std::shared_ptr<core::Job> job;
};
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
    ui::Container* container = window->container();
    if (ui::ItemRecord* first = container->firstRecord()) container->setEmphasis(first, ui::Emphasis::Selected, false);
}

// Empties `window` and fills it with what `request` finds; `busy` lasts to the search's end.
void StartSearch(files::FileWindow* window, FindRequest request, std::shared_ptr<core::HoldOperationBusy> busy);

}  // namespace

std::string SearchEndMessage(size_t found, bool stopped)
{
    return std::string(stopped ? "SEARCH STOPPED: " : "SEARCH ENDED: ") + core::FormatThousands(found) +
           (found == 1 ? " file found" : " files found");
}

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
    if (!main || Current()) return nullptr;
    auto busy = std::make_shared<core::HoldOperationBusy>();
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
    StartSearch(window, std::move(request), std::move(busy));
    return window;
}

bool RefreshFindWindow(files::FileWindow& window)
{
    const auto known = Searches().find(&window);
    if (Current() || known == Searches().end()) return false;
    StartSearch(&window, known->second, std::make_shared<core::HoldOperationBusy>());
    return true;
}

namespace {

void StartSearch(files::FileWindow* window, FindRequest request, std::shared_ptr<core::HoldOperationBusy> busy)
{
    files::ClearContainer(window->container());
    window->setSearching(true);
    window->record().OperationAborted = false;  // an Esc of the last search stops no new one
    const bool icons = files::WantsIcons(window->record());
    auto frozen = std::make_shared<core::FreezeSelectionStatus>();
    const QPointer<files::FileWindow> guard(window);

    core::JobList::Body body = [=, request = std::move(request),
                                busy = std::move(busy)](core::JobContext& context) mutable -> std::function<void()> {
        std::shared_ptr<core::HoldOperationBusy> busyUntilEnd = std::move(busy);
        files::ListingBatch pending;
        auto lastDelivery = std::chrono::steady_clock::now();
        const auto deliver = [&] {
            if (pending.records.empty()) return;
            auto batch = std::make_shared<files::ListingBatch>(std::move(pending));
            pending = files::ListingBatch();
            context.deliver([guard, batch] {
                if (!guard) return;
                files::ResolveListingIcons(*batch);  // the icon theme is the GUI thread's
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
        return [guard, frozen, completed, busyUntilEnd = std::move(busyUntilEnd)]() mutable {
            FinishSearch(guard.data());
            frozen.reset();
            busyUntilEnd.reset();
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
    Current() = Running{job};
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
