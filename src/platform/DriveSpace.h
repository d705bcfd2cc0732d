// Size and free space of a mounted file system, asked without risking the caller's thread:
// statvfs on a dead network mount can block for minutes.
#pragma once
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

namespace platform {

struct DriveSpace {
    uint64_t total = 0;     // f_blocks * f_frsize
    uint64_t free = 0;      // f_bavail * f_frsize: what an ordinary user may still write
    bool answered = false;  // the figures are valid
    int rc = 0;             // the system's return code when not answered (ERROR_NOT_READY on time-out)
};

inline constexpr std::chrono::milliseconds kDriveSpaceLimit{2000};
// The drive time limit: how long a space query, a directory read or a mount query may wait
// for one system call before the drive counts as not ready. kDriveSpaceLimit unless set
// (tests shorten it).
std::chrono::milliseconds DriveTimeLimit();
void SetDriveTimeLimit(std::chrono::milliseconds limit);
// Distinct mount points whose queries may hang at once; more queries are refused.
inline constexpr int kMaxRunningDriveSpaceQueries = 16;

// statvfs on the calling thread.
DriveSpace StatDriveSpace(const std::string& path);

// Runs the probe on a worker and waits at most 'limit'. A worker that does not finish in time
// keeps running on its own; while it runs, further queries for the same mount point return at
// once unanswered, so a hanging mount holds one thread, not one per refresh.
// `abandon` (polled a few times a second) ends the wait early, unanswered (a shutdown).
DriveSpace QueryDriveSpace(const std::string& mountPoint, std::chrono::milliseconds limit = DriveTimeLimit(),
                           const std::function<bool()>& abandon = {});

// Replaces StatDriveSpace for the workers started from now on (tests); an empty probe restores it.
using DriveSpaceProbe = std::function<DriveSpace(const std::string& mountPoint)>;
void SetDriveSpaceProbe(DriveSpaceProbe probe);

// Workers that have not yet finished.
int RunningDriveSpaceQueries();

}  // namespace platform
