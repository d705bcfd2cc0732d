#include "core/AwaitCall.h"

#include "platform/DriveSpace.h"

#include <QObject>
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
    QObject::connect(timer, &QTimer::timeout, context, [timer, call, ended, cancelled] {
        if (cancelled && cancelled()) {
            timer->deleteLater();
            return;
        }
        const auto outcome = call->poll(platform::DriveTimeLimit());
        if (outcome == platform::WatchedCall::Outcome::Running) return;
        timer->stop();
        timer->deleteLater();
        ended(outcome);
    });
    timer->start();
}

}  // namespace core
