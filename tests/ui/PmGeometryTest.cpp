/*
 * Checks the placing of windows in coordinates whose origin is the lower-left corner, and their
 * conversion to Qt's, which start at the top left. The first tests feed plain numbers to the
 * conversion, clamping and centring functions. The CenterWindowTest fixture then applies the
 * centring to real widgets, with a visible reference window placed before each test. Its expected
 * values are in Qt coordinates, so top and bottom are swapped against the tables.
 */
#include "ui/PmGeometry.h"

#include <QApplication>
#include <QScreen>
#include <QWidget>
#include <gtest/gtest.h>
#include <limits>

using ui::PmPoint;
using ui::PmRect;

TEST(PmGeometryTest, ConversionFlipsTheVerticalAxisBothWays)
{
    const PmRect pm{10, 20, 100, 50};
    const QRect qt = ui::ToQtRect(pm, 600);
    EXPECT_EQ(qt, QRect(10, 530, 100, 50));  // top = 600 - (20 + 50)
    // The way back uses the same formula: 600 - (530 + 50) = 20.
    EXPECT_EQ(ui::FromQtRect(qt, 600), pm);
    EXPECT_EQ(ui::FromQtRect(QRect(0, 0, 800, 600), 600), (PmRect{0, 0, 800, 600}));

    // Figures of a damaged data file stay inside Qt's coordinate range instead of wrapping.
    constexpr int kMax = std::numeric_limits<int>::max();
    constexpr int kMin = std::numeric_limits<int>::min();
    const QRect huge = ui::ToQtRect(PmRect{kMax, kMax, kMax, kMax}, 600);
    EXPECT_EQ(huge, QRect(QWIDGETSIZE_MAX, -QWIDGETSIZE_MAX, QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
    // Negative sizes become 0 rather than giving an inverted rectangle, and a very low bottom edge
    // becomes the largest allowed top.
    const QRect low = ui::ToQtRect(PmRect{kMin, kMin, -5, -5}, 600);
    EXPECT_EQ(low, QRect(-QWIDGETSIZE_MAX, QWIDGETSIZE_MAX, 0, 0));
}

TEST(PmGeometryTest, KeptInsideMovesAndShrinksIntoTheArea)
{
    struct Case {
        const char* what;
        PmRect rect, expected;
    };
    const Case cases[] = {
        {"inside stays", {10, 20, 300, 200}, {10, 20, 300, 200}},
        {"past the right and top edges", {700, 500, 300, 200}, {500, 400, 300, 200}},
        {"below and left of the origin", {-50, -3000, 300, 200}, {0, 0, 300, 200}},
        {"wider and taller than the area", {4000, -3000, 5000, 900}, {0, 0, 800, 600}},
        {"empty becomes one pixel", {10, 10, 0, -5}, {10, 10, 1, 1}},
    };
    // A rectangle is first cut to the area, then moved. At the right and top edges 800 - 300 = 500
    // and 600 - 200 = 400, while a 5000 by 900 one becomes 800 by 600, which fits only at 0,0.
    for (const Case& c : cases) EXPECT_EQ(KeptInside(c.rect, 800, 600), c.expected) << c.what;
}

TEST(PmGeometryTest, CenterPositionFollowsTheSystemRules)
{
    struct Case {
        const char* what;
        PmRect window, reference;
        int screenWidth, screenHeight;
        PmPoint expected;
    };
    // The small window lands at 100 + (600 - 200) / 2 = 300 and 100 + (400 - 100) / 2 = 250. For
    // the taller one the tops meet, so y = 150 + 300 - 400 = 50. Near the right edge centring
    // gives x = 705, but 705 + 90 leaves only 5 pixels, so it moves to 700. In the last case 40000
    // + 450 is above the 16-bit limit and becomes 32767.
    const Case cases[] = {
        {"larger than the screen goes to 0,0", {0, 0, 900, 700}, {0, 0, 800, 600}, 800, 600, {0, 0}},
        {"small window centred", {0, 0, 200, 100}, {100, 100, 600, 400}, 800, 600, {300, 250}},
        {"halves round toward zero", {0, 0, 201, 101}, {0, 0, 800, 600}, 800, 600, {299, 249}},
        {"taller than reference lines up the tops", {0, 0, 200, 400}, {100, 150, 600, 300}, 800, 600,
         {300, 50}},
        {"wider than reference starts at its x", {0, 0, 300, 50}, {200, 200, 100, 100}, 800, 600,
         {200, 225}},
        {"10 pixels from left and bottom", {0, 0, 200, 50}, {0, 0, 100, 100}, 800, 600, {10, 25}},
        {"10 pixels from right and top", {0, 0, 90, 90}, {700, 500, 100, 100}, 800, 600, {700, 500}},
        {"16-bit coordinates", {0, 0, 100, 100}, {40000, 0, 1000, 1000}, 100000, 1000, {32767, 450}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const PmPoint p = ui::CenterPosition(c.window, c.reference, c.screenWidth, c.screenHeight);
        EXPECT_EQ(p.x, c.expected.x);
        EXPECT_EQ(p.y, c.expected.y);
    }
}

class CenterWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The fixed positions below assume a screen of at least 800 by 600; on a smaller one the
        // edge rules would move the windows.
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        ASSERT_GE(screen.width(), 800);
        ASSERT_GE(screen.height(), 600);
        reference.setGeometry(100, 100, 400, 300);
        reference.show();
    }
    QWidget reference;
};

TEST_F(CenterWindowTest, CentresADialogOverItsReferenceAndShowsIt)
{
    QWidget dialog;
    dialog.resize(200, 100);
    // The dialog has not been shown before, so it is CenterWindow that makes it visible.
    ASSERT_TRUE(ui::CenterWindow(&dialog, &reference));
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.frameGeometry().center(), reference.frameGeometry().center());
    EXPECT_EQ(dialog.size(), QSize(200, 100));
}

TEST_F(CenterWindowTest, TallerWindowLinesUpWithTheReferenceTop)
{
    QWidget dialog;
    dialog.resize(200, 400);
    ui::CenterWindow(&dialog, &reference);
    EXPECT_EQ(dialog.frameGeometry().top(), reference.frameGeometry().top());
    EXPECT_EQ(dialog.frameGeometry().center().x(), reference.frameGeometry().center().x());
}

TEST_F(CenterWindowTest, WindowLargerThanTheScreenStaysReachable)
{
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    QWidget window;
    window.resize(screen.width() + 200, screen.height() + 100);
    ui::CenterWindow(&window, nullptr);
    // CenterPosition answers 0,0 for such a window, which is the lower-left corner in its
    // coordinates. On screen the top left must be met instead, or the title bar would lie above
    // the edge.
    EXPECT_EQ(window.frameGeometry().topLeft(), screen.topLeft());
}

TEST_F(CenterWindowTest, ChildWindowIsPlacedInItsParentsCoordinates)
{
    QWidget parent;
    parent.setGeometry(50, 50, 400, 300);
    parent.show();
    auto* child = new QWidget(&parent);
    child->resize(100, 100);
    ui::CenterWindow(child, &parent);
    // (400 - 100) / 2 = 150 and (300 - 100) / 2 = 100, without the parent's own 50,50 on the
    // screen.
    EXPECT_EQ(child->pos(), QPoint(150, 100));
    EXPECT_TRUE(child->isVisible());
    EXPECT_FALSE(ui::CenterWindow(nullptr, &parent));
}
