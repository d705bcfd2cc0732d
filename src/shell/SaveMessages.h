// What a save of VDL.VDL tells the user: why the file was not written, and which values it
// could not store.
#pragma once
#include "core/SetupRecord.h"
#include "platform/Error.h"
#include "shell/OperationMessages.h"

#include <optional>

namespace shell {

// A directory on the way that is missing gives the system's "Path not found" message; any
// other failure names its cause, the file and the return code.
OperationMessage DataFileNotSavedMessage(const platform::Error& error);

// One line per value left out of the file (BuildDataFile's names); nothing when all fitted.
std::optional<OperationMessage> UnstoredValuesMessage(const core::UnfittedFields& unfitted);

}  // namespace shell
