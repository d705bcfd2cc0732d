// One copy, move or delete request of a window, run as a job of the program: the
// walkers do the work there, the dialogs and message boxes run on the GUI thread, and the
// windows follow each item that is done.
#pragma once
#include <QPointer>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QWidget;

namespace core {
struct WindowRecord;
enum class WindowOperation;
}
namespace shell {
class ChildWindow;
}
namespace ui {
struct ItemRecord;
}

namespace ops {

// One selected item as the request keeps it: records may go while the request runs, so the
// windows find theirs again by path.
struct OperationItem {
    std::string path;
    bool directory = false;
    uint32_t attributes = 0;
    uint64_t size = 0;
    QPointer<QObject> fileWindow;  // a tree node's file window; read on the GUI thread only
};
// GUI thread: the items of `chain`, without the up entry.
std::vector<OperationItem> SnapshotItems(const std::vector<ui::ItemRecord*>& chain);

// GUI thread. Runs the request of `source`: `operationCode` (OP_DELETE, OP_MOVE, OP_COPY) on
// `items`, into the record's DestinationPath for a copy or move. Returns at once;
// OperationBusy is set until the request has ended and the windows are up to date. No items
// show "No item(s) in current window are selected." and start nothing. False when nothing
// was started.
bool StartFileOperation(shell::ChildWindow& source, int operationCode, std::vector<OperationItem> items);

// The window record's form of `operationCode` (OP_DELETE, OP_MOVE, OP_COPY).
core::WindowOperation RecordOperation(int operationCode);

// A request that no command started: a drop. GUI thread.
struct RequestSpec {
    QPointer<shell::ChildWindow> source;  // the window the items came from; nullptr: another program
    QPointer<QWidget> owner;              // the window whose messages these are
    int operationCode = 0;                // OP_MOVE or OP_COPY
    std::string destination;              // ends with '/'
    std::vector<OperationItem> items;
    bool onService = false;               // runs as SM_DROP on the service thread, in its order
    bool typesUnknown = false;            // items from another program: their types are read there
    bool confirmReplaceAlways = false;    // a drop into the window the items came from
};
// Runs `spec` like StartFileOperation runs a command's request. False when nothing was started.
bool StartRequest(RequestSpec spec);

// GUI thread. Stops the running request before its next file (Abort, Esc). False when none runs.
bool AbortFileOperation();

// GUI thread. Whether a request is running (started and its end not yet applied).
bool FileOperationRunning();

// What a request has done of its whole, for the info bar.
struct ProgressFigures {
    uint64_t filesDone = 0;
    uint64_t bytesDone = 0;
    bool counted = false;  // the totals below are known
    uint64_t totalFiles = 0;
    uint64_t totalBytes = 0;
    double seconds = 0;  // since the request started
};
// The info bar's line of a running request: what is being done, then "12 of 2,000 files,
// 3.4 of 8.0 MB, 1.2 MB/s, 0:05 left"; before the totals are counted only what is done.
std::string ProgressLine(const std::string& doing, const ProgressFigures& figures);
// The info bar's last line of a request stopped part way: "Stopped after 1 of 50,001 files".
std::string StoppedLine(const ProgressFigures& figures);

// How Move and Copy choose their destination: RunDestinationDialog unless a test puts
// another in its place. Returns the chooser it replaces; nullptr restores the dialog.
using DestinationChooser = std::function<bool(QWidget* owner, core::WindowRecord& record, int operationCode)>;
DestinationChooser SetDestinationChooser(DestinationChooser chooser);
bool ChooseDestination(QWidget* owner, core::WindowRecord& record, int operationCode);

// GUI thread: called when a copy, move or delete that changed the disk has ended (the drive's
// figures follow). Returns the listener it replaces.
std::function<void()> SetRequestEndListener(std::function<void()> listener);

}  // namespace ops
