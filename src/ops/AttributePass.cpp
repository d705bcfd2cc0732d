/*
 * Takes the paths in order: read, ask, write, read again, with the host supplying the answers and
 * receiving the results. The flags and the last answer carry over from path to path, and a refusal
 * from the host ends the pass at once, leaving earlier writes in place.
 */
#include "ops/AttributePass.h"

#include "ops/DateEntry.h"
#include "platform/ReturnCodes.h"
#include "platform/Trace.h"
#include "shell/OperationMessages.h"

namespace ops {

int AttributeFailureMessage(int rc)
{
    using namespace platform;
    switch (rc) {
    // These three codes are returned unchanged, as the message number itself.
    case ERROR_NOT_READY:
    case ERROR_DISK_CHANGE:
    case ERROR_NOT_DOS_DISK: return rc;
    case ERROR_WRITE_PROTECT: return shell::MSG_DISK_FULL_OK;
    default: return shell::MSG_IO_ERROR_CONFIRM;
    }
}

void RunAttributePass(const std::vector<std::string>& paths, AttributePassHost& host)
{
    bool repeatForAll = false;
    bool dateUnchanged = false;
    bool dateChangeConfirmed = false;
    AttributeAnswer answer;
    for (const std::string& path : paths) {
        const platform::Result<platform::PathInformation> read = platform::ReadPathInformation(path);
        if (!read) {
            if (!host.failed(path, read.rc())) return;
            continue;
        }
        const platform::PathInformation& info = *read;
        if (!repeatForAll) {
            std::optional<AttributeAnswer> asked = host.ask(path, info, platform::StoredYearRange(path));
            if (!asked) return;
            answer = *asked;
            repeatForAll = answer.repeatForAll;
        }
        bool newDate = false;
        if (!dateUnchanged) {
            if (SameToTheMinute(platform::ToLocalDateTime(info.mtimeSeconds), answer.written)) {
                dateUnchanged = true;
            } else {
                // Refusing here returns before either write, so this path keeps its attributes
                // too.
                if (!dateChangeConfirmed && !host.confirmDateChange()) return;
                dateChangeConfirmed = true;
                newDate = true;
            }
        }
        // Both writes are tried: attributes the file system refuses do not keep the date off.
        int rc = platform::WriteAttributes(path, answer.attributes).rc();
        if (newDate) {
            const int dateRc = platform::WriteModificationTime(path, platform::FromLocalDateTime(answer.written)).rc();
            // One code is reported per path: the date's code counts only when the attributes were
            // written without error.
            if (rc == platform::NO_ERROR) rc = dateRc;
        }
        // Done even after a failure, as one of the two writes may have succeeded, and before
        // failed() can end the pass.
        if (const auto now = platform::ReadPathInformation(path)) host.written(path, *now);
        if (rc != platform::NO_ERROR) {
            platform::Trace("ChangeAttributes\n%s RC = %d\n", path.c_str(), rc);
            if (!host.failed(path, rc)) return;
        }
    }
}

}  // namespace ops
