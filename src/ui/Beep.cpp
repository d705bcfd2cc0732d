#include "ui/Beep.h"

#include <QApplication>
#include <QThread>
#include <atomic>

namespace ui {
namespace {
std::atomic<int> beeps{0};
}

void Beep()
{
    beeps.fetch_add(1, std::memory_order_relaxed);
    QCoreApplication* app = QCoreApplication::instance();
    if (qobject_cast<QApplication*>(app) == nullptr) return;
    // The platform's beep belongs to the GUI thread; workers post it there.
    if (QThread::currentThread() == app->thread())
        QApplication::beep();
    else
        QMetaObject::invokeMethod(app, [] { QApplication::beep(); }, Qt::QueuedConnection);
}

int BeepCount()
{
    return beeps.load(std::memory_order_relaxed);
}

}  // namespace ui
