// One Change Attributes pass over a list of paths, apart from where it runs: the file windows
// run it on the service thread, the tree on the GUI thread. The host shows the dialog and the
// messages and puts what the file really has afterwards into the window.
#pragma once
#include "ops/AttributeDialog.h"

#include <optional>
#include <string>
#include <vector>

namespace ops {

class AttributePassHost {
public:
    virtual ~AttributePassHost() = default;
    // The dialog for `path`; nothing ends the pass.
    virtual std::optional<AttributeAnswer> ask(const std::string& path, const platform::PathInformation& info,
                                               platform::YearRange years) = 0;
    // Asked once per pass before the first date is changed; false ends the pass.
    virtual bool confirmDateChange() = 0;
    // A read or write of `path` failed with `rc`; false ends the pass.
    virtual bool failed(const std::string& path, int rc) = 0;
    // What `path` has after the write (read again, not what was asked).
    virtual void written(const std::string& path, const platform::PathInformation& now) = 0;
};

// The operation message a failed attribute or date write is reported with: the drive's own
// message when it is not ready, the write-protect message, else the I/O error that offers to
// go on (vdl::MBID_CANCEL from any of them ends the pass).
int AttributeFailureMessage(int rc);

// "Repeat for all files" keeps the first answer for the remaining paths. A date left as shown
// (to the minute) stops all further date changes of the pass; otherwise the date and time go
// to the path once the host confirmed the change.
void RunAttributePass(const std::vector<std::string>& paths, AttributePassHost& host);

}  // namespace ops
