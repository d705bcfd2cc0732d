#include "ops/FileOperation.h"
#include "ui/WindowText.h"

#include "platform/PathText.h"

#include "core/Job.h"
#include "core/OperationState.h"
#include "core/Program.h"
#include "core/ServiceThread.h"
#include "core/WindowRecord.h"
#include "files/FileWindow.h"
#include "files/Listing.h"
#include "ops/DestinationDialog.h"
#include "ops/OperationDialogs.h"
#include "ops/TreeCount.h"
#include "ops/TimeLeft.h"
#include "ops/Walker.h"
#include "shell/InfoBar.h"
#include "shell/MainWindow.h"
#include "shell/OperationMessages.h"
#include "ui/Container.h"
#include "ui/ItemRecord.h"

#include "core/TextHelpers.h"
#include "platform/FileService.h"
#include "platform/PathAt.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QKeyEvent>
#include <QMdiSubWindow>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <cinttypes>
#include <cstring>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <unordered_map>
#include <unordered_set>
#include <set>

namespace ops {
namespace {

// The request that runs (one at a time); GUI thread only.
struct Running {
    std::shared_ptr<core::Job> job;
};
std::optional<Running>& Current()
{
    static std::optional<Running> running;
    return running;
}

// Esc in any top-level window of the program (the help window, a viewer) aborts the running
// request as it does in the main window, which has Esc in its own accelerator table, and in
// its child windows. A dialog's Esc stays its Cancel, a menu's closes the menu.
class AbortKeyFilter : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress || !Current()) return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() != Qt::Key_Escape || (key->modifiers() & ~Qt::KeypadModifier) != 0) return false;
        // The window system hands the key to a QWindow first, then to the focus widget.
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!widget) return false;
        const QWidget* top = widget->window();
        if (top == shell::MainWindow::instance() || qobject_cast<const QDialog*>(top) || top->windowType() == Qt::Popup)
            return false;
        AbortFileOperation();
        return true;
    }
};

void InstallAbortKey()
{
    static QPointer<AbortKeyFilter> filter;
    if (filter || !qApp) return;
    filter = new AbortKeyFilter(qApp);
    qApp->installEventFilter(filter);
}

DestinationChooser& Chooser()
{
    static DestinationChooser chooser;
    return chooser;
}

std::function<void()>& EndListener()
{
    static std::function<void()> listener;
    return listener;
}

// What the GUI thread keeps of the request; touched on the GUI thread only (the worker only
// passes the pointer on to the closures it hands over).
struct GuiSide {
    QPointer<shell::ChildWindow> source;
    Operation operation = Operation::Copy;
    std::string destination;
    std::vector<OperationItem> items;
    std::vector<QPointer<QObject>> toRefresh;
    // Changes of finished items waiting to be told together: a window of 100,000 records
    // takes a batch in one insertion that costs as much as one record.
    std::vector<core::DirectoryChange> toPublish;
    bool publishTimed = false;
};

// The files and bytes of a request, counted on a thread of their own while it already runs.
struct Totals {
    std::atomic<bool> counted{false};  // set once files and bytes hold the whole
    std::atomic<uint64_t> files{0};
    std::atomic<uint64_t> bytes{0};
};

std::string Bytes(double value, double scale, const char* unit)
{
    char text[32];
    if (scale == 1)
        std::snprintf(text, sizeof text, "%.0f", value);
    else
        std::snprintf(text, sizeof text, "%.1f", value / scale);
    return unit ? std::string(text) + " " + unit : std::string(text);
}

// The unit that suits `largest` bytes.
std::pair<double, const char*> ByteUnit(uint64_t largest)
{
    if (largest >= (uint64_t(1) << 30)) return {double(uint64_t(1) << 30), "GB"};
    if (largest >= (uint64_t(1) << 20)) return {double(uint64_t(1) << 20), "MB"};
    if (largest >= (uint64_t(1) << 10)) return {1024.0, "KB"};
    return {1.0, "bytes"};
}

std::string Duration(double seconds)
{
    const uint64_t s = uint64_t(seconds + 0.5);
    char text[32];
    if (s >= 3600)
        std::snprintf(text, sizeof text, "%" PRIu64 ":%02" PRIu64 ":%02" PRIu64, s / 3600, s / 60 % 60, s % 60);
    else
        std::snprintf(text, sizeof text, "%" PRIu64 ":%02" PRIu64, s / 60, s % 60);
    return text;
}

// The user's answers and the info bar of a request, reached from its thread.
class JobHost : public OperationHost {
public:
    JobHost(core::JobContext& context, QPointer<QWidget> owner, WalkState& state, const Totals& totals)
        : context_(context), owner_(std::move(owner)), state_(state), totals_(totals), started_(Clock::now())
    {
    }

    int message(int code, const std::string& pathOrText, long returnCode) override
    {
        reportBeforeQuestion();
        // An unanswerable question (shutdown) takes the answer that stops.
        const int stop = code == shell::MSG_DISK_FULL ? vdl::MBID_NO : vdl::MBID_CANCEL;
        const QPointer<QWidget> owner = owner_;
        const int answer = context_.ask<int>(
            [owner, code, pathOrText, returnCode] {
                return shell::ShowOperationMessage(owner.data(), code, pathOrText, returnCode);
            },
            stop);
        return answer;
    }

    OverwriteAnswer overwrite(const std::string& existing, std::string& target) override
    {
        reportBeforeQuestion();
        const QPointer<QWidget> owner = owner_;
        using Answer = std::pair<OverwriteAnswer, std::string>;
        const FileFacts existingFacts = ReadFileFacts(existing), targetFacts = ReadFileFacts(target);
        const Answer answer = context_.ask<Answer>(
            [owner, existing, target, existingFacts, targetFacts] {
                std::string edited = target;
                const OverwriteAnswer a = RunOverwriteDialog(owner.data(), existing, edited, existingFacts, targetFacts);
                return Answer{a, edited};
            },
            Answer{OverwriteAnswer::Cancel, target});
        target = answer.second;
        return answer.first;
    }

    bool invalidName(const std::string& existing, std::string& target) override
    {
        reportBeforeQuestion();
        const QPointer<QWidget> owner = owner_;
        const std::optional<std::string> answer = context_.ask<std::optional<std::string>>(
            [owner, existing, target]() -> std::optional<std::string> {
                std::string edited = target;
                if (!RunInvalidNameDialog(owner.data(), existing, edited)) return std::nullopt;
                return edited;
            },
            std::nullopt);
        if (!answer) return false;
        target = *answer;
        return true;
    }

    void info(const std::string& text) override
    {
        doing_ = text;
        report(false);
    }

    void progress(const std::string& doing) override
    {
        doing_ = doing;
        report(false);
    }

    // The last text and figures always show; a request stopped part way says how far it got
    // instead of its last line, which would read as if it went on.
    void finish(bool stopped)
    {
        stopped_ = stopped;
        report(true);
    }
    // While a question waits, the info bar tells how far the request got, not its last
    // rate-limited line.
    void reportBeforeQuestion() { report(true); }

    bool deleteWithoutTrash(const std::string& path) override
    {
        reportBeforeQuestion();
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
        return answer == vdl::MBID_YES;
    }

private:
    using Clock = std::chrono::steady_clock;
    // At most ten lines a second reach the GUI: many small files are not slowed by it.
    static constexpr std::chrono::milliseconds kReportInterval{100};

    void report(bool last)
    {
        const Clock::time_point now = Clock::now();
        if (!last && reported_ && now - lastReport_ < kReportInterval) return;
        reported_ = true;
        lastReport_ = now;
        ProgressFigures figures;
        figures.filesDone = state_.filesDone;
        figures.bytesDone = state_.bytesDone + state_.currentBytes;
        figures.counted = totals_.counted.load(std::memory_order_acquire);
        if (figures.counted) {
            figures.totalFiles = totals_.files.load(std::memory_order_relaxed);
            figures.totalBytes = totals_.bytes.load(std::memory_order_relaxed);
        }
        figures.seconds = std::chrono::duration<double>(now - started_).count();
        const QString line = ui::DecodedName(stopped_ ? StoppedLine(figures) : ProgressLine(doing_, figures));
        context_.deliver([line] { shell::SetInfoBarMessage(line); });
    }

    core::JobContext& context_;
    QPointer<QWidget> owner_;
    WalkState& state_;
    const Totals& totals_;
    const Clock::time_point started_;
    Clock::time_point lastReport_;
    bool reported_ = false;
    bool stopped_ = false;
    std::string doing_;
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

// GUI thread: the changes waiting are told to the windows.
void PublishWaiting(GuiSide& gui)
{
    std::vector<core::DirectoryChange> changes = std::move(gui.toPublish);
    gui.toPublish.clear();
    core::TheProgram().directoryChanges.publish(changes);
}

// The changes of finished items reach the windows at most a tenth of a second after their
// items, in batches, in their order.
void Publish(const std::shared_ptr<GuiSide>& gui, core::DirectoryChange&& change)
{
    gui->toPublish.push_back(std::move(change));
    if (gui->publishTimed) return;
    gui->publishTimed = true;
    QTimer::singleShot(100, qApp, [weak = std::weak_ptr<GuiSide>(gui)] {
        if (const std::shared_ptr<GuiSide> side = weak.lock()) {
            side->publishTimed = false;
            PublishWaiting(*side);
        }
    });
}

// `directory` is the item's type as the walk found it; `targetChange` the addition of its
// target, with its entry when a window shows the destination.
void FollowItem(const std::shared_ptr<GuiSide>& side, size_t index, bool done, bool directory,
                std::optional<core::DirectoryChange> targetChange)
{
    GuiSide& gui = *side;
    const OperationItem& item = gui.items[index];
    // Also a directory made for an item that stopped part way: it is on the disk.
    if (targetChange) Publish(side, std::move(*targetChange));
    if (!done) return;
    if (gui.operation != Operation::Copy) Publish(side, core::DirectoryChange::removed(item.path, directory));
    if (gui.operation != Operation::Delete && directory && item.fileWindow) gui.toRefresh.push_back(item.fileWindow);
}

// GUI thread: the end of a request. OperationBusy is already clear.
void FinishRequest(GuiSide& gui, bool aborted, bool updateWindows)
{
    PublishWaiting(gui);
    if (gui.source) {
        gui.source->record().Operation = core::WindowOperation::None;
        gui.source->record().OperationAborted = aborted;
    }
    // Also after a drop from another program, which has no source window.
    if (updateWindows && EndListener()) EndListener()();
    // The windows of copied directories are listed again only now, each a listing of its own.
    for (const QPointer<QObject>& w : gui.toRefresh)
        if (auto* window = qobject_cast<files::FileWindow*>(w.data())) files::PostListDirectory(window, window->spec());
}

// ---- the stages of a request ------------------------------------------------------------

// Delete needs no destination; Move and Copy do.
bool Runnable(Operation operation, const std::string& destination)
{
    if (operation != Operation::Delete && operation != Operation::Move && operation != Operation::Copy) return false;
    return operation == Operation::Delete || !destination.empty();
}

// What a request takes with it to its thread, decided on the GUI thread when it starts.
struct RequestPlan {
    Operation operation = Operation::Copy;
    std::string destination;
    std::vector<OperationItem> items;
    WalkOptions options;
    bool confirm = false;  // the Confirm dialog asks first
    bool typesUnknown = false;
    bool confirmReplaceAlways = false;
    bool destinationShown = false;
};

RequestPlan PlanRequest(RequestSpec& spec, Operation operation)
{
    RequestPlan plan;
    plan.operation = operation;
    plan.destination = spec.destination;
    plan.items = std::move(spec.items);
    plan.typesUnknown = spec.typesUnknown;
    plan.confirmReplaceAlways = spec.confirmReplaceAlways;
    const core::SetupRecord& setup = core::TheProgram().setup;
    plan.options.confirmReplace = setup.OptionFlags & core::OPT_CONFIRM_REPLACE;
    plan.options.confirmSubdirectoryDelete = setup.OptionFlags & core::OPT_CONFIRM_SUBDIR_DELETE;
    plan.options.saveLongNames = setup.OptionFlags & core::OPT_SAVE_LONG_NAMES;
    plan.confirm = operation == Operation::Delete &&
                   (setup.OptionFlags & (plan.items.front().directory ? core::OPT_CONFIRM_DIRECTORY_DELETE
                                                                      : core::OPT_CONFIRM_FILE_DELETE));
    // Whether a window shows the destination is asked once; the entries it is told of come
    // read on the request's thread.
    plan.destinationShown = operation != Operation::Delete && core::TheProgram().directoryChanges.shown(plan.destination);
    return plan;
}

// The request's thread: the items the user confirmed (all of them when nobody asks).
std::vector<size_t> ChosenItems(core::JobContext& context, const RequestPlan& plan, QPointer<QWidget> owner,
                                WalkState& state)
{
    std::vector<size_t> chosen(plan.items.size());
    for (size_t i = 0; i < chosen.size(); ++i) chosen[i] = i;
    if (plan.confirm) {
        const std::vector<OperationItem>& items = plan.items;
        const ConfirmAnswer answer =
            context.ask<ConfirmAnswer>([owner, items] { return RunConfirm(owner.data(), items); }, {});
        chosen = answer.confirmed ? answer.items : std::vector<size_t>{};
        state.forceDelete = answer.forceDelete;
    }
    return chosen;
}

// The request's thread: the totals are counted beside the walk, so the work starts at once
// and the totals show when they are known. The thread ends once `walkEnded` is set.
std::thread CountTotals(const RequestPlan& plan, const std::vector<size_t>& chosen, WalkState& state, Totals& totals,
                        core::JobContext& context, const std::atomic<bool>& walkEnded)
{
    return std::thread([&totals, &walkEnded, &items = plan.items, &chosen, &state, &options = plan.options, &context,
                        operation = plan.operation, destination = plan.destination] {
        const std::function<bool()> stop = [&] { return walkEnded.load() || state.aborted() || context.cancelled(); };
        uint64_t files = 0, bytes = 0;
        CountedLinks linked;
        for (size_t index : chosen)
            if (!TriesOneStep(operation, items[index].path, items[index].directory, destination, state, options) &&
                !CountTree(items[index].path, files, bytes, stop, linked))
                return;
        totals.files.store(files, std::memory_order_relaxed);
        totals.bytes.store(bytes, std::memory_order_relaxed);
        totals.counted.store(true, std::memory_order_release);
    });
}

// The request's thread: each chosen item in turn, the windows following each one that is done.
// False when an item ended the whole request and the windows are not to be updated.
bool WalkChosen(core::JobContext& context, Walk& walk, const RequestPlan& plan, const std::vector<size_t>& chosen,
                const std::shared_ptr<GuiSide>& gui, const std::shared_ptr<core::FreezeSelectionStatus>& frozen)
{
    const Operation operation = plan.operation;
    for (size_t index : chosen) {
        if (walk.state.aborted()) break;
        const OperationItem& item = plan.items[index];
        const ItemResult result = ProcessItem(walk, operation, item.path, item.directory, plan.destination);
        if (result.endRequest) return false;
        // A directory made at the destination is shown there even when its item stopped
        // part way: the window shows what is on the disk.
        const bool targetMade = result.done || (item.directory && operation != Operation::Delete);
        if (!result.done && !(targetMade && !result.target.empty())) continue;
        std::optional<core::DirectoryChange> targetChange;
        if (operation != Operation::Delete && !result.target.empty())
            targetChange = plan.destinationShown
                               ? core::DirectoryChange::withEntry(core::DirectoryChange::Kind::Added, result.target, item.directory)
                               : core::DirectoryChange::added(result.target, item.directory);
        context.deliver([gui, index, done = result.done, directory = item.directory,
                         targetChange = std::move(targetChange), frozen]() mutable {
            FollowItem(gui, index, done, directory, std::move(targetChange));
        });
    }
    return true;
}

// The job of a request: confirm, count beside the walk, walk, then end on the GUI thread.
core::JobList::Body RequestBody(std::shared_ptr<RequestPlan> plan, std::shared_ptr<GuiSide> gui,
                                QPointer<QWidget> owner)
{
    auto busy = std::make_shared<core::HoldOperationBusy>();
    auto frozen = std::make_shared<core::FreezeSelectionStatus>();
    return [=, busy = std::move(busy)](core::JobContext& context) mutable -> std::function<void()> {
        // From here on only the end of the request keeps the program busy.
        std::shared_ptr<core::HoldOperationBusy> busyUntilEnd = std::move(busy);
        WalkState state(&context.cancelFlag());
        Totals totals;
        JobHost host(context, owner, state, totals);
        Walk walk{host, state, plan->options};

        const std::vector<size_t> chosen = ChosenItems(context, *plan, owner, state);
        state.overwriteMode = 0;
        state.confirmReplaceAlways = plan->confirmReplaceAlways;
        if (plan->typesUnknown)
            for (OperationItem& item : plan->items) {
                const platform::Result<struct stat> st = platform::StatAt(item.path);
                item.directory = st && S_ISDIR(st->st_mode);
            }
        std::atomic<bool> walkEnded{false};
        std::thread counter = CountTotals(*plan, chosen, state, totals, context, walkEnded);
        const bool updateWindows = WalkChosen(context, walk, *plan, chosen, gui, frozen);
        walkEnded.store(true);
        counter.join();
        const bool aborted = state.aborted();
        if (!chosen.empty()) host.finish(aborted);
        return [gui, busyUntilEnd = std::move(busyUntilEnd), frozen, aborted, updateWindows]() mutable {
            Current().reset();
            if (shell::InfoBar* bar = shell::InfoBar::instance()) bar->setStopVisible(false);
            frozen.reset();
            busyUntilEnd.reset();
            FinishRequest(*gui, aborted, updateWindows);
        };
    };
}

// A drop runs on the service thread in the order of its requests; a command's request on a
// thread of its own.
std::shared_ptr<core::Job> StartRequestJob(bool onService, core::JobList::Body body)
{
    core::ServiceThread* service = core::TheProgram().service.get();
    return onService ? (service ? core::JobList::program().startOnService(*service, vdl::SM_DROP, nullptr, std::move(body))
                                : nullptr)
                     : core::JobList::program().start(nullptr, std::move(body));
}

}  // namespace

std::string ProgressLine(const std::string& doing, const ProgressFigures& f)
{
    // Totals the walk outgrew (a tree that grew meanwhile, a directory the trash refused and
    // that was then deleted file by file) tell nothing.
    const bool counted = f.counted && f.filesDone <= f.totalFiles && f.bytesDone <= f.totalBytes;
    const auto [scale, unit] = ByteUnit(counted ? f.totalBytes : f.bytesDone);
    std::string line = doing.empty() ? std::string() : doing + "   ";
    if (counted) {
        line += core::FormatThousands(f.filesDone) + " of " + core::FormatThousands(f.totalFiles) + " files, " +
                Bytes(double(f.bytesDone), scale, nullptr) + " of " + Bytes(double(f.totalBytes), scale, unit);
    } else {
        line += core::FormatThousands(f.filesDone) + (f.filesDone == 1 ? " file, " : " files, ") +
                Bytes(double(f.bytesDone), scale, unit);
    }
    if (f.seconds <= 0) return line;
    const double rate = double(f.bytesDone) / f.seconds;
    const auto [rateScale, rateUnit] = ByteUnit(uint64_t(rate));
    line += ", " + Bytes(rate, rateScale, rateUnit) + "/s";
    if (!counted) return line;
    if (const std::optional<double> left = EstimateSecondsLeft(f)) line += ", " + Duration(*left) + " left";
    return line;
}

std::string StoppedLine(const ProgressFigures& f)
{
    const bool counted = f.counted && f.filesDone <= f.totalFiles;
    const uint64_t of = counted ? f.totalFiles : f.filesDone;
    return "Stopped after " + core::FormatThousands(f.filesDone) +
           (counted ? " of " + core::FormatThousands(f.totalFiles) : std::string()) + (of == 1 ? " file" : " files");
}

std::vector<OperationItem> SnapshotItems(const std::vector<ui::ItemRecord*>& chain)
{
    std::vector<OperationItem> items;
    for (const ui::ItemRecord* r : chain) {
        if (!r || r->isUpDir()) continue;
        items.push_back({r->fullPath(), r->isDirectory(), r->Attributes, r->Size, r->extraOrEmpty().FileWindow});
    }
    return items;
}

core::WindowOperation RecordOperation(int operationCode)
{
    switch (operationCode) {
    case OP_DELETE: return core::WindowOperation::Delete;
    case OP_MOVE: return core::WindowOperation::Move;
    case OP_COPY: return core::WindowOperation::Copy;
    default: return core::WindowOperation::None;
    }
}

bool StartFileOperation(shell::ChildWindow& source, int operationCode, std::vector<OperationItem> items)
{
    if (items.empty()) {
        shell::ShowDirectMessage(&source, shell::msg::NoSelection);
        return false;
    }
    RequestSpec spec;
    spec.source = &source;
    spec.owner = &source;
    spec.operationCode = operationCode;
    spec.destination = source.record().DestinationPath;
    spec.items = std::move(items);
    return StartRequest(std::move(spec));
}

bool StartRequest(RequestSpec spec)
{
    // One request at a time (the operation state is the program's).
    if (Current() || spec.items.empty()) return false;
    const Operation operation = Operation(spec.operationCode);
    if (!Runnable(operation, spec.destination)) return false;
    if (spec.source) {
        spec.source->record().Operation = RecordOperation(spec.operationCode);
        spec.source->record().OperationAborted = false;
    }
    auto plan = std::make_shared<RequestPlan>(PlanRequest(spec, operation));
    auto gui = std::make_shared<GuiSide>();
    gui->source = spec.source;
    gui->operation = operation;
    gui->destination = plan->destination;
    gui->items = plan->items;
    std::shared_ptr<core::Job> job = StartRequestJob(spec.onService, RequestBody(plan, gui, spec.owner));
    if (!job) {
        if (spec.source) spec.source->record().Operation = core::WindowOperation::None;
        return false;
    }
    Current() = Running{job};
    InstallAbortKey();
    if (shell::InfoBar* bar = shell::InfoBar::instance()) bar->setStopVisible(true);
    return true;
}

bool AbortFileOperation()
{
    if (!Current()) return false;
    Current()->job->cancel();
    return true;
}

bool FileOperationRunning() { return Current().has_value(); }

DestinationChooser SetDestinationChooser(DestinationChooser chooser)
{
    DestinationChooser previous = std::move(Chooser());
    Chooser() = std::move(chooser);
    return previous;
}

std::function<void()> SetRequestEndListener(std::function<void()> listener)
{
    std::function<void()> previous = std::move(EndListener());
    EndListener() = std::move(listener);
    return previous;
}

bool ChooseDestination(QWidget* owner, core::WindowRecord& record, int operationCode)
{
    if (Chooser()) return Chooser()(owner, record, operationCode);
    return RunDestinationDialog(owner, record, operationCode);
}

}  // namespace ops
