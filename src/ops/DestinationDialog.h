// The Copy/Move Destination dialog (5800): the drives row and the directory tree of the Drives
// and Directory window, and the destination path. Run by Move, Copy and archive Extract.
#pragma once
#include <functional>
#include <optional>
#include <string>

class QWidget;

namespace core {
struct WindowRecord;
}
namespace files {
struct DriveTreesView;
}

namespace ops {

inline constexpr int DLG_DESTINATION = 5800;
// The operation code that marks the destination dialog of an archive extract.
inline constexpr int ARCHIVE_EXTRACT_DIALOG = 5014;

// GUI thread. Starts from `record.DestinationPath` (the last destination chosen from that
// window). True when `record.DestinationPath` now names an existing directory, ending in '/'
// (a missing last component was created); false when cancelled or when the destination could
// not be used (the message was shown). `operationCode` (OP_COPY, OP_MOVE or the archive
// extract code) gives the title.
bool RunDestinationDialog(QWidget* owner, core::WindowRecord& record, int operationCode);

// The Drives and Directory window's drives and trees the dialog starts from; set at start-up.
using DriveTreesSource = std::function<std::optional<files::DriveTreesView>()>;
void SetDriveTreesSource(DriveTreesSource source);

}  // namespace ops
