/*
 * Settles what a typed destination path leads to. MountPointOfPathText picks the drive from the
 * text alone; CheckDestination then probes that drive, looks the path up and makes the directory
 * if it is missing. The lookup may block, so it belongs on a worker thread.
 */
#include "ops/DestinationCheck.h"

#include "platform/DriveSpace.h"
#include "platform/FileService.h"
#include "platform/ReturnCodes.h"
#include "platform/Trace.h"

#include <cerrno>
#include <sys/stat.h>

namespace ops {

namespace {

// Compares whole components: "/mnt/a" holds "/mnt/a/b" but not "/mnt/ab", whose next character is
// no '/'.
bool Holds(const std::string& mountPoint, const std::string& path)
{
    // The general test would fail here: in "/home" the character after "/" is 'h'.
    if (mountPoint == "/") return !path.empty() && path.front() == '/';
    return path.compare(0, mountPoint.size(), mountPoint) == 0 &&
           (path.size() == mountPoint.size() || path[mountPoint.size()] == '/');
}

}  // namespace

std::string MountPointOfPathText(const std::vector<std::string>& mountPoints, const std::string& path)
{
    std::string best = "/";
    for (const std::string& m : mountPoints)
        if (m.size() > best.size() && Holds(m, path)) best = m;
    return best;
}

DestinationCheck CheckDestination(const std::string& path, const std::string& mountPoint)
{
    // The outcome starts as Failed, so returns that set only `rc` report Failed.
    DestinationCheck out;
    if (path.empty() || path.front() != '/') {
        out.rc = platform::ERROR_PATH_NOT_FOUND;
        return out;
    }
    // The time-limited space query is the probe: a drive that does not answer would hold the
    // lookup, and the thread asking, for as long as it hangs.
    const platform::DriveSpace space = platform::QueryDriveSpace(mountPoint);
    // Any other query failure goes on to stat(), whose code is then the one reported.
    if (!space.answered && space.rc == platform::ERROR_NOT_READY) {
        out.outcome = DestinationOutcome::NotReady;
        return out;
    }
    struct stat st {};
    int rc = platform::NO_ERROR;
    if (stat(path.c_str(), &st) != 0) rc = platform::ReturnCodeForPath(errno, path);
    else if (!S_ISDIR(st.st_mode)) rc = platform::ReturnCodeFromErrno(ENOTDIR, platform::ErrnoContext::Path);
    platform::Trace("DosQueryPathInfo %s  RC = %d\n", path.c_str(), rc);
    if (rc == platform::NO_ERROR) {
        out.outcome = DestinationOutcome::Exists;
        return out;
    }
    if (rc == platform::ERROR_NOT_READY || rc == platform::ERROR_DISK_CHANGE) {
        out.outcome = DestinationOutcome::NotReady;
        return out;
    }
    // Only this code leads on to creating the directory.
    if (rc != platform::ERROR_FILE_NOT_FOUND) {
        out.rc = rc;
        return out;
    }
    out.rc = platform::MakeDirectory(path).rc();
    if (out.rc != platform::NO_ERROR) {
        platform::Trace("DosCreateDir %s RC = %d\n", path.c_str(), out.rc);
        out.outcome = DestinationOutcome::CreateFailed;
        return out;
    }
    out.outcome = DestinationOutcome::Created;
    return out;
}

}  // namespace ops
