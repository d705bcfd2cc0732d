// Mount points of a listed directory whose file systems did not answer at once (a dead network
// mount): the window shows the directory's other entries at once and these as not ready, and
// each fills in when its file system answers.
#pragma once
#include "files/FileWindow.h"
#include "platform/DirectorySearch.h"

#include <QString>
#include <string>
#include <vector>

namespace files {

// The display text of a mount point that has not answered: "name/ (not ready)".
QString NotReadyText(const std::string& name);

// GUI thread, after the listing that found `entries` was shown: the record of each is replaced
// by what its call finds once it ends (or removed, when it finds nothing), unless a later listing
// into the window has begun (`stale`) or the window has gone.
void ShowWhenAnswered(FileWindow* window, std::vector<platform::PendingEntry>&& entries,
                      const FileWindow::ListingTicket& stale);

}  // namespace files
