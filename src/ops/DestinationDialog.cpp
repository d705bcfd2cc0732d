// Temporary stand-in for the Copy/Move Destination dialog: a line for the path.
#include "ops/DestinationDialog.h"

#include "core/WindowRecord.h"
#include "ops/Walker.h"

#include <QFile>
#include <QFileInfo>
#include <QInputDialog>

namespace ops {

bool RunDestinationDialog(QWidget* owner, core::WindowRecord& record, int operationCode)
{
    bool ok = false;
    const QString title = operationCode == OP_COPY ? QStringLiteral("COPY Dialog") : QStringLiteral("MOVE Dialog");
    const QString typed = QInputDialog::getText(owner, title, QStringLiteral("Destination"), QLineEdit::Normal,
                                                QFile::decodeName(QByteArray::fromStdString(record.DestinationPath)), &ok);
    if (!ok || typed.isEmpty() || !QFileInfo(typed).isDir()) return false;
    std::string path = QFile::encodeName(typed).toStdString();
    if (path.back() != '/') path += '/';
    record.DestinationPath = path;
    return true;
}

}  // namespace ops
