/*
 * Opens a regular file, or takes over a byte array, and serves ranges of it to scans and to the
 * view. With a pointer to the whole text (map or byte array) a view costs no read; otherwise the
 * descriptor stays open and pieces are read into the caller's buffer. The object changes nothing
 * after it is built, since position and buffer belong to the caller, which is what lets threads
 * share it. Ranges are clipped against the size taken at open before bytes are touched.
 */
#include "viewer/TextSource.h"

#include "platform/DirectorySearch.h"
#include <cerrno>
#include <cstring>

#include "viewer/MappedRead.h"
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace viewer {

namespace {

constexpr std::uint64_t kPiece = 256u << 10;

// Reads up to `length` bytes at `offset`; how many came (fewer when a read fails).
std::uint64_t ReadAt(int fd, char* into, std::uint64_t length, std::uint64_t offset)
{
    // pread may deliver less than asked, so it is repeated from where it stopped. An interrupted
    // call is tried again; end of file or another error ends the loop with what came.
    std::uint64_t done = 0;
    while (done < length) {
        const ssize_t got = ::pread(fd, into + done, length - done, off_t(offset + done));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        done += std::uint64_t(got);
    }
    return done;
}

}  // namespace

std::shared_ptr<const TextSource> TextSource::OpenFile(const std::string& path, int* error, Reading reading)
{
    platform::RunDirectoryReadHook(path);
    // O_NONBLOCK keeps the open from waiting on a FIFO without a writer; the file type is checked
    // only afterwards, on the descriptor itself.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    auto fail = [&](int code) {
        if (error) *error = code;
        if (fd >= 0) ::close(fd);
        return std::shared_ptr<const TextSource>();
    };
    if (fd < 0) return fail(errno);
    struct stat st;
    if (::fstat(fd, &st) != 0) return fail(errno);
    if (S_ISDIR(st.st_mode)) return fail(EISDIR);
    if (!S_ISREG(st.st_mode)) return fail(EINVAL);
    std::shared_ptr<TextSource> source(new TextSource);
    source->size_ = std::uint64_t(st.st_size);
    // mmap refuses a length of zero, so an empty file keeps neither map nor descriptor.
    if (source->size_ == 0) {
        ::close(fd);
        return source;
    }
    void* map = reading == Reading::Mapped ? ::mmap(nullptr, source->size_, PROT_READ, MAP_PRIVATE, fd, 0) : MAP_FAILED;
    if (map != MAP_FAILED) {
        source->map_ = map;
        source->data_ = static_cast<const char*>(map);
        ::close(fd);
    } else {
        source->fd_ = fd;
    }
    if (error) *error = 0;
    return source;
}

std::shared_ptr<const TextSource> TextSource::FromBytes(QByteArray bytes)
{
    std::shared_ptr<TextSource> source(new TextSource);
    source->bytes_ = std::move(bytes);
    source->size_ = std::uint64_t(source->bytes_.size());
    source->data_ = source->bytes_.constData();
    return source;
}

TextSource::~TextSource()
{
    if (map_) ::munmap(map_, size_);
    if (fd_ >= 0) ::close(fd_);
}

std::string_view TextSource::view(std::uint64_t offset, std::uint64_t length, ReadBuffer& buffer) const
{
    if (offset >= size_) return {};
    if (length > size_ - offset) length = size_ - offset;
    if (data_) return std::string_view(data_ + offset, length);
    if (offset < buffer.offset || offset + length > buffer.offset + buffer.bytes.size()) {
        // Reads at least a piece: 100 bytes asked at 0 fetch 262144, and later requests inside
        // those need no read. 100 bytes at 262100 would end at 262200, so a new piece starts at
        // 262100.
        const std::uint64_t wanted = std::min(std::max(length, kPiece), size_ - offset);
        buffer.bytes.resize(wanted);
        buffer.offset = offset;
        buffer.bytes.resize(ReadAt(fd_, buffer.bytes.data(), wanted, offset));
    }
    const std::uint64_t from = offset - buffer.offset;
    return std::string_view(buffer.bytes).substr(from, std::min(length, buffer.bytes.size() - from));
}

bool TextSource::copy(std::uint64_t offset, std::uint64_t length, std::string& out) const
{
    if (offset >= size_) length = 0;
    else if (length > size_ - offset) length = size_ - offset;
    out.resize(length);
    if (!data_) {  // just these bytes: a row or a selection needs no piece read around it
        out.resize(ReadAt(fd_, out.data(), length, offset));
        return true;
    }
    if (GuardedRead([&] { std::memcpy(out.data(), data_ + offset, length); })) return true;
    out.clear();
    return false;
}

void TextSource::prefetch(std::uint64_t offset, std::uint64_t length) const
{
#ifndef MADV_POPULATE_READ
#define MADV_POPULATE_READ 22  // Linux 5.14; older kernels refuse it and fault page by page
#endif
    if (!map_ || offset >= size_) return;
    // madvise needs an address on a page boundary, so the start is rounded down.
    const std::uint64_t page = std::uint64_t(::sysconf(_SC_PAGESIZE));
    const std::uint64_t begin = offset / page * page;
    const std::uint64_t end = std::min(size_, offset + length);
    ::madvise(static_cast<char*>(map_) + begin, end - begin, MADV_POPULATE_READ);
}

void TextSource::release(std::uint64_t offset, std::uint64_t length) const
{
    if (!map_ || offset >= size_) return;
    const std::uint64_t page = std::uint64_t(::sysconf(_SC_PAGESIZE));
    // With pages of 4096, offset 5000 and length 10000 give 8192 to 12288: the pages at both edges
    // may still be in use by neighbouring ranges.
    std::uint64_t begin = (offset + page - 1) / page * page;  // whole pages inside the range only
    std::uint64_t end = std::min(size_, offset + length) / page * page;
    if (end > begin) ::madvise(static_cast<char*>(map_) + begin, end - begin, MADV_DONTNEED);
}

}  // namespace viewer
