/*
 * Exercises the product information dialog through both ways it closes, by its timer and by the OK
 * button. The first test posts the request through a ServiceThread and polls until the window
 * appears; the second calls showLogo directly. Both watch a QPointer, which turns null once the
 * dialog is destroyed.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QTest>

#include "core/ServiceThread.h"
#include "shell/ProductInfoDialog.h"

namespace {

// Finds the dialog by object name among the visible top-level widgets, or returns null; a hidden
// one does not count.
QWidget* FindLogo()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == "5701" && w->isVisible()) return w;
    return nullptr;
}

TEST(ProductInfoDialog, LogoClosesAfterItsTime)
{
    core::ServiceThread service;
    QWidget main;
    main.resize(600, 400);
    main.show();
    ASSERT_TRUE(shell::PostShowLogo(service, 300, &main));
    QTRY_VERIFY(FindLogo() != nullptr);
    // From here to the final wait no event loop runs, so the timer cannot close the dialog between
    // the checks.
    QPointer<QWidget> logo = FindLogo();
    EXPECT_EQ(logo->windowTitle(), "Vandrel - Product information");
    EXPECT_EQ(logo->findChild<QLabel*>("337")->text(), "Version 02  Release 02 Modification 11");
    EXPECT_EQ(logo->findChild<QLabel*>("336")->text(), "Release Date: 12/14/94");
    EXPECT_FALSE(logo->isModal());
    // Room for the whole title in a bold face beside the frame's icon and three buttons.
    QFont bold = QApplication::font();
    bold.setBold(true);
    const int titleBar = logo->style()->pixelMetric(QStyle::PM_TitleBarHeight);
    EXPECT_GE(logo->width(), QFontMetrics(bold).horizontalAdvance(logo->windowTitle()) + 4 * titleBar);
    // The tolerance of 2 pixels absorbs rounding when a width is halved.
    EXPECT_NEAR(logo->frameGeometry().center().x(), main.frameGeometry().center().x(), 2);
    QTRY_VERIFY_WITH_TIMEOUT(logo.isNull(), 3000);
}

TEST(ProductInfoDialog, OkClosesLogoBeforeTimer)
{
    QPointer<shell::ProductInfoDialog> logo = shell::ProductInfoDialog::showLogo(200, nullptr);
    ASSERT_TRUE(logo);
    auto* ok = logo->findChild<QPushButton*>("1");
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok->text(), "&OK");
    QTest::mouseClick(ok, Qt::LeftButton);
    QTRY_VERIFY(logo.isNull());
    QTest::qWait(300);  // the timer fires and finds nothing
    EXPECT_EQ(FindLogo(), nullptr);

    // Without a logo time the dialog stays until OK.
    QPointer<shell::ProductInfoDialog> kept = shell::ProductInfoDialog::showLogo(0, nullptr);
    QTest::qWait(100);
    ASSERT_TRUE(kept);
    EXPECT_TRUE(kept->isVisible());
    // It was created without a parent and is still open, so the test has to destroy it.
    delete kept;
}

}  // namespace
