// Opening a file for the viewer without the GUI thread waiting on it: a file on a dead network
// mount never answers its open.
#pragma once
#include <QObject>
#include <functional>
#include <memory>
#include <string>

namespace viewer {

class TextSource;

// Opens `path` on a watched call. `opened` gets the source, or null and the errno, on the GUI
// thread: at once when the call answers at once, else when it answers, and never once
// `context` is gone. A call that stands still for the drive time limit is reported as not
// ready and `opened` is not called.
void OpenWatched(QObject* context, const std::string& path,
                 std::function<void(std::shared_ptr<const TextSource> source, int error)> opened);

}  // namespace viewer
