/*
 * Opens a text source on a watched call and passes the result to a callback, either before
 * returning, when the call answers quickly enough, or later through the await. The worker writes
 * into a locked record that both sides hold by shared pointer, so a call that answers after the
 * wait was given up still has a place to write.
 */
#include "viewer/OpenWatched.h"

#include "viewer/TextSource.h"
#include "shell/MainWindow.h"
#include "shell/OperationMessages.h"
#include "core/AwaitCall.h"
#include "platform/WatchedCall.h"

#include <mutex>

namespace viewer {

namespace {

struct Opened {
    std::mutex mutex;
    std::shared_ptr<const TextSource> source;
    int error = 0;
};

}  // namespace

void OpenWatched(QObject* context, const std::string& path,
                 std::function<void(std::shared_ptr<const TextSource> source, int error)> opened)
{
    auto result = std::make_shared<Opened>();
    const auto call = platform::WatchedCall::start([result, path] {
        int error = 0;
        std::shared_ptr<const TextSource> source = TextSource::OpenFile(path, &error);
        std::lock_guard lock(result->mutex);
        result->source = std::move(source);
        result->error = error;
    });
    const auto deliver = [result, opened = std::move(opened)] {
        std::shared_ptr<const TextSource> source;
        int error = 0;
        {
            std::lock_guard lock(result->mutex);
            source = result->source;
            error = result->error;
        }
        opened(std::move(source), error);
    };
    // A quick answer runs `opened` before this function returns, so the caller's state must be
    // ready for it beforehand.
    if (call->waitFor(platform::AnswerAtOnce())) {
        deliver();
        return;
    }
    core::AwaitWatchedCall(context, call, [deliver, path](platform::WatchedCall::Outcome outcome) {
        if (outcome == platform::WatchedCall::Outcome::Stuck)
            shell::PostOperationMessage(shell::MainWindow::instance(), shell::NotReadyMessage(path));
        else deliver();
    });
}

}  // namespace viewer
