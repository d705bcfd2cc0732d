/*
 * Resolves the home, config and data directories from the environment. Nothing is cached, so a
 * changed variable shows in the next call. The single-directory functions fall back to a path
 * below the home directory, the list functions to fixed system paths.
 */
#include "platform/Xdg.h"

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>

namespace platform {

namespace {

// An unset, empty or relative value gives an empty string, which the callers take as the sign to
// use their default.
std::string AbsoluteEnv(const char* name)
{
    const char* value = std::getenv(name);
    if (!value || value[0] != '/') return {};
    return StripTrailingSlashes(value);
}

std::vector<std::string> DirList(const char* name, std::vector<std::string> fallback)
{
    std::vector<std::string> dirs;
    if (const char* value = std::getenv(name)) {
        std::string all = value;
        size_t start = 0;
        // With "/a:b", "/a" is kept, "b" is dropped as relative, and start becomes 5, past the
        // size of 4, which ends the loop.
        while (start <= all.size()) {
            size_t end = all.find(':', start);
            if (end == std::string::npos) end = all.size();
            std::string entry = all.substr(start, end - start);
            if (!entry.empty() && entry[0] == '/') dirs.push_back(StripTrailingSlashes(entry));
            start = end + 1;
        }
    }
    // A list without a single absolute entry counts as unset.
    return dirs.empty() ? fallback : dirs;
}

// The home directory as a prefix: "/" would otherwise give "//.config".
std::string HomePrefix()
{
    std::string home = HomeDirectory();
    return home == "/" ? std::string() : home;
}

}  // namespace

std::string HomeDirectory()
{
    if (const char* home = std::getenv("HOME"); home && home[0] == '/') return StripTrailingSlashes(home);
    // sysconf returns -1 when the system names no limit; 16384 bytes are used then.
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::string buffer(size > 0 ? size_t(size) : 16384, '\0');
    // The strings of `entry` lie in `buffer`, so the buffer must live until the path is copied.
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir &&
        found->pw_dir[0] == '/')
        return StripTrailingSlashes(found->pw_dir);
    return "/";
}

std::string XdgConfigHome()
{
    std::string dir = AbsoluteEnv("XDG_CONFIG_HOME");
    return dir.empty() ? HomePrefix() + "/.config" : dir;
}

std::vector<std::string> XdgConfigDirs() { return DirList("XDG_CONFIG_DIRS", {"/etc/xdg"}); }

std::string XdgDataHome()
{
    std::string dir = AbsoluteEnv("XDG_DATA_HOME");
    return dir.empty() ? HomePrefix() + "/.local/share" : dir;
}

std::vector<std::string> XdgDataDirs() { return DirList("XDG_DATA_DIRS", {"/usr/local/share", "/usr/share"}); }

}  // namespace platform
