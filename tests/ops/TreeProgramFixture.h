// The program started for real with a drive of its own: a temporary directory standing for a
// mounted file system, its tree built in the Drives and Directory window.
#pragma once
#include "drives/DirsWindow.h"
#include "files/DriveRecords.h"
#include "fixtures/ModalDialog.h"
#include "fixtures/ProgramFixture.h"
#include "platform/Drives.h"
#include "ui/Container.h"

#include <QAbstractItemView>
#include <algorithm>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QMdiSubWindow>
#include <QTest>
#include <sys/stat.h>

namespace fixtures {

class TreeProgramFixture : public ProgramFixture {
protected:
    void SetUp() override
    {
        ProgramFixture::SetUp();
        for (const char* d : {"drive/alpha/sub1", "drive/alpha/sub2", "drive/beta"})
            ASSERT_TRUE(QDir().mkpath(QFile::decodeName(QByteArray::fromStdString(path(d)))));
        start();
        dirs = qobject_cast<drives::DirsWindow*>(started.mainWindow->dirsFrame()->widget());
        ASSERT_NE(dirs, nullptr);
        platform::Drive d;
        d.mountPoint = drive();
        d.kind = platform::DRIVE_FIXED;
        d.fsType = "ext4";
        ui::ItemRecord* record = dirs->drivesContainer()->insertRecord(files::MakeDriveRecord(d));
        dirs->chooseDrive(record);
        waitForService();
        ASSERT_NE(dirs->driveTreeRoot(drive()), nullptr);
        ASSERT_EQ(boxTexts(), std::vector<std::string>{});  // the start and the tree are quiet
    }
    void TearDown() override
    {
        dirs = nullptr;
        ProgramFixture::TearDown();
    }
    std::string drive() const { return path("drive"); }
    static bool exists(const std::string& p)
    {
        struct stat st {};
        return stat(p.c_str(), &st) == 0;
    }
    // The texts of the message boxes shown so far.
    std::vector<std::string> boxTexts() const
    {
        std::vector<std::string> out;
        for (const ui::MessageBoxRequest& b : boxes) out.push_back(b.text.toStdString());
        return out;
    }
    // Waits for the service thread from inside a dialog's own event loop.
    static void waitInDialog()
    {
        EXPECT_TRUE(QTest::qWaitFor([] { return core::TheProgram().service->idle(); }, 10000));
        QTest::qWait(20);
    }

    drives::DirsWindow* dirs = nullptr;
};

// The record of `container` at `path` (any level), or nullptr. Where two drive trees show the
// same directory (the tree of "/" reaches the temporary drive too), the record of the drive that
// holds the path, the one with the longest mount point, is the one meant.
inline ui::ItemRecord* RecordAt(const ui::Container* container, const std::string& path)
{
    const auto holds = [&](const std::string& top) {
        return path == top || (path.compare(0, top.size(), top) == 0 && (top.back() == '/' || path[top.size()] == '/'));
    };
    std::vector<ui::ItemRecord*> roots = container->records();
    std::stable_sort(roots.begin(), roots.end(), [](const ui::ItemRecord* a, const ui::ItemRecord* b) {
        return a->fullPath().size() > b->fullPath().size();
    });
    for (ui::ItemRecord* root : roots) {
        if (root->fullPath().empty() || !holds(root->fullPath())) continue;
        std::vector<ui::ItemRecord*> stack{root};
        while (!stack.empty()) {
            ui::ItemRecord* r = stack.back();
            stack.pop_back();
            if (r->fullPath() == path) return r;
            for (const auto& c : r->children()) stack.push_back(c.get());
        }
    }
    return nullptr;
}

// A click on the record as the user gives it.
inline void ClickRecord(ui::Container* container, ui::ItemRecord* record)
{
    QAbstractItemView* view = container->currentView();
    const QModelIndex index = container->model()->indexOf(record, 0);
    ASSERT_TRUE(index.isValid());
    view->scrollTo(index);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, view->visualRect(index).center());
}

}  // namespace fixtures
