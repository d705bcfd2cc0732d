#include "core/Program.h"

#include "core/ServiceThread.h"

#include <memory>

namespace core {

Program::Program() = default;

Program::~Program()
{
    if (service) service->shutdown();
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
