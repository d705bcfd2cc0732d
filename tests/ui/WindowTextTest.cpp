/*
 * Checks how text is made to fit and shown in windows: font strings are parsed, long paths lose
 * their middle, bytes that cannot be displayed become visible signs, and titles and the status
 * line are set. The FitText tests pass Measure in, so their expected strings can be counted by
 * hand, while FitWindowText is held against the window's real font. The status line tests go
 * through SetStatusText on a client widget that is the parent of the StatusLine, and judge it by
 * its return value, the texts it keeps and how often it paints.
 */
#include "ui/ItemRecord.h"
#include "ui/StatusLine.h"
#include "ui/WindowText.h"

#include <QApplication>
#include <QEvent>
#include <QFile>
#include <QFontDatabase>
#include <QImage>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <gtest/gtest.h>

namespace {

// Six pixels per byte, as a fixed-pitch font would measure.
int Measure(const std::string& text)
{
    // Counts bytes, not characters, so an "é" in UTF-8 measures 12. With the 20 pixels the tests
    // add to each result, a width of 200 leaves 180, which is 30 bytes.
    return static_cast<int>(text.size()) * 6;
}

class PaintCounter : public QObject {
public:
    int paints = 0;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) ++paints;
        // Returning true would swallow the event, and the watched widget would never paint.
        return false;
    }
};

}  // namespace

TEST(WindowTextTest, SetPresFontParsesPointsAndFace)
{
    QWidget widget;
    EXPECT_TRUE(ui::SetPresFont(&widget, "10.Helv"));
    EXPECT_EQ(widget.font().pointSize(), 10);
    // "Helv" comes out as the desktop's general font, whereas the face in the next string is taken
    // as written.
    EXPECT_EQ(widget.font().family(), QFontDatabase::systemFont(QFontDatabase::GeneralFont).family());
    EXPECT_TRUE(ui::SetPresFont(&widget, "12.DejaVu Sans Mono"));
    EXPECT_EQ(widget.font().pointSize(), 12);
    EXPECT_EQ(widget.font().family(), "DejaVu Sans Mono");

    // Missing dot, missing size, size that is no number, missing face, and sizes that are not
    // positive. The 12 points set just above must survive each of them: a refused string leaves
    // the font alone.
    for (const char* bad : {"", "Helv", ".Helv", "x.Helv", "10.", "0.Helv", "-3.Helv"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(ui::SetPresFont(&widget, bad));
        EXPECT_EQ(widget.font().pointSize(), 12);
    }
    EXPECT_FALSE(ui::SetPresFont(nullptr, "10.Helv"));
}

TEST(WindowTextTest, FitTextKeepsTheTailAndCutsTheMiddle)
{
    struct Case {
        std::string path;
        int width;
        std::string expected;
    };
    // In the last two cases 4 + 3 + 14 = 21 bytes measure 126, or 146 with the 20 set aside; one
    // more byte would need 152 of the 150.
    const Case cases[] = {
        {"/usr/share/doc", 1000, "/usr/share/doc"},
        // Tail "/ui/WindowText.cpp" fits; the prefix shrinks until 6*(n+3+18)+20 <= 200.
        {"/home/user/projects/vandrel/src/ui/WindowText.cpp", 200, "/home/use.../ui/WindowText.cpp"},
        // The tail itself is too wide: it starts later until it fits width - width("...W").
        {"/a/b/averyveryverylongfilename_that_is_long.txt", 150, "/a/b...at_is_long.txt"},
        // No separator before the name's directory: the tail starts in the middle.
        {"abcdefghijklmnopqrstuvwxyz0123", 150, "abcd...qrstuvwxyz0123"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const std::string fitted = ui::FitText(c.path, c.width, Measure);
        EXPECT_EQ(fitted, c.expected);
        EXPECT_LE(Measure(fitted) + 20, c.width);
    }
}

TEST(WindowTextTest, FitTextNeverSplitsAUtf8Character)
{
    std::string path = "/data";
    for (int i = 0; i < 30; ++i) path += "/\xc3\xa9t\xc3\xa9";  // "/été"
    // The path has 5 + 30 * 6 = 185 bytes and at most 30 fit, so a cut made by byte count alone
    // could land inside an "é".
    const std::string fitted = ui::FitText(path, 200, Measure);
    EXPECT_LT(fitted.size(), path.size());
    // Half a character decodes to U+FFFD, which does not encode back to the same bytes, so the
    // round trip fails on a split.
    EXPECT_TRUE(QString::fromUtf8(fitted.c_str()).toUtf8().toStdString() == fitted);
    EXPECT_FALSE(QString::fromUtf8(fitted.c_str()).contains(QChar::ReplacementCharacter));
}

TEST(WindowTextTest, ShownNamesShowControlsAndBadBytesVisibly)
{
    // Some literals are split because a hex escape would swallow a following letter such as "e" as
    // another digit. The bytes are a std::string so that the NUL case can carry its length; a
    // plain literal would end at the NUL.
    const struct {
        std::string bytes;
        QString shown;
    } cases[] = {
        {"plain.txt", QStringLiteral("plain.txt")},
        {"Gr\xc3\xbc\xc3\x9f" "e \xe2\x82\xac \xf0\x9f\x98\x80", QStringLiteral("Grüße € 😀")},  // UTF-8 stays itself
        {"new\nline.txt", QStringLiteral("new\u240Aline.txt")},
        {"tab\tcr\r\x1b" "esc\x7f", QStringLiteral("tab\u2409cr\u240D\u241Besc\u2421")},
        {"bad\xff.txt", QStringLiteral("bad\\xFF.txt")},
        {"bad\xfe.txt", QStringLiteral("bad\\xFE.txt")},
        {"caf\xe9", QStringLiteral("caf\\xE9")},                        // Latin-1, not UTF-8
        {"over\xc0\xaf", QStringLiteral("over\\xC0\\xAF")},             // an overlong slash
        {"cut\xe2\x82", QStringLiteral("cut\\xE2\\x82")},               // a sequence cut short
        {"sur\xed\xa0\x80", QStringLiteral("sur\\xED\\xA0\\x80")},     // a surrogate
        {std::string("nul\0x", 5), QStringLiteral("nul\u2400x")},
        {"", QStringLiteral("")},
    };
    for (const auto& c : cases) EXPECT_EQ(ui::ShownName(c.bytes), c.shown) << c.bytes;
    // The names shown for a directory and a file of such bytes follow the same rule.
    EXPECT_EQ(ui::FileDisplayText("a\nb", true), QStringLiteral("a\u240Ab/"));
    // Two names that differ only in a bad byte must stay distinguishable; a common replacement
    // character would make them look the same.
    EXPECT_NE(ui::FileDisplayText("bad\xff", false), ui::FileDisplayText("bad\xfe", false));
}

TEST(WindowTextTest, FitWindowTextSetsTheTitleOnceTheWindowHasAWidth)
{
    QWidget window;
    window.setWindowTitle("old");
    // With no width there is nothing to fit into: the call reports false and must leave the old
    // title standing.
    window.resize(0, 100);
    EXPECT_FALSE(ui::FitWindowText(&window, "/usr"));
    EXPECT_EQ(window.windowTitle(), "old");

    window.resize(250, 100);
    const std::string longPath = "/home/user/a/rather/long/directory/path/with/many/levels/target";
    EXPECT_TRUE(ui::FitWindowText(&window, longPath));
    const QString title = window.windowTitle();
    EXPECT_TRUE(title.contains("...")) << title.toStdString();
    EXPECT_TRUE(title.endsWith("/levels/target")) << title.toStdString();
    // The same 20 pixels are set aside here, so the title may take up to 230 in the window's own
    // font.
    EXPECT_LE(QFontMetrics(window.font()).horizontalAdvance(title) + 20, 250);

    const std::string raw = "/tmp/\xff\xfe\n";  // not UTF-8, and a newline
    ui::FitWindowText(&window, raw);
    EXPECT_EQ(window.windowTitle(), QStringLiteral("/tmp/\\xFF\\xFE\u240A"));
}

TEST(WindowTextTest, SetWindowTitleCutsOnlyTheTaskListTitle)
{
    const QString text(100, QLatin1Char('x'));
    QWidget topLevel;
    ui::SetWindowTitle(&topLevel, text);
    EXPECT_EQ(topLevel.windowTitle(), text.left(60));

    QMdiArea area;
    QMdiSubWindow* sub = area.addSubWindow(new QWidget);
    ui::SetWindowTitle(sub, text);
    EXPECT_EQ(sub->windowTitle(), text);
}

TEST(StatusLineTest, SetStatusTextAppliesTheLengthRules)
{
    QWidget client;
    EXPECT_EQ(ui::SetStatusText(&client, "main", "x"), 0);  // no status line yet
    // Being a child of the client is enough for the later SetStatusText calls to reach it, and the
    // client deletes it.
    auto* line = new ui::StatusLine(&client);
    EXPECT_EQ(line->objectName(), "1003");

    struct Case {
        int mainLength;
        int expectedLength;
    };
    // At 80 the text drops to 78, not 79, so the limit and the cut length differ. The 5 comes last
    // because the check after the loop expects those five letters to be still there.
    for (const Case c : {Case{79, 79}, Case{80, 78}, Case{120, 78}, Case{5, 5}}) {
        const QString text(c.mainLength, QLatin1Char('m'));
        EXPECT_EQ(ui::SetStatusText(&client, text, ""), 1);
        EXPECT_EQ(line->mainText().size(), c.expectedLength);
        EXPECT_EQ(line->savedText(), line->mainText());
    }
    EXPECT_EQ(ui::SetStatusText(&client, "", "123456789012"), 1);
    EXPECT_EQ(line->shortText(), "12345678");
    EXPECT_EQ(line->mainText(), QString(5, QLatin1Char('m')));  // empty main text keeps the old
}

TEST(StatusLineTest, UnchangedShortTextAloneDoesNotRepaint)
{
    QWidget client;
    auto* line = new ui::StatusLine(&client);
    line->resize(300, 24);
    client.resize(300, 24);
    client.show();
    PaintCounter counter;
    line->installEventFilter(&counter);
    ASSERT_EQ(ui::SetStatusText(&client, "3 files", "C:"), 1);
    QApplication::processEvents();
    // The baseline also holds the paint caused by showing the window, so only growth from here on
    // tells anything.
    const int afterFirst = counter.paints;
    EXPECT_GT(afterFirst, 0);

    // An empty main text means "keep it", and the short text is the same, so nothing changed: the
    // result is 0 and no paint may follow.
    EXPECT_EQ(ui::SetStatusText(&client, "", "C:"), 0);
    QApplication::processEvents();
    EXPECT_EQ(counter.paints, afterFirst);

    EXPECT_EQ(ui::SetStatusText(&client, "4 files", "C:"), 1);  // same short text, new main
    EXPECT_EQ(ui::SetStatusText(&client, "", ""), 1);           // plain repaint request
    QApplication::processEvents();
    // Qt may merge several update requests into one paint, so the test asks for more paints, not
    // for exactly two.
    EXPECT_GT(counter.paints, afterFirst);
    EXPECT_EQ(line->mainText(), "4 files");
}

TEST(StatusLineTest, PaintsInTheStatusColours)
{
    ui::StatusLine line;
    line.resize(300, 24);
    const QPoint probe(4, 12);  // inside the border, left of the text
    // grab() renders the widget without it ever being shown.
    EXPECT_EQ(line.grab().toImage().pixelColor(probe), QColor(201, 237, 201));
    // The text colour comes first and the background second; the probe sees the background.
    line.setColors(Qt::white, QColor(10, 20, 30));
    EXPECT_EQ(line.grab().toImage().pixelColor(probe), QColor(10, 20, 30));
    EXPECT_EQ(line.foreground(), QColor(Qt::white));
}
