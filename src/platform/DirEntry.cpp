/*
 * Classifies entries by their mode and reads the text of links. The path form of ReadLinkTarget
 * splits the path with PathAt and leaves the reading to the descriptor form.
 */
#include "platform/DirEntry.h"

#include "platform/FileAttributes.h"
#include "platform/PathAt.h"
#include "platform/ReturnCodes.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

bool DirEntry::isDirectory() const { return (attributes & FILE_DIRECTORY) != 0; }

EntryType EntryTypeFromMode(uint32_t mode)
{
    if (S_ISREG(mode)) return EntryType::File;
    if (S_ISDIR(mode)) return EntryType::Directory;
    if (S_ISLNK(mode)) return EntryType::Symlink;
    return EntryType::Other;
}

Result<std::string> ReadLinkTarget(int dirfd, const std::string& name)
{
    // st_size is only a hint (0 on some file systems, stale when the link changes): grow until
    // the text fits with room to spare.
    std::string buffer(256, '\0');
    for (;;) {
        const ssize_t n = readlinkat(dirfd, name.c_str(), buffer.data(), buffer.size());
        if (n < 0) return Error::Last(name, ErrnoContext::File, "ReadLinkTarget");
        // readlinkat does not report truncation, so a full buffer may hold a cut text. A 300-byte
        // target fills 256 bytes, then fits in 512.
        if (size_t(n) < buffer.size()) {
            buffer.resize(size_t(n));
            return buffer;
        }
        buffer.resize(buffer.size() * 2);
    }
}

Result<std::string> ReadLinkTarget(const std::string& path)
{
    const PathAt at(path);
    // The call passed in does nothing and returns 0, so another result comes from PathAt itself.
    if (at([](int, const char*) { return 0; }) != 0) return Error::Last(path, ErrnoContext::File, "ReadLinkTarget");
    Result<std::string> target = ReadLinkTarget(at.dir(), at.name());
    // Rebuilt to name the caller's full path, as the inner error knows only the last component.
    if (!target) return Error{target.error().rc, target.error().err, path, "ReadLinkTarget"};
    return target;
}

}  // namespace platform
