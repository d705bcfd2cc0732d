// Drives on Linux: the mounted file systems a user works with, numbered 1..n in mount-table
// order with "/" first. The drive of a path is the mount that holds it (st_dev).
#pragma once
#include "platform/DriveKinds.h"
#include "platform/DriveSpace.h"
#include "platform/MountTable.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace platform {

struct Drive {
    int number = 0;            // 1..n
    std::string mountPoint;
    std::string device;        // the mount table's source
    std::string fsType;        // the file-system name
    int kind = DRIVE_NONE;
    std::string label;         // empty when the volume has none, and on network drives
    uint64_t total = 0;
    uint64_t free = 0;
    dev_t dev = 0;             // from the mount table
    bool figuresKnown = false; // total and free were read
};

bool IsNetworkFileSystem(const std::string& fsType, const std::string& source = {});

// The kind from the file-system type and the device: network 4, optical 5, else 3 when the
// medium is removable, else 1; 0 for a pseudo file system.
int QueryDriveType(const std::string& fsType, const std::string& device, bool removableMedium = false);
// The same, asking sysfs whether the drive's block device is removable.
int QueryDriveType(const Drive& drive);

// Whether sysfs calls the block device removable, or finds it on a USB bus. The device is
// found by its device number (/sys/dev/block/M:m), else by the device file's name; a
// partition answers for its disk.
bool IsRemovableBlockDevice(dev_t dev, const std::string& device, const std::string& sysRoot = "/sys");

// Whether a mount-table entry is a drive at all (pseudo file systems and system places are not).
bool IsDriveMount(const MountEntry& entry);

// udev's \xHH escapes in /dev/disk/by-* names.
std::string DecodeUdevName(std::string_view name);
// Volume labels by the device number of the block device their link points at.
std::map<dev_t, std::string> ReadDiskLabels(const std::string& directory = "/dev/disk/by-label");

// What DrivesFromMountTable asks beyond the table; only local drives are probed.
struct DriveProbes {
    std::function<bool(const MountEntry&)> removable;
    std::function<std::string(const MountEntry&)> label;
};
// sysfs and /dev/disk/by-label of this machine (labels read once, when called).
DriveProbes SystemDriveProbes();

// The drives of a mount table: over-mounted entries and entries that are not drives left out,
// "/" first, then table order; a file system mounted again (bind mounts) keeps its first mount.
std::vector<Drive> DrivesFromMountTable(const std::vector<MountEntry>& entries, const DriveProbes& probes);

// Reads total and free within the limit; figuresKnown says whether they arrived.
void ReadDriveFigures(Drive& drive, std::chrono::milliseconds limit = DriveTimeLimit());

enum class DriveFigures { Skip, Read };
// The drives of this machine. Figures are read only when asked, so that listing never
// touches a slow medium; each drive's query waits at most 'limit'.
std::vector<Drive> ListDrives(DriveFigures figures = DriveFigures::Skip,
                              std::chrono::milliseconds limit = DriveTimeLimit());

// The number of the drive holding the path: by st_dev, else (the path cannot be examined, or
// its device is not among the drives) the drive with the longest mount point containing it;
// 0 when none does.
int DriveNumberOfPath(const std::vector<Drive>& drives, const std::string& path);
// The same from the text alone (the longest mount point containing the path): never asks the
// file system, so it cannot block on a dead one.
int DriveNumberOfPathText(const std::vector<Drive>& drives, const std::string& path);

// Both paths exist and lie on the same device.
bool SameDrive(const std::string& a, const std::string& b);

}  // namespace platform
