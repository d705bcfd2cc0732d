// The system's icon for a file, found by MIME type and cached per type.
#pragma once
#include <QIcon>
#include <QString>
#include <string>

namespace ui {

class FileIcons {
public:
    // The MIME type name of the file at fullPath (bytes): by name, and by content when the
    // name says nothing. Any thread.
    static QString mimeTypeName(const std::string& fullPath);
    // The icon looked up already for a MIME type name; a null icon when it has not been yet.
    // Any thread.
    static QIcon cachedIcon(const QString& mimeType);
    // The icon of a MIME type name, from the theme the first time; the default file icon when
    // the theme has none. GUI thread only: theme lookups are not thread-safe.
    static QIcon iconForMimeType(const QString& mimeType);
    // iconForMimeType(mimeTypeName(fullPath)); GUI thread only.
    static QIcon iconFor(const std::string& fullPath);
};

}  // namespace ui
