// The program-wide state that lives for the whole run: the one setup record, the data paths,
// the national settings, the window list and the lists kept in VDL.VDL.
#pragma once
#include "platform/DataPaths.h"
#include "platform/NationalSettings.h"
#include "core/CommandRegistry.h"
#include "core/DataFile.h"
#include "core/DirectoryChanges.h"
#include "core/SetupRecord.h"
#include "core/SetupStore.h"
#include "core/TextList.h"
#include "core/WindowList.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace core {

class ServiceThread;
class WorkerPool;

struct Program {
    Program();
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    // The setup record: read here, changed only through the store, which tells who follows it.
    SetupStore setupStore;
    const SetupRecord& setup = setupStore.record();
    bool setupFromFile = false;  // read from VDL.VDL; otherwise the defaults
    platform::DataPaths paths;
    platform::NationalSettings national;
    WindowList windows;
    TextList fastpaths;  // sorted, at most 18
    TextList filters;    // sorted, at most 18
    std::vector<MacroRecord> macros;     // in the user's order; every macro the file holds
    // Window blocks read at start-up and kept for the windows that apply them later.
    std::optional<DataFileBlock> drivesPaneStartupBlock;
    std::optional<DataFileBlock> treeStartupBlock;
    // File window blocks read at start-up, re-created by the file windows.
    std::vector<DataFileBlock> fileWindowBlocks;
    // Every subsystem's commands, registered at start-up.
    CommandRegistry commands;
    // What the program changes in directories, for the windows that show them.
    DirectoryChanges directoryChanges;
    int fileWindowCount = 0;
    int logoTime = 2000;  // milliseconds; 0 = no logo
    // The program's worker pool, which requests of the service thread spread their work over
    // (the full tree scan).
    WorkerPool& workerPool();
    // The service thread runs listings, tree builds, drops and compares one at a time.
    std::unique_ptr<ServiceThread> service;
};

// The one program state; tests reset it with ResetProgram().
Program& TheProgram();
void ResetProgram();

}  // namespace core
