// Waiting on the GUI thread for a call that may block in the file system, without blocking it.
#pragma once
#include "platform/WatchedCall.h"

#include <chrono>
#include <functional>
#include <memory>

class QObject;

namespace core {

// GUI thread: `ended` runs once, with Done when the call has ended or Stuck once it made no
// progress for the drive time limit (the end comes through the program inbox; a timer watches
// for the silence of a stuck call), so the thread goes on meanwhile. Not
// at all when `context` goes first or `cancelled` returns true (the call is then left to itself).
void AwaitWatchedCall(QObject* context, std::shared_ptr<platform::WatchedCall> call,
                      std::function<void(platform::WatchedCall::Outcome)> ended,
                      std::function<bool()> cancelled = {});

}  // namespace core
