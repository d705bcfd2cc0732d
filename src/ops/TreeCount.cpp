#include "ops/TreeCount.h"

#include "platform/DirectorySearch.h"
#include "platform/PathAt.h"

#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace ops {

bool CountTree(const std::string& path, uint64_t& files, uint64_t& bytes, const std::function<bool()>& stop)
{
    if (stop()) return false;
    struct stat st;
    if (platform::StatAt(path, st) != 0) return true;
    if (!S_ISDIR(st.st_mode)) {
        ++files;
        if (S_ISREG(st.st_mode)) bytes += uint64_t(st.st_size);
        return true;
    }
    platform::RunDirectoryReadHook(path);
    const int fd = platform::OpenDirectoryAt(path, O_RDONLY);
    DIR* directory = fd < 0 ? nullptr : ::fdopendir(fd);
    if (!directory) {
        if (fd >= 0) ::close(fd);
        return true;
    }
    std::vector<std::string> names;
    while (const dirent* e = ::readdir(directory))
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) names.emplace_back(e->d_name);
    ::closedir(directory);
    for (const std::string& name : names)
        if (!CountTree(path + "/" + name, files, bytes, stop)) return false;
    return true;
}

}  // namespace ops
