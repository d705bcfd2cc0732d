#include "ui/FileIcons.h"

#include "ui/StockIcons.h"

#include <QFile>
#include <QHash>
#include <QMimeDatabase>
#include <QMutex>
#include <QMutexLocker>

namespace ui {

namespace {

struct Cache {
    QMutex mutex;
    QHash<QString, QIcon> byType;
};

Cache& cache()
{
    static Cache c;
    return c;
}

QIcon lookUp(const QMimeType& type)
{
    QIcon icon = QIcon::fromTheme(type.iconName());
    if (icon.isNull()) icon = QIcon::fromTheme(type.genericIconName());
    return icon.isNull() ? StockIcons::get().DefaultFileIcon : icon;
}

QIcon cachedIcon(const QMimeType& type)
{
    Cache& c = cache();
    QMutexLocker lock(&c.mutex);
    auto it = c.byType.constFind(type.name());
    if (it != c.byType.constEnd()) return *it;
    return *c.byType.insert(type.name(), lookUp(type));
}

}  // namespace

QIcon FileIcons::iconFor(const std::string& fullPath)
{
    static const QMimeDatabase db;
    const QString path = QFile::decodeName(QByteArray::fromStdString(fullPath));
    return cachedIcon(db.mimeTypeForFile(path, QMimeDatabase::MatchDefault));
}

QIcon FileIcons::iconForMimeType(const QString& mimeType)
{
    static const QMimeDatabase db;
    const QMimeType type = db.mimeTypeForName(mimeType);
    return type.isValid() ? cachedIcon(type) : StockIcons::get().DefaultFileIcon;
}

}  // namespace ui
