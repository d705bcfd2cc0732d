// The state of one child window of the main window, and the window kinds.
#pragma once
#include "resources/WindowKinds.h"
#include "core/SetupRecord.h"

#include <QPointer>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace core {

struct WindowListNode;

// A column id that marks an empty position of a column layout.
inline constexpr uint16_t kEmptyColumn = 6;
inline constexpr ColumnLayoutWords kEmptyColumnLayout = [] {
    ColumnLayoutWords words{};
    words.fill(kEmptyColumn);
    return words;
}();

// Owned by the window's client; the window list and the current-window slot only point at it.
// The client keeps it as a shell::ClientRecord, which adds the selection state that points at
// the ui's item records; the destructor is virtual so that a holder of the core part can ask.
struct WindowRecord {
    WindowRecord() = default;
    WindowRecord(const WindowRecord&) = default;
    WindowRecord& operator=(const WindowRecord&) = default;
    WindowRecord(WindowRecord&&) = default;
    WindowRecord& operator=(WindowRecord&&) = default;
    virtual ~WindowRecord() = default;

    int DirectoryPlacement = 0;  // 0 directories before files, 2 after
    int SortKey = 0;             // 0 name, 2 date, 4 size, 8 extension
    int SortDescending = 0;      // 0 ascending, 2 descending
    int CaseSensitiveSort = 0;   // 2 case-sensitive
    vdl::WindowKind WindowKind = vdl::WK_NONE;
    // The Drives and Directory client, through which commands reach the tree and drives panes.
    // The clients are widgets, held as QObject since core knows no widget.
    QPointer<QObject> TreeClient;
    // The window's own client; in the WK_TREE record, the client of the file window activated last.
    QPointer<QObject> Client;
    std::string WindowPath;
    std::string ExistingPath;
    std::string TargetPath;
    std::string DestinationPath;
    std::string ArchivePath;
    std::string LongNameBuffer;
    std::string FilterPattern = "*";
    int OperationCode = 0;
    uint32_t ArchiverIndex = 0;
    WindowListNode* ListNode = nullptr;
    ColumnLayoutWords ColumnLayout = kEmptyColumnLayout;
    // Work of the window's own still running (a listing, a tree build), GUI thread only: the
    // window is not ready and refuses what conflicts with it (WindowRefuses).
    int NotReadyHolds = 0;
};

}  // namespace core
