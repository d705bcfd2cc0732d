#include "app/Startup.h"

#include "core/WorkerPool.h"
#include "drives/Commands.h"
#include "app/SessionEnd.h"

#include "drives/DirsWindow.h"
#include "files/Commands.h"
#include "files/OpenFileWindow.h"
#include "ops/Commands.h"
#include "files/DriveTreesView.h"
#include "ops/DestinationDialog.h"
#include "ops/DragAndDrop.h"
#include "ops/FileOperation.h"
#include "viewer/Commands.h"
#include "viewer/CompareCommands.h"
#include "platform/CurrentDirectory.h"
#include "platform/DataPaths.h"
#include "platform/Profile.h"
#include "platform/ReplaceFile.h"
#include "platform/Trace.h"
#include "shell/Commands.h"
#include "shell/Help.h"
#include "shell/InfoBar.h"
#include "shell/MainWindow.h"
#include "shell/ProductInfoDialog.h"
#include "ui/BusyPointer.h"
#include "ui/Container.h"
#include "ui/DesignPixels.h"
#include "viewer/FindCommands.h"
#include "core/Job.h"
#include "core/ServiceThread.h"
#include "core/Program.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLayout>
#include <QMdiArea>
#include <QScreen>
#include <algorithm>
#include <QMdiSubWindow>
#include <sys/resource.h>

namespace app {

using namespace core;
using namespace shell;

StartupResult::StartupResult() = default;
StartupResult::StartupResult(StartupResult&&) noexcept = default;
StartupResult& StartupResult::operator=(StartupResult&&) noexcept = default;
StartupResult::~StartupResult() = default;

namespace {

// The process may hold many open directories and archives at once.
void RaiseFileHandleLimit()
{
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return;
    rlim_t wanted = limit.rlim_cur + 300;
    if (limit.rlim_max != RLIM_INFINITY && wanted > limit.rlim_max) wanted = limit.rlim_max;
    limit.rlim_cur = wanted;
    setrlimit(RLIMIT_NOFILE, &limit);
}

void ApplyListBlocks(Program& program, DataFileContents& contents)
{
    program.fastpaths = contents.fastpaths;
    program.filters = contents.filters;
    program.macros = contents.macros;
    for (DataFileBlock& block : contents.blocks) {
        switch (block.BlockType) {
        case vdl::DRVBOXRECORD:
            program.drivesPaneStartupBlock = block;
            program.drivesPaneStartupBlock->ContainerInfo.setCyLineSpacing(0);
            break;
        case vdl::DIRBOXRECORD:
            program.treeStartupBlock = block;
            platform::Trace("Startup Directory = %s\n", block.Text.c_str());
            break;
        case vdl::FLEBOXRECORD: program.fileWindowBlocks.push_back(block); break;
        default: break;
        }
    }
}

// The Drives and Directory window's width before it was ever placed, design pixels.
constexpr int kDirsWindowWidth = 243;

void CreateDirsWindow(Program& program, MainWindow& main, bool show)
{
    auto* dirs = new drives::DirsWindow;
    QMdiSubWindow* frame = main.addChildWindow(dirs, kDirectoryWindowName);
    dirs->record().TreeClient = dirs;
    frame->setWindowTitle(QStringLiteral("/"));
    // Without a directory to go back to, the user sees where the home directory is, not an
    // empty tree.
    if (!dirs->restoreFromStartupBlocks(program))
        dirs->showDirectoryTree(QFile::encodeName(QDir::homePath()).toStdString());
    // "Label", "Total Space", "Free Space" and "Used Space" read the current drive again.
    QObject::connect(main.infoBar(), &InfoBar::driveInfoRequested, dirs,
                     [dirs] { dirs->showDriveInfo(dirs->currentDrive()); });
    // A tree block's handle field is whatever the window had when it was saved; only the
    // setup's copy uses a zero handle to say that no position was ever stored.
    const Swp& saved = program.treeStartupBlock ? program.treeStartupBlock->FramePos : program.setup.DirsWindowPos;
    const bool stored = program.treeStartupBlock || saved.hwnd != 0;
    if (stored && saved.cx > 0 && saved.cy > 0) {
        if (program.treeStartupBlock)
            platform::Trace("DBox Window = %d %d %d %d\n", saved.x, saved.y, saved.cx, saved.cy);
        main.restoreChildFrame(frame, saved);
    } else {
        main.placeChildFrame(frame, ui::PmRect{0, 0, ui::DesignPixels(kDirsWindowWidth, dirs->treeContainer()->font()), main.mdiArea()->viewport()->height()});
    }
    if (show) frame->show();
    program.setupStore.set(&SetupRecord::DirsWindowPos, main.childFramePos(frame));
}

}  // namespace

void RegisterCommands(core::CommandRegistry& registry)
{
    shell::RegisterCommands(registry);
    files::RegisterCommands(registry);
    drives::RegisterCommands(registry);
    ops::RegisterCommands(registry);
    viewer::RegisterCommands(registry);
    viewer::RegisterCompareCommands(registry);
    viewer::RegisterFindCommands(registry);
}

StartupResult StartProgram(Program& program, bool show)
{
    StartupResult result;
    platform::LeaveWorkingDirectory();
    platform::Profile profile = platform::Profile::user();
    program.national = platform::ReadNationalSettings(profile);
    RaiseFileHandleLimit();
    program.paths = platform::ResolveDataPaths(profile);
    if (!program.service) program.service = std::make_unique<ServiceThread>();
    result.busyPointer = std::make_unique<ui::BusyPointer>();

    // Saves killed half way in earlier runs left their temporaries beside the files.
    platform::RemoveStaleTemporaries(program.paths.dataFilePath);
    platform::RemoveStaleTemporaries(profile.userFile());
    DataFileContents contents = ReadDataFile(program.paths.dataFilePath);
    result.dataFileRead = contents.fromFile;
    program.setupStore.replace(contents.setup);
    program.setupFromFile = contents.fromFile;

    // Child windows, bars and menus draw into the main window's one native window. A widget
    // that takes a native window of its own must not make its siblings native as well: native
    // windows stack above alien ones whatever the child windows' order, and overlapping child
    // windows then leave each other's strips on the screen.
    QCoreApplication::setAttribute(Qt::AA_DontCreateNativeWidgetSiblings);
    // Each subsystem's commands, before any window can be given one.
    RegisterCommands(program.commands);
    ops::SetDriveLister([] {
        const drives::DirsWindow* dirs = drives::TheDirsWindow();
        return dirs ? dirs->listedDrives() : std::vector<platform::Drive>{};
    });
    ops::SetDriveTreesSource([]() -> std::optional<files::DriveTreesView> {
        const drives::DirsWindow* dirs = drives::TheDirsWindow();
        if (!dirs) return std::nullopt;
        return files::DriveTreesView{&dirs->record(), dirs->drivesContainer(), dirs->treeContainer(), dirs->currentDrive(),
                                     dirs->readOptions()};
    });
    ops::SetRequestEndListener([] {
        if (drives::DirsWindow* dirs = drives::TheDirsWindow()) dirs->showDriveInfo(dirs->currentDrive(), false);
    });

    result.mainWindow = std::make_unique<MainWindow>(program);
    MainWindow& main = *result.mainWindow;
    main.setHelp(std::make_unique<HelpInstance>(platform::HelpSearchPath(program.paths), &main));
    main.help()->install(&main);

    // Lay the window out once so the info bar's width and the client's height are known.
    main.ensurePolished();
    // The first-start width is the info bar's, kept within the screen.
    const QScreen* screen = QGuiApplication::primaryScreen();
    const int screenWidth = screen ? screen->availableGeometry().width() : 1024;
    const int infoBarWidth = std::clamp(main.infoBar()->sizeHint().width(), 604, std::max(604, screenWidth - 20));
    main.placeFromSetup(result.dataFileRead, infoBarWidth);
    main.centralWidget()->layout()->activate();

    const int logo = profile.queryInt("PM_ControlPanel", "LogoDisplayTime", -1);
    program.logoTime = logo == -1 ? 2000 : logo;

    ApplyListBlocks(program, contents);
    if (show) {
        if (program.setup.OptionFlags & OPT_START_MINIMIZED) main.showMinimized();
        else main.show();
    } else {
        main.setAttribute(Qt::WA_DontShowOnScreen);
        main.show();
    }
    // The Drives and Directory window must be the oldest node of the window list.
    CreateDirsWindow(program, main, true);
    files::RestoreFileWindows(program, main);
    if (show && program.logoTime > 0) PostShowLogo(*program.service, program.logoTime, &main);
    return result;
}

int RunVandrel(QApplication& app)
{
    Program& program = TheProgram();
    // Installed first: a logout or SIGTERM during start-up is answered once the loop runs.
    SessionEnd sessionEnd;
    StartupResult started = StartProgram(program);
    const int status = sessionEnd.ended() ? 0 : app.exec();
    // Jobs first: their questions are released and their threads joined (for a bounded time)
    // before the service thread, which may serve requests for them, stops.
    JobList::program().shutdown();
    // Fan-outs still running (a tree scan) stop; the workers stay for the end of the process,
    // where a stuck one cannot hold it up.
    core::WorkerPool::program().cancelGroups();
    program.service->shutdown();
    started.mainWindow.reset();
    return status;
}

}  // namespace app
