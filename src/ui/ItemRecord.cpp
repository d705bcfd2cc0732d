/*
 * Builds the records of a listing from directory entries and derives what a container shows of
 * them on demand. A record stores the raw file data, and its text, path, date and attribute string
 * are computed at each call, so they follow a changed name or attribute at once. The rare data sit
 * in a separate block that is allocated on first write, and a text set there takes precedence over
 * the name. Records of one listing share a directory string from ListingDirectory, which must end
 * in '/' because fullPath joins it to the name without adding one.
 */
#include "ui/ItemRecord.h"
#include "ui/WindowText.h"

#include "platform/LocalTime.h"

#include <QFile>

namespace ui {

namespace {
// Stands in for the block of records that have none, so extraOrEmpty can return a reference
// without allocating.
const ItemRecordExtra kNoExtra;
// A listing holds one record per entry: on 64-bit builds (libstdc++'s 32-byte string) it
// takes a 128-byte malloc block, which one more member would make 144.
static_assert(sizeof(void*) != 8 || sizeof(std::string) != 32 || sizeof(ItemRecord) <= 120);
}

// Allocates on first use even if the caller only reads, so plain reads belong to extraOrEmpty.
ItemRecordExtra& ItemRecord::extra()
{
    if (!extra_) extra_ = std::make_unique<ItemRecordExtra>();
    return *extra_;
}

const ItemRecordExtra& ItemRecord::extraOrEmpty() const { return extra_ ? *extra_ : kNoExtra; }

QString ItemRecord::displayText() const
{
    // The test is for null, not empty: a text set to "" is shown as empty and does not fall back
    // to the name.
    if (extra_ && !extra_->Text.isNull()) return extra_->Text;
    return FileDisplayText(FileName, isDirectory());
}

int ItemRecord::displayTextLength() const
{
    if (extra_ && !extra_->Text.isNull()) return int(extra_->Text.size());
    if (isDirectory() && FileName == "..") return int(std::char_traits<char>::length(UpDirText));
    // UTF-16 units of the UTF-8 name: one per lead byte, two for a four-byte sequence.
    int chars = 0;
    bool ascii = true;
    for (char c : FileName) {
        // Continuation bytes (10xxxxxx) add nothing. "é" (C3 A9) gives 1 + 0 = 1; a four-byte
        // character starting with F0 gives 2, its surrogate pair in a QString.
        chars += ((uchar(c) & 0xC0) != 0x80) + (uchar(c) >= 0xF0);
        ascii = ascii && uchar(c) < 0x80;
    }
    // Bytes that are no UTF-8 decode to replacement characters the count above misses.
    if (!ascii && !QByteArrayView(FileName.data(), qsizetype(FileName.size())).isValidUtf8())
        return int(displayText().size());
    // One more for the '/' that FileDisplayText appends to a directory.
    return chars + (isDirectory() ? 1 : 0);
}

std::string ItemRecord::fullPath() const
{
    if (!path_) return {};
    // With the shared directory "/a/" and FileName "b" this gives "/a/b"; a path of the record's
    // own is returned as it is.
    return pathInDirectory_ ? *path_ + FileName : *path_;
}

void ItemRecord::setFullPath(std::string path)
{
    // An empty path is stored as null, which makes fullPath empty and lastPathComponent fall back
    // to FileName.
    path_ = path.empty() ? nullptr : std::make_shared<const std::string>(std::move(path));
    pathInDirectory_ = false;
}

void ItemRecord::setPathInDirectory(SharedPath directory)
{
    path_ = std::move(directory);
    // A null directory leaves the record without a path instead of marking one that is not there.
    pathInDirectory_ = path_ != nullptr;
}

// The view points into FileName or the record's path, so it must not outlive a change of either.
std::string_view ItemRecord::lastPathComponent() const
{
    if (!path_ || pathInDirectory_) return FileName;
    const std::string_view path(*path_);
    const size_t slash = path.rfind('/');
    // "/a/b" gives "b", a path without a slash is returned whole, and one that ends in '/' gives
    // an empty view.
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

ContainerDate ItemRecord::date() const
{
    if (ModifiedSeconds == NoModificationTime) return {99, 99, 99};
    const platform::LocalDateTime t = platform::ToLocalDateTime(ModifiedSeconds);
    return {uint8_t(t.day), uint8_t(t.month), uint16_t(t.year)};
}

ContainerTime ItemRecord::time() const
{
    if (ModifiedSeconds == NoModificationTime) return {99, 99, 99};
    const platform::LocalDateTime t = platform::ToLocalDateTime(ModifiedSeconds);
    return {uint8_t(t.hours), uint8_t(t.minutes), uint8_t(t.seconds)};
}

std::string ItemRecord::attributeText() const
{
    if (extra_ && !extra_->FileSystem.empty()) return extra_->FileSystem;
    return AttributeText(Attributes);
}

platform::DirEntry ItemRecord::entry() const
{
    platform::DirEntry e;
    e.name = FileName;
    e.size = Size;
    e.mtimeSeconds = ModifiedSeconds;
    e.mtimeNanoseconds = ModifiedNanoseconds;
    e.attributes = Attributes;
    e.type = Type;
    return e;
}

// Leaves emphasis bits, path and any set display text alone. In a record that shares its
// directory, fullPath follows the new name.
void ItemRecord::setEntry(platform::DirEntry&& e)
{
    FileName = std::move(e.name);
    Size = e.size;
    ModifiedSeconds = e.mtimeSeconds;
    ModifiedNanoseconds = e.mtimeNanoseconds;
    Attributes = e.attributes;
    Type = e.type;
}

bool ItemRecord::isUpDir() const
{
    if (!isDirectory()) return false;
    // A set text decides alone here, whatever the name is; "<up_dir>" matches too.
    if (extra_ && !extra_->Text.isNull()) return extra_->Text.compare(QLatin1String(UpDirText), Qt::CaseInsensitive) == 0;
    return FileName == "..";
}

std::string AttributeText(uint32_t attributes)
{
    // Each set bit replaces the dash at its fixed place, so ReadOnly with Archived gives "r--a".
    std::string text = "----";
    if (attributes & FileAttr::ReadOnly) text[0] = 'r';
    if (attributes & FileAttr::Hidden) text[1] = 'h';
    if (attributes & FileAttr::System) text[2] = 's';
    if (attributes & FileAttr::Archived) text[3] = 'a';
    return text;
}

QString FileDisplayText(const std::string& name, bool directory)
{
    if (!directory) return ShownName(name);
    if (name == "..") return QLatin1String(UpDirText);
    return ShownName(name) + QLatin1Char('/');
}

QString DriveDisplayText(const std::string& mountPoint)
{
    return ShownName(mountPoint);
}

QString TreeNodeDisplayText(const std::string& directoryName)
{
    return ShownName(directoryName);
}

// The first pair of units that still differs after folding decides: "a" against "B" compares 'a'
// with 'b' and gives -1.
int CompareTextFolded(const QString& a, const QString& b)
{
    const ushort* p = a.utf16();
    const ushort* q = b.utf16();
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        char32_t x = p[i];
        char32_t y = q[i];
        if (x == y) continue;
        if (x < 0x80 && y < 0x80) {
            if (x >= 'A' && x <= 'Z') x += 'a' - 'A';
            if (y >= 'A' && y <= 'Z') y += 'a' - 'A';
        } else {
            // One non-ASCII unit sends both through Qt's folding, as it may fold to an ASCII
            // letter: the Kelvin sign equals 'k'.
            x = QChar::toCaseFolded(x);
            y = QChar::toCaseFolded(y);
        }
        if (x != y) return x < y ? -1 : 1;
    }
    // With equal beginnings the shorter text comes first: "ab" before "abc".
    return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

SharedPath ListingDirectory(const std::string& directory)
{
    std::string text = directory;
    // "/usr" becomes "/usr/", "/" stays as it is, and an empty directory becomes "/".
    if (text.empty() || text.back() != '/') text += '/';
    return std::make_shared<const std::string>(std::move(text));
}

std::unique_ptr<ItemRecord> MakeFileRecord(const std::string& directory, const std::string& name,
                                           uint32_t attributes, uint64_t size)
{
    // Makes a new directory string at each call; for many records of one directory, call
    // ListingDirectory once and use the overload below.
    return MakeFileRecord(ListingDirectory(directory), name, attributes, size);
}

std::unique_ptr<ItemRecord> MakeFileRecord(const SharedPath& directory, const std::string& name, uint32_t attributes,
                                           uint64_t size)
{
    auto r = std::make_unique<ItemRecord>();
    const bool directoryBit = attributes & FileAttr::Directory;
    r->setPathInDirectory(directory);
    r->FileName = name;
    r->Attributes = attributes;
    r->Type = directoryBit ? platform::EntryType::Directory : platform::EntryType::File;
    r->Size = size;
    if (directoryBit && name == "..") r->Attr |= Emphasis::ReadOnlyText;
    return r;
}

std::unique_ptr<ItemRecord> MakeFileRecord(const SharedPath& directory, platform::DirEntry&& entry)
{
    auto r = std::make_unique<ItemRecord>();
    r->setPathInDirectory(directory);
    r->setEntry(std::move(entry));
    // Must follow setEntry, since isUpDir reads the name and the attributes it fills in.
    if (r->isUpDir()) r->Attr |= Emphasis::ReadOnlyText;
    return r;
}

}  // namespace ui
