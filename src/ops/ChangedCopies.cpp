/*
 * Wraps the question in a callback that captures `host` by reference, so it must outlive the
 * callback; `display` is copied.
 */
#include "ops/ChangedCopies.h"

#include "ops/Walker.h"
#include "resources/VDL.h"
#include "shell/OperationMessages.h"

namespace ops {

platform::KeepChangedCopy AskToKeepChangedCopy(OperationHost& host, const std::string& display)
{
    return [&host, display] {
        return host.message(shell::MSG_CHANGED_WHILE_COPIED, display, platform::ERROR_CHANGED_WHILE_COPIED) ==
               vdl::MBID_YES;
    };
}

}  // namespace ops
