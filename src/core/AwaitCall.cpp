/*
 * Polls a watched call from a timer on the GUI thread until it ends, gets stuck or is cancelled.
 * The timer is a child of the context and dies with it. When the call ends, a post to the inbox
 * restarts the timer at zero, so that the same check delivers the outcome.
 */
#include "core/AwaitCall.h"

#include "core/GuiInbox.h"
#include "platform/DriveSpace.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

namespace core {

namespace {
constexpr int kPollMilliseconds = 20;
}

void AwaitWatchedCall(QObject* context, std::shared_ptr<platform::WatchedCall> call,
                      std::function<void(platform::WatchedCall::Outcome)> ended, std::function<bool()> cancelled)
{
    auto* timer = new QTimer(context);
    timer->setInterval(kPollMilliseconds);
    QPointer<QTimer> alive(timer);
    const auto check = [alive, call, ended, cancelled] {
        if (!alive || !alive->isActive()) return;
        if (cancelled && cancelled()) {
            alive->stop();
            alive->deleteLater();
            return;
        }
        const auto outcome = call->poll(platform::DriveTimeLimit());
        if (outcome == platform::WatchedCall::Outcome::Running) return;
        // Stopped before ended runs, so an event loop nested in it cannot deliver twice.
        alive->stop();
        alive->deleteLater();
        ended(outcome);
    };
    QObject::connect(timer, &QTimer::timeout, context, check);
    timer->start();
    // The end wakes the timer at once; the reader thread holds nothing of the GUI's but a guard.
    if (GuiInbox* inbox = GuiInbox::program())
        call->whenEnded([inbox, alive] {
            inbox->post([alive] {
                if (alive && alive->isActive()) alive->start(0);
            });
        });
}

}  // namespace core
