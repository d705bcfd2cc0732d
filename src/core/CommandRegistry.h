// The program's commands by id: which windows take each one, what it needs and who carries it
// out. Each subsystem registers its own; the main window routes menus, accelerators and the
// toolbar through it, and each child window runs the commands it receives through it.
#pragma once
#include "resources/VDL.h"

#include <QObject>
#include <functional>
#include <string>
#include <vector>

class QWidget;

namespace ui {
struct ItemRecord;
}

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

// What a command acts on: the window that runs it, that window's record and the items.
struct CommandTarget {
    int id = 0;
    QWidget* client = nullptr;
    WindowRecord* record = nullptr;
    std::vector<ui::ItemRecord*> chain;
};
using CommandHandler = std::function<void(CommandTarget&)>;

struct CommandSpec {
    int first = 0;
    int last = 0;  // ids first..last; 0: first only
    std::vector<vdl::WindowKind> kinds;
    CommandVia via = CommandVia::Window;
    // The main window first collects the selection of this container of the target client
    // (1050 drives, 1051 tree, 1052 files) and refuses the command without one; 0: none needed.
    int selectionContainer = 0;
    // The main window posts this id to the client instead (0: the same id).
    int forwardAs = 0;
    // Kinds that no routed registration names get nothing instead of a beep.
    bool othersQuiet = false;
    // Empty: offered by the menus but not built yet.
    CommandHandler handler;
    // The command's name in the "not available yet" message.
    std::string name;

    bool covers(int id) const { return id == first || (last && id >= first && id <= last); }
    bool takes(vdl::WindowKind kind) const;
};

class CommandRegistry {
public:
    // A later registration of the same id and kind takes the place of an earlier one.
    void add(CommandSpec spec);

    // The registration the main window follows for `id` while a window of `kind` is current:
    // the main window's own first, then one routed for the kind; nullptr when none is.
    const CommandSpec* route(int id, vdl::WindowKind kind) const;
    // Whether a routed registration of `id` exists for some kind (the main window beeps for
    // the others), and whether it asks to stay quiet instead.
    bool routed(int id) const;
    bool othersQuiet(int id) const;

    // The registration a window of `kind` runs when it receives `id` (from its own menus or
    // from the main window); the Drives and Directory window also runs those routed to the tree.
    const CommandSpec* forWindow(int id, vdl::WindowKind kind) const;

    const std::vector<CommandSpec>& specs() const { return specs_; }

private:
    template <class Accept>
    const CommandSpec* findLast(int id, Accept accept) const;

    std::vector<CommandSpec> specs_;
};

// The shorthand a subsystem registers its commands with.
struct CommandRegistrar {
    CommandRegistry& registry;
    void operator()(int first, int last, std::vector<vdl::WindowKind> kinds, CommandVia via, CommandHandler handler,
                    const char* name = "", int selection = 0) const
    {
        registry.add({first, last, std::move(kinds), via, selection, 0, false, std::move(handler), name});
    }
    // Offered by the menus, carried out by a subsystem still to come.
    void later(int first, int last, std::vector<vdl::WindowKind> kinds, CommandVia via, const char* name,
               int selection = 0) const
    {
        (*this)(first, last, std::move(kinds), via, nullptr, name, selection);
    }
};

// A handler that runs `work(client, target)` when the command's client is a `Client`.
template <class Client, class Work>
CommandHandler OnClient(Work work)
{
    return [work](CommandTarget& target) {
        if (auto* client = qobject_cast<Client*>(target.client)) work(*client, target);
    };
}

// "Copy is not available yet."
std::string NotAvailableText(const CommandSpec& spec);

}  // namespace core
