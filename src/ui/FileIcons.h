// The system's icon for a file, found by MIME type and cached per type.
#pragma once
#include <QIcon>
#include <string>

namespace ui {

class FileIcons {
public:
    // The icon of the file at fullPath (bytes): by name, and by content when the name says
    // nothing; the default file icon when the theme has none. Safe from any thread.
    static QIcon iconFor(const std::string& fullPath);
    // The icon of a MIME type name, same fallback.
    static QIcon iconForMimeType(const QString& mimeType);
};

}  // namespace ui
