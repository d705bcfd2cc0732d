#pragma once
// The bytes a viewer shows: a regular file mapped read-only (or read in pieces with pread
// where it cannot be mapped), or bytes handed over whole. The size is the one seen at open:
// a file that grows later shows what was there. Every method may be called from any thread.
#include <QByteArray>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace viewer {

// Where a reader of a file that is not mapped keeps the piece it read last: a scan reads
// pieces far larger than the row or block it asks for and is served from them.
struct ReadBuffer {
    std::string bytes;
    std::uint64_t offset = 0;
};

class TextSource {
public:
    enum class Reading { Mapped, Pieces };  // Pieces: pread only (when mapping fails, and for tests)
    // False with the errno in *error; a directory or device gives EISDIR or EINVAL.
    static std::shared_ptr<const TextSource> OpenFile(const std::string& path, int* error,
                                                      Reading reading = Reading::Mapped);
    static std::shared_ptr<const TextSource> FromBytes(QByteArray bytes);
    ~TextSource();
    TextSource(const TextSource&) = delete;
    TextSource& operator=(const TextSource&) = delete;

    std::uint64_t size() const { return size_; }
    bool mapped() const { return data_ != nullptr; }

    // Bytes [offset, offset + length) clipped to the size: straight from the map, or from
    // `buffer` when the file is not mapped (read there when not in it; short when a read fails).
    std::string_view view(std::uint64_t offset, std::uint64_t length, ReadBuffer& buffer) const;
    // Tells the kernel that a scan is done with these bytes, so a long scan does not keep
    // the whole file resident in the process.
    void release(std::uint64_t offset, std::uint64_t length) const;
    // Tells the kernel that a scan reads these bytes next: their pages are mapped in one go
    // rather than fault by fault.
    void prefetch(std::uint64_t offset, std::uint64_t length) const;
    // The same bytes copied into `out`, safe against the file being cut shorter meanwhile;
    // false (and `out` empty) when their pages went away.
    bool copy(std::uint64_t offset, std::uint64_t length, std::string& out) const;

private:
    TextSource() = default;
    const char* data_ = nullptr;
    std::uint64_t size_ = 0;
    void* map_ = nullptr;
    int fd_ = -1;  // kept open only for pread when the file could not be mapped
    QByteArray bytes_;
};

}  // namespace viewer
