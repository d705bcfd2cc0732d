/*
 * Keeps one process-wide path behind a mutex and fills it from getcwd when it is first needed.
 */
#include "platform/CurrentDirectory.h"

#include "platform/ReturnCodes.h"

#include <cerrno>
#include <climits>
#include <mutex>
#include <optional>
#include <unistd.h>
#include <vector>

namespace platform {

namespace {

std::mutex g_lock;
std::optional<std::string> g_current;  // under g_lock

std::string ProcessWorkingDirectory()
{
    std::vector<char> buffer(PATH_MAX);
    // ERANGE means the path did not fit, so the buffer doubles; another failure, such as a removed
    // directory, gives the root.
    while (!::getcwd(buffer.data(), buffer.size())) {
        if (errno != ERANGE) return "/";
        buffer.resize(buffer.size() * 2);
    }
    return buffer.data();
}

}  // namespace

Result<void> SetCurrentDirectory(const std::string& path)
{
    if (path.empty()) return Error{ERROR_PATH_NOT_FOUND, ENOENT, path, "SetCurrentDirectory"};
    std::lock_guard lock(g_lock);
    g_current = path;
    return {};
}

std::string CurrentDirectory()
{
    std::lock_guard lock(g_lock);
    if (!g_current) g_current = ProcessWorkingDirectory();
    return *g_current;
}

void LeaveWorkingDirectory()
{
    {
        // Captured before the chdir, as a first read after it would yield "/"; a directory set
        // earlier is kept.
        std::lock_guard lock(g_lock);
        if (!g_current) g_current = ProcessWorkingDirectory();
    }
    [[maybe_unused]] const int rc = ::chdir("/");
}

}  // namespace platform
