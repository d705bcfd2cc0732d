/*
 * Drives a real InfoBar through mouse clicks, field setters and a worker thread, and checks what
 * its two panels show. The fixture shows the bar and finds both panels by numeric object name; the
 * tests then reach buttons and labels through the panel that holds them. Texts come back through
 * field(), the mode through isMessageMode() and signals through spies. The registered instance is
 * shared by the whole process, so a test that sets it clears it again or destroys the bar.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <thread>

#include "platform/NationalSettings.h"
#include "shell/InfoBar.h"

using shell::InfoBar;

namespace {

QWidget* Panel(InfoBar& bar, int id)
{
    // Direct children only, so a control nested inside a panel can't be taken for the panel
    // itself.
    return bar.findChild<QWidget*>(QString::number(id), Qt::FindDirectChildrenOnly);
}

template <class T>
T* Control(QWidget* panel, int id)
{
    // The search starts at the panel because 7812 occurs twice: as the Msg button of the info
    // panel and as the text label of the message panel.
    return panel->findChild<T*>(QString::number(id));
}

class InfoBarTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        bar.resize(bar.sizeHint().width() + 50, bar.height());
        bar.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar));
        info = Panel(bar, 7790);
        message = Panel(bar, 7810);
        ASSERT_NE(info, nullptr);
        ASSERT_NE(message, nullptr);
    }
    void Click(QWidget* panel, int id)
    {
        auto* button = Control<QPushButton>(panel, id);
        // The assertion returns from this helper alone; the calling test carries on after a
        // missing button.
        ASSERT_NE(button, nullptr) << id;
        QTest::mouseClick(button, Qt::LeftButton);
    }

    InfoBar bar;
    QWidget* info = nullptr;
    QWidget* message = nullptr;
};

TEST_F(InfoBarTest, PanelsCarryTheirLabelsAndFields)
{
    EXPECT_EQ(bar.objectName(), "1002");
    const std::pair<int, const char*> labels[] = {
        {7812, "Msg"},        {7792, "Toolbar Function"}, {7794, "Drive"},
        {7796, "Label"},      {7798, "Total Space"},      {7800, "Free Space"},
        {7802, "Used Space"}, {7804, "Date"},             {7806, "Time"},
    };
    for (const auto& [id, text] : labels) {
        auto* button = Control<QPushButton>(info, id);
        ASSERT_NE(button, nullptr) << id;
        EXPECT_EQ(button->text(), text);
        EXPECT_EQ(button->height(), bar.height());
    }
    // Fields have the odd ids and their caption buttons the next even one: 7791 goes with 7792,
    // 7805 with 7806.
    for (int id = 7791; id <= 7805; id += 2) EXPECT_NE(Control<QLabel>(info, id), nullptr) << id;
    EXPECT_EQ(Control<QPushButton>(message, 7813)->text(), "Info");
    EXPECT_EQ(Control<QPushButton>(message, 7811)->text(), "Status Message Area");
    EXPECT_NE(Control<QLabel>(message, 7812), nullptr);
    // One text line: the bar does not grow with its contents.
    EXPECT_EQ(bar.minimumHeight(), bar.maximumHeight());
    EXPECT_LT(bar.height(), 3 * bar.fontMetrics().height());
}

TEST_F(InfoBarTest, ButtonsSwitchPanelsAndRequestCommands)
{
    QSignalSpy commands(&bar, &InfoBar::commandRequested);
    QSignalSpy drive(&bar, &InfoBar::driveInfoRequested);

    EXPECT_FALSE(bar.isMessageMode());
    Click(info, 7812);
    EXPECT_TRUE(bar.isMessageMode());
    EXPECT_TRUE(message->isVisible());
    bar.setField(7812, "copying");
    // Button 7811 empties the text but stays in message mode; 7813 is the way back to the info
    // panel.
    Click(message, 7811);
    EXPECT_EQ(bar.field(7812), "");
    EXPECT_TRUE(bar.isMessageMode());
    Click(message, 7813);
    EXPECT_FALSE(bar.isMessageMode());
    EXPECT_TRUE(info->isVisible());

    // These seven clicks must give four drive requests in all and no command.
    for (int id : {7796, 7798, 7800, 7802}) Click(info, id);
    for (int id : {7792, 7794, 7804}) Click(info, id);
    EXPECT_EQ(drive.count(), 4);
    EXPECT_TRUE(commands.isEmpty());
    Click(info, 7806);
    ASSERT_EQ(commands.count(), 1);
    EXPECT_EQ(commands.at(0).at(0).toInt(), 1013);
}

TEST_F(InfoBarTest, DriveInfoUsesThousandsSeparators)
{
    // The largest unsigned 64-bit value would come out negative from a signed conversion.
    bar.setDriveInfo("/home", "DATA", 1234567, 999, UINT64_MAX);
    EXPECT_EQ(bar.field(7793), "/home");
    EXPECT_EQ(bar.field(7795), "DATA");
    EXPECT_EQ(bar.field(7797), "1,234,567");
    EXPECT_EQ(bar.field(7799), "999");
    EXPECT_EQ(bar.field(7801), "18,446,744,073,709,551,615");
    bar.setDriveInfo("/", "", 1000, 0, 100000);
    EXPECT_EQ(bar.field(7797), "1,000");
    EXPECT_EQ(bar.field(7799), "0");
    EXPECT_EQ(bar.field(7801), "100,000");
    // Labels are not fields.
    bar.setField(7796, "x");
    EXPECT_EQ(Control<QPushButton>(info, 7796)->text(), "Label");
    EXPECT_EQ(bar.field(7796), "");
}

TEST_F(InfoBarTest, LabelFieldTakesUpWidthChanges)
{
    std::map<int, QRect> before;
    for (int id = 7791; id <= 7806; ++id) before[id] = Control<QWidget>(info, id)->geometry();
    bar.resize(bar.width() + 100, bar.height());
    QCoreApplication::processEvents();
    for (int id = 7791; id <= 7806; ++id) {
        const QRect after = Control<QWidget>(info, id)->geometry();
        // 7795 takes all of the 100 added pixels, so controls up to 7796 keep their place and
        // those from 7797 on move right by 100. One pixel of rounding is allowed.
        if (id == 7795) {
            EXPECT_NEAR(after.width() - before[id].width(), 100, 1);
        } else {
            EXPECT_EQ(after.width(), before[id].width()) << id;
            EXPECT_NEAR(after.x() - before[id].x(), id >= 7797 ? 100 : 0, 1) << id;
        }
    }
}

TEST_F(InfoBarTest, TimeOfDayWritesBothFields)
{
    bar.showTimeOfDay("13:05", " 3.03.94");
    EXPECT_EQ(bar.field(7805), "13:05");
    EXPECT_EQ(bar.field(7803), " 3.03.94");

    platform::NationalSettings national;
    national.timeSeparator = ":";
    national.dateOrder = "9";  // unknown order: the date stays
    bar.refreshTimeOfDay(true, national);
    EXPECT_EQ(bar.field(7803), " 3.03.94");
    EXPECT_EQ(bar.field(7805).size(), 5);
    EXPECT_EQ(bar.field(7805).mid(2, 1), ":");
    // This order puts the year first, so 3 March 1994 would read 94-03-03.
    national.dateOrder = "2";
    national.dateSeparator = "-";
    bar.refreshTimeOfDay(true, national);
    EXPECT_EQ(bar.field(7803), QDate::currentDate().toString("yy-MM-dd"));
}

TEST_F(InfoBarTest, MessagesFromAnyThreadReachTheRegisteredBar)
{
    shell::SetInfoBarMessage("nobody listens");  // no bar registered: nothing happens
    EXPECT_FALSE(bar.isMessageMode());

    InfoBar::setInstance(&bar);
    shell::SetInfoBarMessage("on the GUI thread");
    EXPECT_TRUE(bar.isMessageMode());
    EXPECT_EQ(bar.field(7812), "on the GUI thread");

    Click(message, 7813);
    std::thread worker([] {
        for (int i = 0; i < 100; ++i) shell::SetInfoBarMessage(QString("copied %1").arg(i));
    });
    worker.join();
    // The worker's messages arrive through the event queue, so the text is polled while events
    // run. They keep their order, which makes number 99 the last one shown.
    QTRY_COMPARE(bar.field(7812), QString("copied 99"));
    EXPECT_TRUE(bar.isMessageMode());
    InfoBar::setInstance(nullptr);
}

TEST(InfoBarInstance, DestroyedBarUnregisters)
{
    auto bar = std::make_unique<InfoBar>();
    InfoBar::setInstance(bar.get());
    // The bar goes while still registered; an instance pointer left behind would lead the late
    // message to freed memory.
    bar.reset();
    EXPECT_EQ(InfoBar::instance(), nullptr);
    std::thread([] { shell::SetInfoBarMessage("late"); }).join();
    QCoreApplication::processEvents();  // the queued call finds no bar
}

}  // namespace
