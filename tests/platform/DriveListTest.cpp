/*
 * Checks how mounted file systems become the numbered list of drives. Fixed mount tables go
 * through ParseMountInfo and DrivesFromMountTable with fake probes, and an imitation of sysfs
 * answers whether a disk is removable, so these results do not depend on the machine. Further
 * tests cover labels and the way from a path to its drive. The last ones ask the running system,
 * comparing its figures with df and, where mounting is allowed, looking for a freshly mounted
 * image.
 */
#include "platform/Drives.h"
#include "platform/DataPaths.h"
#include "platform/PathText.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <set>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

using platform::Drive;
using platform::DriveProbes;
using platform::MountEntry;
using namespace platform;

// A desktop; "/" need not come first in the table.
const char kDesktopTable[] =
    "22 25 0:21 / /proc rw,nosuid,nodev,noexec,relatime shared:12 - proc proc rw\n"
    "23 25 0:22 / /sys rw,nosuid,nodev,noexec,relatime shared:2 - sysfs sysfs rw\n"
    "30 25 259:1 / /boot/efi rw,relatime shared:30 - vfat /dev/nvme0n1p1 rw,fmask=0077,codepage=437\n"
    "25 1 259:2 / / rw,relatime shared:1 - ext4 /dev/nvme0n1p2 rw,errors=remount-ro\n"
    "24 25 0:5 / /dev rw,nosuid,relatime shared:8 - devtmpfs udev rw,size=8000000k,mode=755\n"
    "26 23 0:26 / /sys/fs/cgroup rw,nosuid,nodev,noexec,relatime shared:4 - cgroup2 cgroup2 rw\n"
    "41 26 0:39 / /sys/fs/cgroup/cpu rw,relatime - cgroup cgroup rw,cpu\n"
    "27 24 0:25 / /dev/pts rw,nosuid,noexec,relatime shared:3 - devpts devpts rw,gid=5,mode=620\n"
    "42 24 0:40 / /dev/shm rw,nosuid,nodev shared:9 - tmpfs tmpfs rw\n"
    "28 25 0:27 / /run rw,nosuid,nodev,noexec,relatime shared:5 - tmpfs tmpfs rw,size=1600000k,mode=755\n"
    "29 25 0:28 / /tmp rw,nosuid,nodev shared:14 - tmpfs tmpfs rw\n"
    "31 28 0:45 / /run/user/1000 rw,nosuid,nodev,relatime shared:400 - tmpfs tmpfs rw,mode=700,uid=1000\n"
    "32 31 0:46 / /run/user/1000/gvfs rw,nosuid,nodev,relatime shared:410 - fuse.gvfsd-fuse gvfsd-fuse rw\n"
    "33 28 8:17 / /run/media/user/MY\\040STICK rw,nosuid,nodev,relatime shared:500 - vfat /dev/sdb1 rw,uid=1000\n"
    "34 25 0:50 / /home/user/nfs rw,relatime shared:510 - nfs4 server:/export rw,vers=4.2\n"
    "35 25 0:51 / /home/user/remote rw,nosuid,nodev,relatime shared:520 - fuse.sshfs user@host:/home/user rw\n"
    "36 28 11:0 / /run/media/user/DVD_VIDEO ro,nosuid,nodev,relatime shared:530 - iso9660 /dev/sr0 ro\n"
    "37 25 259:2 /home/user/projects /srv/projects rw,relatime shared:1 - ext4 /dev/nvme0n1p2 rw\n"
    "38 25 7:3 / /snap/core/123 ro,nodev,relatime shared:600 - squashfs /dev/loop3 ro\n"
    "39 25 0:60 / /var/lib/docker/overlay2/abc/merged rw,relatime - overlay overlay rw,lowerdir=/l\n"
    "40 25 0:61 / /proc/sys/fs/binfmt_misc rw,relatime - binfmt_misc binfmt_misc rw\n";

// Stands in for questions to the hardware. It answers by the source of a mount and records each
// question, so a test can also prove what was not asked. The label for "server:/export" would show
// up in the drive list if a network drive were probed.
struct FakeProbes {
    std::set<std::string> removable{"/dev/sdb1", "/dev/sr0"};
    std::map<std::string, std::string> labels{{"/dev/sdb1", "MY STICK"}, {"/dev/nvme0n1p1", "EFI"},
                                              {"server:/export", "not asked"}};
    std::vector<std::string> asked;  // sources any probe was called for

    // The returned functions hold a pointer to this object, so it must outlive them.
    DriveProbes probes()
    {
        DriveProbes p;
        p.removable = [this](const MountEntry& e) {
            asked.push_back(e.source);
            return removable.count(e.source) > 0;
        };
        p.label = [this](const MountEntry& e) {
            asked.push_back(e.source);
            const auto it = labels.find(e.source);
            // A source without a label gives an empty string, which leaves the drive's label
            // empty.
            return it == labels.end() ? std::string() : it->second;
        };
        return p;
    }
};

// Of the table's mounts seven remain: "/" moves to the front and the others keep the table's
// order. Kernel file systems, the tmpfs mounts under /run, the snap image and the container
// overlay drop out. So does /srv/projects, which shows a directory of the root disk a second time
// under the same device number, 259:2.
TEST(PlatformDriveListTest, DesktopTableGivesTheUsersDrivesInOrder)
{
    FakeProbes fake;
    const std::vector<Drive> drives = DrivesFromMountTable(ParseMountInfo(kDesktopTable), fake.probes());
    const struct {
        // The table writes the space in a mount point as \040, and the drive must carry it
        // decoded.
        const char* mountPoint;
        const char* device;
        const char* fsType;
        int kind;
        const char* label;
    } expected[] = {
        {"/", "/dev/nvme0n1p2", "ext4", DRIVE_FIXED, ""},
        {"/boot/efi", "/dev/nvme0n1p1", "vfat", DRIVE_FIXED, "EFI"},
        {"/tmp", "tmpfs", "tmpfs", DRIVE_FIXED, ""},
        {"/run/media/user/MY STICK", "/dev/sdb1", "vfat", DRIVE_REMOVABLE, "MY STICK"},
        {"/home/user/nfs", "server:/export", "nfs4", DRIVE_REMOTE, ""},
        {"/home/user/remote", "user@host:/home/user", "fuse.sshfs", DRIVE_REMOTE, ""},
        {"/run/media/user/DVD_VIDEO", "/dev/sr0", "iso9660", DRIVE_CDROM, ""},
    };
    // Stops the test on a wrong count, since the loop indexes both lists.
    ASSERT_EQ(drives.size(), std::size(expected));
    for (size_t i = 0; i < drives.size(); ++i) {
        SCOPED_TRACE(expected[i].mountPoint);
        // Numbers start at 1 and follow the final order, not the position in the table.
        EXPECT_EQ(drives[i].number, static_cast<int>(i) + 1);
        EXPECT_EQ(drives[i].mountPoint, expected[i].mountPoint);
        EXPECT_EQ(drives[i].device, expected[i].device);
        EXPECT_EQ(drives[i].fsType, expected[i].fsType);
        EXPECT_EQ(drives[i].kind, expected[i].kind);
        EXPECT_EQ(drives[i].label, expected[i].label);
        // Parsing a table measures no disk, so total and free are not filled in yet.
        EXPECT_FALSE(drives[i].figuresKnown);
    }
    // The device number comes from the table's "259:2" field.
    EXPECT_EQ(drives[0].dev, makedev(259, 2));
    // Network drives are never probed: a dead server must not stall the listing.
    for (const std::string& source : fake.asked) {
        EXPECT_NE(source, "server:/export");
        EXPECT_NE(source, "user@host:/home/user");
    }
}

TEST(PlatformDriveListTest, StackedMountsSubvolumesAndOverlayRoot)
{
    // Three lines vanish for reasons of their own: /mnt/home-again shows the subvolume /@home
    // again, already listed as /home, and the tmpfs mounts on /var/cache/x and /run/media are no
    // places for a user's files, unlike the one on /mnt/scratch.
    const char table[] =
        // An overlay root (live system, container) is the disk; the lower "/" is hidden by it.
        "1 0 8:1 / / rw - ext4 /dev/sda1 rw\n"
        "2 1 0:30 / / rw - overlay overlay rw,lowerdir=/a\n"
        // /data mounted twice: the later mount hides the earlier one.
        "3 2 8:2 / /data rw - ext4 /dev/sda2 rw\n"
        "4 3 8:3 / /data rw - xfs /dev/sda3 rw\n"
        // btrfs subvolumes share the table's device number and are separate drives.
        "5 2 0:40 /@home /home rw - btrfs /dev/sdb1 rw,subvolid=257,subvol=/@home\n"
        "6 2 0:40 /@srv /srv rw - btrfs /dev/sdb1 rw,subvolid=258,subvol=/@srv\n"
        "7 2 0:40 /@home /mnt/home-again rw - btrfs /dev/sdb1 rw,subvolid=257,subvol=/@home\n"
        "8 2 0:41 / /mnt/scratch rw - tmpfs tmpfs rw\n"
        "9 2 0:42 / /var/cache/x rw - tmpfs tmpfs rw\n"
        "10 2 0:43 / /runner rw - ext4 /dev/sdc1 rw\n"  // not under /run
        "11 2 0:44 / /run/media rw - tmpfs tmpfs rw\n";
    // Empty probes are allowed; the list is then built from the table alone.
    const std::vector<Drive> drives = DrivesFromMountTable(ParseMountInfo(table), DriveProbes{});
    std::vector<std::string> mounts;
    // The type is added to the mount point to show which of two stacked mounts has won: "/data
    // xfs" and not "/data ext4".
    for (const Drive& d : drives) mounts.push_back(d.mountPoint + " " + d.fsType);
    EXPECT_EQ(mounts, (std::vector<std::string>{"/ overlay", "/data xfs", "/home btrfs", "/srv btrfs",
                                                "/mnt/scratch tmpfs", "/runner ext4"}));
}

TEST(PlatformDriveListTest, KindTable)
{
    // The cases fix the order of the rules. A network type wins over the removable flag, and so
    // does an optical disc, known by its file system (udf on a loop device) or by its device name
    // (ext2 on /dev/sr1). Only then does the flag decide between removable and fixed. For plain
    // "fuse" the part of the source before '#' names the helper, so "sshfs#u@h:/" is remote and
    // "other#x" is not.
    const struct {
        const char* fsType;
        const char* device;
        bool removable;
        int kind;
    } cases[] = {
        {"ext4", "/dev/sda1", false, DRIVE_FIXED},
        {"ext4", "/dev/sdb1", true, DRIVE_REMOVABLE},
        {"vfat", "/dev/mmcblk0p1", true, DRIVE_REMOVABLE},
        {"iso9660", "/dev/sr0", true, DRIVE_CDROM},
        {"udf", "/dev/loop0", false, DRIVE_CDROM},
        {"ext2", "/dev/sr1", false, DRIVE_CDROM},
        {"nfs", "srv:/x", false, DRIVE_REMOTE},
        {"nfs4", "srv:/x", false, DRIVE_REMOTE},
        {"cifs", "//srv/share", false, DRIVE_REMOTE},
        {"smb3", "//srv/share", false, DRIVE_REMOTE},
        {"9p", "hostshare", false, DRIVE_REMOTE},
        {"ceph", "mon:/", false, DRIVE_REMOTE},
        {"fuse.sshfs", "u@h:/", false, DRIVE_REMOTE},
        {"fuse.rclone", "gdrive:", false, DRIVE_REMOTE},
        {"fuse", "sshfs#u@h:/", false, DRIVE_REMOTE},
        {"fuse", "other#x", false, DRIVE_FIXED},
        {"fuseblk", "/dev/sdb1", true, DRIVE_REMOVABLE},  // ntfs-3g on a stick
        {"fuse.sshfs", "u@h:/", true, DRIVE_REMOTE},      // network wins
        {"proc", "proc", false, DRIVE_NONE},
        {"cgroup2", "cgroup2", false, DRIVE_NONE},
        {"devtmpfs", "udev", false, DRIVE_NONE},
        {"tmpfs", "tmpfs", false, DRIVE_FIXED},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QueryDriveType(c.fsType, c.device, c.removable), c.kind)
            << c.fsType << " " << c.device << " " << c.removable;
}

// A sysfs tree as the kernel lays it out: partitions are subdirectories of their disk and
// carry no "removable" file of their own.
class PlatformDriveSysfsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        root = QFile::encodeName(dir.path()).toStdString() + "/sys";
        // The flag says 0, as USB disks often do; only the "usb2" in the path gives the bus away.
        // The card reader below is the reverse case, with the flag set and no USB in its path.
        disk("devices/pci0000:00/0000:00:14.0/usb2/2-1/2-1:1.0/host6/target6:0:0/6:0:0:0/block/sdb", "0", "8:16");
        // A partition must follow its disk, because partition() looks up the disk's path by name.
        partition("sdb", "sdb1", "8:17");
        disk("devices/pci0000:00/0000:00:1f.2/ata1/host0/target0:0:0/0:0:0:0/block/sda", "0", "8:0");
        partition("sda", "sda1", "8:1");
        disk("devices/pci0000:00/0000:00:1c.0/mmc_host/mmc0/mmc0:0001/block/mmcblk0", "1", "179:0");
        partition("mmcblk0", "mmcblk0p1", "179:1");
        disk("devices/virtual/block/usbfake", "0", "252:0");  // "usb" in a name is not a bus
    }
    // Creates the missing parent directories first, so the order of calls within the tree does not
    // matter.
    void write(const std::string& path, const std::string& text)
    {
        QDir().mkpath(QFile::decodeName(ParentDirectory(path).c_str()));
        QFile f(QFile::decodeName(path.c_str()));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text.c_str());
    }
    void link(const std::string& target, const std::string& at)
    {
        QDir().mkpath(QFile::decodeName(ParentDirectory(at).c_str()));
        ASSERT_EQ(symlink(target.c_str(), at.c_str()), 0) << at;
    }
    // Builds one disk and the two ways to it that sysfs offers: dev/block by number and
    // class/block by name. The name is the last component, so ".../block/sdb" becomes "sdb".
    void disk(const std::string& where, const char* removable, const char* number)
    {
        const std::string path = root + "/" + where;
        const std::string name = path.substr(path.rfind('/') + 1);
        // The kernel ends such values with a newline, so the reader has to cope with one.
        write(path + "/removable", std::string(removable) + "\n");
        link(path, root + "/dev/block/" + number);
        link(path, root + "/class/block/" + name);
        disks[name] = path;
    }
    // Has no "removable" file, so the answer can only come from the directory above, the disk's
    // own.
    void partition(const std::string& diskName, const std::string& name, const char* number)
    {
        const std::string path = disks[diskName] + "/" + name;
        write(path + "/partition", "1\n");
        link(path, root + "/dev/block/" + number);
        link(path, root + "/class/block/" + name);
    }

    QTemporaryDir dir;
    std::string root;
    // Full path of each disk by its name, filled by disk() and read by partition().
    std::map<std::string, std::string> disks;
};

TEST_F(PlatformDriveSysfsTest, RemovableByDiskFlagOrUsbBus)
{
    // Device number 0:45 has no link under dev/block, which forces the way through class/block by
    // name: "/dev/mmcblk0p1" leads to the card reader. A source that neither way finds, such as
    // "server:/x" or 9:9 with "/dev/none", counts as not removable.
    const struct {
        dev_t dev;
        const char* device;
        bool removable;
    } cases[] = {
        {makedev(8, 17), "/dev/sdb1", true},        // USB stick partition: bus decides
        {makedev(8, 16), "/dev/sdb", true},
        {makedev(8, 1), "/dev/sda1", false},
        {makedev(179, 1), "/dev/mmcblk0p1", true},  // card reader: the disk's flag
        {makedev(0, 45), "/dev/mmcblk0p1", true},   // anonymous number (fuseblk): by name
        {makedev(0, 45), "/dev/sda1", false},
        {makedev(0, 45), "server:/x", false},
        {makedev(252, 0), "/dev/usbfake", false},
        {makedev(9, 9), "/dev/none", false},
    };
    // The last argument puts the imitation tree in the place of the real sysfs.
    for (const auto& c : cases)
        EXPECT_EQ(IsRemovableBlockDevice(c.dev, c.device, root), c.removable) << c.device;
}

// Gives the first of some common nodes that exists and is a block device, or an empty string, on
// which the caller skips its test. Containers often have none.
std::string FirstBlockDevice()
{
    for (const char* candidate : {"/dev/loop0", "/dev/vda", "/dev/sda", "/dev/nvme0n1"}) {
        struct stat st {};
        if (stat(candidate, &st) == 0 && S_ISBLK(st.st_mode)) return candidate;
    }
    return {};
}

TEST(PlatformDriveListTest, LabelsFromLinkNamesByDeviceNumber)
{
    const std::string device = FirstBlockDevice();
    if (device.empty()) GTEST_SKIP() << "no block device node to link to";
    QTemporaryDir dir;
    const std::string d = QFile::encodeName(dir.path()).toStdString();
    // udev writes special characters in link names as \x and two hex digits. \x20 is a space and
    // \x2f is '/', so the name reads "MY STICK/2"; the final 2 is no part of the escape.
    ASSERT_EQ(symlink(device.c_str(), (d + "/MY\\x20STICK\\x2f2").c_str()), 0);
    ASSERT_EQ(symlink("/nonexistent/dev", (d + "/BROKEN").c_str()), 0);
    // The target exists but is no block device, so like the broken link it must not appear in the
    // map.
    ASSERT_EQ(symlink("/etc/passwd", (d + "/NOTADEVICE").c_str()), 0);
    struct stat st {};
    ASSERT_EQ(stat(device.c_str(), &st), 0);
    const std::map<dev_t, std::string> labels = ReadDiskLabels(d);
    // The key is st_rdev, the device the node stands for; st_dev would be the file system that
    // holds the node.
    EXPECT_EQ(labels, (std::map<dev_t, std::string>{{st.st_rdev, "MY STICK/2"}}));
    EXPECT_TRUE(ReadDiskLabels(d + "/missing").empty());

    // \x41 is 'A' and \x4a is 'J'. An escape cut short or without hex digits stays in the text as
    // it is.
    EXPECT_EQ(DecodeUdevName("A\\x41\\x4a\\x4"), "AAJ\\x4");
    EXPECT_EQ(DecodeUdevName("\\xZZ\\"), "\\xZZ\\");
}

TEST(PlatformDriveListTest, DriveOfPathByDeviceThenLongestMountPoint)
{
    QTemporaryDir dir;
    const std::string tmp = QFile::encodeName(dir.path()).toStdString();
    struct stat st {};
    ASSERT_EQ(stat(tmp.c_str(), &st), 0);
    // A device number no path here is expected to have, so drives that carry it can match only by
    // their mount point.
    const dev_t none = makedev(4095, 4095);
    std::vector<Drive> drives(4);
    drives[0] = {1, "/", "", "ext4", DRIVE_FIXED, "", 0, 0, none, false};
    drives[1] = {2, "/mnt/a", "", "ext4", DRIVE_FIXED, "", 0, 0, none, false};
    drives[2] = {3, tmp, "", "ext4", DRIVE_FIXED, "", 0, 0, none, false};
    // The reverse: the real device number of the temporary directory under a mount point that has
    // nothing to do with it.
    drives[3] = {4, "/zzz", "", "ext4", DRIVE_FIXED, "", 0, 0, st.st_dev, false};
    EXPECT_EQ(DriveNumberOfPath(drives, tmp), 4);  // the device beats a matching mount point
    // The path does not exist, so there is no device number to go by and the text decides. Both
    // "/" and "/mnt/a" fit, and the longer one wins.
    EXPECT_EQ(DriveNumberOfPath(drives, "/mnt/a/b/missing"), 2);
    EXPECT_EQ(DriveNumberOfPath(drives, "/mnt/a"), 2);
    // A mount point must end at a '/' in the path: "/mnt/a" is a prefix of "/mnt/ab" but does not
    // contain it, which leaves "/".
    EXPECT_EQ(DriveNumberOfPath(drives, "/mnt/ab/missing"), 1);
    // Without "/" in the list a path may belong to no drive, and 0 says so, as numbers start at 1.
    EXPECT_EQ(DriveNumberOfPath({drives[1]}, "/elsewhere/missing"), 0);

    EXPECT_TRUE(SameDrive(tmp, tmp + "/."));
    EXPECT_FALSE(SameDrive("/", "/proc"));
    // A path that cannot be examined is on no drive, so it never counts as the same.
    EXPECT_FALSE(SameDrive(tmp, tmp + "/missing"));
}

TEST(PlatformDriveListTest, LiveDrivesStartWithRootAndHoldNoPseudoFileSystem)
{
    // DriveFigures::Read asks for total and free as well, which the checks on the root drive need.
    const std::vector<Drive> drives = ListDrives(DriveFigures::Read);
    ASSERT_FALSE(drives.empty());
    EXPECT_EQ(drives[0].mountPoint, "/");
    const std::set<std::string> pseudo = {"proc", "sysfs", "cgroup", "cgroup2", "devpts", "devtmpfs",
                                          "mqueue", "debugfs", "tracefs", "securityfs", "pstore", "bpf",
                                          "configfs", "fusectl", "hugetlbfs", "autofs", "binfmt_misc", "nsfs"};
    std::set<dev_t> devs;
    for (size_t i = 0; i < drives.size(); ++i) {
        const Drive& d = drives[i];
        SCOPED_TRACE(d.mountPoint);
        EXPECT_EQ(d.number, static_cast<int>(i) + 1);
        EXPECT_EQ(pseudo.count(d.fsType), 0u);
        for (const char* system : {"/proc/", "/sys/", "/dev/"})
            EXPECT_NE(d.mountPoint.rfind(system, 0), 0u);
        EXPECT_NE(d.kind, DRIVE_NONE);
        // Each device may be listed once. btrfs is exempt, as its subvolumes are separate drives
        // with a common device number.
        EXPECT_TRUE(devs.insert(d.dev).second || d.fsType == "btrfs");
        // The path lookup goes by the device number, which has to be asked of the file system; for
        // a network drive with a dead server that could block.
        if (d.kind != DRIVE_REMOTE) {
            EXPECT_EQ(DriveNumberOfPath(drives, d.mountPoint), d.number);
        }
    }
    EXPECT_TRUE(drives[0].figuresKnown);
    EXPECT_GT(drives[0].total, 0u);
    EXPECT_LE(drives[0].free, drives[0].total);
    EXPECT_EQ(DriveNumberOfPath(drives, "/"), 1);
    EXPECT_EQ(QueryDriveType(drives[0]), drives[0].kind);
}

// Runs a tool with its output captured. Not QProcess: Qt's process start (forkfd) leaves
// ThreadSanitizer with false reports about threads started later in the same test program.
bool RunTool(std::vector<std::string> argv, std::string* output)
{
    int pipeFds[2];
    if (pipe(pipeFds) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The tool's normal output and its error messages go into the same pipe, so a failed check can
    // print both.
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 2);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    std::vector<char*> args;
    // The pointers lead into argv, which is a copy of its own and lives until the function
    // returns.
    for (std::string& a : argv) args.push_back(a.data());
    // posix_spawnp finds the end of the list by this null pointer.
    args.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent must give up its write end before it reads. While any write end is open, read
    // waits for more and never reports the end.
    close(pipeFds[1]);
    output->clear();
    char buffer[4096];
    // Reads to the end before waiting for the tool. In the other order a tool with more output
    // than the pipe holds would block on writing and never exit. If the start failed there is no
    // writer left, and the loop ends at once.
    for (ssize_t n; (n = read(pipeFds[0], buffer, sizeof buffer)) > 0;) output->append(buffer, static_cast<size_t>(n));
    close(pipeFds[0]);
    // Checked only after the pipe is closed, and before waitpid, because pid is valid only after a
    // successful start.
    if (spawned != 0) return false;
    int status = 0;
    return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST(PlatformDriveListTest, RootSpaceAgreesWithDf)
{
    std::string out;
    // -B1 makes df print bytes, so the numbers compare without rounding. The first line holds the
    // column titles and is skipped.
    ASSERT_TRUE(RunTool({"df", "-B1", "--output=size,avail", "/"}, &out)) << out;
    std::istringstream lines(out);
    std::string header;
    uint64_t dfTotal = 0, dfFree = 0;
    ASSERT_TRUE(std::getline(lines, header) && lines >> dfTotal >> dfFree) << out;

    const DriveSpace space = QueryDriveSpace("/", std::chrono::seconds(5));
    ASSERT_TRUE(space.answered);
    EXPECT_GT(space.total, uint64_t{1} << 32) << "a disk this small cannot show 64-bit sums";
    EXPECT_EQ(space.total, dfTotal);
    // Other programs write meanwhile; the figures must still be the same order of bytes.
    const uint64_t slack = std::max<uint64_t>(uint64_t{512} << 20, dfTotal / 200);
    // The values are unsigned, so the smaller is taken from the larger; a plain difference could
    // wrap round to a huge number.
    EXPECT_LE(space.free > dfFree ? space.free - dfFree : dfFree - space.free, slack)
        << space.free << " vs " << dfFree;
}

TEST(PlatformDriveListTest, LoopMountedFatImageShowsItsLabel)
{
    QTemporaryDir dir;
    const std::string image = QFile::encodeName(dir.filePath("fat.img")).toStdString();
    const std::string mp = QFile::encodeName(dir.filePath("mnt")).toStdString();
    std::string out;
    {
        // The inner block closes the file before mkfs.fat opens it.
        QFile f(QFile::decodeName(image.c_str()));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(8 * 1024 * 1024));
    }
    ASSERT_TRUE(RunTool({"mkfs.fat", "-n", "TESTLABEL", image}, &out)) << out;
    ASSERT_TRUE(EnsureDirectory(mp));
    // Mounting needs rights and loop devices that a container or an ordinary user may not have, so
    // a refusal skips the test and does not fail it.
    if (!RunTool({"mount", "-o", "loop", image, mp}, &out)) GTEST_SKIP() << "loop mount refused here: " << out;
    const std::vector<Drive> drives = ListDrives();
    const auto it = std::find_if(drives.begin(), drives.end(), [&](const Drive& d) { return d.mountPoint == mp; });
    // An EXPECT and the check below, not an ASSERT, so that a missing drive does not leave the
    // function before the image is unmounted.
    EXPECT_NE(it, drives.end());
    if (it != drives.end()) {
        EXPECT_EQ(it->fsType, "vfat");
        EXPECT_EQ(it->kind, DRIVE_FIXED);  // a loop device is not removable
        // Labels are read from the links in this directory, so without it there is none to expect.
        if (QDir("/dev/disk/by-label").exists()) {
            EXPECT_EQ(it->label, "TESTLABEL");
        }
        // "x" does not exist on the image, so the drive has to be found by its mount point, which
        // is longer than that of any drive around it.
        EXPECT_EQ(DriveNumberOfPath(drives, mp + "/x"), it->number);
    }
    // Must come before the end of the test, where QTemporaryDir deletes the directory that holds
    // both the image and the mount point.
    RunTool({"umount", mp}, &out);
}

}  // namespace
