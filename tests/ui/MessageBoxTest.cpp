/*
 * Drives ui::MessageBox::show both with and without a window. Some tests install a scoped
 * responder, which answers requests itself and records them. Others let a real QMessageBox open
 * and answer it from a repeating timer: show does not return until the box is answered, so the
 * timer must be started first and then finds the box through QApplication::activeModalWidget.
 * Where a worker thread calls show, the test's own thread keeps processing events until an atomic
 * answer, initially -1, changes. The last test covers the beep counter, which shares nothing with
 * the boxes.
 */
#include "core/GuiInbox.h"
#include "resources/VDL.h"
#include "ui/Beep.h"
#include "ui/MessageBox.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMessageBox>
#include <QTimer>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

using ui::MessageBox;

namespace {

// Presses `button` on the first application-modal message box that appears.
void PressWhenShown(QMessageBox::StandardButton button, QMessageBox** seen)
{
    // Allocated on the heap because it must outlive this function: it fires later, while the
    // caller is blocked inside show.
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [timer, button, seen] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // The box is not up yet, or another kind of modal widget is active; the next tick looks
        // again.
        if (box == nullptr) return;
        // Stopped before the click so that no further tick can act on a later box. Deletion is
        // deferred because this code runs inside the timer's own signal, and the captured values
        // live in that connection.
        timer->stop();
        timer->deleteLater();
        *seen = box;
        ASSERT_NE(box->button(button), nullptr);
        box->button(button)->click();
    });
    timer->start(5);
}

}  // namespace

TEST(MessageBoxTest, ResponderAnswersWithoutShowingAndRecordsTheRequest)
{
    // Answers for as long as it is in scope, so show returns at once and no timer is needed to
    // press a button.
    ui::ScopedMessageBoxResponder responder(vdl::MBID_NO);
    EXPECT_EQ(MessageBox::show(nullptr, "Text", "Vandrel - EXIT", MessageBox::Buttons::YesNo,
                               MessageBox::Icon::Question, 6808),
              vdl::MBID_NO);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    const auto requests = responder.requests();
    // An assertion that ends the test, because the lines below index element 0.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].text, "Text");
    EXPECT_EQ(requests[0].title, "Vandrel - EXIT");
    EXPECT_EQ(requests[0].buttons, MessageBox::Buttons::YesNo);
    EXPECT_EQ(requests[0].icon, MessageBox::Icon::Question);
    EXPECT_EQ(requests[0].helpId, 6808);
}

TEST(MessageBoxTest, ScopedRespondersNestAndRestore)
{
    ui::ScopedMessageBoxResponder outer(vdl::MBID_OK);
    {
        // The callback form picks the answer from the request. Here the RetryCancel request yields
        // MBID_RETRY, which differs from the outer responder's MBID_OK and so shows which of the
        // two answered.
        ui::ScopedMessageBoxResponder inner([](const ui::MessageBoxRequest& r) {
            return r.buttons == MessageBox::Buttons::RetryCancel ? vdl::MBID_RETRY : vdl::MBID_CANCEL;
        });
        EXPECT_EQ(MessageBox::show(nullptr, "a", "t", MessageBox::Buttons::RetryCancel,
                                   MessageBox::Icon::Warning),
                  vdl::MBID_RETRY);
        EXPECT_EQ(inner.count(), 1u);
    }
    EXPECT_EQ(MessageBox::show(nullptr, "b", "t", MessageBox::Buttons::Ok, MessageBox::Icon::None),
              vdl::MBID_OK);
    // One, not two: request "a" went to the inner responder alone, and "b" came here after the
    // inner one had gone out of scope.
    ASSERT_EQ(outer.count(), 1u);
    EXPECT_EQ(outer.requests()[0].text, "b");
}

TEST(MessageBoxTest, ResponderIsSafeFromManyThreads)
{
    ui::ScopedMessageBoxResponder responder(vdl::MBID_YES);
    std::atomic<int> yes{0};
    std::vector<std::thread> threads;
    // Eight threads asking 50 times each make the 400 answers and 400 recorded requests expected
    // below.
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&yes] {
            for (int i = 0; i < 50; ++i)
                if (MessageBox::show(nullptr, "q", "t", MessageBox::Buttons::YesNo,
                                     MessageBox::Icon::Question) == vdl::MBID_YES)
                    ++yes;
        });
    // This thread processes no events while it joins, so the requests have to be answered without
    // its help. Joining first also makes both totals final before they are read.
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(yes.load(), 400);
    EXPECT_EQ(responder.count(), 400u);
}

TEST(MessageBoxTest, RealBoxReturnsTheSystemButtonIds)
{
    struct Case {
        MessageBox::Buttons buttons;
        QMessageBox::StandardButton press;
        int expected;
    };
    // The four-button set appears twice, so that Yes To All and No are shown to give different
    // results from the same box.
    const Case cases[] = {
        {MessageBox::Buttons::Ok, QMessageBox::Ok, vdl::MBID_OK},
        {MessageBox::Buttons::OkCancel, QMessageBox::Cancel, vdl::MBID_CANCEL},
        {MessageBox::Buttons::Cancel, QMessageBox::Cancel, vdl::MBID_CANCEL},
        {MessageBox::Buttons::RetryCancel, QMessageBox::Retry, vdl::MBID_RETRY},
        {MessageBox::Buttons::YesNo, QMessageBox::Yes, vdl::MBID_YES},
        {MessageBox::Buttons::YesNoCancel, QMessageBox::No, vdl::MBID_NO},
        {MessageBox::Buttons::YesYesToAllNoCancel, QMessageBox::YesToAll, vdl::MBID_YESTOALL},
        {MessageBox::Buttons::YesYesToAllNoCancel, QMessageBox::No, vdl::MBID_NO},
    };
    for (const Case& c : cases) {
        QMessageBox* seen = nullptr;
        // Needed afresh for each case, as the timer stops and deletes itself once it has found a
        // box.
        PressWhenShown(c.press, &seen);
        EXPECT_EQ(MessageBox::show(nullptr, "text", "title", c.buttons, MessageBox::Icon::Error, 6800),
                  c.expected);
        // Shows that a real box came up and was found by the timer. The pointer is only compared
        // with null, since the box may be gone by now.
        ASSERT_NE(seen, nullptr);
    }
}

// Esc in a question that offers Cancel is Cancel, which stops a request; not No, which lets it
// go on with the next question.
TEST(MessageBoxTest, EscapeInAQuestionWithCancelAnswersCancel)
{
    auto* timer = new QTimer;
    bool pressed = false;
    QObject::connect(timer, &QTimer::timeout, [timer, &pressed] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr) return;
        timer->stop();
        timer->deleteLater();
        pressed = true;
        // Can live on the stack because sendEvent delivers it before returning and does not take
        // ownership.
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(box, &escape);
    });
    timer->start(5);
    EXPECT_EQ(MessageBox::show(nullptr, "text", "title", MessageBox::Buttons::YesYesToAllNoCancel,
                               MessageBox::Icon::Question),
              vdl::MBID_CANCEL);
    EXPECT_TRUE(pressed);
}

// A short text does not make the box narrower than its title in a bold title-bar font with an
// icon and three buttons beside it (about 100 pixels), which a window manager would cut.
TEST(MessageBoxTest, TheBoxIsWideEnoughForItsTitle)
{
    const QString title = "Vandrel - A Rather Long Title For A Search Error";
    int width = 0, titleWidth = 0;
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [&, timer] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr) return;
        timer->stop();
        timer->deleteLater();
        // Measured while the box is on screen and before the click that ends it.
        width = box->width();
        QFont bold = box->font();
        bold.setBold(true);
        // A title 350 pixels wide in bold would therefore require a box of at least 450 pixels.
        titleWidth = QFontMetrics(bold).horizontalAdvance(title) + 100;
        box->button(QMessageBox::Ok)->click();
    });
    timer->start(5);
    EXPECT_EQ(MessageBox::show(nullptr, "Not found", title, MessageBox::Buttons::Ok, MessageBox::Icon::None), vdl::MBID_OK);
    // Without this check the comparison below would pass as 0 >= 0 if the timer had never measured
    // anything.
    EXPECT_GT(titleWidth, 0);
    EXPECT_GE(width, titleWidth);
}

TEST(MessageBoxTest, WorkerThreadBlocksUntilTheBoxOnTheGuiThreadIsAnswered)
{
    QWidget owner;
    QMessageBox* seen = nullptr;
    QString title, text;
    Qt::WindowModality modality = Qt::NonModal;
    QVariant helpPanel;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    bool onGuiThread = false;
    auto* timer = new QTimer;
    // Runs on the thread that created the timer, the same one that pumps events and checks the
    // results below. Plain variables are therefore enough here; only the answer crosses threads.
    QObject::connect(timer, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr) return;
        timer->stop();
        timer->deleteLater();
        // Everything of interest is copied out before the click, because the box need not exist
        // once it has been answered.
        seen = box;
        title = box->windowTitle();
        text = box->text();
        modality = box->windowModality();
        helpPanel = box->property("helpPanel");
        icon = box->icon();
        onGuiThread = box->thread() == qApp->thread();
        box->button(QMessageBox::Yes)->click();
    });
    timer->start(5);

    // -1 means not answered yet; the wait loop below relies on real answers not being negative.
    std::atomic<int> answer{-1};
    std::thread worker([&] {
        answer = MessageBox::show(&owner, "Overwrite?", "Vandrel - File Error",
                                  MessageBox::Buttons::YesNo, MessageBox::Icon::Question, 6806);
    });
    QElapsedTimer clock;
    clock.start();
    // The box can only appear and be pressed while this thread handles events, so it must not go
    // straight to join.
    while (answer.load() < 0 && clock.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    worker.join();

    EXPECT_EQ(answer.load(), vdl::MBID_YES);
    ASSERT_NE(seen, nullptr);
    EXPECT_TRUE(onGuiThread);
    EXPECT_EQ(title, "Vandrel - File Error");
    EXPECT_EQ(text, "Overwrite?");
    EXPECT_EQ(modality, Qt::ApplicationModal);
    EXPECT_EQ(icon, QMessageBox::Question);
    EXPECT_EQ(helpPanel.toInt(), 6806);
}

// Shutdown closes the program inbox while a worker's box is still open: the worker gets the
// answer Esc would give and goes on, though nobody pressed a button.
TEST(MessageBoxTest, WorkerWaitingOnABoxIsReleasedWhenTheProgramInboxCloses)
{
    std::atomic<bool> boxOpen{false};
    std::atomic<bool> answeredWhileOpen{false};
    std::atomic<int> answer{-1};
    QElapsedTimer sinceOpen;
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr) return;
        // exchange returns the old value, so only the first tick that sees the box starts the
        // clock and closes the inbox. Later ticks just watch for the answer.
        if (!boxOpen.exchange(true)) {
            sinceOpen.start();
            core::GuiInbox::program()->close();
        }
        answeredWhileOpen = answer.load() != -1;
        // Keeps the box open until the worker has its answer or three seconds have passed.
        // Pressing OK after that lets the test end and fail on its checks instead of hanging.
        if (!answeredWhileOpen && sinceOpen.elapsed() < 3000) return;  // then pressed anyway
        timer->stop();
        timer->deleteLater();
        box->button(QMessageBox::Ok)->click();
    });
    timer->start(5);

    std::thread worker([&] {
        answer = MessageBox::show(nullptr, "Copy on?", "Vandrel", MessageBox::Buttons::OkCancel,
                                  MessageBox::Icon::Question);
    });
    QElapsedTimer clock;
    clock.start();
    while (answer.load() < 0 && clock.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    worker.join();
    // The worker can be released while its box is still showing, so events are pumped until the
    // timer has closed it. This shares the ten-second limit of the loop above.
    while (QApplication::activeModalWidget() != nullptr && clock.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    core::GuiInbox::reopenProgram();  // for the tests that follow

    EXPECT_TRUE(boxOpen);
    EXPECT_TRUE(answeredWhileOpen);
    // The timer presses OK, so Cancel can only have come from closing the inbox.
    EXPECT_EQ(answer.load(), vdl::MBID_CANCEL);
}

TEST(MessageBoxTest, BeepCountsEveryBeepFromAnyThread)
{
    // The counter is not reset between tests, so the check is on the increase: one beep from this
    // thread and one from the worker.
    const int before = ui::BeepCount();
    ui::Beep();
    std::thread worker([] { ui::Beep(); });
    worker.join();
    QCoreApplication::processEvents();
    EXPECT_EQ(ui::BeepCount(), before + 2);
}
