/*
 * Keeps the wait cursor in step with OperationBusy. SetOperationBusy stores the flag first, then
 * has the cursor synced: directly on the GUI thread, through the GUI inbox from another thread.
 */
#include "shell/BusyPointer.h"

#include <QApplication>
#include <QThread>

#include "shell/ProgramState.h"
#include "ui/GuiInbox.h"

namespace shell {
namespace {

BusyPointer* g_instance = nullptr;

}  // namespace

BusyPointer::BusyPointer(QObject* parent) : QObject(parent)
{
    g_instance = this;
    ui::GuiInbox::program();  // exists before a worker sets the flag
    sync();
}

BusyPointer::~BusyPointer()
{
    if (showing_) QApplication::restoreOverrideCursor();
    if (g_instance == this) g_instance = nullptr;
}

void BusyPointer::sync()
{
    const bool busy = OperationBusy.load();
    // Qt stacks override cursors, so each set needs exactly one restore. Without this return a
    // repeated busy sync would push a second cursor that one restore leaves in place.
    if (busy == showing_) return;
    showing_ = busy;
    if (busy)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

void BusyPointer::syncInstance()
{
    if (g_instance != nullptr) g_instance->sync();
}

void SetOperationBusy(bool busy)
{
    OperationBusy = busy;
    QCoreApplication* app = QCoreApplication::instance();
    if (app != nullptr && QThread::currentThread() == app->thread())
        BusyPointer::syncInstance();
    else if (ui::GuiInbox* inbox = ui::GuiInbox::program())
        inbox->post(&BusyPointer::syncInstance);
}

}  // namespace shell
