#include "core/Program.h"

#include "core/ServiceThread.h"
#include "core/WorkerPool.h"

#include <memory>

namespace core {

Program::Program() = default;

Program::~Program()
{
    // A running scan sees its work cancelled and returns; the service thread can then end.
    WorkerPool::program().cancelGroups();
    if (service) service->shutdown();
}

WorkerPool& Program::workerPool()
{
    return WorkerPool::program();
}

namespace {
std::unique_ptr<Program>& Instance()
{
    static std::unique_ptr<Program> program = std::make_unique<Program>();
    return program;
}
}  // namespace

Program& TheProgram() { return *Instance(); }

void ResetProgram() { Instance() = std::make_unique<Program>(); }

}  // namespace core
