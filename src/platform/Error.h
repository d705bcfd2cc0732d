// A failed system call as the program reports it: the system's return code, the errno it came
// from, the path it was about and the call that failed.
#pragma once
#include "platform/ReturnCodes.h"

#include <string>

namespace platform {

struct Error {
    int rc = NO_ERROR;  // from ReturnCodeFromErrno
    int err = 0;        // errno
    std::string path;
    std::string call;   // the platform function that failed, for traces

    // The return code of `err` in `context`, for the call on `path`.
    static Error FromErrno(int err, std::string path, ErrnoContext context = ErrnoContext::File, std::string call = {});
    // errno as the failed call left it.
    static Error Last(std::string path, ErrnoContext context = ErrnoContext::File, std::string call = {});

    bool failed() const { return rc != NO_ERROR; }
    // "path: strerror (RC = n)", for traces and the messages that name the cause.
    std::string text() const;
};

}  // namespace platform
