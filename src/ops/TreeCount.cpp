/*
 * Walks a tree depth first from a stack of paths, adding to the caller's totals entry by entry.
 * What cannot be examined or opened is passed over silently, so true means the walk ended, not
 * that everything was counted.
 */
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

bool CountTree(const std::string& path, uint64_t& files, uint64_t& bytes, const std::function<bool()>& stop,
               CountedLinks& linked)
{
    std::vector<std::string> pending{path};
    while (!pending.empty()) {
        // Asked before each entry; a stop leaves the partial totals in place.
        if (stop()) return false;
        const std::string at = std::move(pending.back());
        pending.pop_back();
        const platform::Result<struct stat> found = platform::StatAt(at);
        if (!found) continue;
        const struct stat& st = *found;
        if (!S_ISDIR(st.st_mode)) {
            // Three names of one 10-byte file add 1 file and 10 bytes.
            if (S_ISREG(st.st_mode) && st.st_nlink > 1 && !linked.insert({st.st_dev, st.st_ino}).second) continue;
            ++files;
            if (S_ISREG(st.st_mode)) bytes += uint64_t(st.st_size);
            continue;
        }
        platform::RunDirectoryReadHook(at);
        const int fd = platform::ReleaseOrErrno(platform::OpenDirectoryAt(at, O_RDONLY));
        DIR* directory = fd < 0 ? nullptr : ::fdopendir(fd);
        if (!directory) {
            // fdopendir owns the descriptor only when it succeeds.
            if (fd >= 0) ::close(fd);
            continue;
        }
        // Names are only queued here, so this directory closes before the next opens.
        while (const dirent* e = ::readdir(directory))
            if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
                pending.push_back(at + "/" + e->d_name);
        ::closedir(directory);
    }
    return true;
}

bool CountTree(const std::string& path, uint64_t& files, uint64_t& bytes, const std::function<bool()>& stop)
{
    // A fresh set each time: a file with names under two such calls counts in both.
    CountedLinks linked;
    return CountTree(path, files, bytes, stop, linked);
}

}  // namespace ops
