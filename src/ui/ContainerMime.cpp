/*
 * Translates between local paths or record handles and the data that a drag or the clipboard
 * carries. Paths go through the platform's URI functions in both directions. Records travel as
 * hexadecimal text headed by the process id, which DecodeDragRecords checks before it reads the
 * rest.
 */
#include "ui/ContainerMime.h"

#include "platform/UriList.h"

#include <QCoreApplication>
#include <QMimeData>

namespace ui {

QUrl UrlFromLocalPath(const std::string& path)
{
    return QUrl::fromEncoded(QByteArray::fromStdString(platform::FileUriOfPath(path)), QUrl::StrictMode);
}

std::string LocalPathFromUrl(const QUrl& url)
{
    return platform::PathOfFileUri(url.toEncoded().toStdString());
}

std::vector<std::string> DroppedPaths(const QMimeData* mime, size_t most)
{
    if (!mime || !mime->hasFormat(QLatin1String(UriListMimeType))) return {};
    const QByteArray list = mime->data(QLatin1String(UriListMimeType));
    return platform::DecodeUriList(std::string_view(list.constData(), size_t(list.size())), most);
}

// Form: "<pid> <container id> <container>\n" then one record per line; numbers in hex.
QByteArray EncodeDragRecords(const DragRecords& payload)
{
    QByteArray out = QByteArray::number(QCoreApplication::applicationPid(), 16) + ' ' +
                     QByteArray::number(payload.containerId, 16) + ' ' +
                     QByteArray::number(qulonglong(payload.container), 16) + '\n';
    for (uintptr_t r : payload.records) out += QByteArray::number(qulonglong(r), 16) + '\n';
    return out;
}

std::optional<DragRecords> DecodeDragRecords(const QMimeData* mime)
{
    if (!mime || !mime->hasFormat(QLatin1String(RecordsMimeType))) return std::nullopt;
    const QList<QByteArray> lines = mime->data(QLatin1String(RecordsMimeType)).split('\n');
    const QList<QByteArray> head = lines.value(0).split(' ');
    bool ok = head.size() == 3;
    // Addresses mean something only inside one process, so a foreign id ends the decoding. ok is
    // tested after the conversion, because a failed one yields 0.
    if (!ok || head[0].toLongLong(&ok, 16) != QCoreApplication::applicationPid() || !ok) return std::nullopt;
    DragRecords payload;
    payload.containerId = head[1].toInt(&ok, 16);
    if (!ok) return std::nullopt;
    payload.container = uintptr_t(head[2].toULongLong(&ok, 16));
    if (!ok) return std::nullopt;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        // Each record ends in a newline, so the split leaves an empty piece at the end, which is
        // no record.
        if (lines[i].isEmpty()) continue;
        const uintptr_t r = uintptr_t(lines[i].toULongLong(&ok, 16));
        // One malformed number rejects the whole payload rather than yielding part of it.
        if (!ok) return std::nullopt;
        payload.records.push_back(r);
    }
    return payload;
}

}  // namespace ui
