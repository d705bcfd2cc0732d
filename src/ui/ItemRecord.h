// The record shown by every container: files, directories, drives and tree nodes.
#pragma once
#include "platform/DirEntry.h"
#include "platform/DriveKinds.h"
#include "platform/FileAttributes.h"

#include <QIcon>
#include <QPointer>
#include <QString>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace ui {

class Container;
class ContainerModel;

// Emphasis and state bits of a record (ItemRecord::Attr).
namespace Emphasis {
constexpr uint32_t Selected = 0x01;
constexpr uint32_t Cursored = 0x04;
constexpr uint32_t InUse = 0x08;
constexpr uint32_t Filtered = 0x10;
constexpr uint32_t ReadOnlyText = 0x40;
constexpr uint32_t Source = 0x4000;
}  // namespace Emphasis

// File-system attribute bits (ItemRecord::Attributes): the host layer's.
namespace FileAttr {
constexpr uint32_t ReadOnly = platform::FILE_READONLY;
constexpr uint32_t Hidden = platform::FILE_HIDDEN;
constexpr uint32_t System = platform::FILE_SYSTEM;
constexpr uint32_t Directory = platform::FILE_DIRECTORY;
constexpr uint32_t Archived = platform::FILE_ARCHIVED;
}  // namespace FileAttr

// Drive kinds (ItemRecord::DriveKind): the host layer's.
namespace DriveKinds {
constexpr uint16_t Fixed = platform::DRIVE_FIXED;
constexpr uint16_t Removable = platform::DRIVE_REMOVABLE;
constexpr uint16_t Remote = platform::DRIVE_REMOTE;
constexpr uint16_t CdRom = platform::DRIVE_CDROM;
}  // namespace DriveKinds

struct ContainerDate {
    uint8_t day = 0;
    uint8_t month = 0;
    uint16_t year = 0;  // full year
    friend bool operator==(const ContainerDate&, const ContainerDate&) = default;
};

struct ContainerTime {
    uint8_t hours = 0;
    uint8_t minutes = 0;
    uint8_t seconds = 0;
    friend bool operator==(const ContainerTime&, const ContainerTime&) = default;
};

inline constexpr const char* UpDirText = "<UP_DIR>";

struct ItemRecord;

// Text shared between threads and records without copies; never changed once made.
using SharedPath = std::shared_ptr<const std::string>;

// What only some records need: drives and tree nodes (children, drive data), and records whose
// display text is not derived from their name. Allocated for those records alone.
struct ItemRecordExtra {
    QString Text;  // null: derived from the name
    uint16_t DriveKind = 0;
    bool ChildrenRead = false;
    uint32_t FileCount = 0;
    uint64_t FreeBytes = 0;
    uint64_t FileBytes = 0;
    ItemRecord* LastChild = nullptr;
    ItemRecord* RememberedSelection = nullptr;
    std::vector<std::unique_ptr<ItemRecord>> Children;  // owned by the container once inserted
    std::string FileSystem;         // drives: the file-system name, shown as their attribute text
    QPointer<QObject> FileWindow;   // tree nodes: the file window showing the directory
};

// ItemRecord::ModifiedSeconds of a record without a time (a drive tree's root): its date and
// time fields read 99.
inline constexpr int64_t NoModificationTime = INT64_MIN;

struct ItemRecord {
    // The file data are a platform::DirEntry's (entry() gives one), next to the view state.
    uint32_t Attr = 0;        // Emphasis bits
    uint32_t Attributes = 0;  // FileAttr bits
    uint64_t Size = 0;
    int64_t ModifiedSeconds = 0;  // last write, seconds since the epoch; or NoModificationTime
    uint32_t ModifiedNanoseconds = 0;
    platform::EntryType Type = platform::EntryType::File;

private:
    // Here rather than below, where they would cost the record another 8 bytes of padding.
    bool expanded_ = false;
    bool pathInDirectory_ = false;  // path_ is the directory of FileName

public:
    QIcon Icon;            // null when no icon was loaded
    std::string FileName;  // bytes; drives: the volume label
    ItemRecord* ParentRecord = nullptr;
    ui::Container* Container = nullptr;

    ItemRecord() = default;
    ItemRecord(const ItemRecord&) = delete;
    ItemRecord& operator=(const ItemRecord&) = delete;

    // A file shows its name, a directory its name and "/", ".." the up text, unless a text
    // was set (drives, tree nodes, a renamed record before its name changes).
    QString displayText() const;
    void setDisplayText(const QString& text) { extra().Text = text; }
    // Display text length in characters, without building the text.
    int displayTextLength() const;

    // Drive and tree data; the writable form allocates it.
    ItemRecordExtra& extra();
    const ItemRecordExtra& extraOrEmpty() const;
    bool hasExtra() const { return extra_ != nullptr; }
    const std::vector<std::unique_ptr<ItemRecord>>& children() const { return extraOrEmpty().Children; }
    bool hasChildren() const { return extra_ && !extra_->Children.empty(); }

    // Bytes. A listing's records share their directory and add their name, which saves every
    // record a heap block; other records (drives, tree nodes) keep a path of their own.
    std::string fullPath() const;
    void setFullPath(std::string path);
    // The path becomes `directory` (ending in '/') + FileName, also after FileName changes.
    void setPathInDirectory(SharedPath directory);
    // The part of the path after its last '/'; FileName when there is no path.
    std::string_view lastPathComponent() const;

    // The local date and time of the last write, for display (99 in every field without one).
    ContainerDate date() const;
    ContainerTime time() const;
    // "r--a" from the attribute bits; drives: their file-system name.
    std::string attributeText() const;
    // The file data as the readers give them (the name copied).
    platform::DirEntry entry() const;
    // Name, size, time, type and attributes from 'e' (the name moved).
    void setEntry(platform::DirEntry&& e);

    bool isDirectory() const { return (Attributes & FileAttr::Directory) != 0; }
    bool isUpDir() const;
    bool has(uint32_t emphasisBits) const { return (Attr & emphasisBits) == emphasisBits; }

private:
    friend class ContainerModel;
    std::unique_ptr<ItemRecordExtra> extra_;
    // Kept by the model: the position among the visible siblings (-1 while hidden) and in the
    // sibling vector, so index lookups never search.
    int32_t row_ = -1;
    uint32_t slot_ = 0;
    SharedPath path_;
};

// "----" with r, h, s, a in positions 1 to 4 for the set attributes.
std::string AttributeText(uint32_t attributes);

// Display texts: a file shows its name, a directory its name and "/", ".." the up text.
QString FileDisplayText(const std::string& name, bool directory);
// A drive shows its mount point, a tree node its directory name.
QString DriveDisplayText(const std::string& mountPoint);
QString TreeNodeDisplayText(const std::string& directoryName);

// Case-insensitive order of display texts (negative, zero, positive), by case folding; the
// common ASCII case is done without Qt's per-character table lookups.
int CompareTextFolded(const QString& a, const QString& b);

// A file or directory record of a listing: display text, full path (directory + "/" + name),
// name, attributes and their text, size; the up entry ("..") gets the read-only-text bit.
std::unique_ptr<ItemRecord> MakeFileRecord(const std::string& directory, const std::string& name,
                                           uint32_t attributes, uint64_t size = 0);
// The same for the records of one listing, which share `directory` (see ListingDirectory).
std::unique_ptr<ItemRecord> MakeFileRecord(const SharedPath& directory, const std::string& name, uint32_t attributes,
                                           uint64_t size = 0);
// A listing's record of an entry a reader gave (its name moved into the record).
std::unique_ptr<ItemRecord> MakeFileRecord(const SharedPath& directory, platform::DirEntry&& entry);
// `directory` with a '/' at its end, to share among the records listed from it.
SharedPath ListingDirectory(const std::string& directory);

}  // namespace ui
