#include "ui/DragImage.h"
#include "ui/ItemRecord.h"
#include "ui/StockIcons.h"

#include <QImage>
#include <QPixmap>
#include <gtest/gtest.h>

namespace {

QIcon Solid(QColor color)
{
    QPixmap pm(16, 16);
    pm.fill(color);
    return QIcon(pm);
}

TEST(DragImageTest, ThreeIconsThenTheMorePictureAtTheirOffsets)
{
    std::vector<std::unique_ptr<ui::ItemRecord>> owned;
    std::vector<ui::ItemRecord*> records;
    const QColor colors[] = {Qt::red, Qt::green, Qt::blue, Qt::yellow, Qt::cyan};
    for (const QColor& color : colors) {
        owned.push_back(ui::MakeFileRecord("/d", "f", 0));
        owned.back()->Icon = Solid(color);
        records.push_back(owned.back().get());
    }
    std::vector<QIcon> icons = ui::DragImageIcons(records);
    ASSERT_EQ(icons.size(), 4u);  // the fifth item adds none
    EXPECT_EQ(icons[3].cacheKey(), ui::StockIcons::get().MoreItemsIcon.cacheKey());  // the fourth is the "more" picture

    // Records without an icon of their own: folder for a directory, the default file icon else.
    auto directory = ui::MakeFileRecord("/d", "sub", ui::FileAttr::Directory);
    auto file = ui::MakeFileRecord("/d", "plain", 0);
    const std::vector<QIcon> stock = ui::DragImageIcons({directory.get(), file.get()});
    ASSERT_EQ(stock.size(), 2u);
    EXPECT_EQ(stock[0].cacheKey(), ui::StockIcons::get().FolderIcon.cacheKey());
    EXPECT_EQ(stock[1].cacheKey(), ui::StockIcons::get().DefaultFileIcon.cacheKey());

    // Each image `side` square, its lower-left corner offset right and up from the hot spot.
    const int side = 20;
    QPoint hot;
    icons.resize(3);
    const QImage image = ui::ComposeDragImage(icons, side, &hot).toImage();
    ASSERT_EQ(image.size(), QSize(side + 12, side + 12));
    EXPECT_EQ(hot, QPoint(6, side + 6));
    for (int i = 0; i < 3; ++i) {
        const int offset = ui::DragImageOffset(i);
        EXPECT_EQ(offset, -6 + 6 * i);
        // The image's own lower-left pixel, which no later image covers.
        const QPoint lowerLeft(hot.x() + offset, hot.y() - offset - 1);
        EXPECT_EQ(image.pixelColor(lowerLeft), colors[i]) << i;
    }
    // The drag window is cut to the icons: the corners no icon covers are left out.
    const QRegion shape = ui::DragImageShape(QPixmap::fromImage(image));
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(shape.contains(QPoint(hot.x() + ui::DragImageOffset(i), hot.y() - ui::DragImageOffset(i) - 1))) << i;
    EXPECT_FALSE(shape.contains(QPoint(0, 0)));
    EXPECT_FALSE(shape.contains(QPoint(side + 11, side + 11)));
    EXPECT_TRUE(ui::ComposeDragImage({}, side, &hot).isNull());
}

}  // namespace
