// Program-wide flags shared between the GUI thread and the worker threads.
#pragma once
#include <atomic>

namespace shell {

// Set while the service thread, a file operation or the archiver runner works: windows then
// ignore commands and show the wait pointer. Writers use SetOperationBusy (shell/BusyPointer.h)
// so that the pointer follows.
inline std::atomic<bool> OperationBusy{false};

// Set while a container is being filled or cleared: file windows then do not refresh their
// counts on emphasis changes.
inline std::atomic<bool> SelectionStatusFrozen{false};

}  // namespace shell
