/*
 * Turns the mount table into a numbered list of drives and finds which of them holds a path.
 * ListDrives hands the table and the system's probes to DrivesFromMountTable, which drops hidden,
 * system and repeated mounts, classifies the rest through QueryDriveType and numbers them; space
 * figures follow if asked for. Classification goes by file-system type and device name, and asks
 * sysfs whether a medium is removable. Network mounts are recognised from text alone, which lets
 * them skip the device probes. The path lookups search a list the caller already holds, so a
 * number has meaning within that list.
 */
#include "platform/Drives.h"

#include "platform/PathText.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <set>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace platform {

namespace {

bool StartsWith(std::string_view text, std::string_view prefix)
{
    // substr clamps to the end of the text, so a text shorter than the prefix compares unequal
    // instead of failing.
    return text.substr(0, prefix.size()) == prefix;
}

// "/run" holds "/run" and "/run/x", not "/runner".
bool IsUnder(std::string_view path, std::string_view dir)
{
    // The root ends in a slash itself: the test below would look for a second one, and "/home" has
    // 'h' at index 1.
    if (dir == "/") return !path.empty() && path[0] == '/';
    return StartsWith(path, dir) && (path.size() == dir.size() || path[dir.size()] == '/');
}

// Kernel interfaces and bookkeeping file systems: never something a user keeps files on.
const std::set<std::string, std::less<>> kPseudoTypes = {
    "proc", "sysfs", "cgroup", "cgroup2", "devpts", "devtmpfs", "mqueue", "debugfs", "tracefs",
    "securityfs", "pstore", "bpf", "configfs", "fusectl", "hugetlbfs", "autofs", "binfmt_misc",
    "efivarfs", "rpc_pipefs", "nsfs", "selinuxfs", "smackfs", "apparmorfs", "nfsd", "fuse.gvfsd-fuse", "fuse.portal", "fuse.xdg-document-portal", "fuse.lxcfs",
    "fuse.snapfuse",
};

const std::set<std::string, std::less<>> kNetworkTypes = {
    "nfs", "nfs4", "cifs", "smb3", "smbfs", "ncpfs", "9p", "ceph", "glusterfs", "davfs", "afs",
    "coda", "lustre", "orangefs", "pvfs2", "beegfs", "gpfs",
};

// FUSE drivers that reach a file system over the network (type "fuse.<name>").
const std::set<std::string, std::less<>> kNetworkFuseTypes = {
    "sshfs", "rclone", "s3fs", "gcsfuse", "goofys", "curlftpfs", "httpfs", "httpdirfs", "davfs",
    "davfs2", "glusterfs", "ceph", "ceph-fuse", "cephfs", "smbnetfs", "fusesmb", "afpfs",
    "afpfs-ng", "wdfs", "moosefs", "mfs", "lizardfs", "blobfuse", "blobfuse2", "juicefs",
    "seaweedfs", "ossfs", "cvmfs", "gdrivefs", "google-drive-ocamlfuse", "onedriver",
};

bool IsOpticalDevice(const std::string& device)
{
    // Prefixes, so that numbered devices such as "/dev/sr0" match as well.
    for (const char* prefix : {"/dev/sr", "/dev/scd", "/dev/cdrom", "/dev/dvd", "/dev/cdrw", "/dev/dvdrw"})
        if (StartsWith(device, prefix)) return true;
    return false;
}

std::string RealPath(const std::string& path)
{
    char buffer[PATH_MAX];
    // An empty result stands for failure, such as a path that does not exist; callers test for it.
    return realpath(path.c_str(), buffer) ? std::string(buffer) : std::string();
}

std::string Basename(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool Exists(const std::string& path)
{
    struct stat st {};
    return stat(path.c_str(), &st) == 0;
}

bool FileStartsWithOne(const std::string& path)
{
    std::ifstream file(path);
    char c = 0;
    return file.get(c) && c == '1';
}

// The sysfs directory of the block device, links resolved.
std::string SysfsBlockDirectory(dev_t dev, const std::string& device, const std::string& sysRoot)
{
    // Major number 0 marks an anonymous device, which has no entry under dev/block.
    if (major(dev) != 0) {
        const std::string byNumber = RealPath(sysRoot + "/dev/block/" + std::to_string(major(dev)) + ":" +
                                              std::to_string(minor(dev)));
        if (!byNumber.empty()) return byNumber;
    }
    // FUSE block file systems (ntfs-3g) and btrfs report an anonymous device number.
    if (!StartsWith(device, "/dev/")) return {};
    // sysfs lists devices by kernel name, so a link such as /dev/mapper/home has to be resolved
    // first, say to /dev/dm-0. If that fails, the name is tried as it stands.
    const std::string resolved = RealPath(device);
    return RealPath(sysRoot + "/class/block/" + Basename(resolved.empty() ? device : resolved));
}

bool IsOnUsb(const std::string& sysfsPath)
{
    // A bus directory is "/usb" followed by a digit: ".../usb2/2-1/..." matches, while "/usbmisc"
    // does not and the search goes on behind it.
    for (size_t at = sysfsPath.find("/usb"); at != std::string::npos; at = sysfsPath.find("/usb", at + 1)) {
        const size_t next = at + 4;
        if (next < sysfsPath.size() && sysfsPath[next] >= '0' && sysfsPath[next] <= '9') return true;
    }
    return false;
}

// The block device's number: the device file's, else the mount table's.
dev_t BlockDeviceOf(const MountEntry& entry)
{
    // Labels are keyed by st_rdev of the device file. For a FUSE block file system or btrfs the
    // table holds an anonymous number that would find no label, hence the device file comes first.
    struct stat st {};
    if (StartsWith(entry.source, "/dev/") && stat(entry.source.c_str(), &st) == 0 && S_ISBLK(st.st_mode))
        return st.st_rdev;
    return entry.dev;
}

std::string OptionValue(const std::string& options, std::string_view name)
{
    size_t start = 0;
    // After the last option start becomes size + 1, which ends the loop.
    while (start <= options.size()) {
        size_t end = options.find(',', start);
        if (end == std::string::npos) end = options.size();
        const std::string_view option = std::string_view(options).substr(start, end - start);
        // The '=' must follow the name directly: "subvol" does not match "subvolid=256", while
        // "subvolid" does and yields "256".
        if (StartsWith(option, name) && option.size() > name.size() && option[name.size()] == '=')
            return std::string(option.substr(name.size() + 1));
        start = end + 1;
    }
    return {};
}

// btrfs subvolumes share the mount table's device number but are separate trees, not binds.
std::string SameFileSystemKey(const MountEntry& entry)
{
    // For example "8:1", or "0:45/256" for btrfs subvolume 256. Entries with equal keys count as
    // one file system.
    std::string key = std::to_string(entry.major) + ":" + std::to_string(entry.minor);
    if (entry.fsType == "btrfs") key += "/" + OptionValue(entry.superOptions, "subvolid");
    return key;
}

}  // namespace

bool IsNetworkFileSystem(const std::string& fsType, const std::string& source)
{
    if (kNetworkTypes.count(fsType)) return true;
    // The driver name follows the first dot: "fuse.sshfs" is looked up as "sshfs".
    if (StartsWith(fsType, "fuse.") || StartsWith(fsType, "fuseblk."))
        return kNetworkFuseTypes.count(fsType.substr(fsType.find('.') + 1)) > 0;
    // Old FUSE mounts name the driver in the source: "sshfs#user@host:/dir".
    if (fsType == "fuse") {
        const size_t hash = source.find('#');
        return hash != std::string::npos && kNetworkFuseTypes.count(source.substr(0, hash)) > 0;
    }
    return false;
}

int QueryDriveType(const std::string& fsType, const std::string& device, bool removableMedium)
{
    // The order decides where several cases apply: a network type wins over an optical device
    // name, and a disc in a USB drive stays optical though its medium is removable.
    if (kPseudoTypes.count(fsType)) return DRIVE_NONE;
    if (IsNetworkFileSystem(fsType, device)) return DRIVE_REMOTE;
    if (fsType == "iso9660" || fsType == "udf" || IsOpticalDevice(device)) return DRIVE_CDROM;
    return removableMedium ? DRIVE_REMOVABLE : DRIVE_FIXED;
}

int QueryDriveType(const Drive& drive)
{
    // Asked before anything else, so that a network drive costs no realpath or sysfs access.
    if (IsNetworkFileSystem(drive.fsType, drive.device)) return DRIVE_REMOTE;
    // The resolved name lets a link to /dev/sr0 be recognised as optical.
    const std::string resolved = StartsWith(drive.device, "/dev/") ? RealPath(drive.device) : std::string();
    const std::string& device = resolved.empty() ? drive.device : resolved;
    return QueryDriveType(drive.fsType, device, IsRemovableBlockDevice(drive.dev, device));
}

bool IsRemovableBlockDevice(dev_t dev, const std::string& device, const std::string& sysRoot)
{
    const std::string path = SysfsBlockDirectory(dev, device, sysRoot);
    if (path.empty()) return false;
    // The "removable" file belongs to the whole disk. A partition's directory contains a file
    // "partition" and lies inside the disk's: .../sdb/sdb1 leads to .../sdb.
    const std::string disk = Exists(path + "/partition") ? ParentDirectory(path) : path;
    // USB hard disks commonly report 0 in "removable", so the bus is checked too.
    return FileStartsWithOne(disk + "/removable") || IsOnUsb(path);
}

bool IsDriveMount(const MountEntry& entry)
{
    const std::string& type = entry.fsType;
    const std::string& where = entry.mountPoint;
    if (kPseudoTypes.count(type)) return false;
    // The kernel's and the system's own places; removable media mounted by udisks are the exception.
    for (const char* system : {"/proc", "/sys", "/dev", "/run"})
        if (IsUnder(where, system) && !(IsUnder(where, "/run/media") && where != "/run/media")) return false;
    // Snap packages are read-only images, one mount per package revision.
    if (type == "squashfs" && (IsUnder(where, "/snap") || IsUnder(where, "/var/lib/snapd"))) return false;
    // Container layers; an overlay root (live systems, containers) is the user's only disk.
    if (type == "overlay") return where == "/";
    // Memory file systems are drives only where the user puts files: the temporary
    // directories and mounts the user made under /mnt or /media.
    if (type == "tmpfs" || type == "ramfs")
        return where == "/tmp" || where == "/var/tmp" || IsUnder(where, "/mnt") || IsUnder(where, "/media");
    // Unknown types count as drives, so a new file system needs no entry here.
    return true;
}

std::string DecodeUdevName(std::string_view name)
{
    auto hex = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    std::string out;
    out.reserve(name.size());
    for (size_t i = 0; i < name.size(); ++i) {
        // The bound keeps both digits inside the name. An incomplete or malformed escape is copied
        // unchanged.
        if (name[i] == '\\' && i + 3 < name.size() && name[i + 1] == 'x' && hex(name[i + 2]) >= 0 &&
            hex(name[i + 3]) >= 0) {
            // "My\x20Disk" gives 2 * 16 + 0 = 32, a space; the loop then skips the remaining three
            // characters.
            out += static_cast<char>(hex(name[i + 2]) * 16 + hex(name[i + 3]));
            i += 3;
            continue;
        }
        out += name[i];
    }
    return out;
}

std::map<dev_t, std::string> ReadDiskLabels(const std::string& directory)
{
    std::map<dev_t, std::string> labels;
    DIR* dir = opendir(directory.c_str());
    // A missing directory simply means no labels.
    if (!dir) return labels;
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        struct stat st {};
        // stat follows the link to the device node, whose own number is st_rdev; st_dev would be
        // that of the file system holding /dev. If two links reach one device, emplace keeps the
        // first.
        if (stat((directory + "/" + name).c_str(), &st) == 0 && S_ISBLK(st.st_mode))
            labels.emplace(st.st_rdev, DecodeUdevName(name));
    }
    closedir(dir);
    return labels;
}

DriveProbes SystemDriveProbes()
{
    DriveProbes probes;
    probes.removable = [](const MountEntry& entry) { return IsRemovableBlockDevice(entry.dev, entry.source); };
    // The lambda owns its map, so the probes stay usable after this function returns, but labels
    // changed later are not noticed.
    probes.label = [labels = ReadDiskLabels()](const MountEntry& entry) {
        const auto it = labels.find(BlockDeviceOf(entry));
        return it == labels.end() ? std::string() : it->second;
    };
    return probes;
}

std::vector<Drive> DrivesFromMountTable(const std::vector<MountEntry>& entries, const DriveProbes& probes)
{
    // A later mount on the same place hides the earlier one.
    std::map<std::string, size_t> visible;
    // The last index per mount point wins: with "/mnt" at 1 and 2, entry 1 is dropped. All entries
    // take part, so even a mount that is no drive hides the one beneath it.
    for (size_t i = 0; i < entries.size(); ++i) visible[entries[i].mountPoint] = i;

    // Pointers into entries, which must stay unchanged while they are used.
    std::vector<const MountEntry*> mounts;
    for (size_t i = 0; i < entries.size(); ++i)
        if (visible[entries[i].mountPoint] == i && IsDriveMount(entries[i])) mounts.push_back(&entries[i]);
    // Being first gives "/" number 1, and lets it win over a bind mount of the same file system
    // listed earlier. The stable form keeps the others in table order.
    std::stable_partition(mounts.begin(), mounts.end(), [](const MountEntry* m) { return m->mountPoint == "/"; });

    std::vector<Drive> drives;
    std::set<std::string> seen;
    for (const MountEntry* m : mounts) {
        if (!seen.insert(SameFileSystemKey(*m)).second) continue;
        Drive drive;
        drive.mountPoint = m->mountPoint;
        drive.device = m->source;
        drive.fsType = m->fsType;
        drive.dev = m->dev;
        const bool network = IsNetworkFileSystem(m->fsType, m->source);
        const bool removable = !network && probes.removable && probes.removable(*m);
        drive.kind = QueryDriveType(m->fsType, m->source, removable);
        if (drive.kind == DRIVE_NONE) continue;
        if (!network && probes.label) drive.label = probes.label(*m);
        // Counted from the drives already accepted, so skipped mounts leave no gaps.
        drive.number = static_cast<int>(drives.size()) + 1;
        drives.push_back(std::move(drive));
    }
    return drives;
}

void ReadDriveFigures(Drive& drive, std::chrono::milliseconds limit)
{
    const DriveSpace space = QueryDriveSpace(drive.mountPoint, limit);
    drive.figuresKnown = space.answered;
    // Zeroed when unanswered, so a refreshed drive does not keep old figures.
    drive.total = space.answered ? space.total : 0;
    drive.free = space.answered ? space.free : 0;
}

std::vector<Drive> ListDrives(DriveFigures figures, std::chrono::milliseconds limit)
{
    std::vector<Drive> drives = DrivesFromMountTable(ReadMountTable(), SystemDriveProbes());
    // Drives are asked one after another, so waits add up: three hanging mounts at 2000 ms can
    // take 6 seconds.
    if (figures == DriveFigures::Read)
        for (Drive& drive : drives) ReadDriveFigures(drive, limit);
    return drives;
}

int DriveNumberOfPath(const std::vector<Drive>& drives, const std::string& path)
{
    struct stat st {};
    // This stat has no time limit and can block on a dead mount; callers that must not wait use
    // DriveNumberOfPathText.
    if (stat(path.c_str(), &st) == 0)
        for (const Drive& drive : drives)
            if (drive.dev == st.st_dev) return drive.number;
    return DriveNumberOfPathText(drives, path);
}

int DriveNumberOfPathText(const std::vector<Drive>& drives, const std::string& path)
{
    int number = 0;
    size_t longest = 0;
    // With "/" and "/mnt/usb" in the list, "/mnt/usb/a" lies under both and the longer one wins;
    // on equal length the earlier drive stays. Links are not resolved, and a relative path gives
    // 0.
    for (const Drive& drive : drives)
        if (IsUnder(path, drive.mountPoint) && (number == 0 || drive.mountPoint.size() > longest)) {
            number = drive.number;
            longest = drive.mountPoint.size();
        }
    return number;
}

bool SameDrive(const std::string& a, const std::string& b)
{
    struct stat sa {}, sb {};
    // A failed stat gives false, so false does not prove that the drives differ.
    return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev;
}

}  // namespace platform
