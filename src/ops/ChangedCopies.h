// A file that changed while it was copied: its copy may hold neither what the file held nor
// what it holds now, so the user decides whether it becomes the target.
#pragma once
#include "platform/FileService.h"

#include <string>

namespace ops {

class OperationHost;

// Asks "changed while it was copied" (Yes keeps the copy) about the file shown as `display`.
platform::KeepChangedCopy AskToKeepChangedCopy(OperationHost& host, const std::string& display);

}  // namespace ops
