/*
 * Finds an icon in two steps: a path gives a MIME type name, and that name gives a theme icon kept
 * in a process-wide cache. The mutex guards the cache alone; the theme search runs without it.
 */
#include "ui/FileIcons.h"
#include "ui/WindowText.h"

#include "ui/StockIcons.h"

#include <QFile>
#include <QHash>
#include <QMimeDatabase>
#include <QMutex>
#include <QMutexLocker>

namespace ui {

namespace {

// Listings on the service thread read it; only the GUI thread fills it.
struct Cache {
    QMutex mutex;
    QHash<QString, QIcon> byType;
};

Cache& cache()
{
    static Cache c;
    return c;
}

const QMimeDatabase& database()
{
    static const QMimeDatabase db;
    return db;
}

QIcon lookUp(const QString& name)
{
    const QMimeType type = database().mimeTypeForName(name);
    if (!type.isValid()) return StockIcons::get().DefaultFileIcon;
    QIcon icon = QIcon::fromTheme(type.iconName());
    // The generic name covers a family of types: a theme without text-x-csrc can still supply
    // text-x-generic.
    if (icon.isNull()) icon = QIcon::fromTheme(type.genericIconName());
    return icon.isNull() ? StockIcons::get().DefaultFileIcon : icon;
}

}  // namespace

QString FileIcons::mimeTypeName(const std::string& fullPath)
{
    const QString path = DecodedName(fullPath);
    return database().mimeTypeForFile(path, QMimeDatabase::MatchDefault).name();
}

QIcon FileIcons::cachedIcon(const QString& mimeType)
{
    Cache& c = cache();
    QMutexLocker lock(&c.mutex);
    // A type not in the hash gives a null icon. The copy is made before the lock is released.
    return c.byType.value(mimeType);
}

QIcon FileIcons::iconForMimeType(const QString& mimeType)
{
    if (QIcon icon = cachedIcon(mimeType); !icon.isNull()) return icon;
    // Looked up outside the lock, so that readers never wait for the theme.
    const QIcon icon = lookUp(mimeType);
    Cache& c = cache();
    QMutexLocker lock(&c.mutex);
    // The default file icon is stored as well, so a type the theme lacks is not searched for again
    // as long as that icon is not null.
    return *c.byType.insert(mimeType, icon);
}

QIcon FileIcons::iconFor(const std::string& fullPath) { return iconForMimeType(mimeTypeName(fullPath)); }

}  // namespace ui
