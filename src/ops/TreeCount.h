// The files and bytes under a path, counted before or beside the work on it.
#pragma once
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <utility>

namespace ops {

// The (device, inode) of files with several names already counted.
using CountedLinks = std::set<std::pair<uint64_t, uint64_t>>;

// Adds the files under `path` (a link or special file counts as one, never followed) and the
// bytes of its regular files; a file of several names counts once over all calls that share
// `linked`. False once `stop` says so. The directories still to be read are a list, so a tree
// of any depth is counted.
bool CountTree(const std::string& path, uint64_t& files, uint64_t& bytes, const std::function<bool()>& stop,
               CountedLinks& linked);
bool CountTree(const std::string& path, uint64_t& files, uint64_t& bytes, const std::function<bool()>& stop);

}  // namespace ops
