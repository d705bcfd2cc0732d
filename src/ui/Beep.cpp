#include "ui/Beep.h"

#include "core/GuiInbox.h"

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
    // The platform's beep belongs to the GUI thread; workers hand it over there.
    if (QThread::currentThread() == app->thread())
        QApplication::beep();
    else if (core::GuiInbox* inbox = core::GuiInbox::program())
        inbox->post([] { QApplication::beep(); });
}

int BeepCount()
{
    return beeps.load(std::memory_order_relaxed);
}

}  // namespace ui
