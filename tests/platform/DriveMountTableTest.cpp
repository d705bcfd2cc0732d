#include "platform/MountTable.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace {

using platform::MountEntry;

TEST(PlatformDriveMountTableTest, DecodesOctalEscapes)
{
    const struct {
        std::string text, decoded;
    } cases[] = {
        {"/run/media/u/MY\\040STICK", "/run/media/u/MY STICK"},
        {"a\\011b\\012c\\134d", "a\tb\nc\\d"},
        {"\\0400", " 0"},            // only three digits belong to the escape
        {"\\377", "\xFF"},
        {"end\\04", "end\\04"},      // cut short at the end: kept as written
        {"x\\9yz", "x\\9yz"},        // not octal
        {"\\", "\\"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(platform::DecodeMountText(c.text), c.decoded) << c.text;
}

TEST(PlatformDriveMountTableTest, ParsesFieldsAroundOptionalFields)
{
    const std::vector<MountEntry> entries = platform::ParseMountInfo(
        "36 35 98:0 /mnt1 /mnt/my\\040disk rw,noatime master:1 shared:7 - ext3 /dev/root rw,errors=continue\n"
        "40 36 0:44 / /net rw - nfs4 server:/export\\040x rw,vers=4.2");  // no final newline
    ASSERT_EQ(entries.size(), 2u);
    const MountEntry& e = entries[0];
    EXPECT_EQ(e.mountId, 36);
    EXPECT_EQ(e.parentId, 35);
    EXPECT_EQ(e.major, 98u);
    EXPECT_EQ(e.minor, 0u);
    EXPECT_EQ(e.dev, makedev(98, 0));
    EXPECT_EQ(e.root, "/mnt1");
    EXPECT_EQ(e.mountPoint, "/mnt/my disk");
    EXPECT_EQ(e.options, "rw,noatime");
    EXPECT_EQ(e.fsType, "ext3");
    EXPECT_EQ(e.source, "/dev/root");
    EXPECT_EQ(e.superOptions, "rw,errors=continue");
    EXPECT_EQ(entries[1].source, "server:/export x");
    EXPECT_EQ(entries[1].mountPoint, "/net");
}

TEST(PlatformDriveMountTableTest, SkipsDamagedLines)
{
    const char* damaged[] = {
        "",
        "garbage",
        "21 1 0:20 / /a rw - ext4 /dev/x",                  // super options missing
        "21 1 0:20 / /a rw shared:1 ext4 /dev/x rw",        // no separator
        "x 1 0:20 / /a rw - ext4 /dev/x rw",                // id not a number
        "21 1 020 / /a rw - ext4 /dev/x rw",                // device without ':'
        "21 1 0:2x / /a rw - ext4 /dev/x rw",
        "21 1 0:20 / relative rw - ext4 /dev/x rw",         // mount point not absolute
        "21 1 0:20 /  /a rw - ext4 /dev/x rw",              // empty field
        "21 1 0:20 / /a rw -  /dev/x rw",                   // empty type
        "99999999999999999999 1 0:20 / /a rw - ext4 /dev/x rw",
    };
    for (const char* line : damaged) {
        const std::string text = std::string("1 0 8:1 / / rw - ext4 /dev/sda1 rw\n") + line +
                                 "\n2 1 8:2 / /home rw - ext4 /dev/sda2 rw\n";
        const std::vector<MountEntry> entries = platform::ParseMountInfo(text);
        ASSERT_EQ(entries.size(), 2u) << line;
        EXPECT_EQ(entries[0].mountPoint, "/") << line;
        EXPECT_EQ(entries[1].mountPoint, "/home") << line;
    }
    // An empty source is what the kernel prints for some mounts; the line is sound.
    EXPECT_EQ(platform::ParseMountInfo("5 1 0:30 / /x rw - tmpfs  rw\n").size(), 1u);
}

TEST(PlatformDriveMountTableTest, LiveTableHoldsRootWithItsDevice)
{
    const std::vector<MountEntry> entries = platform::ReadMountTable();
    ASSERT_FALSE(entries.empty());
    const MountEntry* root = nullptr;
    for (const MountEntry& e : entries)
        if (e.mountPoint == "/") root = &e;  // the last one is the visible one
    ASSERT_NE(root, nullptr);
    struct stat st {};
    ASSERT_EQ(stat("/", &st), 0);
    // btrfs reports the file system's device in the table and the subvolume's in stat.
    if (root->fsType != "btrfs") {
        EXPECT_EQ(root->dev, st.st_dev);
    }
    EXPECT_TRUE(platform::ReadMountTable("/nonexistent/mountinfo").empty());
}

}  // namespace
