/*
 * Derives the data file and help paths from one stored value, and lists the places where help may
 * lie. ResolveDataPaths feeds the profile's value to DataPathsFromValue, whose result
 * HelpSearchPath takes as its first directory. Apart from EnsureDirectory, nothing here creates
 * anything.
 */
#include "platform/DataPaths.h"

#include "platform/PathText.h"
#include "platform/Profile.h"
#include "platform/Xdg.h"

#include <algorithm>
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

std::string WorkingDirectory()
{
    std::string buffer(4096, '\0');
    for (;;) {
        if (getcwd(buffer.data(), buffer.size())) return buffer.c_str();
        if (errno != ERANGE) return {};
        buffer.resize(buffer.size() * 2);
    }
}

}  // namespace

std::string DefaultDataDirectory() { return XdgDataHome() + "/vandrel/"; }

DataPaths DataPathsFromValue(const std::string& value)
{
    std::string absolute = value;
    if (absolute.empty()) absolute = DefaultDataDirectory();
    else if (absolute[0] != '/') {
        const std::string cwd = WorkingDirectory();
        // Without a readable working directory a relative value has no base, so the default stands
        // in.
        if (cwd.empty()) absolute = DefaultDataDirectory();
        else absolute = StripTrailingSlashes(cwd) + (cwd == "/" ? "" : "/") + absolute;
    }
    DataPaths paths;
    // Each branch above leaves at least one slash to cut at. With "/home/u" as working directory,
    // "tools/x" becomes "/home/u/tools/x" and gives "/home/u/tools/".
    paths.dataDirectory = absolute.substr(0, absolute.rfind('/') + 1);
    paths.programDirectory = StripTrailingSlashes(paths.dataDirectory);
    paths.dataFilePath = paths.dataDirectory + "VDL.VDL";
    paths.helpPath = paths.dataDirectory + "VDL.HLP";
    return paths;
}

DataPaths ResolveDataPaths(const Profile& profile)
{
    return DataPathsFromValue(profile.queryString("VDL", "Path").value_or(std::string()));
}

std::vector<std::string> HelpSearchPath(const DataPaths& paths)
{
    std::vector<std::string> dirs;
    auto add = [&](const std::string& dir) {
        // The first mention of a directory decides its place in the search order.
        if (!dir.empty() && std::find(dirs.begin(), dirs.end(), dir) == dirs.end()) dirs.push_back(dir);
    };
    add(paths.dataDirectory);
    // The root is turned into an empty string, so that it gives "/vandrel/" and not "//vandrel/".
    for (const std::string& dir : XdgDataDirs()) add((dir == "/" ? std::string() : dir) + "/vandrel/");
    // Beside the program: its build directory holds share/vandrel/, an installed prefix
    // (bin/vandrel) ../share/vandrel/.
    if (const std::string program = ProgramPath(); !program.empty()) {
        const std::string directory = ParentDirectory(program);
        add(JoinPath(directory, "share/vandrel/"));
        if (directory != "/") add(JoinPath(ParentDirectory(directory), "share/vandrel/"));
    }
    return dirs;
}

std::string ProgramPath()
{
    std::string buffer(4096, '\0');
    const ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size());
    // readlink cuts a long target without saying so; a completely filled buffer is therefore
    // treated as a failure.
    if (n <= 0 || size_t(n) >= buffer.size()) return {};
    buffer.resize(size_t(n));
    return buffer;
}

Result<void> EnsureDirectory(const std::string& path)
{
    const auto fail = [&](int err) -> Result<void> { return Error::FromErrno(err, path, ErrnoContext::Path, "EnsureDirectory"); };
    if (path.empty()) return fail(ENOENT);
    if (IsDirectory(path)) return {};
    // Create each missing level from the top; a level made meanwhile by someone else is fine.
    size_t pos = 0;
    // For "/a/b/" the levels are "/a", then "/a/b"; the last round yields "/a/b/", which ends in a
    // slash and is skipped, as are doubled slashes.
    while (pos != std::string::npos) {
        pos = path.find('/', pos + 1);
        const std::string level = path.substr(0, pos);
        if (level.empty() || level.back() == '/') continue;
        if (mkdir(level.c_str(), 0777) != 0 && errno != EEXIST) return fail(errno);
    }
    // EEXIST is also what a plain file of that name gives, so the result is checked once more.
    if (IsDirectory(path)) return {};
    return fail(ENOTDIR);
}

}  // namespace platform
