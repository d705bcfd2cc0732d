/*
 * Checks how windows are tiled, cascaded and kept off each other's corners. The first tests call
 * the position functions with plain numbers; the fixture tests arrange real subwindows in a
 * QMdiArea and compare them with those same functions. PmRect counts y upward from the bottom edge
 * of the client, while Qt counts downward from the top, so ToQtRect needs the client height to
 * convert.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>
#include <set>

#include "shell/WindowArrangement.h"

using ui::PmRect;

namespace {

// Windows fill columns from left to right and each column from the top down; the columns with
// fewer windows stand on the left. Five windows in 800 x 600 give three columns of 800 / 3 = 266
// pixels holding 1, 2 and 2 windows, and the 2 pixels left over stay unused at the right.
TEST(WindowArrangement, TilePositionsFillColumnsLeftFewest)
{
    struct Case {
        int n;
        std::vector<PmRect> expected;
    };
    const Case cases[] = {
        {0, {}},
        {1, {{0, 0, 800, 600}}},
        {2, {{0, 0, 400, 600}, {400, 0, 400, 600}}},
        {3, {{0, 0, 400, 600}, {400, 300, 400, 300}, {400, 0, 400, 300}}},
        {4, {{0, 300, 400, 300}, {0, 0, 400, 300}, {400, 300, 400, 300}, {400, 0, 400, 300}}},
        {5,
         {{0, 0, 266, 600},
          {266, 300, 266, 300},
          {266, 0, 266, 300},
          {532, 300, 266, 300},
          {532, 0, 266, 300}}},
    };
    for (const Case& c : cases) EXPECT_EQ(shell::TilePositions(800, 600, c.n), c.expected) << c.n;
}

TEST(WindowArrangement, TileColumnsForLargerCounts)
{
    // 10 windows: 4 columns of 2, 2, 3, 3; every window placed, none overlapping the client edge.
    const std::vector<PmRect> rects = shell::TilePositions(1000, 900, 10);
    ASSERT_EQ(rects.size(), 10u);
    std::vector<int> perColumn(4, 0);
    for (const PmRect& r : rects) {
        // Columns are 1000 / 4 = 250 wide, so the division gives the column index; at() throws if
        // a window lies beyond the fourth column.
        ++perColumn.at(r.x / 250);
        EXPECT_EQ(r.cx, 250);
        EXPECT_GE(r.y, 0);
        EXPECT_LE(r.y + r.cy, 900);
    }
    EXPECT_EQ(perColumn, (std::vector<int>{2, 2, 3, 3}));
}

// Each window takes half the client, rounded down. With three windows and a step of 20 the first
// starts at x = 2 * 20 = 40 and y = 600 - 300 - 40 = 260, and each later one moves 20 left and 20
// up until the last touches the top left. For a height of 601 that last y is 601 - 300 = 301, so
// the odd pixel stays below the window.
TEST(WindowArrangement, CascadeStartsLowerRightEndsTopLeft)
{
    EXPECT_EQ(shell::CascadePositions(800, 600, 3, 20),
              (std::vector<PmRect>{{40, 260, 400, 300}, {20, 280, 400, 300}, {0, 300, 400, 300}}));
    EXPECT_EQ(shell::CascadePositions(801, 601, 1, 20), (std::vector<PmRect>{{0, 301, 400, 300}}));
    EXPECT_TRUE(shell::CascadePositions(800, 600, 0, 20).empty());
}

// Two windows collide when their top left corners match, that is x and y + cy; their sizes do not
// matter. Each step goes 30 right and 30 down, so {100, 400} becomes {130, 370}.
TEST(WindowArrangement, NewWindowStepsAwayFromWindowsOnItsCorner)
{
    // A 1000 x 800 client, steps of 30; the beside window is as high as the client.
    const PmRect beside{250, 0, 750, 800};
    const PmRect small{100, 400, 400, 300};  // top edge 100 below the client's
    struct Case {
        const char* what;
        PmRect wanted;
        std::vector<PmRect> taken;
        PmRect expected;
    };
    // In the narrowed case x moves from 250 to 280, which leaves 720 of the 1000 pixels, and the
    // top drops from 800 to 770 while the bottom stays at 0. In the bottom case y would become 10
    // - 30 = -20, so the window returns to the top at 800 - 300 = 500, with x still stepped to 30.
    const Case cases[] = {
        {"free corner", small, {}, small},
        {"a window elsewhere", small, {{110, 400, 400, 300}, beside}, small},
        {"one step right and down", small, {small}, {130, 370, 400, 300}},
        {"same corner, another size", small, {{100, 200, 600, 500}}, {130, 370, 400, 300}},
        {"two windows on the way", small, {small, {130, 370, 400, 300}}, {160, 340, 400, 300}},
        {"as wide and high as the room: narrowed and lowered", beside, {beside}, {280, 0, 720, 770}},
        {"past the right edge: back to the left", {520, 0, 470, 800}, {{520, 0, 470, 800}}, {0, 0, 470, 770}},
        {"past the bottom: back to the top", {0, 10, 400, 300}, {{0, 10, 400, 300}}, {30, 500, 400, 300}},
    };
    for (const Case& c : cases) EXPECT_EQ(shell::ClearOfTaken(c.wanted, c.taken, 30, 1000, 800), c.expected) << c.what;

    // Forty windows opened one from the other: each inside the client on a corner of its own.
    std::vector<PmRect> placed;
    std::set<std::pair<int, int>> corners;
    // Forty steps of 30 would cover 1200 pixels, more than the client has either way, so placing
    // has to wrap round and still find free corners.
    for (int i = 0; i < 40; ++i) {
        const PmRect r = shell::ClearOfTaken(small, placed, 30, 1000, 800);
        EXPECT_TRUE(r.x >= 0 && r.y >= 0 && r.x + r.cx <= 1000 && r.y + r.cy <= 800) << i;
        // insert reports false in second when the corner is already in the set.
        EXPECT_TRUE(corners.insert({r.x, r.y + r.cy}).second) << i;
        placed.push_back(r);
    }
}

// Five overlapping subwindows in a shown area, with number 2 minimized. The area owns the
// subwindows; subs only keeps pointers in order of creation.
class MdiArrangement : public ::testing::Test {
protected:
    void SetUp() override
    {
        area.resize(800, 600);
        for (int i = 0; i < 5; ++i) {
            auto* sub = area.addSubWindow(new QLabel(QString("window %1").arg(i)));
            sub->setGeometry(10 * i, 10 * i, 200, 150);
            sub->show();
            subs.push_back(sub);
        }
        area.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&area));
        subs[2]->showMinimized();
        // Read after minimizing, as the baseline that ExpectPlaced uses to show that an
        // arrangement left this window alone.
        minimizedGeometry = subs[2]->geometry();
    }

    // Non-minimized subwindows, topmost first.
    std::vector<QMdiSubWindow*> TopmostFirst()
    {
        // StackingOrder lists the topmost window last, hence the reverse walk.
        std::vector<QMdiSubWindow*> order;
        const auto stacking = area.subWindowList(QMdiArea::StackingOrder);
        for (auto it = stacking.rbegin(); it != stacking.rend(); ++it)
            if (!(*it)->isMinimized()) order.push_back(*it);
        return order;
    }

    // Expects order[i] at rects[i], so order must be taken before arranging, which may restack the
    // windows. A failing ASSERT leaves only this helper, not the calling test.
    void ExpectPlaced(const std::vector<QMdiSubWindow*>& order, const std::vector<PmRect>& rects)
    {
        ASSERT_EQ(order.size(), rects.size());
        const int height = area.viewport()->height();
        for (size_t i = 0; i < order.size(); ++i)
            EXPECT_EQ(order[i]->geometry(), ui::ToQtRect(rects[i], height)) << i;
        EXPECT_TRUE(subs[2]->isMinimized());
        EXPECT_EQ(subs[2]->geometry(), minimizedGeometry);
    }

    QMdiArea area;
    std::vector<QMdiSubWindow*> subs;
    QRect minimizedGeometry;
};

TEST_F(MdiArrangement, TileSkipsMinimizedAndRestoresMaximized)
{
    subs[4]->showMaximized();
    // Four remain of the five, because the maximized window takes part and the minimized one does
    // not.
    const std::vector<QMdiSubWindow*> order = TopmostFirst();
    ASSERT_EQ(order.size(), 4u);
    shell::Tile(&area);
    const QSize client = area.viewport()->size();
    ExpectPlaced(order, shell::TilePositions(client.width(), client.height(), 4));
    EXPECT_FALSE(subs[4]->isMaximized());
    // Each placed window was raised, so the last one placed is on top.
    EXPECT_EQ(TopmostFirst().front(), order.back());
}

TEST_F(MdiArrangement, CascadeLeavesFirstOnTopAtLowerRight)
{
    const std::vector<QMdiSubWindow*> order = TopmostFirst();
    shell::Cascade(&area);
    const QSize client = area.viewport()->size();
    const int step = shell::CascadeStep(&area);
    EXPECT_GT(step, 0);
    ExpectPlaced(order, shell::CascadePositions(client.width(), client.height(), 4, step));
    // The stacking must come out as it went in, although the windows were moved.
    EXPECT_EQ(TopmostFirst(), order);
    // In Qt terms: the first is the lowest and rightmost, the last touches the top left.
    EXPECT_EQ(order.back()->geometry().topLeft(), QPoint(0, 0));
    EXPECT_GT(order.front()->geometry().y(), order.back()->geometry().y());
}

// A hidden window must be neither moved nor shown, and must not take up a place in the layout.
TEST_F(MdiArrangement, HiddenWindowIsLeftAlone)
{
    subs[1]->hide();
    const QRect hidden = subs[1]->geometry();
    shell::Tile(&area);
    EXPECT_EQ(subs[1]->geometry(), hidden);
    EXPECT_TRUE(subs[1]->isHidden());
    // Three windows take part: a column of one full-height window and a column of two.
    const int height = area.viewport()->height();
    int fullHeight = 0;
    // Which window gets the full-height column depends on the stacking order, so the test counts
    // them instead of naming one.
    for (QMdiSubWindow* sub : {subs[0], subs[3], subs[4]}) fullHeight += sub->height() == height;
    EXPECT_EQ(fullHeight, 1);
}

}  // namespace
