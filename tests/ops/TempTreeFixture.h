// A temporary tree for the walkers: src/ and dst/ below `root`, the Trash in root/data, and
// the file service's fault seam and the directory read hook disarmed after every test.
#pragma once
#include "fixtures/FileContents.h"
#include "fixtures/RemoveTree.h"
#include "platform/DirectorySearch.h"
#include "platform/FileService.h"

#include <QTemporaryDir>
#include <cstdlib>
#include <dirent.h>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <sys/stat.h>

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
        ::unsetenv("XDG_DATA_HOME");
        platform::FailFileServiceCall(0, 0);
        platform::FailFileServiceFlush(0, 0);
        platform::SetDirectoryReadHook({});
        RemoveTree(root);  // names that are not UTF-8 included
    }

    QTemporaryDir temp;
    std::string root;
};

}  // namespace fixtures
