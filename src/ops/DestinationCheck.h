// What OK in the Copy/Move Destination dialog does with the typed path: an existing directory
// is taken, a missing last component is created, anything else is refused. The path is looked
// at off the GUI thread, its drive first asked within the drive time limit.
#pragma once
#include <string>
#include <vector>

namespace ops {

enum class DestinationOutcome {
    Exists,        // an existing directory
    NotReady,      // the drive did not answer in time (or has no medium)
    Created,       // the last component was missing and has been made
    CreateFailed,  // the last component was missing and could not be made (rc)
    Failed,        // any other failure, among them a missing directory above the last (rc)
};

struct DestinationCheck {
    DestinationOutcome outcome = DestinationOutcome::Failed;
    int rc = 0;  // the system's return code of CreateFailed and Failed
};

// The mount point among `mountPoints` whose text holds `path` (the longest one), or "/".
// Asks nothing of the file system, which may not answer.
std::string MountPointOfPathText(const std::vector<std::string>& mountPoints, const std::string& path);

// Any thread but the GUI thread. `path` is absolute, without a trailing '/' unless it is "/";
// `mountPoint` is its drive, probed first.
DestinationCheck CheckDestination(const std::string& path, const std::string& mountPoint);

}  // namespace ops
