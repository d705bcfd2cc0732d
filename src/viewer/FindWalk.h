// The walk of Find: every file whose name matches a mask under one or more roots, with no
// widget involved. A directory's subdirectories are walked before its own files are listed,
// so the matches of a directory come after those of its subdirectories. A few threads read
// directories ahead of that order; the matches are handed on in it all the same.
#pragma once
#include "platform/DirEntry.h"
#include "ui/ItemRecord.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace viewer {

struct FindRequest {
    std::vector<std::string> roots;  // searched one after the other, each on its own file system
    std::string mask;                // as platform::WildcardMatch reads it
    uint32_t attributes = 0;         // FILE_HIDDEN, FILE_SYSTEM: such files are found too
    unsigned readers = 0;            // threads reading directories; 0: what suits the machine
    // The readers make the result window's records (FoundFiles::records) instead of entries.
    bool makeRecords = false;
};

// The matches of one directory, in the order the directory gives them.
struct FoundFiles {
    std::string directory;  // ends with '/'
    std::vector<platform::DirEntry> entries;
    // With FindRequest::makeRecords: one per match, its full path as its text.
    std::vector<std::unique_ptr<ui::ItemRecord>> records;
};

// The records of one directory's matches: name, full path, the full path as their text.
std::vector<std::unique_ptr<ui::ItemRecord>> MakeFoundRecords(const std::string& directory,
                                                              std::vector<platform::DirEntry>&& entries);

struct FindCallbacks {
    // Each directory with matches, in the walk's order, on the thread that runs FindFiles.
    std::function<void(FoundFiles&&)> found;
    // A directory being searched, at most once per `searchedEvery` (same thread), and at the
    // end of a root's walk the last directory searched.
    std::function<void(const std::string& directory)> searched;
    std::chrono::milliseconds searchedEvery{250};
    // Polled between directories and while waiting for them; true ends the walk.
    std::function<bool()> stop;
};

// Not entered: directories on another file system than their root's (st_dev), symbolic links,
// hidden directories (a name that begins with '.' or the hidden bit) and system ones unless the
// request's attributes find such files too. A directory
// that cannot be read is skipped without a word. False when `stop` ended the walk (what was
// handed on stays handed on).
bool FindFiles(const FindRequest& request, const FindCallbacks& callbacks);

}  // namespace viewer
