// A temporary tree for the walkers: src/ and dst/ below `root`, the Trash in root/data, and
// the file service's fault seam and the directory read hook disarmed after every test.
#pragma once
#include "fixtures/RemoveTree.h"
#include "platform/DirectorySearch.h"
#include "platform/FileService.h"

#include <QTemporaryDir>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>

namespace fixtures {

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
