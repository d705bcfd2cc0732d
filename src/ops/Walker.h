// The walkers of the copy, move and delete engine: DelCpyMovFile descends into directories,
// DelCpyMovFileSearch handles the files of one directory. They run on the thread of the
// operation (or the service thread for drops) and reach the user only through an
// OperationHost, so they need no window and tests drive them with a scripted host.
#pragma once
#include <atomic>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace ops {

enum class Operation { Delete = 5000, Move = 5001, Copy = 5002 };
inline constexpr int OP_DELETE = 5000;
inline constexpr int OP_MOVE = 5001;
inline constexpr int OP_COPY = 5002;

// The Overwrite dialog's answers.
enum class OverwriteAnswer { OverWrite, OverWriteAll, Ignore, Cancel };

// Questions and reports of a running request. Implementations run dialogs and message boxes
// on the GUI thread and wait for the answer.
class OperationHost {
public:
    virtual ~OperationHost() = default;
    // ShowOperationMessage: the button pressed (vdl::MBID_*).
    virtual int message(int code, const std::string& pathOrText, long returnCode) = 0;
    // The Overwrite dialog; `target` may be edited.
    virtual OverwriteAnswer overwrite(const std::string& existing, std::string& target) = 0;
    // The Invalid Name dialog; false for Cancel. `target` may be edited.
    virtual bool invalidName(const std::string& existing, std::string& target) = 0;
    // An info-bar message ("COPIED ...").
    virtual void info(const std::string& text) = 0;
    // The current file's copy moved on by a piece (WalkState::currentBytes); a large file
    // calls it between its pieces. `doing` names the file ("COPYING ...").
    virtual void progress(const std::string& doing) { (void)doing; }
    // No trash can hold `path`: true to delete it for good. Asked at most once per request;
    // the answer holds for the rest of it.
    virtual bool deleteWithoutTrash(const std::string& path) = 0;
};

// The setup options the walkers read.
struct WalkOptions {
    bool confirmReplace = true;          // "Confirm on REPLACE"
    bool confirmSubdirectoryDelete = false;  // "Confirm on SUB-DIRECTORY delete"
    bool saveLongNames = false;          // "Save/Restore HPFS long names"
};

// The program-wide operation state of one request. `cancel` is the job's cancel flag: Abort
// (Esc, Stop) and Cancel in a dialog set it from any thread.
struct WalkState {
    explicit WalkState(std::atomic<bool>* cancelFlag = nullptr) : cancel(cancelFlag) {}
    std::atomic<bool>* cancel = nullptr;
    bool itemSucceeded = true;
    int lastAnswer = 6;  // MBID_YES
    int recursionLevel = 0;
    int overwriteMode = 0;  // 0 ask, 1 replace the next one, 2 replace all
    bool forceDelete = false;
    bool confirmReplaceAlways = false;  // a drop into the window the items came from
    // Once the user allowed deleting for good where no trash exists.
    int noTrashAnswer = 0;  // 0 not asked, 6 yes, 7 no
    // The last target written and the long name last read.
    std::string existingPath;
    std::string targetPath;
    std::string longNameBuffer;
    // The number of files the current search returned (decides "Copied " against "COPIED ").
    int filesInSearch = 0;
    // "Yes to All" in a sub-directory question: the rest of the request asks no more.
    bool yesToAll = false;
    // The directories this request made, by (device, inode): a walk never enters one of them,
    // which would copy its own copy without end.
    std::set<std::pair<uint64_t, uint64_t>> madeDirectories;
    // Files of several names (hard links) by (device, inode): the target of the first name
    // copied, which the later names then link to.
    std::map<std::pair<uint64_t, uint64_t>, std::string> linkedTargets;
    // The mount points of the system, read once per request when a tree is to go in one step.
    std::optional<std::vector<std::string>> mountPoints;
    // What the request has done so far: files copied, moved or deleted and their bytes, and
    // the bytes of the file being copied now.
    uint64_t filesDone = 0;
    uint64_t bytesDone = 0;
    uint64_t currentBytes = 0;

    bool aborted() const { return cancel && cancel->load(); }
    void abort()
    {
        if (cancel) cancel->store(true);
    }
};

class CopyAheadScope;
}  // namespace ops
namespace platform {
class PathAnchors;
}
namespace ops {

struct Walk {
    OperationHost& host;
    WalkState& state;
    WalkOptions options;
    // The copies made ahead on worker threads during a tree copy (set by the walker itself).
    CopyAheadScope* ahead = nullptr;
    // The directories the walk works in, held open (set by the walker itself).
    platform::PathAnchors* anchors = nullptr;
};

// `sourceSpec`: a file, a directory (itself with all it holds) or a directory followed by
// "/*". `targetDir` ends with '/' (unused by a delete). `newName`, when not empty, is the
// name a single file is stored under.
void DelCpyMovFile(Walk& walk, const std::string& sourceSpec, Operation operation, const std::string& targetDir,
                   const std::string& newName = {});

// Every file (no directory) matching `sourceSpec`; `subPath` goes between `targetDir` and each
// name.
void DelCpyMovFileSearch(Walk& walk, const std::string& sourceSpec, Operation operation, const std::string& subPath,
                         const std::string& targetDir, const std::string& newName = {});

// One selected item of a request (the operation thread's per-item step). A directory item of
// a copy or move gets its target directory under `destination` (created when missing, reused
// when there), then its tree; a move then removes the source directories it emptied, and only
// those: a file the move did not take stays where it was. An ordinary delete of a directory
// moves it to the trash whole unless each sub-directory is to be confirmed.
struct ItemResult {
    bool done = false;     // ItemSucceeded and not aborted: the windows follow
    std::string target;    // the file's TargetPath, or the target directory
    bool endRequest = false;  // a selected directory's target could not be made
};
ItemResult ProcessItem(Walk& walk, Operation operation, const std::string& path, bool isDirectory,
                       const std::string& destination);

// Whether ProcessItem tries the item in one step: a directory moved within its file system to a
// place where nothing of its name is yet (one rename), or a directory deleted to the trash whole
// (one rename into it). Such items have no files to count beforehand.
bool TriesOneStep(Operation operation, const std::string& path, bool isDirectory, const std::string& destination,
                  const WalkState& state, const WalkOptions& options);

// Whether a file system is mounted somewhere below `directory`: such a tree is never renamed
// in one step (the mount would go along).
bool MountInside(const std::string& directory, const std::vector<std::string>& mountPoints);

// True when `destination` is `directory` itself or lies inside it.
bool InsideOrSame(const std::string& destination, const std::string& directory);

// The typed text form of an extended attribute value: FD FF, length word, text.
std::string EncodeAsciiEa(const std::string& text);
// The text of a typed EAT_ASCII value, or nothing when it is not one.
bool DecodeAsciiEa(const std::string& value, std::string& text);

// GetEA: the length of the attribute's text (at most 259 bytes kept in `buffer`), 0 when the
// file has none or it cannot be read. Names compare ignoring case.
int GetEA(const std::string& attributeName, const std::string& path, std::string& buffer);
// SetEA: writes one EAT_ASCII attribute; the system's return code.
int SetEA(const std::string& path, const std::string& attributeName, const std::string& text);

// Whether a name fits the 8.3 form (name part at most 8, extension with its dot at most 4).
bool FitsEightDotThree(const std::string& name);

}  // namespace ops
