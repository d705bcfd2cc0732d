/*
 * Keeps at most one override cursor per instance in step with the busy flag; the newest instance
 * receives the listener's calls, and showing_ pairs each push with one pop.
 */
#include "ui/BusyPointer.h"

#include <QApplication>
#include <QThread>

#include "core/OperationState.h"

namespace ui {
namespace {

BusyPointer* g_instance = nullptr;

}  // namespace

BusyPointer::BusyPointer(QObject* parent) : QObject(parent)
{
    g_instance = this;
    core::SetOperationBusyListener(&BusyPointer::syncInstance);
    sync();
}

BusyPointer::~BusyPointer()
{
    // Override cursors form an application-wide stack, so one left pushed here would outlast the
    // object.
    if (showing_) QApplication::restoreOverrideCursor();
    if (g_instance == this) {
        g_instance = nullptr;
        core::SetOperationBusyListener(nullptr);
    }
}

void BusyPointer::sync()
{
    const bool busy = core::OperationBusy.load();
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

}  // namespace ui
