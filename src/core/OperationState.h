// Program-wide flags shared between the GUI thread and the worker threads.
#pragma once
#include <atomic>

namespace core {

// Set while the service thread, a file operation or the archiver runner works: windows then
// ignore commands and show the wait pointer. Writers use SetOperationBusy so that the pointer
// follows.
inline std::atomic<bool> OperationBusy{false};

// Sets or clears OperationBusy from any thread; the busy listener then runs on the GUI thread.
void SetOperationBusy(bool busy);

// The wait pointer of the ui layer: called on the GUI thread whenever the flag may have
// changed. One listener; nullptr removes it. Set it on the GUI thread.
void SetOperationBusyListener(void (*listener)());
// Runs the listener now (GUI thread), if there is one.
void NotifyOperationBusyListener();

// Set while a container is being filled or cleared: file windows then do not refresh their
// counts on emphasis changes.
inline std::atomic<bool> SelectionStatusFrozen{false};

}  // namespace core
