#include "ops/Walker.h"
#include "ops/ChangedCopies.h"
#include "ops/CopyAhead.h"
#include "ops/DeleteAhead.h"
#include "platform/PathText.h"

#include "core/TextHelpers.h"
#include "platform/DirectorySearch.h"
#include "platform/FileAttributes.h"
#include "platform/FileService.h"
#include "platform/PathAt.h"
#include "platform/ReturnCodes.h"
#include "platform/Trace.h"
#include "resources/VDL.h"
#include "shell/OperationMessages.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <strings.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <vector>

namespace ops {
namespace {

using namespace platform;

constexpr size_t kDisplayMaximum = 32;

struct Found {
    std::string name;
    bool directory = false;  // a directory itself: a link to one is walked as the link it is
    bool regular = false;    // a plain file (no link, pipe or device)
    uint64_t size = 0;
};

// Everything a search finds: directories, files, links and special files alike.
constexpr uint32_t kEverything = FILE_DIRECTORY | FILE_HIDDEN | FILE_SYSTEM | FILE_ARCHIVED;

bool HasWildcard(const std::string& spec)
{
    const size_t slash = spec.find_last_of('/');
    return spec.find_first_of("*?", slash == std::string::npos ? 0 : slash) != std::string::npos;
}

std::string Display(const std::string& path) { return core::AbbreviatePath(path, kDisplayMaximum); }

// The entries of a search, in the order the directory gives them. Dot-names are found too:
// on this system they are ordinary hidden files and directories (".git", ".config"), and a
// copy that left them out would be incomplete without a word.
// A spec without wildcards is the one file it names, looked up alone: a selected file must not
// cost a read of its whole directory, nor take along names that differ only in case.
std::vector<Found> Search(const std::string& spec, uint32_t mask)
{
    std::vector<Found> found;
    const auto add = [&found](DirEntry& e) {
        if (e.name == "." || e.name == "..") return;
        const bool directory = e.type == EntryType::Directory;
        found.push_back({std::move(e.name), directory, e.type == EntryType::File, e.size});
    };
    if (!HasWildcard(spec)) {
        DirEntry entry;
        if (ReadDirectoryEntry(spec, mask, entry) == NO_ERROR) add(entry);
        return found;
    }
    SearchDirectory(spec, mask, [&](std::vector<DirEntry>&& batch) {
        for (DirEntry& e : batch) add(e);
    });
    return found;
}

// A directory itself, not a link to one.
bool IsRealDirectory(const std::string& path)
{
    struct stat st;
    return StatAt(path, st) == 0 && S_ISDIR(st.st_mode);
}

// The same file reached by two names (or one): copying it onto itself would destroy it.
bool SameFile(const std::string& a, const std::string& b)
{
    struct stat sa, sb;
    return StatAt(a, sa, true) == 0 && StatAt(b, sb, true) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

bool Exists(const std::string& path)
{
    struct stat st;
    return StatAt(path, st) == 0;
}

// A directory the copy creates takes the permissions of its source at once, so a private one
// stays private, but its owner may write into it until its contents are in; then it gets the
// source's exact mode and times as they were before a move took files out (FinishDirectory).
bool TakePermissions(const std::string& source, const std::string& target, struct stat& st)
{
    if (StatAt(source, st, true) != 0) return false;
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
    if (walk.state.forceDelete) return RemoveForGood(path);
    const int rc = MoveToTrash(path);
    if (rc != ERROR_NO_TRASH) return rc;
    if (walk.state.noTrashAnswer == 0)
        walk.state.noTrashAnswer = walk.host.deleteWithoutTrash(path) ? vdl::MBID_YES : vdl::MBID_NO;
    if (walk.state.noTrashAnswer != vdl::MBID_YES) return ERROR_NO_TRASH;
    return RemoveForGood(path);
}

// A directory that could not be removed: message 16 when something holds it, else 6002.
void ReportDirectoryNotRemoved(Walk& walk, const std::string& directory, int rc)
{
    const int code = rc == ERROR_SHARING_VIOLATION ? shell::MSG_CURRENT_DIRECTORY : shell::MSG_DELETE_FAILED;
    const int answer = walk.host.message(code, directory, rc);
    walk.state.lastAnswer = answer;
    if (answer == vdl::MBID_CANCEL) walk.state.abort();
    walk.state.itemSucceeded = false;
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
    const int rc = operation == Operation::Move ? MoveFile(source, target, replace, progress, keepChanged)
                                                : CopyFile(source, target, replace, progress, keepChanged);
    state.currentBytes = 0;
    if (rc == NO_ERROR) {
        ++state.filesDone;
        struct stat st;
        if (found)
            state.bytesDone += found->regular ? found->size : 0;
        else if (StatAt(target, st) == 0 && S_ISREG(st.st_mode))
            state.bytesDone += uint64_t(st.st_size);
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
// follows, so the retry always ends. The former name is kept in .LONGNAME.
void InvalidNameRetry(Walk& walk, Operation operation, const std::string& source, const std::string& foundName,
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
        return;
    }
    const int rc = Transfer(walk, operation, source, state.targetPath, Exists(state.targetPath));
    if (rc == NO_ERROR) {
        SetEA(state.targetPath, ".LONGNAME", longName);
        ReportTransferred(walk, operation, display, state.targetPath);
        return;
    }
    if (state.aborted()) {
        state.itemSucceeded = false;  // stopped part way by Abort: nothing to report
        return;
    }
    if (walk.host.message(shell::MSG_IO_ERROR_CONFIRM, display, rc) == vdl::MBID_CANCEL) state.abort();
    state.itemSucceeded = false;
}

// A small plain file is copied under its own name at once, so a copy that finds its target
// there (and then goes through the Overwrite rules) costs no more than looking first would,
// and one that finds none costs no look at all.
bool CopiedAtOnce(const Found& file) { return !file.directory && file.regular && file.size <= 256 * 1024; }

// `ahead`, when given, holds the copies made ahead of the files of `files`.
void ProcessFiles(Walk& walk, const std::vector<Found>& files, const std::string& directory, Operation operation,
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

// A sub-directory of a copy or move made ready before the walker enters it: its target made
// (or found there), its search done and, with copies ahead, its small files on the workers.
// One the walker never entered (an Abort came first) is undone: its ahead copies are removed,
// and its target too when it was made here.
struct Entered {
    std::string source;
    std::string spec;  // the search of its entries
    std::string target;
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
    bool holdsDirectories() const
    {
        return std::any_of(found.begin(), found.end(), [](const Found& f) { return f.directory; });
    }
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
                                         walk.state.operationCode);
}

// The plain files of `found` removed ahead, when a forced delete asks nothing before them.
std::unique_ptr<AheadDeletes> DeleteAhead(Walk& walk, const std::vector<Found>& found, const std::string& directory)
{
    if (!walk.state.forceDelete || walk.options.confirmSubdirectoryDelete || FileServiceFaultArmed()) return nullptr;
    std::vector<std::string> names(found.size());
    for (size_t i = 0; i < found.size(); ++i)
        if (!found[i].directory) names[i] = found[i].name;
    if (std::all_of(names.begin(), names.end(), [](const std::string& name) { return name.empty(); })) return nullptr;
    return std::make_unique<AheadDeletes>(WithTrailingSlash(directory), std::move(names), walk.state.operationCode);
}

std::unique_ptr<Entered> Enter(Walk& walk, const std::string& directory, const Found& entry, const std::string& pattern,
                               const std::string& targetDir)
{
    auto sub = std::make_unique<Entered>();
    sub->source = WithTrailingSlash(directory) + entry.name;
    sub->spec = sub->source + "/" + pattern;
    sub->target = WithTrailingSlash(targetDir) + entry.name;
    // A directory of that name at the target is reused, at every level: its files then go
    // through the Overwrite rules.
    sub->created = !IsRealDirectory(sub->target);
    sub->madeRc = sub->created ? MakeDirectory(sub->target) : NO_ERROR;
    if (sub->madeRc != NO_ERROR) return sub;
    sub->keep = sub->created && TakePermissions(sub->source, sub->target, sub->sourceStat);
    sub->found = Search(sub->spec, kEverything);
    sub->ahead = CopyAhead(walk, sub->found, sub->source, WithTrailingSlash(sub->target));
    return sub;
}

// DelCpyMovFile; `entered`, when given, is the sub-directory the walker goes into, made ready.
void WalkTree(Walk& walk, const std::string& sourceSpec, Operation operation, const std::string& targetDir,
              const std::string& newName, Entered* entered)
{
    WalkState& state = walk.state;
    state.lastAnswer = vdl::MBID_YES;
    Trace("Level = %d\n", state.recursionLevel);
    Trace("DelCpyMovFile LEVEL = %d\n", state.recursionLevel);

    if (!entered && !HasWildcard(sourceSpec)) {
        struct stat st;
        if (StatAt(sourceSpec, st) == 0 && S_ISDIR(st.st_mode)) {
            // The selected directory itself (never a link to one): enter it with the same target.
            ++state.recursionLevel;
            WalkTree(walk, WithTrailingSlash(sourceSpec) + "*", operation, targetDir, newName, nullptr);
            if (state.aborted()) {
                state.recursionLevel = 0;
                return;
            }
            --state.recursionLevel;
            return;
        }
    }

    const std::string directory = ParentDirectory(sourceSpec);
    // One search serves the sub-directories and then the files.
    const bool wildcard = entered || HasWildcard(sourceSpec);
    const std::vector<Found> searched = wildcard && !entered ? Search(sourceSpec, kEverything) : std::vector<Found>();
    const std::vector<Found>& found = entered ? entered->found : searched;
    std::unique_ptr<AheadCopies> ownAhead;
    // A forced delete removes the directory's files meanwhile, while it goes into its sub-directories.
    const std::unique_ptr<AheadDeletes> deletes =
        wildcard && operation == Operation::Delete ? DeleteAhead(walk, found, directory) : nullptr;
    if (wildcard) {
        std::vector<const Found*> subdirectories;
        for (const Found& entry : found)
            if (entry.directory) subdirectories.push_back(&entry);
        // The files of a directory come after its sub-directories: they are copied meanwhile,
        // and those of a directory without any on several workers while the walker reports.
        if (!entered && operation == Operation::Copy)
            ownAhead = CopyAhead(walk, found, directory, targetDir);
        // Sub-directories are made in the walk's order: one is made before its turn only after
        // siblings that hold no directories.
        std::deque<std::unique_ptr<Entered>> ready;
        size_t next = 0;
        for (size_t k = 0; k < subdirectories.size(); ++k) {
            const Found& entry = *subdirectories[k];
            ++state.recursionLevel;
            if (operation == Operation::Delete) {
                DelCpyMovFile(walk, WithTrailingSlash(directory) + entry.name + "/" + LastComponent(sourceSpec), operation,
                              targetDir, newName);
            } else {
                const size_t reach = walk.ahead ? kEnteredAhead : 1;
                while (next < subdirectories.size() && next < k + reach &&
                       (ready.empty() || (ready.back()->madeRc == NO_ERROR && !ready.back()->holdsDirectories())))
                    ready.push_back(Enter(walk, directory, *subdirectories[next++], LastComponent(sourceSpec), targetDir));
                const std::unique_ptr<Entered> sub = std::move(ready.front());
                ready.pop_front();
                if (sub->madeRc != NO_ERROR) {
                    Trace("MakeDirProc\n");
                    Trace("DosCreateDir %s RC = %d\n", sub->target.c_str(), sub->madeRc);
                    walk.host.message(shell::MSG_CREATE_DIRECTORY_FAILED, sub->target, sub->madeRc);
                    state.itemSucceeded = false;
                    state.abort();
                    state.recursionLevel = 0;
                    return;
                }
                sub->reached = true;
                if (sub->created) walk.host.info("CREATED directory " + sub->target);
                WalkTree(walk, sub->spec, operation, WithTrailingSlash(sub->target), newName, sub.get());
                sub->ahead.reset();  // copies left untaken go before the directory gets its times
                if (sub->keep) FinishDirectory(sub->target, sub->sourceStat);
            }
            if (state.aborted()) {
                state.recursionLevel = 0;
                return;
            }
            --state.recursionLevel;
        }
    }

    bool processFiles = true;
    if (state.recursionLevel > 0 && operation == Operation::Delete && walk.options.confirmSubdirectoryDelete) {
        state.lastAnswer = walk.host.message(shell::MSG_CONFIRM_DELETE_TREE, directory, 0);
        if (state.lastAnswer != vdl::MBID_YES) {
            state.itemSucceeded = false;
            processFiles = false;
        }
    }
    if (processFiles && wildcard) {
        ProcessFiles(walk, found, directory, operation, {}, targetDir, newName,
                     ownAhead ? ownAhead.get() : entered ? entered->ahead.get() : nullptr, deletes.get());
    } else if (processFiles) {
        DelCpyMovFileSearch(walk, sourceSpec, operation, {}, targetDir, newName);
    }
    if (state.aborted()) {
        state.recursionLevel = 0;
        return;
    }
    if (state.recursionLevel > 0 && operation == Operation::Delete && state.lastAnswer == vdl::MBID_YES) {
        // The emptied directory itself goes for good: its files went to the trash one by one.
        const int rc = RemoveForGood(directory);
        if (rc == NO_ERROR) {
            walk.host.info("DELETED directory " + directory);
        } else {
            ReportDirectoryNotRemoved(walk, directory, rc);
        }
    }
}

}  // namespace

void DelCpyMovFile(Walk& walk, const std::string& sourceSpec, Operation operation, const std::string& targetDir,
                   const std::string& newName)
{
    // A copy of a tree under the names it has copies small files ahead on worker threads.
    std::optional<CopyAheadScope> scope;
    if (!walk.ahead && operation == Operation::Copy && newName.empty() && !walk.options.saveLongNames)
        walk.ahead = &scope.emplace();
    WalkTree(walk, sourceSpec, operation, targetDir, newName, nullptr);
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

void ProcessFiles(Walk& walk, const std::vector<Found>& files, const std::string& directory, Operation operation,
                  const std::string& subPath, const std::string& targetDir, const std::string& newName,
                  AheadCopies* ahead, AheadDeletes* deletes)
{
    WalkState& state = walk.state;
    if (state.aborted()) return;
    Trace("DelCpyMovFileSearch\n");
    state.filesInSearch = 0;
    for (size_t index = 0; index < files.size(); ++index) {
        const Found& file = files[index];
        if (state.aborted()) return;
        if (file.directory) continue;
        ++state.filesInSearch;
        const std::string source = WithTrailingSlash(directory) + file.name;
        const std::string display = Display(source);

        if (operation == Operation::Delete) {
            // One removed ahead is done; any other is deleted here, and its error reported now.
            const int removedAhead = deletes ? deletes->take(index) : AheadDeletes::kNotTried;
            const int rc = removedAhead == NO_ERROR ? NO_ERROR : DeleteOne(walk, source);
            if (rc == ERROR_NO_TRASH) {
                state.itemSucceeded = false;  // the user kept it
            } else if (rc != NO_ERROR) {
                state.lastAnswer = walk.host.message(shell::MSG_DELETE_FAILED, display, rc);
                if (state.lastAnswer == vdl::MBID_CANCEL) state.abort();
                state.itemSucceeded = false;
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

        // A copy at once that found its target there made nothing: that file goes the way of
        // every other.
        std::optional<int> madeAtOnce;
        if (operation == Operation::Copy && CopiedAtOnce(file)) {
            // A copy ahead that failed is made again here: its error is reported in its turn.
            const int madeAhead = ahead ? ahead->take(index) : AheadCopies::kNotTried;
            madeAtOnce = madeAhead == NO_ERROR || madeAhead == ERROR_FILE_EXISTS
                             ? madeAhead
                             : CopyFile(source, state.targetPath, Replace::No, {}, AskToKeepChangedCopy(walk.host, display));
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
            ReportTransferred(walk, operation, display, state.targetPath);
        } else if (state.aborted()) {
            state.itemSucceeded = false;  // stopped part way by Abort: nothing to report
            return;
        } else if (rc == ERROR_CHANGED_WHILE_COPIED) {
            state.itemSucceeded = false;  // asked already; a move keeps its source
        } else if (rc == ERROR_WRITE_PROTECT || rc == ERROR_DISK_FULL) {
            state.itemSucceeded = false;
            if (walk.host.message(shell::MSG_DISK_FULL, display, rc) != vdl::MBID_YES) {
                state.abort();
                return;
            }
        } else if (rc == ERROR_INVALID_NAME || rc == ERROR_FILENAME_EXCED_RANGE) {
            // The files after this one are processed too: stopping here would leave them out
            // of the copy without a word.
            if (walk.ahead) walk.ahead->withdrawAll();  // the name asked for may be one copied ahead
            const bool keptLongName = hasLongName || GetEA(".LONGNAME", source, state.longNameBuffer) > 0;
            InvalidNameRetry(walk, operation, source, file.name, keptLongName ? state.longNameBuffer : file.name, display);
        } else {
            const int answer = walk.host.message(shell::MSG_IO_ERROR_CONFIRM, display, rc);
            if (answer == vdl::MBID_CANCEL) state.abort();
            state.itemSucceeded = false;
            if (operation == Operation::Move) return;
        }
    }
}

}  // namespace

bool InsideOrSame(const std::string& destination, const std::string& directory)
{
    const std::string inside = WithTrailingSlash(directory);
    return WithTrailingSlash(destination).compare(0, inside.size(), inside) == 0;
}

void RemoveMovedTree(Walk& walk, const std::string& directory)
{
    for (const Found& entry : Search(WithTrailingSlash(directory) + "*", kEverything))
        if (entry.directory) RemoveMovedTree(walk, WithTrailingSlash(directory) + entry.name);
    // A directory that still holds files the move did not take stays, with them.
    if (RemoveForGood(directory) == NO_ERROR) walk.host.info("DELETED directory " + directory);
}

bool TriesOneStep(Operation operation, const std::string& path, bool isDirectory, const std::string& destination,
                  const WalkState& state, const WalkOptions& options)
{
    if (!isDirectory) return false;
    if (operation == Operation::Delete) return !state.forceDelete && !options.confirmSubdirectoryDelete;
    if (operation != Operation::Move) return false;
    return !Exists(WithTrailingSlash(destination) + LastComponent(path)) && SameFileSystem(path, destination);
}

ItemResult ProcessItem(Walk& walk, Operation operation, const std::string& path, bool isDirectory,
                       const std::string& destination)
{
    WalkState& state = walk.state;
    ItemResult result;
    state.itemSucceeded = true;
    if (state.aborted()) return result;
    // A link to a directory is copied, moved and deleted as the link: never through it.
    isDirectory = isDirectory && IsRealDirectory(path);
    const bool oneStep = TriesOneStep(operation, path, isDirectory, destination, state, walk.options);
    if (isDirectory && operation != Operation::Delete) {
        std::string target = WithTrailingSlash(destination) + LastComponent(path);
        if (InsideOrSame(destination, path)) {
            // A directory copied into itself would copy its own copy without end.
            walk.host.message(shell::MSG_CREATE_DIRECTORY_FAILED, target, ERROR_ACCESS_DENIED);
            state.itemSucceeded = false;
            return result;
        }
        // Within one file system a directory that is not at the target yet moves in one step.
        if (oneStep && RenameEntry(path, target) == NO_ERROR) {
            walk.host.info("MOVED " + Display(path) + " to " + Display(target));
            result.target = target;
            result.done = true;
            return result;
        }
        struct stat source;
        bool keep = false;
        if (!IsRealDirectory(target)) {
            const int rc = MakeDirectory(target);
            if (rc != NO_ERROR) {
                Trace("DosCreateDir %s RC = %d\n", target.c_str(), rc);
                walk.host.message(shell::MSG_CREATE_DIRECTORY_FAILED, target, rc);
                state.itemSucceeded = false;
                result.endRequest = true;
                return result;
            }
            walk.host.info("CREATED directory " + target);
            keep = TakePermissions(path, target, source);
        }
        DelCpyMovFile(walk, path, operation, WithTrailingSlash(target));
        if (keep) FinishDirectory(target, source);
        if (operation == Operation::Move && !state.aborted()) RemoveMovedTree(walk, path);
        result.target = target;
    } else if (oneStep && MoveToTrash(path) == NO_ERROR) {
        walk.host.info("DELETED directory " + path);
    } else {
        DelCpyMovFile(walk, path, operation, destination);
        result.target = state.targetPath;
    }
    result.done = state.itemSucceeded && !state.aborted();
    return result;
}

}  // namespace ops
