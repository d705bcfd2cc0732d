// Program-wide flags shared between the GUI thread and the worker threads.
#pragma once
#include <atomic>

namespace core {

// Set while a file operation, the archiver runner or a service request that must hold the whole
// program (a drop, a compare, an attribute pass) works: windows then ignore commands and show
// the wait pointer. A listing holds only its own window (core::WindowRefuses). Writers use
// SetOperationBusy so that the pointer follows.
inline std::atomic<bool> OperationBusy{false};

// Sets or clears OperationBusy from any thread; the busy listener then runs on the GUI thread.
// Each `true` is one holder (the service thread and a file operation may work at once): the
// flag clears with the last holder's `false`; a `false` without a holder leaves it clear.
void SetOperationBusy(bool busy);

// One holder of OperationBusy for its lifetime (any thread may end it).
class HoldOperationBusy {
public:
    HoldOperationBusy() { SetOperationBusy(true); }
    ~HoldOperationBusy() { SetOperationBusy(false); }
    HoldOperationBusy(const HoldOperationBusy&) = delete;
    HoldOperationBusy& operator=(const HoldOperationBusy&) = delete;
};

// Requests the user started that hold only their own window (a search): Exit still asks
// whether to stop them, as it does while OperationBusy is set.
inline std::atomic<int> OwnWindowRequests{0};
inline bool RequestRunning() { return OperationBusy.load() || OwnWindowRequests.load() > 0; }

// One such request for its lifetime (any thread may end it).
class HoldRequestRunning {
public:
    HoldRequestRunning() { ++OwnWindowRequests; }
    ~HoldRequestRunning() { --OwnWindowRequests; }
    HoldRequestRunning(const HoldRequestRunning&) = delete;
    HoldRequestRunning& operator=(const HoldRequestRunning&) = delete;
};

// The wait pointer of the ui layer: called on the GUI thread whenever the flag may have
// changed. One listener; nullptr removes it. Set it on the GUI thread.
void SetOperationBusyListener(void (*listener)());
// Runs the listener now (GUI thread), if there is one.
void NotifyOperationBusyListener();

// Frozen while a container is being filled, cleared or selected in bulk: file windows then do
// not refresh their counts on emphasis changes. Only FreezeSelectionStatus freezes it, and
// every guard counts, so the end of an inner freeze leaves an outer one in force.
class SelectionStatusFreeze {
public:
    bool load() const { return depth_.load() > 0; }

private:
    friend class FreezeSelectionStatus;
    std::atomic<int> depth_{0};
};
inline SelectionStatusFreeze SelectionStatusFrozen;

// Freezes SelectionStatusFrozen for its lifetime.
class FreezeSelectionStatus {
public:
    FreezeSelectionStatus() { ++SelectionStatusFrozen.depth_; }
    ~FreezeSelectionStatus() { --SelectionStatusFrozen.depth_; }
    FreezeSelectionStatus(const FreezeSelectionStatus&) = delete;
    FreezeSelectionStatus& operator=(const FreezeSelectionStatus&) = delete;
};

}  // namespace core
