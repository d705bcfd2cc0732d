#include "viewer/TextView.h"

#include <QClipboard>
#include <QElapsedTimer>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <memory>
#include <unistd.h>

#include "core/Job.h"
#include "fixtures/FileContents.h"

namespace {

class TextViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        view = std::make_unique<viewer::TextView>();
        view->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
        view->resize(500, 300);
        view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    }
    void TearDown() override
    {
        // The view's counting and searching jobs end with it; their threads are joined here,
        // where no program's shutdown does it.
        view.reset();
        core::JobList& jobs = core::JobList::program();
        EXPECT_TRUE(QTest::qWaitFor([&] { return jobs.running() == 0; }, 10000));
    }

    std::string write(const std::string& name, const std::string& bytes)
    {
        const std::string path = dir.path().toStdString() + "/" + name;
        fixtures::WriteFile(path, bytes);
        return path;
    }

    void openText(const std::string& bytes)
    {
        int error = -1;
        ASSERT_TRUE(view->open(write("text file.txt", bytes), &error));
        EXPECT_EQ(error, 0);
    }

    double cell() const { return QFontMetricsF(view->font()).horizontalAdvance(QLatin1Char('0')); }
    double line() const { return std::ceil(QFontMetricsF(view->font()).lineSpacing()); }

    // Drags the mouse over the whole viewport: every shown byte from the top row on.
    QString selectShown()
    {
        QWidget* port = view->viewport();
        QTest::mousePress(port, Qt::LeftButton, {}, QPoint(1, 1));  // (0, 0) would mean the centre
        QTest::mouseMove(port, QPoint(port->width() - 1, port->height() - 1));
        QTest::mouseRelease(port, Qt::LeftButton, {}, QPoint(port->width() - 1, port->height() - 1));
        return view->selectedText();
    }

    // Searches and waits for the outcome; -1 when no outcome came.
    int search(const QByteArray& text, bool caseSensitive)
    {
        QSignalSpy finished(view.get(), &viewer::TextView::searchFinished);
        view->startSearch(text, caseSensitive);
        if (finished.isEmpty() && !finished.wait(10000)) return -1;
        return finished.takeFirst().at(0).toBool() ? 1 : 0;
    }

    QTemporaryDir dir;
    std::unique_ptr<viewer::TextView> view;
};

TEST_F(TextViewTest, ShowsTheExactTextOfEachKindOfFile)
{
    struct Case {
        std::string bytes;
        QString shown;
    } cases[] = {
        {"one\ntwo\n", "one\ntwo\n"},
        {"one\r\ntwo\r\n", "one\ntwo\n"},
        {"one\ntwo", "one\ntwo"},
        {"tab\there\n\xff\xfe" "bad\n", QString::fromUtf8("tab\there\n\xef\xbf\xbd\xef\xbf\xbd" "bad\n")},
        {"", ""},
    };
    for (const Case& c : cases) {
        openText(c.bytes);
        EXPECT_EQ(view->fileSize(), c.bytes.size());
        EXPECT_EQ(selectShown(), c.shown) << c.bytes;
    }
    // Part of a row: from the second character of the first row into the second row.
    openText("abcdef\nghijkl\n");
    QTest::mousePress(view->viewport(), Qt::LeftButton, {}, QPoint(int(cell() * 1.2), int(line() / 2)));
    QTest::mouseMove(view->viewport(), QPoint(int(cell() * 3.2), int(line() * 1.5)));
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, QPoint(int(cell() * 3.2), int(line() * 1.5)));
    EXPECT_EQ(view->selectedText(), "bcdef\nghi");
    view->copySelection();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "bcdef\nghi");
    QGuiApplication::clipboard()->clear();
    QTest::keyClick(view.get(), Qt::Key_Insert, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "bcdef\nghi");

    int error = 0;
    EXPECT_FALSE(view->open(dir.path().toStdString() + "/missing", &error));
    EXPECT_EQ(error, ENOENT);
    EXPECT_EQ(view->fileSize(), 0u);
    EXPECT_EQ(selectShown(), "");
}

TEST_F(TextViewTest, SearchesFromTheCursorWithAndWithoutCase)
{
    openText("abc ABC abc\nxaBcx\n");
    EXPECT_EQ(search("ABC", true), 1);
    EXPECT_EQ(view->selectedText(), "ABC");
    EXPECT_EQ(search("abc", false), 1);  // from just after the match
    EXPECT_EQ(view->selectedText(), "abc");
    EXPECT_EQ(search("abc", false), 1);
    EXPECT_EQ(view->selectedText(), "aBc");
    EXPECT_EQ(search("abc", false), 0);
    EXPECT_EQ(view->selectedText(), "aBc");  // the last match stays
    EXPECT_FALSE(view->isSearching());

    // A click inside the first "abc": the match across the cursor is not found again.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, QPoint(int(cell() * 1.2), int(line() / 2)));
    EXPECT_EQ(search("abc", true), 1);
    QTest::keyClick(view.get(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "abc");
    EXPECT_EQ(search("abc", true), 0);
    EXPECT_EQ(search("xyz", false), 0);
}

// The Search dialog's search: the whole text from its first byte, wherever the cursor is.
TEST_F(TextViewTest, SearchFromTheTopIgnoresTheCursor)
{
    openText("Abc x abc\n");
    EXPECT_EQ(search("abc", false), 1);
    EXPECT_EQ(search("abc", false), 1);
    EXPECT_EQ(view->selectedText(), "abc");
    EXPECT_EQ(search("abc", false), 0);  // none after the cursor
    QSignalSpy finished(view.get(), &viewer::TextView::searchFinished);
    view->startSearchFromTop("abc", false);
    ASSERT_TRUE(!finished.isEmpty() || finished.wait(10000));
    EXPECT_TRUE(finished.takeFirst().at(0).toBool());
    EXPECT_EQ(view->selectedText(), "Abc");
}

// Shift with the moving keys selects from the cursor (where a click put it, else the top row),
// by characters of any length, keeping the column through rows and tabs; Ctrl+A takes all.
TEST_F(TextViewTest, KeysExtendTheSelectionFromTheCursor)
{
    const std::string text = "abcdef\nghij\n\tklm\n\xc3\xbcx\n";
    const QString all = QString::fromUtf8(text.c_str());
    using Keys = std::vector<std::pair<Qt::Key, Qt::KeyboardModifiers>>;
    constexpr Qt::KeyboardModifiers shift = Qt::ShiftModifier;
    const Qt::KeyboardModifiers controlShift = Qt::ShiftModifier | Qt::ControlModifier;
    const struct Case {
        const char* name;
        int column, row;  // the click; -1: none
        Keys keys;
        QString selected;
    } cases[] = {
        {"right twice", 1, 0, {{Qt::Key_Right, shift}, {Qt::Key_Right, shift}}, "bc"},
        {"down", 1, 0, {{Qt::Key_Down, shift}}, "bcdef\ng"},
        {"end of row", 1, 0, {{Qt::Key_End, shift}}, "bcdef"},
        {"start of row", 3, 1, {{Qt::Key_Home, shift}}, "ghi"},
        {"left over a row end", 0, 1, {{Qt::Key_Left, shift}}, "\n"},
        {"a two-byte character right", 0, 3, {{Qt::Key_Right, shift}}, QString::fromUtf8("\xc3\xbc")},
        {"a two-byte character left", 1, 3, {{Qt::Key_Left, shift}}, QString::fromUtf8("\xc3\xbc")},
        {"the column through a tab", 2, 0, {{Qt::Key_Down, shift}, {Qt::Key_Down, shift}, {Qt::Key_Down, shift}},
         QString::fromUtf8("cdef\nghij\n\tklm\n\xc3\xbcx")},
        {"down past the last row", 0, 3, {{Qt::Key_Down, shift}, {Qt::Key_Down, shift}}, QString::fromUtf8("\xc3\xbcx\n")},
        {"up from the first row", 2, 0, {{Qt::Key_Up, shift}}, "ab"},
        {"to the end of the text", 0, 1, {{Qt::Key_End, controlShift}}, all.mid(7)},
        {"back to its start", 2, 1, {{Qt::Key_Home, controlShift}}, "abcdef\ngh"},
        {"no click: from the top", -1, -1, {{Qt::Key_Right, shift}}, "a"},
        {"select all", 2, 2, {{Qt::Key_A, Qt::ControlModifier}}, all},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        openText(text);
        if (c.row >= 0)
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                              QPoint(int(cell() * (c.column + 0.2)), int(line() * (c.row + 0.5))));
        for (const auto& [key, modifiers] : c.keys) QTest::keyClick(view.get(), key, modifiers);
        EXPECT_EQ(view->selectedText(), c.selected);
    }

    // Page by page beyond the screen: the view follows the free end.
    std::string rows;
    for (int i = 0; i < 1000; ++i) rows += "row " + std::to_string(i) + "\n";
    openText(rows);
    QSignalSpy status(view.get(), &viewer::TextView::statusChanged);
    const int page = int(view->viewport()->height() / line()) - 1;
    for (int i = 0; i < 3; ++i) QTest::keyClick(view.get(), Qt::Key_PageDown, shift);
    EXPECT_EQ(view->selectedText().count(QLatin1Char('\n')), 3 * page);
    ASSERT_FALSE(status.isEmpty());
    EXPECT_NE(status.last().at(0).toString(), "Line 1 of 1000");
    EXPECT_TRUE(selectShown().contains(QString("row %1\n").arg(3 * page))) << status.last().at(0).toString().toStdString();
}

// A long file: a drag past the bottom edge selects beyond the first screen, and a match far
// below it is scrolled into view.
TEST_F(TextViewTest, SelectsAndFindsBeyondTheScreen)
{
    std::string bytes;
    for (int i = 0; i < 100000; ++i) bytes += "row " + std::to_string(i) + "\n";
    bytes += "\tfound it here\n";
    openText(bytes);
    QWidget* port = view->viewport();
    const int shown = int(port->height() / line());
    const QPoint below(1, port->height() + 10);
    QTest::mousePress(port, Qt::LeftButton, {}, QPoint(1, 1));
    for (int i = 0; i < 5; ++i) QTest::mouseMove(port, below);
    QTest::mouseRelease(port, Qt::LeftButton, {}, below);
    const QString selected = view->selectedText();
    EXPECT_TRUE(selected.startsWith("row 0\nrow 1\n"));
    EXPECT_TRUE(selected.endsWith(QString("row %1\n").arg(shown + 4))) << selected.right(20).toStdString();

    EXPECT_EQ(search("FOUND IT", false), 1);
    view->viewport()->update();
    QApplication::processEvents();
    EXPECT_TRUE(selectShown().contains("found it here"));
}

// A 2 GiB file of one endless line of zeros with text at the end: it opens at once, Ctrl+End
// shows the end before the lines are counted, and a search through it stops when asked.
// Counting the rows and searching are jobs of the program: closing the view (as Esc, Abort and
// shutdown cancel jobs) ends them, and no thread goes on reading a file nobody shows.
TEST_F(TextViewTest, CountingAndSearchingAreJobsThatEndWithTheView)
{
    const std::string path = dir.path().toStdString() + "/sparse";
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::pwrite(fd, "the end\n", 8, off_t(8) << 30), 8);
    ::close(fd);
    core::JobList& jobs = core::JobList::program();
    const size_t before = jobs.running();
    int error = -1;
    ASSERT_TRUE(view->open(path, &error));
    view->startSearch("absent", false);
    EXPECT_EQ(jobs.running(), before + 2);
    view.reset();
    EXPECT_TRUE(QTest::qWaitFor([&] { return jobs.running() == before; }, 10000));
}

TEST_F(TextViewTest, OpensAHugeSparseFileAtOnceAndGoesToItsEnd)
{
    const std::string path = dir.path().toStdString() + "/sparse";
    const off_t hole = off_t(2) << 30;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::pwrite(fd, "the end\n", 8, hole), 8);
    ::close(fd);

    QSignalSpy counted(view.get(), &viewer::TextView::statusChanged);
    QElapsedTimer timer;
    timer.start();
    int error = -1;
    ASSERT_TRUE(view->open(path, &error));
    EXPECT_EQ(view->fileSize(), std::uint64_t(hole) + 8);
    view->repaint();
    QTest::keyClick(view.get(), Qt::Key_End, Qt::ControlModifier);
    view->repaint();
    EXPECT_LT(timer.elapsed(), 2000);
    EXPECT_TRUE(selectShown().endsWith("the end\n"));
    EXPECT_EQ(view->verticalScrollBar()->value(), view->verticalScrollBar()->maximum());
    // Once the lines are counted the position is a row number: the last row on the bottom line.
    const std::uint64_t rows = (std::uint64_t(hole) / 16384) + 1;
    const std::uint64_t shownRows = std::uint64_t(view->viewport()->height() / line());
    const QString atEnd = QString("Line %1 of %2").arg(rows - shownRows + 1).arg(rows);
    for (int i = 0; i < 300 && (counted.isEmpty() || counted.last().at(0).toString() != atEnd); ++i) counted.wait(100);
    ASSERT_FALSE(counted.isEmpty());
    EXPECT_EQ(counted.last().at(0).toString(), atEnd);
    const int end = view->verticalScrollBar()->value();
    QTest::keyClick(view.get(), Qt::Key_Up);
    EXPECT_LT(view->verticalScrollBar()->value(), end);
    QTest::keyClick(view.get(), Qt::Key_Down);
    EXPECT_EQ(view->verticalScrollBar()->value(), end);

    QTest::keyClick(view.get(), Qt::Key_Home, Qt::ControlModifier);
    QSignalSpy finished(view.get(), &viewer::TextView::searchFinished);
    QSignalSpy status(view.get(), &viewer::TextView::statusChanged);
    view->startSearch("absent", false);
    EXPECT_TRUE(view->isSearching());
    view->stopSearch();
    EXPECT_FALSE(view->isSearching());
    view->startSearch("absent", true);
    EXPECT_TRUE(view->isSearching());
    QTest::keyClick(view.get(), Qt::Key_Escape);
    EXPECT_FALSE(view->isSearching());
    QTest::qWait(300);
    EXPECT_TRUE(finished.isEmpty());
    int stopped = 0, searching = 0;
    for (const QList<QVariant>& text : status) {
        stopped += text.at(0).toString() == "Search stopped";
        searching += text.at(0).toString().startsWith("Searching: ");
    }
    EXPECT_EQ(stopped, 2);
    EXPECT_GE(searching, 2);

    // Beyond 4 GiB the end is found the same way.
    const std::string larger = dir.path().toStdString() + "/sparse 5g";
    const int largerFd = ::open(larger.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(largerFd, 0);
    ASSERT_EQ(::pwrite(largerFd, "\nbeyond four\n", 13, off_t(5) << 30), 13);
    ::close(largerFd);
    ASSERT_TRUE(view->open(larger, &error));
    EXPECT_EQ(view->fileSize(), (std::uint64_t(5) << 30) + 13);
    QTest::keyClick(view.get(), Qt::Key_End, Qt::ControlModifier);
    EXPECT_TRUE(selectShown().endsWith("\nbeyond four\n"));
    EXPECT_EQ(view->verticalScrollBar()->value(), view->verticalScrollBar()->maximum());

    // A view that goes while its line count and a search run drops what they hand over.
    auto other = std::make_unique<viewer::TextView>();
    ASSERT_TRUE(other->open(path, &error));
    other->startSearch("absent", false);
    other.reset();
    QTest::qWait(100);
}

// Another program cuts the file shorter while it is shown and counted: what is left shows,
// and reading the pages that went away ends the text instead of the program.
TEST_F(TextViewTest, SurvivesTheFileBeingCutShorter)
{
    std::string bytes;
    for (int i = 0; i < 400000; ++i) bytes += "line " + std::to_string(i) + "\n";
    const std::string path = write("cut.txt", bytes);
    int error = -1;
    ASSERT_TRUE(view->open(path, &error));
    view->startSearch("absent", true);
    ASSERT_EQ(::truncate(path.c_str(), 0), 0);
    QSignalSpy finished(view.get(), &viewer::TextView::searchFinished);
    QTest::keyClick(view.get(), Qt::Key_End, Qt::ControlModifier);
    view->repaint();
    QTest::keyClick(view.get(), Qt::Key_Home, Qt::ControlModifier);
    view->repaint();
    EXPECT_EQ(selectShown(), "");
    EXPECT_TRUE(finished.wait(10000) || !finished.isEmpty());
    EXPECT_FALSE(finished.first().at(0).toBool());
}

}  // namespace
