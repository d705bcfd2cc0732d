/*
 * Turns the bytes of local paths into file URIs and back, one at a time or as a list of lines.
 * Encoding accepts whatever bytes it is given, while decoding answers an empty string for a URI it
 * refuses, which the list decoder takes as a line to skip.
 */
#include "platform/UriList.h"

namespace platform {
namespace {

// Spelled-out ranges keep the locale out of the choice, and bytes from 0x80 up are always escaped.
bool KeptAsItIs(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~' || c == '/';
}

int HexValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

}  // namespace

std::string FileUriOfPath(std::string_view path)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string uri = "file://";
    uri.reserve(uri.size() + path.size());
    for (const char ch : path) {
        // Unsigned, because a negative char would make c >> 4 index before kHex. The byte 0xC3
        // gives the digits C and 3.
        const auto c = static_cast<unsigned char>(ch);
        if (KeptAsItIs(c)) {
            uri += ch;
        } else {
            uri += '%';
            uri += kHex[c >> 4];
            uri += kHex[c & 0xF];
        }
    }
    return uri;
}

std::string PathOfFileUri(std::string_view uri)
{
    constexpr std::string_view scheme = "file://";
    if (uri.size() < scheme.size()) return {};
    for (size_t i = 0; i < scheme.size(); ++i)
        if ((uri[i] | 0x20) != scheme[i]) return {};  // the scheme ignores case; ':' and '/' are kept by the OR
    uri.remove_prefix(scheme.size());
    // The authority: empty or this machine.
    const size_t slash = uri.find('/');
    if (slash == std::string_view::npos) return {};
    const std::string_view host = uri.substr(0, slash);
    if (!host.empty() && host != "localhost") return {};
    uri.remove_prefix(slash);
    // A query or fragment is no part of a file's path.
    uri = uri.substr(0, uri.find_first_of("?#"));
    std::string path;
    path.reserve(uri.size());
    for (size_t i = 0; i < uri.size(); ++i) {
        if (uri[i] != '%') {
            path += uri[i];
            continue;
        }
        // Both digits must lie inside the text: for "%4" at the end i + 2 equals the size, and the
        // URI is refused. "%2F" gives 2 * 16 + 15 = 47, a '/'.
        const int high = i + 2 < uri.size() ? HexValue(uri[i + 1]) : -1;
        const int low = high >= 0 ? HexValue(uri[i + 2]) : -1;
        if (low < 0) return {};
        path += char(high * 16 + low);
        i += 2;
    }
    // A NUL ends the path for every system call: the rest would be checked but never used.
    if (path.find('\0') != std::string::npos) return {};
    return path;
}

std::string EncodeUriList(const std::vector<std::string>& paths)
{
    std::string text;
    for (const std::string& p : paths) text += FileUriOfPath(p) + "\r\n";
    return text;
}

std::vector<std::string> DecodeUriList(std::string_view text, size_t most)
{
    std::vector<std::string> paths;
    while (!text.empty() && paths.size() < most) {
        const size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // A last line without LF is taken whole, and emptying the text then ends the loop.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty() || line.front() == '#') continue;
        if (std::string path = PathOfFileUri(line); !path.empty()) paths.push_back(std::move(path));
    }
    return paths;
}

}  // namespace platform
