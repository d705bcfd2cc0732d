// The entry point of the benchmark programs that need a QApplication (offscreen unless a
// platform is set).
#pragma once
#include "core/Program.h"
#include "app/Startup.h"
#include "shell/MainWindow.h"
#include "platform/Profile.h"
#include "ui/MessageBox.h"
#include "resources/VDL.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <benchmark/benchmark.h>

// The whole program started on a profile and data directory under `home`, with every message
// box answered OK: nothing may wait for a person (help may be missing where the benchmark
// runs). Not shown, unless VDL_BENCH_SHOW=1 asks for the windows on a real display (then
// painting and the window system's traffic count too).
inline app::StartupResult StartBenchProgram(const QTemporaryDir& home)
{
    qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toLocal8Bit());
    qputenv("XDG_DATA_HOME", (home.path() + "/data").toLocal8Bit());
    ui::MessageBox::setResponder([](const ui::MessageBoxRequest&) { return int(vdl::MBID_OK); });
    core::ResetProgram();
    const bool show = qgetenv("VDL_BENCH_SHOW") == "1";
    if (show) platform::Profile::user().writeString("PM_ControlPanel", "LogoDisplayTime", "0");
    app::StartupResult started = app::StartProgram(core::TheProgram(), show);
    core::TheProgram().logoTime = 0;
    started.mainWindow->resize(1200, 800);
    return started;
}

// The longest time the GUI thread did not run between its creation and stop(): a timer due
// every millisecond notes the gaps between its ticks.
class GuiStallMeter
{
public:
    GuiStallMeter()
    {
        tick.setInterval(1);
        QObject::connect(&tick, &QTimer::timeout, [this] {
            longestMs = std::max(longestMs, double(sinceTick.nsecsElapsed()) / 1e6);
            sinceTick.restart();
        });
        sinceTick.start();
        tick.start();
    }

    double stop()
    {
        tick.stop();
        return longestMs;
    }

    // The longest gap so far; the next call reports only the gaps after this one.
    double split()
    {
        const double longest = longestMs;
        longestMs = 0;
        return longest;
    }

private:
    QElapsedTimer sinceTick;
    QTimer tick;
    double longestMs = 0;
};

inline int RunGuiBenchmarks(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
