// Drag data of containers: the files as text/uri-list for other programs, and the program's
// own type naming the source container and its records.
#pragma once
#include <QUrl>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class QMimeData;

namespace ui {

inline constexpr const char* RecordsMimeType = "application/x-vandrel-records";
inline constexpr const char* UriListMimeType = "text/uri-list";

// file:// URL of a local path; the path's bytes are kept exactly (non-UTF-8 bytes are
// percent-encoded as they are, not replaced).
QUrl UrlFromLocalPath(const std::string& path);
// The path bytes of a file:// URL (empty for other schemes).
std::string LocalPathFromUrl(const QUrl& url);
// The local paths a drag or the clipboard carries as text/uri-list, in their order.
// With `most`, the first paths only.
std::vector<std::string> DroppedPaths(const QMimeData* mime, size_t most = SIZE_MAX);

struct DragRecords {
    int containerId = 0;
    uintptr_t container = 0;
    std::vector<uintptr_t> records;
};

QByteArray EncodeDragRecords(const DragRecords& payload);
// Only payloads written by this process are accepted.
std::optional<DragRecords> DecodeDragRecords(const QMimeData* mime);

}  // namespace ui
