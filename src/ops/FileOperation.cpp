#include "ops/FileOperation.h"

#include "core/Job.h"
#include "core/OperationState.h"
#include "core/Program.h"
#include "core/WindowRecord.h"
#include "drives/DirsWindow.h"
#include "files/FileWindow.h"
#include "files/Listing.h"
#include "ops/DestinationDialog.h"
#include "ops/OperationDialogs.h"
#include "ops/Walker.h"
#include "ops/WindowUpdates.h"
#include "shell/InfoBar.h"
#include "shell/OperationMessages.h"
#include "ui/Container.h"
#include "ui/ItemRecord.h"

#include <QFile>
#include <QMdiSubWindow>
#include <atomic>
#include <memory>
#include <optional>
#include <unordered_map>

namespace ops {
namespace {

// The request that runs (one at a time); GUI thread only.
struct Running {
    std::shared_ptr<std::atomic<int>> operationCode;
    std::shared_ptr<core::Job> job;
};
std::optional<Running>& Current()
{
    static std::optional<Running> running;
    return running;
}

DestinationChooser& Chooser()
{
    static DestinationChooser chooser;
    return chooser;
}

// OperationBusy for as long as the request and the updates of its windows last.
struct BusyWhileAlive {
    BusyWhileAlive() { core::SetOperationBusy(true); }
    ~BusyWhileAlive() { core::SetOperationBusy(false); }
    BusyWhileAlive(const BusyWhileAlive&) = delete;
    BusyWhileAlive& operator=(const BusyWhileAlive&) = delete;
};

QString Decoded(const std::string& bytes) { return QFile::decodeName(QByteArray::fromStdString(bytes)); }

std::string ParentOf(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return {};
    return slash == 0 ? "/" : path.substr(0, slash);
}

// What the GUI thread keeps of the request; touched on the GUI thread only (the worker only
// passes the pointer on to the closures it hands over).
struct GuiSide {
    QPointer<shell::ChildWindow> source;
    Operation operation = Operation::Copy;
    std::string destination;
    std::vector<OperationItem> items;
    std::vector<QPointer<QObject>> toRefresh;
};

// The user's answers and the info bar of a request, reached from its thread.
class JobHost : public OperationHost {
public:
    JobHost(core::JobContext& context, QPointer<QWidget> owner, WalkState& state)
        : context_(context), owner_(std::move(owner)), state_(state)
    {
    }

    int message(int code, const std::string& pathOrText, long returnCode) override
    {
        // An unanswerable question (shutdown) takes the answer that stops.
        const int stop = code == shell::MSG_DISK_FULL || code == shell::MSG_CONFIRM_DELETE_TREE ? vdl::MBID_NO
                                                                                             : vdl::MBID_CANCEL;
        const QPointer<QWidget> owner = owner_;
        const int answer = context_.ask<int>(
            [owner, code, pathOrText, returnCode] {
                return shell::ShowOperationMessage(owner.data(), code, pathOrText, returnCode);
            },
            stop);
        stopIfCancelled();
        return answer;
    }

    OverwriteAnswer overwrite(const std::string& existing, std::string& target) override
    {
        const QPointer<QWidget> owner = owner_;
        using Answer = std::pair<OverwriteAnswer, std::string>;
        const Answer answer = context_.ask<Answer>(
            [owner, existing, target] {
                std::string edited = target;
                const OverwriteAnswer a = RunOverwriteDialog(owner.data(), existing, edited);
                return Answer{a, edited};
            },
            Answer{OverwriteAnswer::Cancel, target});
        target = answer.second;
        stopIfCancelled();
        return answer.first;
    }

    bool invalidName(const std::string& existing, std::string& target) override
    {
        const QPointer<QWidget> owner = owner_;
        const std::optional<std::string> answer = context_.ask<std::optional<std::string>>(
            [owner, existing, target]() -> std::optional<std::string> {
                std::string edited = target;
                if (!RunInvalidNameDialog(owner.data(), existing, edited)) return std::nullopt;
                return edited;
            },
            std::nullopt);
        stopIfCancelled();
        if (!answer) return false;
        target = *answer;
        return true;
    }

    void info(const std::string& text) override
    {
        context_.deliver([text] { shell::SetInfoBarMessage(Decoded(text)); });
        stopIfCancelled();
    }

    bool deleteWithoutTrash(const std::string& path) override
    {
        const QPointer<QWidget> owner = owner_;
        const int answer = context_.ask<int>(
            [owner, path] {
                shell::OperationMessage box;
                box.text = path + " cannot be moved to a trash. Do you want to delete it for good?";
                box.title = "Vandrel - Confirm";
                box.buttons = ui::MessageBox::Buttons::YesNo;
                box.icon = ui::MessageBox::Icon::Warning;
                return shell::ShowMessage(owner.data(), box);
            },
            vdl::MBID_NO);
        stopIfCancelled();
        return answer == vdl::MBID_YES;
    }

private:
    // Shutdown (and a question nobody could answer) cancel the job: the walk stops too.
    void stopIfCancelled()
    {
        if (context_.cancelled()) state_.abort();
    }

    core::JobContext& context_;
    QPointer<QWidget> owner_;
    WalkState& state_;
};

struct ConfirmAnswer {
    bool confirmed = false;
    bool forceDelete = false;
    std::vector<size_t> items;  // indexes into the request's items
};

// GUI thread: the Confirm dialog over records made for it from the items.
ConfirmAnswer RunConfirm(QWidget* owner, const std::vector<OperationItem>& items)
{
    std::vector<std::unique_ptr<ui::ItemRecord>> records;
    std::vector<ui::ItemRecord*> chain;
    std::unordered_map<const ui::ItemRecord*, size_t> index;
    for (size_t i = 0; i < items.size(); ++i) {
        auto record = std::make_unique<ui::ItemRecord>();
        record->setFullPath(items[i].path);
        record->Attributes = items[i].attributes;
        record->Size = items[i].size;
        index.emplace(record.get(), i);
        chain.push_back(record.get());
        records.push_back(std::move(record));
    }
    const ConfirmResult result = RunConfirmDialog(owner, chain);
    ConfirmAnswer answer;
    answer.confirmed = result.confirmed;
    answer.forceDelete = result.forceDelete;
    for (const ui::ItemRecord* r : result.chain)
        if (auto it = index.find(r); it != index.end()) answer.items.push_back(it->second);
    return answer;
}

// GUI thread: the record of `path` leaves the window the request came from; a directory also
// leaves the directory tree, whichever window it went from.
void RemoveSourceRecord(shell::ChildWindow* source, const std::string& path, bool directory)
{
    if (!source) return;
    if (directory)
        if (auto* dirs = qobject_cast<drives::DirsWindow*>(source->record().TreeClient.data()))
            dirs->removeDirectoryNode(path);
    auto* window = qobject_cast<files::FileWindow*>(source);
    if (!window) return;
    std::vector<ui::ItemRecord*> gone;
    for (ui::ItemRecord* r : window->container()->records())
        if (r->fullPath() == path) gone.push_back(r);
    window->container()->removeRecords(gone);
}

// GUI thread: the windows follow one item: its target appears where it was written; the
// source side changes only for an item that is done.
void FollowItem(GuiSide& gui, size_t index, bool done, const std::string& target, files::ListingBatch* targetRecord)
{
    const OperationItem& item = gui.items[index];
    if (targetRecord && !targetRecord->records.empty())
        if (files::FileWindow* shown = FindFileWindow(ParentOf(target)))
            InsertRefreshed(shown->container(), nullptr, std::move(*targetRecord));
    if (!done) return;
    if (gui.operation != Operation::Copy) {
        if (item.directory)
            if (files::FileWindow* own = FindFileWindow(item.path))
                if (QMdiSubWindow* frame = own->frame())
                    QMetaObject::invokeMethod(frame, &QWidget::close, Qt::QueuedConnection);
        RemoveSourceRecord(gui.source.data(), item.path, item.directory);
    }
    if (gui.operation != Operation::Delete && item.directory && item.fileWindow) gui.toRefresh.push_back(item.fileWindow);
}

// GUI thread: the end of a request. OperationBusy is already clear.
void FinishRequest(GuiSide& gui, bool aborted, bool updateWindows)
{
    if (gui.source) gui.source->record().OperationCode = aborted ? OP_ABORT : 0;
    if (updateWindows && gui.source) {
        if (auto* window = qobject_cast<files::FileWindow*>(gui.source.data()))
            files::ShowSelectionSummary(window->container(), 1);
        // The destination's counts follow the records that arrived there.
        if (gui.operation != Operation::Delete)
            if (files::FileWindow* shown = FindFileWindow(gui.destination))
                files::ShowSelectionSummary(shown->container(), 1);
        if (auto* dirs = qobject_cast<drives::DirsWindow*>(gui.source->record().TreeClient.data()))
            dirs->showDriveInfo(dirs->currentDrive());
    }
    // A listing is a service request that sets and clears OperationBusy itself, so the windows
    // of copied directories are listed again only now.
    for (const QPointer<QObject>& w : gui.toRefresh)
        if (auto* window = qobject_cast<files::FileWindow*>(w.data())) files::PostListDirectory(window, window->spec());
}

}  // namespace

std::vector<OperationItem> SnapshotItems(const std::vector<ui::ItemRecord*>& chain)
{
    std::vector<OperationItem> items;
    for (const ui::ItemRecord* r : chain) {
        if (!r || r->isUpDir()) continue;
        items.push_back({r->fullPath(), r->isDirectory(), r->Attributes, r->Size, r->extraOrEmpty().FileWindow});
    }
    return items;
}

bool StartFileOperation(shell::ChildWindow& source, int operationCode, std::vector<OperationItem> items)
{
    if (items.empty()) {
        shell::ShowDirectMessage(&source, shell::msg::NoSelection);
        return false;
    }
    // One request at a time (the operation state is the program's); a listing that works
    // meanwhile keeps OperationBusy set beside it.
    if (Current()) return false;
    const Operation operation = Operation(operationCode);
    if (operation != Operation::Delete && operation != Operation::Move && operation != Operation::Copy) return false;
    core::WindowRecord& record = source.record();
    const std::string destination = record.DestinationPath;
    if (operation != Operation::Delete && destination.empty()) return false;
    record.OperationCode = operationCode;

    const core::SetupRecord& setup = core::TheProgram().setup;
    WalkOptions options;
    options.confirmReplace = setup.OptionFlags & core::OPT_CONFIRM_REPLACE;
    options.confirmSubdirectoryDelete = setup.OptionFlags & core::OPT_CONFIRM_SUBDIR_DELETE;
    options.saveLongNames = setup.OptionFlags & core::OPT_SAVE_LONG_NAMES;
    const bool confirm = operation == Operation::Delete &&
                         (setup.OptionFlags & (items.front().directory ? core::OPT_CONFIRM_DIRECTORY_DELETE
                                                                       : core::OPT_CONFIRM_FILE_DELETE));
    // The window that shows the destination is looked up once; its records come read on the
    // request's thread.
    bool destinationShown = false;
    bool icons = false;
    if (operation != Operation::Delete)
        if (files::FileWindow* shown = FindFileWindow(destination)) {
            destinationShown = true;
            icons = files::WantsIcons(shown->record());
        }

    auto gui = std::make_shared<GuiSide>();
    gui->source = &source;
    gui->operation = operation;
    gui->destination = destination;
    gui->items = items;
    auto code = std::make_shared<std::atomic<int>>(operationCode);
    auto busy = std::make_shared<BusyWhileAlive>();
    auto frozen = std::make_shared<core::FreezeSelectionStatus>();
    const QPointer<QWidget> owner(&source);

    core::JobList::Body body = [=, items = std::move(items), busy = std::move(busy)](
                                   core::JobContext& context) mutable -> std::function<void()> {
        // From here on only the end of the request keeps the program busy.
        std::shared_ptr<BusyWhileAlive> busyUntilEnd = std::move(busy);
        WalkState state(code.get());
        JobHost host(context, owner, state);
        Walk walk{host, state, options};

        std::vector<size_t> chosen(items.size());
        for (size_t i = 0; i < chosen.size(); ++i) chosen[i] = i;
        if (confirm) {
            const ConfirmAnswer answer =
                context.ask<ConfirmAnswer>([owner, items] { return RunConfirm(owner.data(), items); }, {});
            chosen = answer.confirmed ? answer.items : std::vector<size_t>{};
            state.forceDelete = answer.forceDelete;
        }
        state.overwriteMode = 0;
        bool updateWindows = true;
        for (size_t index : chosen) {
            if (state.aborted()) break;
            const OperationItem& item = items[index];
            const ItemResult result = ProcessItem(walk, operation, item.path, item.directory, destination);
            if (result.endRequest) {
                updateWindows = false;
                break;
            }
            // A directory made at the destination is shown there even when its item stopped
            // part way: the window shows what is on the disk.
            const bool targetMade = result.done || (item.directory && operation != Operation::Delete);
            if (!result.done && !(targetMade && destinationShown && !result.target.empty())) continue;
            std::shared_ptr<files::ListingBatch> targetRecord;
            if (destinationShown && targetMade && !result.target.empty())
                targetRecord = std::make_shared<files::ListingBatch>(ReadEntryRecord(result.target, icons));
            context.deliver([gui, index, done = result.done, target = result.target, targetRecord, frozen] {
                FollowItem(*gui, index, done, target, targetRecord.get());
            });
        }
        const bool aborted = state.aborted();
        return [gui, busyUntilEnd = std::move(busyUntilEnd), frozen, aborted, updateWindows]() mutable {
            Current().reset();
            frozen.reset();
            busyUntilEnd.reset();
            FinishRequest(*gui, aborted, updateWindows);
        };
    };
    std::shared_ptr<core::Job> job = core::JobList::program().start(nullptr, std::move(body));
    if (!job) {
        record.OperationCode = 0;
        return false;
    }
    Current() = Running{code, job};
    return true;
}

bool AbortFileOperation()
{
    if (!Current()) return false;
    Current()->operationCode->store(OP_ABORT);
    return true;
}

bool FileOperationRunning() { return Current().has_value(); }

DestinationChooser SetDestinationChooser(DestinationChooser chooser)
{
    DestinationChooser previous = std::move(Chooser());
    Chooser() = std::move(chooser);
    return previous;
}

bool ChooseDestination(QWidget* owner, core::WindowRecord& record, int operationCode)
{
    if (Chooser()) return Chooser()(owner, record, operationCode);
    return RunDestinationDialog(owner, record, operationCode);
}

}  // namespace ops
