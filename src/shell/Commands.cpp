/*
 * Binds the main window's command ids to their actions. RegisterCommands fills the registry
 * through Main; OnMain and OnHelp wrap the lambdas so that they receive a ready MainWindow or
 * HelpInstance. When a command is given, RunCommand calls the stored handler with the target. Some
 * ids are registered without a handler and answer with a message in the info bar.
 */
#include "shell/Commands.h"

#include "resources/VDL.h"
#include "shell/Help.h"
#include "shell/InfoBar.h"
#include "shell/MainWindow.h"
#include "shell/ProductInfoDialog.h"
#include "shell/WindowArrangement.h"
#include "core/SetupRecord.h"

#include <QApplication>
#include <QMdiArea>

namespace shell {

void RunCommand(const core::CommandSpec& spec, core::CommandTarget& target)
{
    if (spec.handler) spec.handler(target);
    else SetInfoBarMessage(QString::fromStdString(core::NotAvailableText(spec)));
}

namespace {

using core::CommandVia;

// A handler that runs `work` on the main window the command was given to.
template <class Work>
core::CommandHandler OnMain(Work work)
{
    return [work](core::CommandTarget& target) {
        // A target whose client is not a MainWindow is ignored, so the work can rely on a valid
        // reference.
        if (auto* main = qobject_cast<MainWindow*>(target.client)) work(*main, target);
    };
}

// Builds on OnMain and drops the command silently when the main window has no help instance, which
// spares each help command its own null test.
template <class Work>
core::CommandHandler OnHelp(Work work)
{
    return OnMain([work](MainWindow& main, core::CommandTarget&) {
        if (HelpInstance* help = main.help()) work(*help);
    });
}

// Registers for the main window's kind only. The calls below pass 0 as last for a single id and a
// real last id for the one range, the window entries.
void Main(core::CommandRegistry& registry, int first, int last, core::CommandHandler handler, const char* name = "")
{
    registry.add({first, last, {core::WK_MAIN}, CommandVia::Main, 0, 0, false, std::move(handler), name});
}

}  // namespace

void RegisterCommands(core::CommandRegistry& registry)
{
    using namespace vdl;
    Main(registry, CMD_CLOSEALL, 0, OnMain([](MainWindow& m, auto&) { m.closeAllFileWindows(); }));
    Main(registry, CMD_CLOCK_TOGGLE, 0, OnMain([](MainWindow& m, auto&) { m.toggleClock(); }));
    Main(registry, CMD_EXIT, 0, OnMain([](MainWindow& m, auto&) { m.exitCommand(); }));
    Main(registry, CMD_MINIMIZE, 0, OnMain([](MainWindow& m, auto&) { m.showMinimized(); }));
    Main(registry, CMD_SAVESETUP, 0, OnMain([](MainWindow& m, auto&) { m.saveSetup(); }));
    Main(registry, CMD_TILE, 0, OnMain([](MainWindow& m, auto&) { Tile(m.mdiArea()); }));
    Main(registry, CMD_CASCADE, 0, OnMain([](MainWindow& m, auto&) { Cascade(m.mdiArea()); }));
    Main(registry, CMD_NEXT_WINDOW, 0, OnMain([](MainWindow& m, auto&) { m.nextWindow(); }));
    // One handler serves the whole range and turns the id into a zero-based index: 2335 gives 0,
    // 2353 gives 18 and 2354 gives 19, so activateWindowEntry also gets the id after
    // CMD_WINDOW_LAST.
    Main(registry, CMD_WINDOW_FIRST, CMD_WINDOW_COMMAND_LAST,
         OnMain([](MainWindow& m, core::CommandTarget& t) { m.activateWindowEntry(t.id - CMD_WINDOW_FIRST); }));
    Main(registry, CMD_TOOLBAR_TOGGLE, 0, OnMain([](MainWindow& m, auto&) { m.toggleBar(core::OPT_TOOLBAR_HIDDEN); }));
    Main(registry, CMD_INFOBAR_TOGGLE, 0, OnMain([](MainWindow& m, auto&) { m.toggleBar(core::OPT_INFOBAR_HIDDEN); }));
    Main(registry, CMD_PRODUCT_INFO, 0, OnMain([](MainWindow& m, auto&) { ProductInfoDialog::showModeless(&m); }));

    Main(registry, CMD_HELP_FOR_HELP, 0, OnHelp([](HelpInstance& h) { h.showPanel(0); }));
    Main(registry, CMD_HELP_KEYS, 0, OnHelp([](HelpInstance& h) { h.showKeysHelp(); }));
    Main(registry, CMD_HELP_INDEX, 0, OnHelp([](HelpInstance& h) { h.showIndex(); }));
    Main(registry, CMD_INFORMATION, 0, OnHelp([](HelpInstance& h) { h.showPanel(1); }));
    Main(registry, CMD_SUPPORT_INFO, 0, OnHelp([](HelpInstance& h) { h.showPanel(5700); }));
    Main(registry, CMD_HELP_EXTENDED, 0, OnMain([](MainWindow& m, auto&) {
             // The focus is read when the command runs, not at registration. With no focus widget
             // the main window's own panel is looked up.
             QWidget* focus = QApplication::focusWidget();
             if (HelpInstance* h = m.help()) h->showHelpFor(focus ? focus : &m);
         }));

    // Offered by the menus and keys, carried out by subsystems still to come.
    Main(registry, CMD_COMMAND, 0, nullptr, "Command");
    // The null handler is what makes RunCommand show the "not available" text.
    Main(registry, CMD_MACROS, 0, nullptr, "Macros");
    Main(registry, CMD_SETTINGS, 0, nullptr, "Settings");
    Main(registry, CMD_CHANGE_MAIN_FONT, 0, nullptr, "Change Font");
}

}  // namespace shell
