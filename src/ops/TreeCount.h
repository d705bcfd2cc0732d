// The files and bytes under a path, counted before or beside the work on it.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

namespace ops {

// Adds the files under `path` (a link or special file counts as one, never followed) and the
// bytes of its regular files; false once `stop` says so.
bool CountTree(const std::string& path, uint64_t& files, uint64_t& bytes, const std::function<bool()>& stop);

}  // namespace ops
