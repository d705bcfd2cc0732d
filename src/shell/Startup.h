// Start-up and shutdown of the program.
#pragma once
#include <memory>

class QApplication;

namespace shell {

class MainWindow;
struct Program;

struct StartupResult {
    std::unique_ptr<MainWindow> mainWindow;
    bool dataFileRead = false;
};

// Brings the program up on an existing QApplication: national settings, data paths, help,
// the setup record from VDL.VDL or its defaults, the main window, the windows and lists the
// data file describes. The windows are shown unless `show` is false (tests).
StartupResult StartProgram(Program& program, bool show = true);

// The whole run: start-up, the event loop, shutdown. Returns the exit status.
int RunVandrel(QApplication& app);

}  // namespace shell
