#include "viewer/MappedRead.h"

#include <csetjmp>
#include <csignal>
#include <mutex>

namespace viewer {

namespace {

thread_local sigjmp_buf* tGuard = nullptr;
struct sigaction gFormer = {};

void OnBusError(int signal, siginfo_t* info, void* context)
{
    if (sigjmp_buf* guard = tGuard) {
        tGuard = nullptr;
        siglongjmp(*guard, 1);
    }
    // Not a guarded read: whoever handled SIGBUS before, or the default action when the
    // faulting access runs again.
    if ((gFormer.sa_flags & SA_SIGINFO) && gFormer.sa_sigaction) return gFormer.sa_sigaction(signal, info, context);
    if (gFormer.sa_handler != SIG_DFL && gFormer.sa_handler != SIG_IGN) return gFormer.sa_handler(signal);
    std::signal(signal, SIG_DFL);
}

void InstallHandler()
{
    static std::once_flag once;
    std::call_once(once, [] {
        struct sigaction action = {};
        action.sa_sigaction = OnBusError;
        action.sa_flags = SA_SIGINFO | SA_NODEFER;
        sigemptyset(&action.sa_mask);
        sigaction(SIGBUS, &action, &gFormer);
    });
}

}  // namespace

bool GuardedCall(void (*call)(void*), void* context)
{
    InstallHandler();
    sigjmp_buf guard;
    sigjmp_buf* const outer = tGuard;
    // The mask is saved and restored: a handler entered without SA_NODEFER (as under a
    // sanitizer, which installs its own) leaves SIGBUS blocked, and the next fault would kill.
    if (sigsetjmp(guard, 1) != 0) {
        tGuard = outer;
        return false;
    }
    tGuard = &guard;
    call(context);
    tGuard = outer;
    return true;
}

}  // namespace viewer
