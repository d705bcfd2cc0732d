#include "platform/MountTable.h"

#include <cerrno>
#include <charconv>
#include <fcntl.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace platform {

namespace {

bool IsOctal(char c) { return c >= '0' && c <= '7'; }

// Splits at single blanks; the kernel escapes blanks inside fields, so an empty field (two
// blanks in a row) only occurs in a damaged line.
std::vector<std::string_view> Fields(std::string_view line)
{
    std::vector<std::string_view> fields;
    size_t start = 0;
    while (start <= line.size()) {
        size_t end = line.find(' ', start);
        if (end == std::string_view::npos) end = line.size();
        fields.push_back(line.substr(start, end - start));
        start = end + 1;
    }
    return fields;
}

template <typename T>
bool ParseNumber(std::string_view text, T& value)
{
    if (text.empty()) return false;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    return ec == std::errc() && ptr == end;
}

bool ParseLine(std::string_view line, MountEntry& entry)
{
    const std::vector<std::string_view> f = Fields(line);
    // id parent major:minor root mountpoint options [optional...] - type source superoptions
    if (f.size() < 10) return false;
    size_t dash = 6;
    while (dash < f.size() && f[dash] != "-") ++dash;
    if (dash >= f.size() || f.size() - dash < 4) return false;
    for (size_t i = 0; i < f.size(); ++i)
        if (f[i].empty() && i != dash + 2) return false;  // the source may be empty

    const std::string_view dev = f[2];
    const size_t colon = dev.find(':');
    if (colon == std::string_view::npos) return false;
    if (!ParseNumber(f[0], entry.mountId) || !ParseNumber(f[1], entry.parentId) ||
        !ParseNumber(dev.substr(0, colon), entry.major) || !ParseNumber(dev.substr(colon + 1), entry.minor))
        return false;
    entry.dev = makedev(entry.major, entry.minor);
    entry.root = DecodeMountText(f[3]);
    entry.mountPoint = DecodeMountText(f[4]);
    entry.options = DecodeMountText(f[5]);
    entry.fsType = DecodeMountText(f[dash + 1]);
    entry.source = DecodeMountText(f[dash + 2]);
    entry.superOptions = DecodeMountText(f[dash + 3]);
    return !entry.mountPoint.empty() && entry.mountPoint[0] == '/' && !entry.fsType.empty();
}

}  // namespace

std::string DecodeMountText(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 3 < text.size() && IsOctal(text[i + 1]) && IsOctal(text[i + 2]) && IsOctal(text[i + 3])) {
            // Three octal digits reach at most \377, so the value always fits a byte.
            out += static_cast<char>((text[i + 1] - '0') * 64 + (text[i + 2] - '0') * 8 + (text[i + 3] - '0'));
            i += 3;
            continue;
        }
        out += text[i];
    }
    return out;
}

std::vector<MountEntry> ParseMountInfo(std::string_view text)
{
    std::vector<MountEntry> entries;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        MountEntry entry;
        if (ParseLine(text.substr(start, end - start), entry)) entries.push_back(std::move(entry));
        start = end + 1;
    }
    return entries;
}

std::vector<MountEntry> ReadMountTable(const std::string& path)
{
    // A proc file reports size 0, so read until the end rather than by its size.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return {};
    std::string text;
    char buffer[16384];
    for (;;) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        text.append(buffer, static_cast<size_t>(n));
    }
    close(fd);
    return ParseMountInfo(text);
}

}  // namespace platform
