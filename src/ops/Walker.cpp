#include "ops/Walker.h"
#include "ops/ChangedCopies.h"
#include "ops/CopyAhead.h"
#include "ops/DeleteAhead.h"
#include "platform/PathText.h"

#include "core/TextHelpers.h"
#include "platform/DirectorySearch.h"
#include "platform/FileAttributes.h"
#include "platform/FileService.h"
#include "platform/MountTable.h"
#include "platform/PathAt.h"
#include "platform/ReturnCodes.h"
#include "platform/Trace.h"
#include "resources/VDL.h"
#include "shell/OperationMessages.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <strings.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

namespace ops {
namespace {

using namespace platform;
using Identity = std::pair<uint64_t, uint64_t>;

constexpr size_t kDisplayMaximum = 32;

struct Found {
    std::string name;
    bool directory = false;  // a directory itself: a link to one is walked as the link it is
    bool regular = false;    // a plain file (no link, pipe or device)
    uint64_t size = 0;
    Identity id{0, 0};
    uint32_t links = 1;
};

// Everything a search finds: directories, files, links and special files alike.
constexpr uint32_t kEverything = FILE_DIRECTORY | FILE_HIDDEN | FILE_SYSTEM | FILE_ARCHIVED;

bool HasWildcard(const std::string& spec)
{
    const size_t slash = spec.find_last_of('/');
    return spec.find_first_of("*?", slash == std::string::npos ? 0 : slash) != std::string::npos;
}

std::string Display(const std::string& path) { return core::AbbreviatePath(path, kDisplayMaximum); }

Identity IdentityOf(const struct stat& st) { return {uint64_t(st.st_dev), uint64_t(st.st_ino)}; }

// A directory whose names can be read but whose entries cannot be looked at (read permission
// without the right to enter it): the code of the first entry that failed, else NO_ERROR.
int UnexaminableEntries(const std::string& directory)
{
    Result<UniqueFd> opened = OpenDirectoryAt(directory, O_RDONLY);
    if (!opened) return opened.error().rc;
    const int fd = opened->release();
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return ERROR_ACCESS_DENIED;
    }
    int rc = NO_ERROR;
    while (const dirent* e = ::readdir(dir)) {
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
        struct stat st;
        if (::fstatat(::dirfd(dir), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 && errno != ENOENT) {
            rc = ReturnCodeFromErrno(errno, ErrnoContext::Path);
            break;
        }
    }
    ::closedir(dir);
    return rc;
}

// The entries of a search, in the order the directory gives them. Dot-names are found too:
// on this system they are ordinary hidden files and directories (".git", ".config"), and a
// copy that left them out would be incomplete without a word.
// A spec without wildcards is the one file it names, looked up alone: a selected file must not
// cost a read of its whole directory, nor take along names that differ only in case.
// `failure`, when given, gets the code of a directory that could not be read or entered.
std::vector<Found> Search(const std::string& spec, uint32_t mask, int* failure = nullptr)
{
    std::vector<Found> found;
    const auto add = [&found](DirEntry& e) {
        if (e.name == "." || e.name == "..") return;
        const bool directory = e.type == EntryType::Directory;
        found.push_back({std::move(e.name), directory, e.type == EntryType::File, e.size, {e.device, e.inode}, e.links});
    };
    if (failure) *failure = NO_ERROR;
    if (!HasWildcard(spec)) {
        if (Result<DirEntry> entry = ReadDirectoryEntry(spec, mask)) add(*entry);
        return found;
    }
    const int rc = SearchDirectory(spec, mask, [&](std::vector<DirEntry>&& batch) {
                       for (DirEntry& e : batch) add(e);
                   }).rc();
    if (!failure) return found;
    if (rc == ERROR_NO_MORE_FILES || rc == ERROR_FILE_NOT_FOUND) {
        if (found.empty()) *failure = UnexaminableEntries(ParentDirectory(spec));
    } else if (rc != NO_ERROR) {
        *failure = rc;
    }
    return found;
}

// A directory itself, not a link to one.
bool IsRealDirectory(const std::string& path)
{
    const Result<struct stat> st = StatAt(path);
    return st && S_ISDIR(st->st_mode);
}

// The same file reached by two names (or one): copying it onto itself would destroy it.
bool SameFile(const std::string& a, const std::string& b)
{
    const Result<struct stat> sa = StatAt(a, true);
    if (!sa) return false;
    const Result<struct stat> sb = StatAt(b, true);
    return sb && sa->st_dev == sb->st_dev && sa->st_ino == sb->st_ino;
}

bool Exists(const std::string& path)
{
    return StatAt(path).ok();
}

// Whether the real directory `destination` names (by any spelling: links, "//", "/./", a bind
// mount) is the directory `source` or lies inside it: the destination and each directory above
// it compared by identity, up to the root.
bool DestinationInside(const std::string& destination, const struct stat& source)
{
    int fd = ReleaseOrErrno(OpenDirectoryAt(destination, O_PATH));
    bool inside = false;
    while (fd >= 0) {
        struct stat st, parent;
        if (::fstat(fd, &st) != 0) break;
        if (st.st_dev == source.st_dev && st.st_ino == source.st_ino) {
            inside = true;
            break;
        }
        const int up = ::openat(fd, "..", O_PATH | O_DIRECTORY | O_CLOEXEC);
        const bool top = up < 0 || ::fstat(up, &parent) != 0 || IdentityOf(parent) == IdentityOf(st);
        ::close(fd);
        fd = top ? -1 : up;
        if (top && up >= 0) ::close(up);
    }
    if (fd >= 0) ::close(fd);
    return inside;
}

// The root of a mount below the directory on `parentDevice` (also a bind mount of the same
// file system, which keeps the device).
bool IsMountRoot(const std::string& path, uint64_t parentDevice, uint64_t device)
{
    if (device != parentDevice) return true;
    struct statx sx {};
    const int rc = PathAt{path}([&](int dir, const char* name) {
        return ::statx(dir, name, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, STATX_TYPE, &sx);
    });
    return rc == 0 && (sx.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) && (sx.stx_attributes & STATX_ATTR_MOUNT_ROOT);
}

const std::vector<std::string>& MountPointsOf(WalkState& state)
{
    if (!state.mountPoints) {
        state.mountPoints.emplace();
        for (const MountEntry& m : ReadMountTable()) state.mountPoints->push_back(m.mountPoint);
    }
    return *state.mountPoints;
}

std::vector<std::string> CurrentMountPoints()
{
    std::vector<std::string> points;
    for (const MountEntry& m : ReadMountTable()) points.push_back(m.mountPoint);
    return points;
}

// A directory this request made: a walk never enters it.
void RememberMade(WalkState& state, const std::string& directory)
{
    if (const Result<struct stat> st = StatAt(directory)) state.madeDirectories.insert(IdentityOf(*st));
}

// A directory the copy creates takes the permissions of its source at once, so a private one
// stays private, but its owner may write into it until its contents are in; then it gets the
// source's exact mode and times as they were before a move took files out (FinishDirectory).
bool TakePermissions(const std::string& source, const std::string& target, struct stat& st)
{
    const Result<struct stat> found = StatAt(source, true);
    if (!found) return false;
    st = *found;
    PathAt{target}([&](int dir, const char* name) { return ::fchmodat(dir, name, (st.st_mode & 07777) | S_IRWXU, 0); });
    return true;
}

void FinishDirectory(const std::string& target, const struct stat& st)
{
    const timespec times[2] = {st.st_atim, st.st_mtim};
    PathAt{target}([&](int dir, const char* name) {
        ::fchmodat(dir, name, st.st_mode & 07777, 0);
        return ::utimensat(dir, name, times, 0);
    });
}

// The one way a file is deleted: to the trash, or for good when forced or when the user
// allowed it where no trash can be made.
int DeleteOne(Walk& walk, const std::string& path)
{
    if (walk.state.forceDelete) return RemoveForGood(path).rc();
    const int rc = MoveToTrash(path).rc();
    if (rc != ERROR_NO_TRASH) return rc;
    if (walk.state.noTrashAnswer == 0)
        walk.state.noTrashAnswer = walk.host.deleteWithoutTrash(path) ? vdl::MBID_YES : vdl::MBID_NO;
    if (walk.state.noTrashAnswer != vdl::MBID_YES) return ERROR_NO_TRASH;
    return RemoveForGood(path).rc();
}

// A message about something the walk leaves where it is: Cancel stops the request.
void ReportKept(Walk& walk, int code, const std::string& pathOrText, long rc)
{
    const int answer = walk.host.message(code, pathOrText, rc);
    walk.state.lastAnswer = answer;
    if (answer == vdl::MBID_CANCEL) walk.state.abort();
    walk.state.itemSucceeded = false;
}

// A directory that could not be removed: message 16 when something holds it, else 6002.
void ReportDirectoryNotRemoved(Walk& walk, const std::string& directory, int rc)
{
    ReportKept(walk, rc == ERROR_SHARING_VIOLATION ? shell::MSG_CURRENT_DIRECTORY : shell::MSG_DELETE_FAILED, directory,
               rc);
}

// One file to its target. Once the request is aborted a large file stops at its next piece
// (ERROR_INTERRUPT): the file service then leaves the target as it was and no temporary file.
// `found`, when given, is the source as its search found it (its size counts).
int Transfer(Walk& walk, Operation operation, const std::string& source, const std::string& target,
             bool targetExisted, const Found* found = nullptr)
{
    WalkState& state = walk.state;
    const Replace replace = targetExisted ? Replace::Yes : Replace::No;
    const std::string doing = (operation == Operation::Move ? "MOVING " : "COPYING ") + Display(source);
    const CopyProgress progress = [&walk, &doing](uint64_t copied, uint64_t) {
        walk.state.currentBytes = copied;
        walk.host.progress(doing);
        return !walk.state.aborted();
    };
    const KeepChangedCopy keepChanged = AskToKeepChangedCopy(walk.host, Display(source));
    const int rc = (operation == Operation::Move ? MoveFile(source, target, replace, progress, keepChanged)
                                                 : CopyFile(source, target, replace, progress, keepChanged))
                       .rc();
    state.currentBytes = 0;
    if (rc == NO_ERROR) {
        ++state.filesDone;
        if (found) {
            state.bytesDone += found->regular ? found->size : 0;
        } else if (const Result<struct stat> st = StatAt(target); st && S_ISREG(st->st_mode)) {
            state.bytesDone += uint64_t(st->st_size);
        }
    }
    return rc;
}

void ReportTransferred(Walk& walk, Operation operation, const std::string& display, const std::string& target)
{
    const char* verb = operation == Operation::Move ? "MOVED " : walk.state.filesInSearch == 1 ? "Copied " : "COPIED ";
    walk.host.info(verb + display + " to " + Display(target));
}

// The name does not fit the target file system: the Invalid Name dialog asks for another;
// when the file system refuses the edited name too, that is reported (6009) and the next file
// follows, so the retry always ends. The former name is kept in .LONGNAME; a move takes the
// source away only once the copy carries it, so a name that cannot be kept keeps the source.
// True when the file arrived.
bool InvalidNameRetry(Walk& walk, Operation operation, const std::string& source, const std::string& foundName,
                      const std::string& longName, const std::string& display)
{
    WalkState& state = walk.state;
    state.existingPath = source;
    const size_t dot = foundName.find_last_of('.');
    Trace("FNAME = %s  EXT = %s\n", foundName.substr(0, dot).c_str(),
          dot == std::string::npos ? "" : foundName.substr(dot).c_str());
    if (!walk.host.invalidName(source, state.targetPath)) {
        state.itemSucceeded = false;
        state.abort();
        return false;
    }
    const bool existed = Exists(state.targetPath);
    const int rc = Transfer(walk, Operation::Copy, source, state.targetPath, existed);
    if (rc == NO_ERROR) {
        const int kept = SetEA(state.targetPath, ".LONGNAME", longName);
        if (operation == Operation::Move) {
            if (kept != NO_ERROR) {
                --state.filesDone;  // not moved after all
                if (!existed) RemoveForGood(state.targetPath);
                ReportKept(walk, shell::MSG_IO_ERROR_CONFIRM, display, kept);
                return false;
            }
            if (const int removed = RemoveForGood(source).rc(); removed != NO_ERROR) {
                ReportKept(walk, shell::MSG_DELETE_FAILED, display, removed);
                return false;
            }
        }
        ReportTransferred(walk, operation, display, state.targetPath);
        return true;
    }
    if (state.aborted()) {
        state.itemSucceeded = false;  // stopped part way by Abort: nothing to report
        return false;
    }
    ReportKept(walk, shell::MSG_IO_ERROR_CONFIRM, display, rc);
    return false;
}

// A small plain file is copied without a look for its target first: the copy is linked in
// under its name only when nothing is there, so one that finds its target made nothing and
// goes through the Overwrite rules, and one that finds none cost no look at all. A file of
// several names goes in its turn: its later names become links to the first one's copy.
bool CopiedAtOnce(const Found& file)
{
    return !file.directory && file.regular && file.links <= 1 && file.size <= 256 * 1024;
}

// `ahead`, when given, holds the copies made ahead of the files of `files`. True when every
// file was copied, moved or deleted.
bool ProcessFiles(Walk& walk, const std::vector<Found>& files, const std::string& directory, Operation operation,
                  const std::string& subPath, const std::string& targetDir, const std::string& newName,
                  AheadCopies* ahead = nullptr, AheadDeletes* deletes = nullptr);

}  // namespace

bool FitsEightDotThree(const std::string& name)
{
    const size_t dot = name.find_last_of('.');
    const size_t base = dot == std::string::npos ? name.size() : dot;
    const size_t extension = dot == std::string::npos ? 0 : name.size() - dot;
    return base <= 8 && extension <= 4;
}

std::string EncodeAsciiEa(const std::string& text)
{
    std::string value("\xFD\xFF", 2);
    value += char(text.size() & 0xFF);
    value += char((text.size() >> 8) & 0xFF);
    return value + text;
}

bool DecodeAsciiEa(const std::string& value, std::string& text)
{
    if (value.size() < 4 || uint8_t(value[0]) != 0xFD || uint8_t(value[1]) != 0xFF) return false;
    const size_t length = uint8_t(value[2]) | (size_t(uint8_t(value[3])) << 8);
    if (length > value.size() - 4) return false;
    text = value.substr(4, length);
    return true;
}

int GetEA(const std::string& attributeName, const std::string& path, std::string& buffer)
{
    buffer.clear();
    Trace("DosEnumAttribute\n");
    const PathAt at(path);
    const std::string file = at.plainPath();
    std::vector<char> names(4096);
    ssize_t length = ::llistxattr(file.c_str(), names.data(), names.size());
    if (length < 0 && errno == ERANGE) {
        const ssize_t needed = ::llistxattr(file.c_str(), nullptr, 0);
        if (needed > 0) {
            names.resize(size_t(needed));
            length = ::llistxattr(file.c_str(), names.data(), names.size());
        }
    }
    if (length <= 0) {
        Trace("DosEnumAttribute  RC = %d\n", length < 0 ? ReturnCodeFromErrno(errno, ErrnoContext::ExtendedAttribute) : 0);
        return 0;
    }
    const std::string wanted = "user." + attributeName;
    for (const char* name = names.data(); name < names.data() + length; name += std::strlen(name) + 1) {
        if (strcasecmp(name, wanted.c_str()) != 0) continue;
        std::vector<char> value(65536 + 4);
        const ssize_t size = ::lgetxattr(file.c_str(), name, value.data(), value.size());
        if (size < 0) return 0;
        std::string text;
        if (!DecodeAsciiEa(std::string(value.data(), size_t(size)), text)) return 0;
        if (text.size() > 259) text.resize(259);
        buffer = text;
        Trace("GetEA = %d\n", int(text.size()));
        return int(text.size());
    }
    Trace("Return 1\n");
    return 0;
}

int SetEA(const std::string& path, const std::string& attributeName, const std::string& text)
{
    const std::string value = EncodeAsciiEa(text);
    const std::string name = "user." + attributeName;
    const PathAt at(path);
    if (::lsetxattr(at.plainPath().c_str(), name.c_str(), value.data(), value.size(), 0) == 0) return NO_ERROR;
    return ReturnCodeFromErrno(errno, ErrnoContext::ExtendedAttribute);
}

namespace {

// How many sub-directories the walker makes ready ahead of its turn during a copy.
constexpr size_t kEnteredAhead = 16;

bool HoldsDirectories(const std::vector<Found>& found)
{
    return std::any_of(found.begin(), found.end(), [](const Found& f) { return f.directory; });
}

// A sub-directory of a copy or move made ready before the walker enters it: its search done,
// its target made (or found there) and, with copies ahead, its small files on the workers.
// One the walker never entered (an Abort came first) is undone: its ahead copies are removed,
// and its target too when it was made here.
struct Entered {
    std::string source;
    std::string spec;  // the search of its entries
    std::string target;
    int readRc = NO_ERROR;  // its entries could not be read: nothing is made for it
    bool ownCopy = false;   // a directory this request made: never entered
    int madeRc = NO_ERROR;
    bool created = false;
    bool keep = false;  // its mode and times are restored after its contents
    bool reached = false;
    struct stat sourceStat {};
    std::vector<Found> found;
    std::unique_ptr<AheadCopies> ahead;

    Entered() = default;
    Entered(const Entered&) = delete;
    Entered& operator=(const Entered&) = delete;
    ~Entered()
    {
        ahead.reset();
        if (!reached && created && madeRc == NO_ERROR) RemoveForGood(target);
    }
    bool usable() const { return readRc == NO_ERROR && !ownCopy && madeRc == NO_ERROR; }
    bool holdsDirectories() const { return HoldsDirectories(found); }
};

// The small plain files of `found` copied ahead into `targetDir`, when the walk copies ahead.
std::unique_ptr<AheadCopies> CopyAhead(Walk& walk, const std::vector<Found>& found, const std::string& directory,
                                       const std::string& targetDir)
{
    if (!walk.ahead || FileServiceFaultArmed()) return nullptr;
    std::vector<std::string> names(found.size());
    for (size_t i = 0; i < found.size(); ++i)
        if (CopiedAtOnce(found[i])) names[i] = found[i].name;
    if (!AheadCopies::AnyToCopy(names)) return nullptr;
    return std::make_unique<AheadCopies>(*walk.ahead, WithTrailingSlash(directory), targetDir, std::move(names),
                                         walk.state.cancel);
}

// A forced delete that asks nothing before its files removes them ahead.
bool DeletesAhead(const Walk& walk)
{
    return walk.state.forceDelete && !walk.options.confirmSubdirectoryDelete && !FileServiceFaultArmed();
}

// The plain files of `found` removed ahead, when a forced delete asks nothing before them.
std::unique_ptr<AheadDeletes> DeleteAhead(Walk& walk, const std::vector<Found>& found, const std::string& directory)
{
    if (!DeletesAhead(walk)) return nullptr;
    std::vector<std::string> names(found.size());
    for (size_t i = 0; i < found.size(); ++i)
        if (!found[i].directory) names[i] = found[i].name;
    if (std::all_of(names.begin(), names.end(), [](const std::string& name) { return name.empty(); })) return nullptr;
    return std::make_unique<AheadDeletes>(WithTrailingSlash(directory), std::move(names), walk.state.cancel);
}

std::unique_ptr<Entered> Enter(Walk& walk, const std::string& directory, const Found& entry, const std::string& pattern,
                               const std::string& targetDir)
{
    auto sub = std::make_unique<Entered>();
    sub->source = WithTrailingSlash(directory) + entry.name;
    sub->spec = sub->source + "/" + pattern;
    sub->target = WithTrailingSlash(targetDir) + entry.name;
    if (walk.state.madeDirectories.count(entry.id)) {
        sub->ownCopy = true;
        return sub;
    }
    // Read first: a directory that cannot be read or entered gets no empty copy.
    sub->found = Search(sub->spec, kEverything, &sub->readRc);
    if (sub->readRc != NO_ERROR) return sub;
    // A directory of that name at the target is reused, at every level: its files then go
    // through the Overwrite rules.
    sub->created = !IsRealDirectory(sub->target);
    sub->madeRc = sub->created ? MakeDirectory(sub->target).rc() : NO_ERROR;
    if (sub->madeRc != NO_ERROR) return sub;
    if (sub->created) RememberMade(walk.state, sub->target);
    sub->keep = sub->created && TakePermissions(sub->source, sub->target, sub->sourceStat);
    sub->ahead = CopyAhead(walk, sub->found, sub->source, WithTrailingSlash(sub->target));
    return sub;
}

// How many sub-directories a forced delete reads, and removes the files of, ahead of its turn;
// it reads no further once those hold this many entries.
constexpr size_t kDeletedAhead = 16;
constexpr size_t kEntriesDeletedAhead = 4096;

// A sub-directory of a forced delete read before the walker enters it, its files on the workers.
struct DeletedAhead {
    size_t subdirectory;  // its place in the directory's `subdirectories`
    std::vector<Found> found;
    std::unique_ptr<AheadDeletes> deletes;
};

// One directory of the walk. Only the innermost one holds descriptors: the anchors of its
// source and target, which make every call below it cost the same at any depth.
struct Frame {
    std::string source;  // no trailing '/'
    std::string pattern = "*";
    std::string target;  // copy and move: the directory that receives its entries, no trailing '/'
    bool removable = true;  // the directory itself goes when a move or delete took all it held
    std::vector<Found> found;
    std::unique_ptr<Entered> entered;  // copy and move below the top: made ready by Enter
    std::unique_ptr<AheadCopies> ownAhead;
    std::vector<size_t> subdirectories;
    size_t next = 0;
    std::deque<std::unique_ptr<Entered>> ready;
    Identity sourceId{0, 0}, targetId{0, 0};
    bool complete = true;   // everything below it was moved or deleted
    bool whole = true;      // delete: nothing below it is to stay
    bool mountPoint = false;  // a move goes through it but leaves the mount
    std::vector<std::string> units;  // delete: sub-directories that go to the trash whole
    // A forced delete removes the directory's files meanwhile, while it goes into its sub-directories.
    std::unique_ptr<AheadDeletes> deletes;
    bool searched = false;  // its entries were read ahead
    // Its next sub-directories, read ahead in their order (only past those that hold none, so
    // that the walker comes to them soon); `readAheadFrom` is the next one to look at.
    std::deque<DeletedAhead> deletedAhead;
    size_t readAheadFrom = 0;

    const std::vector<Found>& entries() const { return entered ? entered->found : found; }
    std::string targetDir() const { return WithTrailingSlash(target); }
    void listSubdirectories()
    {
        const std::vector<Found>& all = entries();
        for (size_t i = 0; i < all.size(); ++i)
            if (all[i].directory) subdirectories.push_back(i);
    }
};

// Paths shorter than this cost the kernel little to resolve: a directory gets an anchor only
// deeper down, where each call would otherwise walk hundreds of components.
constexpr size_t kAnchorFrom = 512;

// Anchors slot `slot` on `path`: going down from the anchor above it, or going up by ".." when
// that still leads to the directory of identity `id` (else by the path).
void Anchor(PathAnchors& anchors, int slot, const std::string& path, Identity& id, bool up)
{
    if (path.size() < kAnchorFrom) {
        anchors.set(slot, {}, -1);
        return;
    }
    int fd = -1;
    struct stat st;
    if (up && anchors.fd(slot) >= 0) {
        fd = ::openat(anchors.fd(slot), "..", O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (fd >= 0 && (::fstat(fd, &st) != 0 || IdentityOf(st) != id)) {
            ::close(fd);
            fd = -1;
        }
        if (fd < 0) anchors.set(slot, {}, -1);  // renamed meanwhile: found again by its path
    }
    if (fd < 0) {
        fd = ReleaseOrErrno(OpenDirectoryAt(path, O_PATH));
        if (fd >= 0 && ::fstat(fd, &st) == 0) id = IdentityOf(st);
    }
    anchors.set(slot, fd >= 0 ? path : std::string(), fd);
}

// DelCpyMovFile over a whole tree, without recursion: the directories it is in are a list, so
// any depth is walked, and an Abort is seen before every directory. Sub-directories come
// before the files of their directory. A delete that confirms each sub-directory asks before
// it enters one: No keeps it with all it holds; a directory that is to go whole goes to the
// trash in one step (`units`), the others file by file.
class TreeWalk {
public:
    TreeWalk(Walk& walk, Operation operation, const std::string& newName, bool units, bool confirm)
        : walk_(walk), state_(walk.state), operation_(operation), newName_(newName), units_(units),
          confirm_(operation == Operation::Delete && confirm)
    {
        if (!walk.anchors) {
            ownAnchors_.emplace();
            walk.anchors = &*ownAnchors_;
        }
    }
    ~TreeWalk()
    {
        frames_.clear();
        if (ownAnchors_) walk_.anchors = nullptr;
    }

    // Walks `root`; true when everything in it was done.
    bool run(Frame root);

    // A delete of the directory `path` itself, asked about first when each sub-directory is
    // confirmed (the selected directory is one of them).
    bool deleteDirectory(const std::string& path);

private:
    enum class Decision { Keep, Whole, Enter };
    Decision decide(const std::string& directory, uint64_t parentDevice, uint64_t device);
    bool deleteWhole(const std::string& directory);
    bool push(Frame frame);
    void step(Frame& frame);
    void readAhead(Frame& frame);
    void finish();
    void anchor(Frame& frame, bool up)
    {
        Anchor(*walk_.anchors, 0, frame.source, frame.sourceId, up);
        Anchor(*walk_.anchors, 1, frame.target, frame.targetId, up);
    }
    Frame* parent() { return frames_.size() > 1 ? &frames_[frames_.size() - 2] : nullptr; }
    void keepPartOf(Frame& frame)
    {
        frame.complete = false;
        frame.whole = false;
        state_.itemSucceeded = false;
    }

    Walk& walk_;
    WalkState& state_;
    Operation operation_;
    const std::string& newName_;
    bool units_;
    bool confirm_;
    std::optional<PathAnchors> ownAnchors_;
    std::deque<Frame> frames_;
    bool rootComplete_ = true;
};

TreeWalk::Decision TreeWalk::decide(const std::string& directory, uint64_t parentDevice, uint64_t device)
{
    // The walk of a delete stays on the file system of its item.
    if (IsMountRoot(directory, parentDevice, device)) {
        ReportKept(walk_, shell::MSG_MOUNT_POINT, directory, 0);
        return Decision::Keep;
    }
    if (confirm_ && !state_.yesToAll) {
        const int answer = walk_.host.message(shell::MSG_CONFIRM_DELETE_TREE, directory, 0);
        state_.lastAnswer = answer;
        if (answer == vdl::MBID_CANCEL) state_.abort();
        if (answer == vdl::MBID_YESTOALL) state_.yesToAll = true;
        if (answer != vdl::MBID_YES && answer != vdl::MBID_YESTOALL) {
            state_.itemSucceeded = false;
            return Decision::Keep;
        }
    }
    const bool known = !confirm_ || state_.yesToAll;
    if (units_ && known && !MountInside(directory, MountPointsOf(state_))) return Decision::Whole;
    return Decision::Enter;
}

// A directory that goes whole goes to the trash in one step; where the trash refuses it, its
// files go one by one.
bool TreeWalk::deleteWhole(const std::string& directory)
{
    if (MoveToTrash(directory).ok()) {
        walk_.host.info("DELETED directory " + directory);
        return true;
    }
    const std::string top = frames_.empty() ? std::string() : frames_.back().source;
    TreeWalk files(walk_, operation_, newName_, false, false);  // its answers are given
    Frame root;
    root.source = directory;
    const bool done = files.run(std::move(root));
    if (!frames_.empty()) anchor(frames_.back(), false);
    return done;
}

bool TreeWalk::deleteDirectory(const std::string& path)
{
    const Result<struct stat> self = StatAt(path);
    const uint64_t device = self ? uint64_t(self->st_dev) : 0;
    const Result<struct stat> above = StatAt(ParentDirectory(path));
    const uint64_t parentDevice = above ? uint64_t(above->st_dev) : device;
    switch (decide(path, parentDevice, device)) {
    case Decision::Keep: return false;
    case Decision::Whole: return deleteWhole(path);
    case Decision::Enter: break;
    }
    if (state_.aborted()) return false;
    Frame root;
    root.source = path;
    return run(std::move(root));
}

bool TreeWalk::push(Frame frame)
{
    if (!frame.entered && !frame.searched) {
        int failure = NO_ERROR;
        frame.found = Search(WithTrailingSlash(frame.source) + frame.pattern, kEverything, &failure);
        if (failure != NO_ERROR) {
            ReportKept(walk_, shell::MSG_IO_ERROR_CONFIRM, Display(frame.source), failure);
            return false;
        }
    }
    if (frame.sourceId == Identity{0, 0}) {
        if (const Result<struct stat> st = StatAt(frame.source, true)) frame.sourceId = IdentityOf(*st);
    }
    frame.listSubdirectories();
    // The files of a directory come after its sub-directories: they are copied meanwhile, and
    // those of a directory without any on several workers while the walker reports.
    if (!frame.entered && operation_ == Operation::Copy)
        frame.ownAhead = CopyAhead(walk_, frame.found, frame.source, frame.targetDir());
    if (operation_ == Operation::Delete && !frame.searched)
        frame.deletes = DeleteAhead(walk_, frame.found, frame.source);
    frames_.push_back(std::move(frame));
    state_.recursionLevel = int(frames_.size());
    Trace("Level = %d\n", state_.recursionLevel);
    Trace("DelCpyMovFile LEVEL = %d\n", state_.recursionLevel);
    anchor(frames_.back(), false);
    return true;
}

bool TreeWalk::run(Frame root)
{
    state_.lastAnswer = vdl::MBID_YES;
    rootComplete_ = true;
    if (!push(std::move(root))) return false;
    while (!frames_.empty()) {
        if (state_.aborted()) {
            frames_.clear();  // what was made ready and not entered is undone
            state_.recursionLevel = 0;
            return false;
        }
        Frame& frame = frames_.back();
        if (frame.next < frame.subdirectories.size())
            step(frame);
        else
            finish();
    }
    state_.recursionLevel = 0;
    return rootComplete_ && !state_.aborted();
}

// The next sub-directory of `frame`: entered, kept or set aside to go whole.
void TreeWalk::step(Frame& frame)
{
    const size_t k = frame.next++;
    const Found& entry = frame.entries()[frame.subdirectories[k]];
    Frame child;
    child.source = WithTrailingSlash(frame.source) + entry.name;
    if (operation_ == Operation::Delete) {
        switch (decide(child.source, frame.sourceId.first, entry.id.first)) {
        case Decision::Keep: keepPartOf(frame); return;
        case Decision::Whole: frame.units.push_back(child.source); return;
        case Decision::Enter: break;
        }
        if (state_.aborted()) return;
        child.sourceId = entry.id;
        while (!frame.deletedAhead.empty() && frame.deletedAhead.front().subdirectory < k)
            frame.deletedAhead.pop_front();  // kept after all: a mount made meanwhile
        if (!frame.deletedAhead.empty() && frame.deletedAhead.front().subdirectory == k) {
            child.found = std::move(frame.deletedAhead.front().found);
            child.deletes = std::move(frame.deletedAhead.front().deletes);
            child.searched = true;
            frame.deletedAhead.pop_front();
        }
        readAhead(frame);
        if (!push(std::move(child))) keepPartOf(frame);
        return;
    }
    // Copy and move: sub-directories are made in the walk's order; one is made before its turn
    // only after siblings that hold no directories.
    const size_t reach = walk_.ahead ? kEnteredAhead : 1;
    while (frame.ready.size() < reach && k + frame.ready.size() < frame.subdirectories.size() &&
           (frame.ready.empty() || (frame.ready.back()->usable() && !frame.ready.back()->holdsDirectories()))) {
        const Found& ahead = frame.entries()[frame.subdirectories[k + frame.ready.size()]];
        frame.ready.push_back(Enter(walk_, frame.source, ahead, frame.pattern, frame.targetDir()));
    }
    std::unique_ptr<Entered> sub = std::move(frame.ready.front());
    frame.ready.pop_front();
    if (sub->ownCopy) {
        // A directory made by this request: entering it would copy the copy without end.
        ReportKept(walk_, shell::MSG_CREATE_DIRECTORY_FAILED, sub->target, ERROR_ACCESS_DENIED);
        keepPartOf(frame);
        return;
    }
    if (sub->readRc != NO_ERROR) {
        ReportKept(walk_, shell::MSG_IO_ERROR_CONFIRM, Display(sub->source), sub->readRc);
        keepPartOf(frame);
        return;
    }
    if (sub->madeRc != NO_ERROR) {
        Trace("MakeDirProc\n");
        Trace("DosCreateDir %s RC = %d\n", sub->target.c_str(), sub->madeRc);
        walk_.host.message(shell::MSG_CREATE_DIRECTORY_FAILED, sub->target, sub->madeRc);
        state_.itemSucceeded = false;
        state_.abort();
        return;
    }
    if (operation_ == Operation::Move && !sub->created && SameFile(sub->source, sub->target)) {
        ReportKept(walk_, shell::MSG_IO_ERROR_CONFIRM, Display(sub->source), ERROR_FILE_EXISTS);
        keepPartOf(frame);
        return;
    }
    sub->reached = true;
    if (sub->created) walk_.host.info("CREATED directory " + sub->target);
    child.target = sub->target;
    child.pattern = frame.pattern;
    child.sourceId = entry.id;
    child.mountPoint = operation_ == Operation::Move && IsMountRoot(child.source, frame.sourceId.first, entry.id.first);
    child.entered = std::move(sub);
    push(std::move(child));
}

// The sub-directories after the one `frame` enters now, read and their files removed ahead,
// so that several directories are removed from at once. Only those the walker will enter: a
// mount point is kept in its turn, and one that cannot be read is reported in its turn.
void TreeWalk::readAhead(Frame& frame)
{
    if (!DeletesAhead(walk_)) return;
    frame.readAheadFrom = std::max(frame.readAheadFrom, frame.next);
    size_t entries = 0;
    for (const DeletedAhead& sub : frame.deletedAhead) entries += sub.found.size();
    while (frame.deletedAhead.size() < kDeletedAhead && entries < kEntriesDeletedAhead &&
           frame.readAheadFrom < frame.subdirectories.size() &&
           (frame.deletedAhead.empty() || !HoldsDirectories(frame.deletedAhead.back().found))) {
        const size_t k = frame.readAheadFrom++;
        const Found& entry = frame.entries()[frame.subdirectories[k]];
        const std::string path = WithTrailingSlash(frame.source) + entry.name;
        if (IsMountRoot(path, frame.sourceId.first, entry.id.first)) continue;
        int failure = NO_ERROR;
        DeletedAhead sub{k, Search(path + "/*", kEverything, &failure), nullptr};
        if (failure != NO_ERROR) continue;
        sub.deletes = DeleteAhead(walk_, sub.found, path);
        entries += sub.found.size();
        frame.deletedAhead.push_back(std::move(sub));
    }
}

// The innermost directory once its sub-directories are done: its files, then the directory.
void TreeWalk::finish()
{
    Frame& frame = frames_.back();
    Frame* above = parent();
    const bool top = above == nullptr;
    bool complete = frame.complete;
    if (operation_ == Operation::Delete && units_ && frame.whole && frame.removable) {
        // Everything in it goes: in one step, by the directory above or as the item itself.
        if (above) {
            above->units.push_back(frame.source);
            frames_.pop_back();
            anchor(frames_.back(), true);
            return;
        }
        const std::string item = frame.source;
        frames_.clear();
        for (int slot = 0; slot < PathAnchors::kSlots; ++slot) walk_.anchors->set(slot, {}, -1);
        rootComplete_ = deleteWhole(item);
        return;
    }
    AheadCopies* ahead = frame.ownAhead ? frame.ownAhead.get() : frame.entered ? frame.entered->ahead.get() : nullptr;
    std::vector<std::string> units = std::move(frame.units);
    for (const std::string& unit : units)
        if (!state_.aborted()) complete = deleteWhole(unit) && complete;
    Frame& current = frames_.back();  // deleteWhole may have walked, but left the list as it was
    complete = ProcessFiles(walk_, current.entries(), current.source, operation_, {}, current.targetDir(), newName_,
                            ahead, current.deletes.get()) && complete;
    if (state_.aborted()) return;
    const std::unique_ptr<Entered> entered = std::move(current.entered);
    if (entered) entered->ahead.reset();  // copies left untaken go before the directory gets its times
    const std::string source = current.source;
    const bool removable = current.removable && operation_ != Operation::Copy;
    const bool mountPoint = current.mountPoint;
    frames_.pop_back();
    if (!frames_.empty()) {
        anchor(frames_.back(), true);
    } else {
        for (int slot = 0; slot < PathAnchors::kSlots; ++slot) walk_.anchors->set(slot, {}, -1);
    }
    state_.recursionLevel = int(frames_.size());
    if (entered && entered->keep) FinishDirectory(entered->target, entered->sourceStat);
    if (removable && complete && mountPoint) {
        ReportKept(walk_, shell::MSG_MOUNT_POINT, source, 0);  // its files went, the mount stays
        complete = false;
    } else if (removable && complete) {
        // A source directory goes only when every entry under it went.
        const int rc = RemoveForGood(source).rc();
        if (rc == NO_ERROR) {
            walk_.host.info("DELETED directory " + source);
        } else if (operation_ == Operation::Delete) {
            ReportDirectoryNotRemoved(walk_, source, rc);
            complete = false;
        } else {
            complete = false;  // something arrived in it meanwhile: it stays with that
            state_.itemSucceeded = false;
        }
    }
    if (top) {
        rootComplete_ = complete;
    } else if (!complete) {
        frames_.back().complete = false;
        frames_.back().whole = false;
    }
}

}  // namespace

bool MountInside(const std::string& directory, const std::vector<std::string>& mountPoints)
{
    char* real = ::realpath(directory.c_str(), nullptr);
    const std::string base = WithTrailingSlash(real ? std::string(real) : directory);
    std::free(real);
    return std::any_of(mountPoints.begin(), mountPoints.end(), [&](const std::string& m) {
        return m.size() > base.size() && m.compare(0, base.size(), base) == 0;
    });
}

void DelCpyMovFile(Walk& walk, const std::string& sourceSpec, Operation operation, const std::string& targetDir,
                   const std::string& newName)
{
    // A copy of a tree under the names it has copies small files ahead on worker threads.
    std::optional<CopyAheadScope> scope;
    if (!walk.ahead && operation == Operation::Copy && newName.empty() && !walk.options.saveLongNames)
        walk.ahead = &scope.emplace();
    const bool wildcard = HasWildcard(sourceSpec);
    if (wildcard || IsRealDirectory(sourceSpec)) {
        // An ordinary delete takes whole directories to the trash in one step each.
        TreeWalk tree(walk, operation, newName, operation == Operation::Delete && !walk.state.forceDelete,
                      walk.options.confirmSubdirectoryDelete);
        Frame root;
        root.source = wildcard ? ParentDirectory(sourceSpec) : StripTrailingSlashes(sourceSpec);
        root.pattern = wildcard ? LastComponent(sourceSpec) : "*";
        root.target = operation == Operation::Delete ? std::string() : StripTrailingSlashes(targetDir);
        root.removable = !wildcard;
        if (operation == Operation::Delete && !wildcard)
            tree.deleteDirectory(root.source);
        else
            tree.run(std::move(root));
    } else {
        DelCpyMovFileSearch(walk, sourceSpec, operation, {}, targetDir, newName);
    }
    if (scope) walk.ahead = nullptr;
}

void DelCpyMovFileSearch(Walk& walk, const std::string& sourceSpec, Operation operation, const std::string& subPath,
                         const std::string& targetDir, const std::string& newName)
{
    if (walk.state.aborted()) return;
    ProcessFiles(walk, Search(sourceSpec, kEverything), ParentDirectory(sourceSpec), operation, subPath, targetDir,
                 newName);
}

namespace {

// A later name of a file already copied in this request: a hard link to that copy, in one
// step. NO_ERROR, or the code that makes the walker copy it after all.
int LinkToFirstCopy(const std::string& firstCopy, const std::string& target)
{
    const PathAt from(firstCopy), to(target);
    const int rc = from([&](int fromDir, const char* fromName) {
        return to([&](int toDir, const char* toName) { return ::linkat(fromDir, fromName, toDir, toName, 0); });
    });
    return rc == 0 ? NO_ERROR : ReturnCodeFromErrno(errno);
}

bool ProcessFiles(Walk& walk, const std::vector<Found>& files, const std::string& directory, Operation operation,
                  const std::string& subPath, const std::string& targetDir, const std::string& newName,
                  AheadCopies* ahead, AheadDeletes* deletes)
{
    WalkState& state = walk.state;
    if (state.aborted()) return false;
    Trace("DelCpyMovFileSearch\n");
    state.filesInSearch = 0;
    bool allDone = true;
    // Whether a move here goes to another file system, where its names are copied: looked at
    // once, for the first file of several names.
    std::optional<bool> crossing;
    for (size_t index = 0; index < files.size(); ++index) {
        const Found& file = files[index];
        if (state.aborted()) return false;
        if (file.directory) continue;
        ++state.filesInSearch;
        const std::string source = WithTrailingSlash(directory) + file.name;
        const std::string display = Display(source);

        if (operation == Operation::Delete) {
            // One removed ahead is done; any other is deleted here, and its error reported now.
            const std::optional<Result<void>> removedAhead = deletes ? deletes->take(index) : std::nullopt;
            const int rc = removedAhead && removedAhead->ok() ? NO_ERROR : DeleteOne(walk, source);
            if (rc == ERROR_NO_TRASH) {
                state.itemSucceeded = false;  // the user kept it
                allDone = false;
            } else if (rc != NO_ERROR) {
                state.lastAnswer = walk.host.message(shell::MSG_DELETE_FAILED, display, rc);
                if (state.lastAnswer == vdl::MBID_CANCEL) state.abort();
                state.itemSucceeded = false;
                allDone = false;
            } else {
                ++state.filesDone;
                walk.host.info("DELETED " + display);
            }
            continue;
        }

        // The long name is read only where it is used: to name the target here, or to keep it
        // on the renamed copy of an invalid-name retry (below).
        const bool hasLongName = walk.options.saveLongNames && GetEA(".LONGNAME", source, state.longNameBuffer) > 0;
        const std::string targetName =
            hasLongName ? state.longNameBuffer : !newName.empty() ? newName : file.name;
        const std::string targetBase = targetDir + subPath;
        state.targetPath = targetBase + targetName;

        // Names of one file stay names of one file at the target (a move within a file system
        // renames them, which keeps them so).
        const bool severalNames = file.regular && file.links > 1;
        if (severalNames && operation == Operation::Move && !crossing) {
            const Result<struct stat> st = StatAt(targetDir, true);
            crossing = st && uint64_t(st->st_dev) != file.id.first;
        }
        const bool keepLinks = severalNames && (operation == Operation::Copy || crossing.value_or(false));
        if (keepLinks) {
            const auto first = state.linkedTargets.find(file.id);
            if (first != state.linkedTargets.end() && !Exists(state.targetPath) &&
                LinkToFirstCopy(first->second, state.targetPath) == NO_ERROR) {
                const int removed = operation == Operation::Move ? RemoveForGood(source).rc() : NO_ERROR;
                if (removed != NO_ERROR) {
                    ReportKept(walk, shell::MSG_DELETE_FAILED, display, removed);
                    allDone = false;
                    continue;
                }
                ReportTransferred(walk, operation, display, state.targetPath);
                continue;
            }
        }

        // A copy at once that found its target there made nothing: that file goes the way of
        // every other.
        std::optional<int> madeAtOnce;
        if (operation == Operation::Copy && CopiedAtOnce(file)) {
            // A copy ahead that failed is made again here: its error is reported in its turn.
            const std::optional<Result<void>> madeAhead = ahead ? ahead->take(index) : std::nullopt;
            madeAtOnce = madeAhead && (madeAhead->ok() || madeAhead->rc() == ERROR_FILE_EXISTS)
                             ? madeAhead->rc()
                             : CopyFile(source, state.targetPath, Replace::No, {}, AskToKeepChangedCopy(walk.host, display)).rc();
        }
        const bool pending = !madeAtOnce || *madeAtOnce == ERROR_FILE_EXISTS;
        if (!pending && *madeAtOnce == NO_ERROR) {
            ++state.filesDone;
            state.bytesDone += file.size;
        }
        bool exists = pending && Exists(state.targetPath);
        if (exists && SameFile(source, state.targetPath)) {
            // Copying or moving a file onto itself: refused before anything is written.
            if (walk.host.message(shell::MSG_IO_ERROR_CONFIRM, display, ERROR_FILE_EXISTS) == vdl::MBID_CANCEL) state.abort();
            state.itemSucceeded = false;
            allDone = false;
            continue;
        }
        if (exists) {
            if (state.overwriteMode == 2) {
                // replace all without asking
            } else if (state.overwriteMode == 1) {
                state.overwriteMode = 0;
            } else if (walk.options.confirmReplace || state.confirmReplaceAlways) {
                state.existingPath = source;
                const std::string offered = state.targetPath;
                const OverwriteAnswer answer = walk.host.overwrite(source, state.targetPath);
                if (answer == OverwriteAnswer::Ignore || answer == OverwriteAnswer::Cancel) {
                    state.overwriteMode = 0;
                    state.itemSucceeded = false;
                    allDone = false;
                    if (answer == OverwriteAnswer::Cancel) state.abort();
                    continue;
                }
                // An edited name applies to this file only.
                state.overwriteMode = answer == OverwriteAnswer::OverWriteAll && state.targetPath == offered ? 2 : 0;
                // The typed name may be that of a file copied ahead: none is kept untaken.
                if (state.targetPath != offered && walk.ahead) walk.ahead->withdrawAll();
                exists = Exists(state.targetPath);
            }
        }

        const int rc = pending ? Transfer(walk, operation, source, state.targetPath, exists, &file) : *madeAtOnce;
        if (rc == NO_ERROR) {
            if (keepLinks) state.linkedTargets.insert_or_assign(file.id, state.targetPath);
            ReportTransferred(walk, operation, display, state.targetPath);
        } else if (state.aborted()) {
            state.itemSucceeded = false;  // stopped part way by Abort: nothing to report
            return false;
        } else if (rc == ERROR_CHANGED_WHILE_COPIED) {
            state.itemSucceeded = false;  // asked already; a move keeps its source
        } else if (rc == ERROR_WRITE_PROTECT || rc == ERROR_DISK_FULL) {
            state.itemSucceeded = false;
            allDone = false;
            // The full or write-protected disk is the target's.
            if (walk.host.message(shell::MSG_DISK_FULL, Display(state.targetPath), rc) != vdl::MBID_YES) {
                state.abort();
                return false;
            }
        } else if (rc == ERROR_INVALID_NAME || rc == ERROR_FILENAME_EXCED_RANGE) {
            // The files after this one are processed too: stopping here would leave them out
            // of the copy without a word.
            if (walk.ahead) walk.ahead->withdrawAll();  // the name asked for may be one copied ahead
            const bool keptLongName = hasLongName || GetEA(".LONGNAME", source, state.longNameBuffer) > 0;
            allDone = InvalidNameRetry(walk, operation, source, file.name, keptLongName ? state.longNameBuffer : file.name,
                                       display) && allDone;
        } else {
            const int answer = walk.host.message(shell::MSG_IO_ERROR_CONFIRM, display, rc);
            if (answer == vdl::MBID_CANCEL) state.abort();
            state.itemSucceeded = false;
            allDone = false;
            if (operation == Operation::Move) return false;
        }
    }
    return allDone;
}

}  // namespace

bool InsideOrSame(const std::string& destination, const std::string& directory)
{
    const std::string inside = WithTrailingSlash(directory);
    return WithTrailingSlash(destination).compare(0, inside.size(), inside) == 0;
}

bool TriesOneStep(Operation operation, const std::string& path, bool isDirectory, const std::string& destination,
                  const WalkState& state, const WalkOptions& options)
{
    if (!isDirectory) return false;
    if (operation == Operation::Delete)
        return !state.forceDelete && !options.confirmSubdirectoryDelete && !MountInside(path, CurrentMountPoints());
    if (operation != Operation::Move) return false;
    return !Exists(WithTrailingSlash(destination) + LastComponent(path)) && SameFileSystem(path, destination) &&
           !MountInside(path, CurrentMountPoints());
}

ItemResult ProcessItem(Walk& walk, Operation operation, const std::string& path, bool isDirectory,
                       const std::string& destination)
{
    WalkState& state = walk.state;
    ItemResult result;
    state.itemSucceeded = true;
    state.madeDirectories.clear();  // an item never walks what it made itself
    if (state.aborted()) return result;
    // A link to a directory is copied, moved and deleted as the link: never through it.
    isDirectory = isDirectory && IsRealDirectory(path);
    if (isDirectory && operation != Operation::Delete) {
        std::string target = WithTrailingSlash(destination) + LastComponent(path);
        if (const Result<struct stat> source = StatAt(path); source && DestinationInside(destination, *source)) {
            // A directory copied into itself would copy its own copy without end.
            walk.host.message(shell::MSG_CREATE_DIRECTORY_FAILED, target, ERROR_ACCESS_DENIED);
            state.itemSucceeded = false;
            return result;
        }
        if (SameFile(path, target)) {
            // Onto itself: nothing of it is touched.
            ReportKept(walk, shell::MSG_IO_ERROR_CONFIRM, Display(path), ERROR_FILE_EXISTS);
            return result;
        }
        // Within one file system a directory that is not at the target yet moves in one step.
        if (TriesOneStep(operation, path, isDirectory, destination, state, walk.options) &&
            RenameEntry(path, target).ok()) {
            walk.host.info("MOVED " + Display(path) + " to " + Display(target));
            result.target = target;
            result.done = true;
            return result;
        }
        struct stat permissions;
        bool keep = false;
        if (!IsRealDirectory(target)) {
            const int rc = MakeDirectory(target).rc();
            if (rc != NO_ERROR) {
                Trace("DosCreateDir %s RC = %d\n", target.c_str(), rc);
                walk.host.message(shell::MSG_CREATE_DIRECTORY_FAILED, target, rc);
                state.itemSucceeded = false;
                result.endRequest = true;
                return result;
            }
            walk.host.info("CREATED directory " + target);
            RememberMade(state, target);
            keep = TakePermissions(path, target, permissions);
        }
        DelCpyMovFile(walk, path, operation, WithTrailingSlash(target));
        if (keep) FinishDirectory(target, permissions);
        result.target = target;
    } else {
        DelCpyMovFile(walk, path, operation, destination);
        result.target = state.targetPath;
    }
    result.done = state.itemSucceeded && !state.aborted();
    return result;
}

}  // namespace ops
