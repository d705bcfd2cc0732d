// The program's commands by id: which windows take each one, what it needs and who carries it
// out. Each subsystem registers its own handlers for the commands of resources/CommandTable.h;
// the main window routes menus, accelerators and the toolbar through it, and each child window
// runs the commands it receives through it.
#pragma once
#include "resources/WindowKinds.h"

#include <QObject>
#include <any>
#include <functional>
#include <string>
#include <vector>

namespace core {

struct WindowRecord;

// The main window's own commands are registered for this kind: the main window takes them
// whatever kind the current window is.
inline constexpr vdl::WindowKind WK_MAIN = vdl::WindowKind(-1);

// Where a command registered for a kind goes.
enum class CommandVia {
    Main,    // the main window runs it (target: the main window and the current record)
    Own,     // posted by the main window to the current record's own client
    Tree,    // posted by the main window to the Drives and Directory client
    Beep,    // the main window refuses it for these kinds with a beep
    Window,  // only the window's own menus send it; the main window ignores it
};

// What a command acts on: the window that runs it, that window's record and the items, which
// the ui layer puts in and reads (ui/CommandItems.h).
struct CommandTarget {
    int id = 0;
    QObject* client = nullptr;
    WindowRecord* record = nullptr;
    std::any items{};
};
using CommandHandler = std::function<void(CommandTarget&)>;

// One way of carrying out a command for some window kinds.
struct CommandSpec {
    int id = 0;
    int last = 0;  // ids id..last; 0: id only
    std::vector<vdl::WindowKind> kinds{};
    CommandVia via = CommandVia::Window;
    // The main window first collects the selection of this container of the target client
    // (1050 drives, 1051 tree, 1052 files) and refuses the command without one; 0: none needed.
    int selectionContainer = 0;
    // The main window posts this id to the client instead (0: the same id).
    int forwardAs = 0;
    // Kinds that no routed registration names get nothing instead of a beep.
    bool othersQuiet = false;
    // Empty: offered by the menus but not built yet.
    CommandHandler handler{};
    // Several handlers of one command for the same windows run one after the other, lowest
    // first; each stops or does what it owns. Two with the same order are refused.
    int order = 0;
    // Whether the command can run now for this target; the menus grey it and dispatch refuses
    // it when not. The menus ask before the items are collected: the test reads the window and
    // its record only. Empty: whenever its windows take it.
    std::function<bool(const CommandTarget&)> enabled{};

    bool covers(int command) const { return command == id || (last && command >= id && command <= last); }
    bool takes(vdl::WindowKind kind) const;
};

// The handlers that carry out one command in one place, in the order they run; the first one
// says how the command is routed. Empty when nothing takes the command there.
using CommandHandlers = std::vector<const CommandSpec*>;

class CommandRegistry {
public:
    // Refuses (std::logic_error) a registration that another one of the same id would hide or
    // that would be routed otherwise than the others it runs with.
    void add(CommandSpec spec);

    // The registrations the main window follows for `id` while a window of `kind` is current:
    // the main window's own first, then those routed for the kind.
    CommandHandlers route(int id, vdl::WindowKind kind) const;
    // Whether a routed registration of `id` exists for some kind (the main window beeps for
    // the others), and whether it asks to stay quiet instead.
    bool routed(int id) const;
    bool othersQuiet(int id) const;

    // The registrations a window of `kind` runs when it receives `id` (from its own menus or
    // from the main window); the Drives and Directory window also runs those routed to the tree.
    CommandHandlers forWindow(int id, vdl::WindowKind kind) const;

    const std::vector<CommandSpec>& specs() const { return specs_; }

private:
    std::vector<CommandSpec> specs_;
};

// Whether the command of `handlers` can run now for `target`: every handler's enabled test
// says yes and, when `runsIn` names the window that carries it out, that window takes it
// (core::WindowRefuses). What greys a menu item is what refuses its command.
bool CommandEnabled(const CommandHandlers& handlers, const CommandTarget& target, const WindowRecord* runsIn);

// A handler that runs `work(client, target)` when the command's client is a `Client`.
template <class Client, class Work>
CommandHandler OnClient(Work work)
{
    return [work](CommandTarget& target) {
        if (auto* client = qobject_cast<Client*>(target.client)) work(*client, target);
    };
}

// "Copy is not available yet.", with the command's name from the command table.
std::string NotAvailableText(int id, vdl::WindowKind kind);

}  // namespace core
