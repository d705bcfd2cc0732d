// Start-up and shutdown of the program.
#pragma once
#include <memory>

class QApplication;

namespace core {
struct Program;
class CommandRegistry;
}
namespace shell {
class MainWindow;
}
namespace ui {
class BusyPointer;
}

namespace app {

struct StartupResult {
    StartupResult();
    StartupResult(StartupResult&&) noexcept;
    StartupResult& operator=(StartupResult&&) noexcept;
    ~StartupResult();
    std::unique_ptr<ui::BusyPointer> busyPointer;
    std::unique_ptr<shell::MainWindow> mainWindow;
    bool dataFileRead = false;
};

// Brings the program up on an existing QApplication: national settings, data paths, help,
// the setup record from VDL.VDL or its defaults, the main window, the windows and lists the
// data file describes. The windows are shown unless `show` is false (tests).
StartupResult StartProgram(core::Program& program, bool show = true);

// Every subsystem's commands, in the order they build on each other.
void RegisterCommands(core::CommandRegistry& registry);

// The whole run: start-up, the event loop, shutdown. Returns the exit status.
int RunVandrel(QApplication& app);

}  // namespace app
