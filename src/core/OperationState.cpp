#include "core/OperationState.h"

#include "core/GuiInbox.h"

#include <QCoreApplication>
#include <QThread>

namespace core {
namespace {

std::atomic<void (*)()> g_listener{nullptr};

}  // namespace

void SetOperationBusyListener(void (*listener)())
{
    GuiInbox::program();  // exists before a worker changes the flag (created on the GUI thread)
    g_listener = listener;
}

void NotifyOperationBusyListener()
{
    if (auto listener = g_listener.load()) listener();
}

void SetOperationBusy(bool busy)
{
    OperationBusy = busy;
    QCoreApplication* app = QCoreApplication::instance();
    if (app != nullptr && QThread::currentThread() == app->thread())
        NotifyOperationBusyListener();
    else if (GuiInbox* inbox = GuiInbox::program())
        inbox->post(&NotifyOperationBusyListener);
}

}  // namespace core
