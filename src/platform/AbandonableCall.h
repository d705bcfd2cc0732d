// Threads for system calls that can stick in the kernel (a dead network mount never answers):
// such a call cannot be cancelled, so its thread is left to itself and holds only what the call
// captures. Their number is bounded, so that a dead mount asked again and again does not grow
// them without end: a call beyond the bound is refused at once and its caller answers "not
// answering".
#pragma once
#include <functional>

namespace platform {

inline constexpr int kMaxAbandonableCalls = 32;

// Starts `work` on a thread of its own that the caller may give up on. False, with `work` not
// run, when kMaxAbandonableCalls are running (stuck calls hold them) or no thread can start.
bool StartAbandonableCall(std::function<void()> work);
// Calls started and not yet returned.
int RunningAbandonableCalls();

}  // namespace platform
