// Change Attributes (3523) in the running program: dialog 5600 answered as a user would, the
// files changed on disk and read back by a fresh listing, the records showing what the files
// have afterwards.
#include "files/Listing.h"
#include "fixtures/FileContents.h"
#include "ops/TreeProgramFixture.h"
#include "platform/FileAttributes.h"
#include "platform/LocalTime.h"
#include "platform/ReturnCodes.h"
#include "shell/OperationMessages.h"
#include "resources/CommandIds.h"
#include "viewer/FindWindow.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <cerrno>
#include <functional>
#include <optional>
#include <sys/mount.h>
#include <sys/xattr.h>

namespace {

using fixtures::Control;
using fixtures::RecordAt;
using platform::LocalDateTime;

// What the user does in one dialog 5600.
struct Entry {
    // An engaged 0 clears all four boxes, which differs from nothing, where the boxes are not
    // touched.
    std::optional<uint32_t> attributes;  // the four boxes; nothing: left as shown
    std::optional<LocalDateTime> when;   // the six fields; nothing: left as shown
    // Written to box 5606 with every answer, so false also clears a box that opened checked.
    bool repeat = false;
    // Presses button "2" instead of "1"; the boxes and fields of the entry are filled in first all
    // the same.
    bool cancel = false;
};

// What one dialog 5600 held when it was found, taken before the answer touches any control.
struct Shown {
    std::string path;  // 5402
    uint32_t attributes = 0;
    LocalDateTime when;
};

// Runs the program on a drive with the directory alpha. A case opens a window with openWith(),
// looks up records in it and passes them to change() with one Entry for each dialog it expects;
// afterwards it compares `shown`, the message boxes, the files on disk and the records.
class ChangeAttributesTest : public fixtures::TreeProgramFixture {
protected:
    void SetUp() override
    {
        TreeProgramFixture::SetUp();
        alpha = drive() + "/alpha";
        const std::string probe = alpha + "/.probe";
        fixtures::WriteFile(probe, "");
        // Tries the real attribute on a scratch file, because h, s and a can be stored only where
        // user xattrs work. The length 3 leaves out the terminating null. The file is gone again
        // before a window lists alpha.
        xattrs = setxattr(probe.c_str(), platform::kDosAttributeXattr, "0x0", 3, 0) == 0;
        unlink(probe.c_str());
    }
    void TearDown() override
    {
        // An injected write failure must not outlast its case, however that case ended.
        platform::FailAttributeWrites(0);
        TreeProgramFixture::TearDown();
    }

    // Files in alpha, then a file window on it.
    files::FileWindow* openWith(const std::vector<std::string>& names)
    {
        // The files must exist before the window opens, so that its listing holds a record for
        // each of them.
        for (const std::string& n : names) fixtures::WriteFile(alpha + "/" + n, "x");
        files::FileWindow* window = openFileWindow(alpha);
        waitForService();
        return window;
    }

    // Sends 3523 to `window` for `chain`, answering each dialog 5600 with the next entry, and
    // waits for the pass to end; what each dialog showed is in `shown`.
    void change(shell::ChildWindow* window, std::vector<ui::ItemRecord*> chain, std::vector<Entry> entries)
    {
        shown.clear();
        QTimer poll;
        size_t next = 0;
        // The dialog is modal, so the code after command() cannot answer it; the timer does so
        // from within the event loop that keeps the dialog open.
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            // The mark keeps a later tick from answering a dialog twice while it is still closing,
            // which would use up the entry meant for the next one.
            if (!d || d->objectName() != "5600" || d->property("answered").toBool()) return;
            d->setProperty("answered", true);
            // Must come before answer(), which overwrites the controls.
            shown.push_back(read(*d));
            if (next >= entries.size()) {
                // Rejecting the surplus dialog lets the modal loop end, so the case fails instead
                // of hanging.
                ADD_FAILURE() << "one dialog more than expected";
                d->reject();
                return;
            }
            // The index has moved on before the click is made, so a dialog that opens while the
            // click is still being handled gets the following entry.
            answer(*d, entries[next++]);
        });
        poll.start(5);
        window->record().SelectionChain = std::move(chain);
        window->command(vdl::CMD_CHANGE_ATTRIBUTES);
        waitForService();
        // Catches too few dialogs; the timer has already reported any surplus.
        EXPECT_EQ(next, entries.size()) << "dialogs shown";
    }

    static QSpinBox* spin(QDialog& d, const char* id) { return Control<QSpinBox>(d, id); }
    static QCheckBox* box(QDialog& d, const char* id) { return Control<QCheckBox>(d, id); }
    // Control id and attribute bit of each box, shared by read() and answer() so that both use the
    // same mapping.
    static constexpr std::pair<const char*, uint32_t> kBoxes[] = {{"5601", platform::FILE_READONLY},
                                                                  {"5602", platform::FILE_HIDDEN},
                                                                  {"5603", platform::FILE_SYSTEM},
                                                                  {"5604", platform::FILE_ARCHIVED}};

    static Shown read(QDialog& d)
    {
        Shown s;
        // Back to the bytes of a file name, so that a path that is not valid UTF-8 can be compared
        // with the one on disk.
        s.path = QFile::encodeName(Control<QLineEdit>(d, "5402")->text()).toStdString();
        for (const auto& [id, bit] : kBoxes)
            if (box(d, id)->isChecked()) s.attributes |= bit;
        // Year, month, day, hours, minutes, seconds: the ids do not follow the order of the
        // fields, the year being 5609 and the month 5607.
        s.when = {spin(d, "5609")->value(),  spin(d, "5607")->value(), spin(d, "5608")->value(),
                  spin(d, "5610")->value(), spin(d, "5611")->value(), spin(d, "5612")->value()};
        return s;
    }

    static void answer(QDialog& d, const Entry& e)
    {
        if (e.attributes)
            for (const auto& [id, bit] : kBoxes) box(d, id)->setChecked(*e.attributes & bit);
        if (e.when) {
            // Year and month go in before the day because they set its maximum: a 31 entered while
            // the field still stood on February would be cut to 28 or 29.
            spin(d, "5609")->setValue(e.when->year);
            spin(d, "5607")->setValue(e.when->month);
            spin(d, "5608")->setValue(e.when->day);
            spin(d, "5610")->setValue(e.when->hours);
            spin(d, "5611")->setValue(e.when->minutes);
            spin(d, "5612")->setValue(e.when->seconds);
        }
        box(d, "5606")->setChecked(e.repeat);
        QTest::mouseClick(Control<QPushButton>(d, e.cancel ? "2" : "1"), Qt::LeftButton);
    }

    // The attributes a new listing of alpha reads for `name`.
    uint32_t listed(const std::string& name) const
    {
        std::optional<uint32_t> found;
        // Hidden and system entries are asked for as well, or a file that has just been given
        // those bits would be missing from the listing.
        files::ReadListing(alpha + "/*", platform::FILE_HIDDEN | platform::FILE_SYSTEM | platform::FILE_DIRECTORY, false,
                           100, [&](files::ListingBatch&& batch) {
                               for (const auto& r : batch.records)
                                   if (r->FileName == name) found = r->Attributes;
                           });
        EXPECT_TRUE(found.has_value()) << name;
        // No combination of the four boxes gives 0xFFFF, so the caller's comparison fails too when
        // the name is missing.
        return found.value_or(0xFFFF);
    }
    static mode_t modeOf(const std::string& p)
    {
        struct stat st {};
        EXPECT_EQ(stat(p.c_str(), &st), 0) << p;
        // Permission bits with setuid, setgid and sticky, without the file type.
        return st.st_mode & 07777;
    }
    static std::string dosAttribute(const std::string& p)
    {
        char value[64];
        const ssize_t n = getxattr(p.c_str(), platform::kDosAttributeXattr, value, sizeof value);
        return n < 0 ? "<none>" : std::string(value, size_t(n));
    }
    // In local time, as the dialog's fields are, and in whole seconds.
    static LocalDateTime writtenAt(const std::string& p)
    {
        platform::PathInformation info;
        EXPECT_EQ(platform::ReadPathInformation(p, info), platform::NO_ERROR) << p;
        return platform::ToLocalDateTime(info.mtimeSeconds);
    }
    static void expectSame(const LocalDateTime& a, const LocalDateTime& b)
    {
        EXPECT_EQ(std::tie(a.year, a.month, a.day, a.hours, a.minutes, a.seconds),
                  std::tie(b.year, b.month, b.day, b.hours, b.minutes, b.seconds));
    }
    static const char* dateQuestion() { return shell::msg::ChangeDateTime.text; }

    std::string alpha;
    bool xattrs = false;
    std::vector<Shown> shown;
};

TEST_F(ChangeAttributesTest, SetsAndClearsEveryAttribute)
{
    if (!xattrs) GTEST_SKIP() << "the temporary directory keeps no user xattrs: h, s and a cannot be stored";
    files::FileWindow* window = openWith({"plain file"});
    ASSERT_NE(window, nullptr);
    const std::string file = alpha + "/plain file";
    ui::ItemRecord* record = RecordAt(window->container(), file);
    ASSERT_NE(record, nullptr);
    const mode_t mode = modeOf(file);
    // Without the owner's write bit at the start, setting read-only would change nothing to be
    // seen in the mode.
    ASSERT_TRUE(mode & S_IWUSR);

    const uint32_t all = platform::FILE_READONLY | platform::FILE_HIDDEN | platform::FILE_SYSTEM | platform::FILE_ARCHIVED;
    change(window, {record}, {{all}});
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].path, file);
    EXPECT_EQ(shown[0].attributes, 0u);
    EXPECT_EQ(modeOf(file), mode & ~S_IWUSR);  // only the owner's write bit went
    // The DOS bits 0x01 read-only, 0x02 hidden, 0x04 system and 0x20 archived add up to 0x27:
    // read-only is kept in the xattr as well as in the mode.
    EXPECT_EQ(dosAttribute(file), "0x27");
    EXPECT_EQ(listed("plain file"), all);
    // Looked up by path again, so the check does not depend on the old record having survived the
    // change.
    record = RecordAt(window->container(), file);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->attributeText(), "rhsa");
    EXPECT_EQ(boxTexts(), std::vector<std::string>{});  // the date was left: no question

    change(window, {record}, {{0u}});
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].attributes, all);  // the dialog reads what the file has
    EXPECT_EQ(modeOf(file), mode);
    EXPECT_EQ(listed("plain file"), 0u);
    EXPECT_EQ(RecordAt(window->container(), file)->attributeText(), "----");
    EXPECT_EQ(boxTexts(), std::vector<std::string>{});
}

TEST_F(ChangeAttributesTest, DatesOfOtherCenturiesAndExactSeconds)
{
    files::FileWindow* window = openWith({"dated"});
    ASSERT_NE(window, nullptr);
    const std::string file = alpha + "/dated";
    // 1975 lies before 1980, where packed DOS dates begin, and the odd seconds would be lost in
    // their two-second steps.
    for (const LocalDateTime& when : {LocalDateTime{2031, 7, 15, 13, 45, 59}, LocalDateTime{1975, 3, 2, 8, 5, 7}}) {
        boxes.clear();
        change(window, {RecordAt(window->container(), file)}, {{std::nullopt, when}});
        expectSame(writtenAt(file), when);
        EXPECT_EQ(boxTexts(), std::vector<std::string>{dateQuestion()});
        ui::ItemRecord* record = RecordAt(window->container(), file);
        ASSERT_NE(record, nullptr);
        // ContainerDate takes day, month, year, the reverse of LocalDateTime.
        EXPECT_EQ(record->date(), (ui::ContainerDate{uint8_t(when.day), uint8_t(when.month), uint16_t(when.year)}));
        EXPECT_EQ(record->time(), (ui::ContainerTime{uint8_t(when.hours), uint8_t(when.minutes), uint8_t(when.seconds)}));
    }
    // The next dialog shows the date as it is now, full year and seconds.
    change(window, {RecordAt(window->container(), file)}, {{std::nullopt, std::nullopt, false, true}});
    ASSERT_EQ(shown.size(), 1u);
    expectSame(shown[0].when, {1975, 3, 2, 8, 5, 7});

    // Cancel on the question ends the pass before anything is written.
    ui::MessageBox::setResponder([this](const ui::MessageBoxRequest& q) {
        boxes.push_back(q);
        return vdl::MBID_CANCEL;
    });
    // The entry also asks for read-only, so an unchanged mode shows that Cancel on the date
    // question holds back the attributes too.
    const mode_t mode = modeOf(file);
    change(window, {RecordAt(window->container(), file)}, {{platform::FILE_READONLY, LocalDateTime{2040, 1, 1, 0, 0, 0}}});
    expectSame(writtenAt(file), {1975, 3, 2, 8, 5, 7});
    EXPECT_EQ(modeOf(file), mode);
}

// The year field spans the file system's whole years; the day field the days of the month.
TEST_F(ChangeAttributesTest, DialogOffersTheFileSystemsYearsAndTheMonthsDays)
{
    files::FileWindow* window = openWith({"f"});
    ASSERT_NE(window, nullptr);
    const platform::YearRange years = platform::StoredYearRange(alpha);
    // 1975 and 2031 are dates that the cases of this file write.
    ASSERT_LT(years.first, 1975);
    ASSERT_GT(years.last, 2031);
    bool looked = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!d || d->objectName() != "5600" || looked) return;
        // Set at the first sight of the dialog, so that later ticks leave it alone.
        looked = true;
        EXPECT_EQ(d->windowTitle(), "Change Attribute");
        EXPECT_EQ(spin(*d, "5609")->minimum(), years.first);
        EXPECT_EQ(spin(*d, "5609")->maximum(), years.last);
        const struct {
            // 2024 is a leap year; 2100 is not, being divisible by 100 but not by 400. The last
            // row leaves the fields on December 2031, which the step after the loop needs.
            int year, month, days;
        } months[] = {{2023, 2, 28}, {2024, 2, 29}, {2100, 2, 28}, {2031, 4, 30}, {2031, 12, 31}};
        for (const auto& m : months) {
            spin(*d, "5609")->setValue(m.year);
            spin(*d, "5607")->setValue(m.month);
            EXPECT_EQ(spin(*d, "5608")->maximum(), m.days) << m.year << "-" << m.month;
        }
        // 31 fits December; moving the month to February lowers the maximum to 28 and takes the
        // value down with it.
        spin(*d, "5608")->setValue(31);
        spin(*d, "5607")->setValue(2);
        EXPECT_EQ(spin(*d, "5608")->value(), 28);  // 2031-02-31 cannot be left in the field
        QTest::mouseClick(Control<QPushButton>(*d, "2"), Qt::LeftButton);
    });
    poll.start(5);
    window->record().SelectionChain = {RecordAt(window->container(), alpha + "/f")};
    window->command(vdl::CMD_CHANGE_ATTRIBUTES);
    waitForService();
    EXPECT_TRUE(looked);
    EXPECT_EQ(boxTexts(), std::vector<std::string>{});
}

TEST_F(ChangeAttributesTest, RepeatForAllFilesGivesTheFirstAnswerToEveryItem)
{
    // A plain name, one with a blank, and one with a newline and a byte that is not UTF-8.
    const std::vector<std::string> names{"one", "two words", "caf\xe9\nline"};
    files::FileWindow* window = openWith(names);
    ASSERT_NE(window, nullptr);
    std::vector<ui::ItemRecord*> chain;
    for (const std::string& n : names) chain.push_back(RecordAt(window->container(), alpha + "/" + n));
    const LocalDateTime when{2031, 1, 2, 3, 4, 6};
    const uint32_t bits = platform::FILE_READONLY | platform::FILE_ARCHIVED;
    // One entry for three items: a second dialog would be reported by change() as one too many.
    change(window, chain, {{bits, when, true}});
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].path, alpha + "/one");
    EXPECT_EQ(boxTexts(), std::vector<std::string>{dateQuestion()});  // once for the pass
    for (const std::string& n : names) {
        const std::string file = alpha + "/" + n;
        EXPECT_FALSE(modeOf(file) & S_IWUSR) << n;
        expectSame(writtenAt(file), when);
        if (xattrs) EXPECT_EQ(listed(n), bits) << n;
        ui::ItemRecord* record = RecordAt(window->container(), file);
        ASSERT_NE(record, nullptr);
        // Without xattrs only read-only is left, since it is held in the file's mode.
        EXPECT_EQ(record->attributeText(), xattrs ? "r--a" : "r---") << n;
        EXPECT_EQ(record->date().year, 2031) << n;
    }

    // Without the box: one dialog per item. The first date left as shown stops every later
    // date change of the pass, and Cancel ends the pass.
    boxes.clear();
    // This is the 2031 date of the first pass, so a written 2032 would show.
    const LocalDateTime before = writtenAt(alpha + "/two words");
    // The first item loses its bits and keeps its date; the second loses its bits, but its 2032 is
    // dropped without a question; the third is cancelled.
    change(window, chain,
           {{0u}, {0u, LocalDateTime{2032, 2, 2, 2, 2, 2}}, {std::nullopt, std::nullopt, false, true}});
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[1].path, alpha + "/two words");
    EXPECT_EQ(boxTexts(), std::vector<std::string>{});
    expectSame(writtenAt(alpha + "/two words"), before);
    EXPECT_TRUE(modeOf(alpha + "/two words") & S_IWUSR);
    // Still read-only from the first pass.
    EXPECT_FALSE(modeOf(alpha + "/" + names[2]) & S_IWUSR);  // cancelled: left as it was
}

// A write the file system refuses is reported with the message for its return code, and the
// record keeps what the file has, not what was asked.
TEST_F(ChangeAttributesTest, RefusedWriteIsReported)
{
    files::FileWindow* window = openWith({"kept"});
    ASSERT_NE(window, nullptr);
    const std::string file = alpha + "/kept";
    const mode_t mode = modeOf(file);
    platform::FailAttributeWrites(EPERM);  // as for a file of another user
    change(window, {RecordAt(window->container(), file)}, {{platform::FILE_READONLY}});
    platform::FailAttributeWrites(0);
    // The expected text comes from the program's own message builder, so this checks which message
    // and return code were chosen: EPERM has to arrive as ERROR_ACCESS_DENIED.
    EXPECT_EQ(boxTexts(), std::vector<std::string>{
                              shell::BuildOperationMessage(shell::MSG_IO_ERROR_CONFIRM, file, platform::ERROR_ACCESS_DENIED)->text});
    EXPECT_EQ(modeOf(file), mode);
    EXPECT_EQ(RecordAt(window->container(), file)->attributeText(), "----");

    // A read-only mount refuses for real.
    const std::string ro = drive() + "/beta/ro";
    ASSERT_EQ(mkdir(ro.c_str(), 0755), 0);
    // Two calls, because Linux ignores MS_RDONLY when a bind mount is first made; only the remount
    // makes it read-only.
    if (mount(alpha.c_str(), ro.c_str(), nullptr, MS_BIND, nullptr) != 0 ||
        mount(nullptr, ro.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0) {
        // If only the remount failed, the writable bind is still there and would expose alpha's
        // files a second time under beta.
        umount2(ro.c_str(), MNT_DETACH);
        GTEST_SKIP() << "no read-only bind mount here";
    }
    boxes.clear();
    files::FileWindow* roWindow = openFileWindow(ro);
    waitForService();
    ASSERT_NE(roWindow, nullptr);
    change(roWindow, {RecordAt(roWindow->container(), ro + "/kept")}, {{platform::FILE_READONLY}});
    EXPECT_EQ(boxTexts(), std::vector<std::string>{
                              shell::BuildOperationMessage(shell::MSG_DISK_FULL_OK, ro + "/kept", platform::ERROR_WRITE_PROTECT)->text});
    // The same file seen through alpha, which is still writable.
    EXPECT_EQ(modeOf(file), mode);
    EXPECT_EQ(RecordAt(roWindow->container(), ro + "/kept")->attributeText(), "----");
    // A lazy detach works even if the window still holds the directory open.
    umount2(ro.c_str(), MNT_DETACH);
}

TEST_F(ChangeAttributesTest, NothingSelectedSaysSo)
{
    files::FileWindow* window = openWith({});
    ASSERT_NE(window, nullptr);
    // No entries, so any dialog 5600 counts as a failure.
    change(window, {}, {});
    EXPECT_EQ(boxTexts(), std::vector<std::string>{shell::msg::NoSelection.text});
}

// The tree changes a directory's date without asking and shows it on the node.
TEST_F(ChangeAttributesTest, TreeChangesDatesWithoutTheQuestion)
{
    ui::Container* tree = dirs->treeContainer();
    ui::ItemRecord* beta = RecordAt(tree, drive() + "/beta");
    ASSERT_NE(beta, nullptr);
    const LocalDateTime when{2030, 5, 6, 7, 8, 9};
    change(dirs, {beta}, {{platform::FILE_HIDDEN, when}});
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].path, drive() + "/beta");
    EXPECT_EQ(boxTexts(), std::vector<std::string>{});
    expectSame(writtenAt(drive() + "/beta"), when);
    // Hidden 0x02 plus the directory bit 0x10, which is stored as well.
    if (xattrs) EXPECT_EQ(dosAttribute(drive() + "/beta"), "0x12");
    // The node must be the same object as before, not a replacement; the checks below read it
    // through the old pointer.
    ASSERT_EQ(RecordAt(tree, drive() + "/beta"), beta);
    EXPECT_EQ(beta->date(), (ui::ContainerDate{6, 5, 2030}));
    EXPECT_EQ(beta->time(), (ui::ContainerTime{7, 8, 9}));
}

// The other windows that show a changed entry follow it: the file window of its directory a
// change made in a find window, and the find window a change made in the file window.
TEST_F(ChangeAttributesTest, OtherWindowsShowingTheEntryFollow)
{
    files::FileWindow* window = openWith({"shared.txt"});
    ASSERT_NE(window, nullptr);
    const std::string file = alpha + "/shared.txt";
    // The search pattern has to be in the setup before the find window opens, so that the search
    // finds this one file.
    core::TheProgram().setupStore.set(&core::SetupRecord::FindSpec, "shared.txt");
    files::FileWindow* found = viewer::OpenFindWindow(dirs, {alpha});
    ASSERT_NE(found, nullptr);
    // The search runs on after the window has opened; its record can be looked up only once it has
    // ended.
    ASSERT_TRUE(QTest::qWaitFor([] { return !viewer::FindRunning(); }, 20000));
    ASSERT_NE(RecordAt(found->container(), file), nullptr);
    const LocalDateTime when{2031, 2, 3, 4, 5, 6};
    // The order matters: the first case sets read-only from the find window and the second clears
    // it from the file window, so the follower's text has to change each time. Read-only is in the
    // mode, so this works without xattrs.
    const struct {
        files::FileWindow* from;
        files::FileWindow* follower;
        uint32_t attributes;
        std::string text;
    } cases[] = {
        {found, window, platform::FILE_READONLY, "r---"},
        {window, found, 0u, "----"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Each window has its own record for the same path, so the one changed and the one checked
        // are looked up in different containers.
        ui::ItemRecord* record = RecordAt(c.from->container(), file);
        ASSERT_NE(record, nullptr);
        change(c.from, {record}, {{c.attributes, when}});
        ASSERT_EQ(shown.size(), 1u);
        const ui::ItemRecord* followed = RecordAt(c.follower->container(), file);
        ASSERT_NE(followed, nullptr);
        EXPECT_EQ(followed->attributeText(), c.text);
        EXPECT_EQ(followed->date(), (ui::ContainerDate{3, 2, 2031}));
        EXPECT_EQ(followed->time(), (ui::ContainerTime{4, 5, 6}));
    }
}

}  // namespace
