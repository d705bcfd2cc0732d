// A temporary tree for the walkers: src/ and dst/ below `root`, the Trash in root/data, and
// the file service's fault seam and the directory read hook disarmed after every test.
#pragma once
#include "fixtures/FileContents.h"
#include "fixtures/RemoveTree.h"
#include "platform/DirectorySearch.h"
#include "platform/FileService.h"

#include <QTemporaryDir>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fixtures {

// Relative path -> content ("/" for a directory) of everything below `root`.
inline std::map<std::string, std::string> Tree(const std::string& root, const std::string& below = {})
{
    std::map<std::string, std::string> tree;
    DIR* d = ::opendir((root + below).c_str());
    if (!d) return tree;
    while (dirent* e = ::readdir(d)) {
        const std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        const std::string rel = below + "/" + name;
        struct stat st;
        ::lstat((root + rel).c_str(), &st);
        if (S_ISDIR(st.st_mode)) {
            tree[rel] = "/";
            for (auto& [k, v] : Tree(root, rel)) tree[k] = v;
        } else {
            tree[rel] = ReadFile(root + rel);
        }
    }
    ::closedir(d);
    return tree;
}

// A bind mount of `what` at `where` for the life of the object; `mounted` tells whether the
// machine allowed it (and `refusal` why not).
struct BindMount {
    BindMount(const std::string& what, const std::string& where) : at(where)
    {
        mounted = ::mount(what.c_str(), where.c_str(), nullptr, MS_BIND, nullptr) == 0;
        if (!mounted) refusal = std::strerror(errno);
    }
    ~BindMount()
    {
        if (mounted) ::umount2(at.c_str(), MNT_DETACH);
    }
    std::string at;
    bool mounted = false;
    std::string refusal;
};

class TempTreeFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(temp.isValid());
        root = temp.path().toStdString();
        ::setenv("XDG_DATA_HOME", (root + "/data").c_str(), 1);
        ::mkdir((root + "/src").c_str(), 0755);
        ::mkdir((root + "/dst").c_str(), 0755);
    }
    void TearDown() override
    {
        for (const std::string& dir : immutable) SetImmutable(dir, false);
        ::unsetenv("XDG_DATA_HOME");
        platform::FailFileServiceCall(0, 0);
        platform::FailFileServiceFlush(0, 0);
        platform::SetDirectoryReadHook({});
        RemoveTree(root);  // names that are not UTF-8 included
    }

    // Nothing can be created in or removed from `dir`, also by root (undone after the test).
    bool SetImmutable(const std::string& dir, bool on)
    {
        ::chmod(dir.c_str(), on ? 0555 : 0755);
        if (::geteuid() != 0) return true;
        const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY);
        int flags = 0;
        bool done = fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
        done = done && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        if (fd >= 0) ::close(fd);
        if (done && on) immutable.push_back(dir);
        return done;
    }

    QTemporaryDir temp;
    std::string root;
    std::vector<std::string> immutable;
};

}  // namespace fixtures
