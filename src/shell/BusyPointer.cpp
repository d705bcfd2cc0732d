#include "shell/BusyPointer.h"

#include <QApplication>

#include "shell/ProgramState.h"

namespace shell {
namespace {

BusyPointer* g_instance = nullptr;

}  // namespace

BusyPointer::BusyPointer(QObject* parent, int pollMilliseconds) : QObject(parent)
{
    g_instance = this;
    connect(&poll_, &QTimer::timeout, this, &BusyPointer::sync);
    poll_.start(pollMilliseconds);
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

}  // namespace shell
