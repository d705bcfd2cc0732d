// Sizes on today's fonts: the design's pixel defaults scale with the font, details columns are
// as wide as their texts, icon labels show whole names.
#include "platform/LocalTime.h"
#include "ui/Container.h"
#include "ui/ContainerCommands.h"
#include "ui/DesignPixels.h"

#include <QApplication>
#include <QHeaderView>
#include <QListView>
#include <QSplitter>
#include <QStyle>
#include <QTest>
#include <QTreeView>
#include <cstdlib>
#include <gtest/gtest.h>

namespace {

using ui::Container;
using ui::ItemRecord;

TEST(DesignPixelsTest, ScalesByTheFontHeightAgainstTheDesignFont)
{
    for (int points : {7, 10, 12, 20}) {
        QFont font = QApplication::font();
        font.setPointSize(points);
        const int height = QFontMetrics(font).height();
        for (int pixels : {25, 35, 70, 140, 243}) {
            const int scaled = ui::DesignPixels(pixels, font);
            // Rounded to the nearest pixel.
            EXPECT_LE(std::abs(scaled * ui::kDesignFontHeight - pixels * height), ui::kDesignFontHeight / 2)
                << points << " points, " << pixels << " pixels";
        }
    }
    EXPECT_EQ(ui::DesignPixels(140), ui::DesignPixels(140, QApplication::font()));
}

// The container of a file window with the program's default 12-point font.
class ContainerSizesTest : public ::testing::Test {
protected:
    ContainerSizesTest()
    {
        QFont font = c.font();
        font.setPointSize(12);
        c.setFont(font);
        c.resize(800, 400);
        c.setColumns({{ui::ColumnField::DisplayText, "File Name", Qt::AlignLeft | Qt::AlignVCenter, Qt::AlignLeft, true},
                      {ui::ColumnField::Size, "Size"},
                      {ui::ColumnField::Date, "Date"},
                      {ui::ColumnField::Time, "Time"},
                      {ui::ColumnField::AttrText, "Attr"}},
                     0);
    }

    void fill(const std::vector<std::string>& names)
    {
        std::vector<std::unique_ptr<ItemRecord>> batch;
        for (const std::string& name : names) {
            batch.push_back(ui::MakeFileRecord("/d", name, ui::FileAttr::ReadOnly | ui::FileAttr::Archived, 1234567));
            batch.back()->ModifiedSeconds = platform::FromLocalDateTime({2025, 12, 28, 23, 59, 58});
        }
        c.insertRecords(std::move(batch));
    }

    void show()
    {
        c.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&c));
        QApplication::processEvents();
    }

    // Whether `text` shows whole in `width` pixels of a cell of `view` (the style's text margins
    // taken off).
    static bool Fits(const QAbstractItemView* view, int width, const QString& text)
    {
        const int margin = view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
        return view->fontMetrics().elidedText(text, Qt::ElideRight, width - 2 * margin) == text;
    }

    Container c{1052};
};

TEST_F(ContainerSizesTest, DetailsColumnsFitTheirTextsAndOnlyTheNameTakesSpareWidth)
{
    const QStringList names{"file with spaces.txt", "a.txt", "the rather long file name with spaces.txt"};
    std::vector<std::string> list;
    for (const QString& n : names) list.push_back(n.toStdString());
    fill(list);
    ui::SetDetailsView(&c);  // the split bar where it stands before the user moves it
    show();
    ui::DetailsPane* left = c.detailsLeft();
    ui::DetailsPane* right = c.detailsRight();

    // The names show whole in the left pane as the default split bar leaves it, and fill it.
    const int nameShown = std::min(left->columnWidth(1), left->viewport()->width());
    for (const QString& n : names) EXPECT_TRUE(Fits(left, nameShown, n)) << n.toStdString() << ": " << nameShown;
    EXPECT_GE(left->columnWidth(1), left->viewport()->width());
    EXPECT_GE(c.splitBarPosition(), ui::DefaultSplitBarPosition(&c));
    int rightColumns = 0;
    for (int column = 2; column <= 5; ++column) rightColumns += right->columnWidth(column);
    EXPECT_LE(rightColumns, right->viewport()->width());
    EXPECT_EQ(c.settings().splitBarPosition, c.splitter()->sizes().value(0));

    // Every figure fits its column; the columns leave the spare width unclaimed, so the
    // attribute letters stay under their title instead of at the far right.
    int claimed = 0;
    for (int column = 2; column <= 5; ++column) {
        claimed += right->columnWidth(column);
        for (int row = 0; row < 2; ++row) {
            const QString text = c.model()->index(row, column).data().toString();
            EXPECT_TRUE(Fits(right, right->columnWidth(column), text)) << text.toStdString();
        }
    }
    EXPECT_LT(claimed, right->viewport()->width() - 100);
    EXPECT_LE(right->columnWidth(5), 10 * right->fontMetrics().averageCharWidth());

    // A position the user or the data file chose stays where it is, however long the names.
    c.setSplitBarPosition(150);
    fill({"yet another name that is a good deal longer than the others.txt"});
    QApplication::processEvents();
    EXPECT_EQ(c.splitter()->sizes().value(0), 150);
    EXPECT_EQ(c.settings().splitBarPosition, 150);
}

TEST(FollowingSplit, NamesTakeWhatTheyNeedWhileTheRightColumnsFitPathsHalfTheWidthAnyway)
{
    const struct {
        int start, needed, width, rightNeeds;
        bool paths;
        int expected;
    } cases[] = {
        {140, 300, 800, 360, false, 300},  // what the names need
        {140, 100, 800, 360, false, 140},  // never left of where it started
        {140, 600, 800, 360, false, 440},  // the right columns keep their room
        {140, 600, 800, 500, false, 300},
        {140, 600, 800, 500, true, 400},   // paths: half the width
        {140, 600, 1200, 360, true, 600},  // beyond half while the right columns fit
        {140, 100, 800, 500, true, 140},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ui::FollowingSplitPosition(c.start, c.needed, c.width, c.rightNeeds, c.paths), c.expected)
            << c.needed << " of " << c.width << (c.paths ? " paths" : "");
}

TEST_F(ContainerSizesTest, PathsSizeTheSplitBarToTheWidestOfAllRecords)
{
    // Many short paths, and the widest one far below the rows the view measures.
    c.setShowsPaths(true);
    std::vector<std::unique_ptr<ItemRecord>> batch;
    const auto add = [&](const std::string& name) {
        batch.push_back(ui::MakeFileRecord("/data", name, 0, 1));
        batch.back()->setDisplayText(QString::fromStdString(batch.back()->fullPath()));
    };
    for (int i = 0; i < 600; ++i) add("f" + std::to_string(i));
    const std::string longName = "a/rather/deep/directory/name.txt";
    add(longName);
    c.insertRecords(std::move(batch));
    ui::SetDetailsView(&c);
    show();
    const QString widest = QString::fromStdString("/data/" + longName);
    const int half = (c.splitter()->width() - c.splitter()->handleWidth()) / 2;
    ASSERT_LT(c.detailsLeft()->fontMetrics().horizontalAdvance(widest) + 20, half) << "the path fits in half";
    EXPECT_TRUE(Fits(c.detailsLeft(), c.splitBarPosition() - 2 * c.detailsLeft()->frameWidth(), widest))
        << c.splitBarPosition();

    // Once it is gone the bar follows the widest of the others again.
    c.removeRecord(c.records().back());
    c.setDefaultSplitBarPosition(ui::DefaultSplitBarPosition(&c));
    QApplication::processEvents();
    EXPECT_LT(c.splitBarPosition(), c.detailsLeft()->fontMetrics().horizontalAdvance(widest));
}

TEST_F(ContainerSizesTest, IconLabelsShowWholeNamesWrappedWhicheverRecordComesFirst)
{
    // Sorted by length, the one-letter name comes first: the view takes the first label's
    // size for all of them.
    fill({"the rather long file name with spaces.txt", "photo_2026-12-24_holiday_at_the_lake.jpeg", "s",
          "Thisnamehasnowhereatalltobreakbetweenitswords.txt"});
    c.sort([](const ItemRecord& a, const ItemRecord& b) { return a.displayText().size() < b.displayText().size(); });
    ui::SetIconView(&c);
    show();
    QListView* view = c.iconView();
    auto* delegate = qobject_cast<ui::ContainerDelegate*>(view->itemDelegate());
    ASSERT_NE(delegate, nullptr);
    const int margin = view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
    const QSize first = view->visualRect(c.model()->index(0, 0)).size();
    ASSERT_EQ(c.records().front()->displayText(), "s");
    for (const ItemRecord* r : c.records()) {
        const QModelIndex index = c.model()->indexOf(r);
        const QRect label = view->visualRect(index);
        EXPECT_EQ(label.size(), first);
        // The text as the style draws it, wrapped at word boundaries into the label.
        QStyleOptionViewItem option;
        option.initFrom(view);
        option.rect = label;
        option.widget = view;
        delegate->initStyleOption(&option, index);
        const QRect wrapped = view->fontMetrics().boundingRect(QRect(0, 0, label.width() - 2 * margin, 10000),
                                                               Qt::AlignHCenter | Qt::TextWordWrap, option.text);
        EXPECT_LE(wrapped.width(), label.width() - 2 * margin) << r->displayText().toStdString();
        EXPECT_LE(c.iconSize() + wrapped.height(), label.height()) << r->displayText().toStdString();
        EXPECT_EQ(QString(option.text).remove(QChar(0x200B)), r->displayText());
    }
    EXPECT_TRUE(view->wordWrap());
    EXPECT_NE(view->textElideMode(), Qt::ElideMiddle);
}

}  // namespace
