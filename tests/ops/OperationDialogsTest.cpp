// The operation dialogs, driven through their controls by id as a user would.
#include "ops/AttributeDialog.h"
#include "ops/OperationDialogs.h"
#include "fixtures/ModalDialog.h"
#include "fixtures/SlowDirectories.h"
#include "fixtures/WaitUntil.h"
#include "ui/Container.h"
#include "ui/ContainerModel.h"
#include "ui/ItemRecord.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

using namespace ops;

namespace {

using fixtures::Control;
using fixtures::WhenShown;

// Sends a mouse press and release to the button with this id, so its own event handling runs as
// for a user. In these tests "1" accepts a dialog and "2" cancels it.
void Click(QDialog& dialog, const char* id) { QTest::mouseClick(Control<QPushButton>(dialog, id), Qt::LeftButton); }

TEST(OverwriteDialog, EachButtonGivesItsAnswer)
{
    struct Case {
        const char* button;
        bool all;
        const char* edit;  // nullptr: leave "New " as it is
        OverwriteAnswer expected;
        std::string target;
    };
    // The byte \xff cannot survive a round trip through QString as UTF-8, so getting it back shows
    // that an unedited target is not rebuilt from the field's text.
    const std::string offered = "/dst/report \xff.txt";  // not UTF-8: must come back as it was
    // Rows two and three differ only in the edited path: the tick gives OverWriteAll for the
    // offered target, but OverWrite once another name is typed. The last row shows that Cancel
    // wins over the tick and leaves target alone.
    const Case cases[] = {
        {"1", false, nullptr, OverwriteAnswer::OverWrite, offered},
        {"1", true, nullptr, OverwriteAnswer::OverWriteAll, offered},
        {"1", true, "/dst/other.txt", OverwriteAnswer::OverWrite, "/dst/other.txt"},  // this file only
        {"5887", false, nullptr, OverwriteAnswer::Ignore, offered},
        {"2", true, nullptr, OverwriteAnswer::Cancel, offered},
    };
    for (const Case& c : cases) {
        // A fresh copy for each case, as the dialog writes an edited path back through its
        // reference parameter; the third case would otherwise change what the fourth is offered.
        std::string target = offered;
        WhenShown([&](QDialog& d) {
            EXPECT_EQ(d.objectName(), "5880");
            EXPECT_EQ(d.windowTitle(), "Overwrite");
            EXPECT_TRUE(Control<QLineEdit>(d, "5881")->isReadOnly());
            EXPECT_EQ(Control<QLineEdit>(d, "5881")->text(), "/src/report.txt");
            EXPECT_EQ(Control<QCheckBox>(d, "5884")->text(), "Overwrite ALL existing files");
            Control<QCheckBox>(d, "5884")->setChecked(c.all);
            if (c.edit) Control<QLineEdit>(d, "5882")->setText(c.edit);
            Click(d, c.button);
        });
        EXPECT_EQ(RunOverwriteDialog(nullptr, "/src/report.txt", target), c.expected) << c.button;
        EXPECT_EQ(target, c.target) << c.button;
    }
}

TEST(OverwriteDialog, ShowsBothPathsFromTheirStartWithTheFilesSizesAndDates)
{
    const std::string existing = "/home/user/projects/alpha/release notes/report.txt";
    // 322 characters in all: 11 before the run of d, 300 in it and 11 after.
    std::string target = "/home/user/" + std::string(300, 'd') + "/report.txt";  // wider than any screen
    WhenShown([&](QDialog& d) {
        auto* shown = Control<QLineEdit>(d, "5881");
        auto* offered = Control<QLineEdit>(d, "5882");
        // The whole of a path that fits, the start of one that does not.
        EXPECT_GE(shown->width(), shown->fontMetrics().horizontalAdvance(shown->text()));
        // Setting a QLineEdit's text puts the cursor at the end and scrolls a long path to its
        // tail, so position 0 is what keeps the start in view.
        EXPECT_EQ(shown->cursorPosition(), 0);
        EXPECT_EQ(offered->cursorPosition(), 0);
        EXPECT_LE(d.width(), d.screen()->availableGeometry().width());
        auto* existingFacts = Control<QLabel>(d, "existingFacts");
        auto* targetFacts = Control<QLabel>(d, "targetFacts");
        ASSERT_TRUE(existingFacts && targetFacts);
        EXPECT_TRUE(existingFacts->text().startsWith("1,234,567 bytes   ")) << existingFacts->text().toStdString();
        EXPECT_TRUE(targetFacts->text().startsWith("1 byte   ")) << targetFacts->text().toStdString();
        // Skips the size part: "1,234,567 bytes" and three spaces make 18 characters, "1 byte" and
        // three spaces make 9.
        EXPECT_NE(existingFacts->text().mid(18), targetFacts->text().mid(9));  // the dates differ
        Click(d, "2");
    });
    // The first facts go to the existingFacts label and the second to targetFacts; sizes 1234567
    // and 1 try the grouped plural and the singular. The answer is ignored, as only the look is
    // tested.
    RunOverwriteDialog(nullptr, existing, target, {true, 1234567, 1700000000}, {true, 1, 1600000000});
    // A file that could not be read shows no figures.
    EXPECT_EQ(FileFactsText({}, {}), "");
}

TEST(AttributeDialog, IsWideEnoughForTheWholePath)
{
    const std::string path = "/home/user/projects/alpha/release notes/2026/december/report final.txt";
    WhenShown([&](QDialog& d) {
        auto* shown = Control<QLineEdit>(d, "5402");
        ASSERT_NE(shown, nullptr);
        EXPECT_GE(shown->width(), shown->fontMetrics().horizontalAdvance(shown->text()));
        EXPECT_EQ(shown->cursorPosition(), 0);
        Click(d, "2");
    });
    EXPECT_FALSE(RunAttributeDialog(nullptr, path, {}, {}));
}

TEST(InvalidNameDialog, OkTakesTheEditedNameAndCancelRefuses)
{
    std::string target = "/mnt/fat/a very long name.html";
    WhenShown([](QDialog& d) {
        EXPECT_EQ(d.objectName(), "5890");
        EXPECT_EQ(d.windowTitle(), "Invalid Name");
        Control<QLineEdit>(d, "5882")->setText("/mnt/fat/LONGNAME.HTM");
        Click(d, "1");
    });
    // target is both the name offered and the result: after OK it holds the field's text, and the
    // second call below then starts from that.
    EXPECT_TRUE(RunInvalidNameDialog(nullptr, "/home/u/a very long name.html", target));
    EXPECT_EQ(target, "/mnt/fat/LONGNAME.HTM");
    WhenShown([](QDialog& d) { Click(d, "2"); });
    EXPECT_FALSE(RunInvalidNameDialog(nullptr, "/x", target));
}

TEST(ConfirmDialog, DeselectedItemsAreLeftOutAndForceDeleteIsReported)
{
    // owned keeps the records alive while chain lists them in order by plain pointer. The dialog's
    // result points to these same records, so owned must last until the final comparison.
    std::vector<std::unique_ptr<ui::ItemRecord>> owned;
    std::vector<ui::ItemRecord*> chain;
    for (const char* path : {"/w/a.txt", "/w/b.txt", "/w/dir"}) {
        auto r = std::make_unique<ui::ItemRecord>();
        r->setFullPath(path);
        r->Size = 100;
        if (std::string(path) == "/w/dir") r->Attributes = ui::FileAttr::Directory;
        chain.push_back(r.get());
        owned.push_back(std::move(r));
    }
    WhenShown([](QDialog& d) {
        EXPECT_EQ(d.objectName(), "5100");
        auto* container = Control<ui::Container>(d, "1052");
        ASSERT_EQ(container->recordCount(), 3u);
        const QString before = Control<QLabel>(d, "5402")->text();
        EXPECT_FALSE(before.isEmpty());
        // Ctrl+click on b.txt deselects it.
        for (ui::ItemRecord* r : container->records()) {
            if (r->fullPath() != "/w/b.txt") continue;
            QAbstractItemView* view = container->currentView();
            // visualRect() is in viewport coordinates, so the click goes to the viewport and not
            // to the view. Without Ctrl it would select b.txt alone instead of taking it out.
            QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::ControlModifier,
                              view->visualRect(container->model()->indexOf(r, 0)).center());
        }
        EXPECT_NE(Control<QLabel>(d, "5402")->text(), before);  // the summary follows
        Control<QCheckBox>(d, "5101")->setChecked(true);
        Click(d, "1");
    });
    const ConfirmResult result = RunConfirmDialog(nullptr, chain);
    EXPECT_TRUE(result.confirmed);
    EXPECT_TRUE(result.forceDelete);
    // Compares pointers: a.txt and dir come back as the caller's own records, in their first
    // order.
    EXPECT_EQ(result.chain, (std::vector<ui::ItemRecord*>{chain[0], chain[2]}));

    WhenShown([](QDialog& d) { Click(d, "2"); });
    EXPECT_FALSE(RunConfirmDialog(nullptr, chain).confirmed);
}

TEST(ConfirmDialog, CountsItsDirectoriesBesideAndSaysWhereTheItemsGo)
{
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    const std::string root = QFile::encodeName(temp.path()).toStdString();
    for (const char* d : {"/tree/sub", "/dead"}) ASSERT_TRUE(QDir().mkpath(QFile::decodeName((root + d).c_str())));
    // The sum expected below: 100 and 50 bytes under tree plus 10 for the wide name give 160 bytes
    // in three files. The 7 bytes under dead never arrive.
    const std::pair<const char*, int> files[] = {{"/tree/a", 100}, {"/tree/sub/b", 50}, {"/dead/c", 7}};
    for (const auto& [name, size] : files) {
        QFile f(QFile::decodeName((root + name).c_str()));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(size, 'x'));
    }
    // A directory that never answers, as on a dead mount: the dialog shows and works meanwhile.
    fixtures::SlowDirectories slow;
    // Set before the dialog opens, so that its count meets the stuck directory from the start.
    slow.stuck(root + "/dead");

    std::vector<std::unique_ptr<ui::ItemRecord>> owned;
    std::vector<ui::ItemRecord*> chain;
    const std::string wide = std::string(28, 'W') + ".txt";  // wider than 32 average letters
    for (const std::string& name : {std::string("tree"), std::string("dead"), wide}) {
        auto r = std::make_unique<ui::ItemRecord>();
        r->setFullPath(root + "/" + name);
        // The wide item exists only as a record, with no file on disk, so its 10 bytes can come
        // only from Size.
        if (name == wide) r->Size = 10;
        else r->Attributes = ui::FileAttr::Directory;
        chain.push_back(r.get());
        owned.push_back(std::move(r));
    }
    WhenShown([&](QDialog& d) {
        auto* summary = Control<QLabel>(d, "5402");
        auto* force = Control<QCheckBox>(d, "5101");
        auto* fate = Control<QLabel>(d, "fateText");
        auto* container = Control<ui::Container>(d, "1052");
        ASSERT_TRUE(summary && force && fate && container);
        // The tree's files and bytes arrive; the dead one is still being counted.
        EXPECT_TRUE(fixtures::WaitUntil([&] {
            // Both selected directories are in the 2 Dir(s), but tree/sub is not. The text is
            // polled because the figures arrive while the dialog runs.
            return summary->text() == "2 Dir(s)  3 File(s) Selected   160 bytes occupied  counting...";
        })) << summary->text().toStdString();

        EXPECT_EQ(force->text(), "&Force Delete ");  // Alt+F
        // Shortcuts such as Alt+F work only in the active window.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
        EXPECT_TRUE(fate->text().contains("to the Trash")) << fate->text().toStdString();
        QTest::keyClick(&d, Qt::Key_F, Qt::AltModifier);
        EXPECT_TRUE(fixtures::WaitUntil([&] { return force->isChecked(); }));  // a mnemonic clicks a moment later
        EXPECT_TRUE(fate->text().contains("for good")) << fate->text().toStdString();

        QAbstractItemView* view = container->currentView();
        for (ui::ItemRecord* r : container->records()) {
            const QRect shown = view->visualRect(container->model()->indexOf(r, 0));
            EXPECT_GE(shown.width(), view->fontMetrics().horizontalAdvance(r->displayText())) << r->FileName;
            // Leaving the dead directory out leaves nothing to count.
            if (r->FileName == "dead")
                QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::ControlModifier, shown.center());
        }
        // Read without waiting: the label has to follow the click itself. Only the directory count
        // drops, from 2 to 1, since dead had added no files or bytes.
        EXPECT_EQ(summary->text(), "1 Dir(s)  3 File(s) Selected   160 bytes occupied");
        Click(d, "2");
    });
    EXPECT_FALSE(RunConfirmDialog(nullptr, chain).confirmed);
}

TEST(CreateDirectoryDialog, GivesTheTypedNameOrNothing)
{
    WhenShown([](QDialog& d) {
        EXPECT_EQ(d.objectName(), "5500");
        EXPECT_EQ(Control<QLabel>(d, "5402")->text(), "/home/u");
        // Typed key by key; the exact result below shows that nothing else is left in the field
        // and that only the name is returned, without /home/u.
        QTest::keyClicks(Control<QLineEdit>(d, "5501"), "new folder");
        Click(d, "1");
    });
    EXPECT_EQ(RunCreateDirectoryDialog(nullptr, "/home/u"), "new folder");
    WhenShown([](QDialog& d) { Click(d, "2"); });
    // An empty string is the sign of a cancelled dialog.
    EXPECT_EQ(RunCreateDirectoryDialog(nullptr, "/home/u"), "");
}

}  // namespace
