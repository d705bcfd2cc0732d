// Which commands a window takes while work of its own (a listing, a tree build) still runs.
#pragma once
#include "core/WindowRecord.h"

namespace core {

// Whether a window is not ready: work of its own is still running in it.
inline bool WindowNotReady(const WindowRecord& record) { return record.NotReadyHolds > 0; }

// Whether the window of `record` refuses `command` now. A window that is not ready takes only
// what leaves its records and its listing alone (Abort, the ways of showing it, help); the
// rest of the program is not held by it.
bool WindowRefuses(int command, const WindowRecord& record);

}  // namespace core
