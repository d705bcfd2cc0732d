/*
 * Builds Error values from errno, pairing it with the return code its context gives, and wraps
 * ready-made codes as results.
 */
#include "platform/Error.h"
#include "platform/Result.h"

#include <cerrno>
#include <cstring>

namespace platform {

Error Error::FromErrno(int err, std::string path, ErrnoContext context, std::string call)
{
    return Error{ReturnCodeFromErrno(err, context), err, std::move(path), std::move(call)};
}

Error Error::Last(std::string path, ErrnoContext context, std::string call)
{
    return FromErrno(errno, std::move(path), context, std::move(call));
}

std::string Error::text() const
{
    return path + ": " + std::strerror(err) + " (RC = " + std::to_string(rc) + ")";
}

Result<void> ResultOf(int rc, int err, std::string path, const char* call)
{
    // NO_ERROR means success, whatever the other arguments hold.
    if (rc == NO_ERROR) return {};
    // A null `call` becomes empty text, since std::string cannot be built from null.
    return Error{rc, err, std::move(path), call ? call : ""};
}

}  // namespace platform
