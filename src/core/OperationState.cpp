/*
 * Keeps a count of the holders behind the busy flag and tells one listener on the GUI thread after
 * each call, directly when the caller is on that thread and through the program inbox otherwise.
 */
#include "core/OperationState.h"

#include "core/GuiInbox.h"

#include <QCoreApplication>
#include <QThread>
#include <algorithm>
#include <mutex>

namespace core {
namespace {

std::atomic<void (*)()> g_listener{nullptr};
std::mutex g_holdersMutex;
int g_holders = 0;  // under g_holdersMutex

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
    {
        std::lock_guard lock(g_holdersMutex);
        g_holders = busy ? g_holders + 1 : std::max(0, g_holders - 1);
        OperationBusy = g_holders > 0;
    }
    // The lock is already released here: g_holdersMutex is not recursive, so a listener that
    // called SetOperationBusy under it would deadlock.
    QCoreApplication* app = QCoreApplication::instance();
    if (app != nullptr && QThread::currentThread() == app->thread())
        NotifyOperationBusyListener();
    else if (GuiInbox* inbox = GuiInbox::program())
        inbox->post(&NotifyOperationBusyListener);
}

}  // namespace core
