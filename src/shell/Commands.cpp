/*
 * Runs the handlers the registry found for a command, and registers the main window's own
 * commands. RegisterCommands wraps each piece of work in OnMain or OnHelp, which turn the general
 * target into the MainWindow or its help, and Main() files the result under core::WK_MAIN.
 * RunCommand later calls the handlers in order, or reports in the info bar that the command is not
 * available.
 */
#include "shell/Commands.h"

#include "core/WindowRecord.h"
#include "resources/CommandIds.h"
#include "resources/CommandTable.h"
#include "shell/Help.h"
#include "shell/InfoBar.h"
#include "shell/MainWindow.h"
#include "shell/ProductInfoDialog.h"
#include "shell/WindowArrangement.h"
#include "core/SetupRecord.h"

#include <QApplication>
#include <QMdiArea>

namespace shell {

void RunCommand(const core::CommandHandlers& handlers, core::CommandTarget& target)
{
    bool built = false;
    for (const core::CommandSpec* spec : handlers) {
        // A command may be registered with an empty handler, as CMD_MACROS is below. It counts as
        // offered but not built, and the message appears only if no handler in the list could run.
        if (!spec->handler) continue;
        built = true;
        spec->handler(target);
    }
    // A target without a record is reported under WK_NONE.
    const vdl::WindowKind kind = target.record ? target.record->WindowKind : vdl::WK_NONE;
    if (!built) SetInfoBarMessage(QString::fromStdString(core::NotAvailableText(target.id, kind)));
}

namespace {

using core::CommandVia;

// A handler that runs `work` on the main window the command was given to.
template <class Work>
core::CommandHandler OnMain(Work work)
{
    // The handler does nothing when the target's client is not a MainWindow. `work` is copied into
    // the closure, as the registry keeps the handler after registration ends.
    return [work](core::CommandTarget& target) {
        if (auto* main = qobject_cast<MainWindow*>(target.client)) work(*main, target);
    };
}

template <class Work>
core::CommandHandler OnHelp(Work work)
{
    // Built on OnMain, so both the main window and its help instance must be there; without help
    // the command passes silently.
    return OnMain([work](MainWindow& main, core::CommandTarget&) {
        if (HelpInstance* help = main.help()) work(*help);
    });
}

void Main(core::CommandRegistry& registry, int id, int last, core::CommandHandler handler)
{
    // The calls below pass 0 as `last` for a single id and a real last id for a range.
    registry.add({.id = id, .last = last, .kinds = {core::WK_MAIN}, .via = CommandVia::Main, .handler = std::move(handler)});
}

// The help panel of the command's record.
int PanelOf(int id) { return vdl::FindCommand(id)->help; }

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
    // One handler serves the whole range and gets the entry's index from the id: CMD_WINDOW_FIRST
    // + 2 activates entry 2.
    Main(registry, CMD_WINDOW_FIRST, CMD_WINDOW_COMMAND_LAST,
         OnMain([](MainWindow& m, core::CommandTarget& t) { m.activateWindowEntry(t.id - CMD_WINDOW_FIRST); }));
    Main(registry, CMD_TOOLBAR_TOGGLE, 0, OnMain([](MainWindow& m, auto&) { m.toggleBar(core::OPT_TOOLBAR_HIDDEN); }));
    Main(registry, CMD_INFOBAR_TOGGLE, 0, OnMain([](MainWindow& m, auto&) { m.toggleBar(core::OPT_INFOBAR_HIDDEN); }));
    Main(registry, CMD_PRODUCT_INFO, 0, OnMain([](MainWindow& m, auto&) { ProductInfoDialog::showModeless(&m); }));

    Main(registry, CMD_HELP_FOR_HELP, 0, OnHelp([](HelpInstance& h) { h.showPanel(0); }));
    Main(registry, CMD_HELP_KEYS, 0, OnHelp([](HelpInstance& h) { h.showKeysHelp(); }));
    Main(registry, CMD_HELP_INDEX, 0, OnHelp([](HelpInstance& h) { h.showIndex(); }));
    Main(registry, CMD_INFORMATION, 0, OnHelp([](HelpInstance& h) { h.showPanel(PanelOf(CMD_INFORMATION)); }));
    Main(registry, CMD_SUPPORT_INFO, 0, OnHelp([](HelpInstance& h) { h.showPanel(PanelOf(CMD_SUPPORT_INFO)); }));
    Main(registry, CMD_HELP_EXTENDED, 0, OnMain([](MainWindow& m, auto&) {
             // Without a focus widget the search for a panel starts at the main window itself.
             QWidget* focus = QApplication::focusWidget();
             if (HelpInstance* h = m.help()) h->showHelpFor(focus ? focus : &m);
         }));

    // Offered by the menus and keys, carried out by subsystems still to come.
    Main(registry, CMD_COMMAND, 0, nullptr);
    Main(registry, CMD_MACROS, 0, nullptr);
    Main(registry, CMD_SETTINGS, 0, nullptr);
    Main(registry, CMD_CHANGE_MAIN_FONT, 0, nullptr);
}

}  // namespace shell
