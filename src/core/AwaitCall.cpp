#include "core/AwaitCall.h"

#include "core/GuiInbox.h"
#include "platform/DriveSpace.h"

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <algorithm>

namespace core {

namespace {
// The end arrives through the inbox; the timer only watches for a call that stopped coming back
// from its system calls, a few times within the limit.
std::chrono::milliseconds WatchInterval(std::chrono::milliseconds limit)
{
    return std::max(limit / 4, std::chrono::milliseconds(20));
}
}  // namespace

void AwaitWatchedCall(QObject* context, std::shared_ptr<platform::WatchedCall> call,
                      std::function<void(platform::WatchedCall::Outcome)> ended, std::function<bool()> cancelled)
{
    auto* timer = new QTimer(context);
    timer->setInterval(WatchInterval(platform::DriveTimeLimit()));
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
        alive->stop();
        alive->deleteLater();
        ended(outcome);
    };
    QObject::connect(timer, &QTimer::timeout, context, check);
    timer->start();
    // The end fires the timer at once; the reader thread holds nothing of the GUI's but a guard.
    if (GuiInbox* inbox = GuiInbox::program())
        call->whenEnded([inbox, alive] {
            inbox->post([alive] {
                if (alive && alive->isActive()) alive->start(0);
            });
        });
}

}  // namespace core
