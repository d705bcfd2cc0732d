// The text/uri-list form of local paths, the way files travel between programs by drag and
// drop and the clipboard: one file:// URI a line, lines ending in CR LF. A path's bytes are
// percent-encoded as they are, so newlines and bytes that are not UTF-8 come back unchanged.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// "file://" + the path with every byte outside the URI's unreserved set and '/' as %XX.
std::string FileUriOfPath(std::string_view path);
// The path bytes of a file URI ("file:///p", "file://localhost/p"); empty for another scheme,
// another host, a malformed escape or a NUL byte.
std::string PathOfFileUri(std::string_view uri);

// The paths as a text/uri-list.
std::string EncodeUriList(const std::vector<std::string>& paths);
// The local paths of a text/uri-list: comment lines (#), blank lines and URIs that name no
// local file are skipped; lines may end in CR LF or LF alone. Reading stops after `most` paths
// (a drag's answer looks at the first only, on every pointer move).
std::vector<std::string> DecodeUriList(std::string_view text, size_t most = SIZE_MAX);

}  // namespace platform
