// One record per command: its id, the name the toolbar's action table and the "not available
// yet" answer use, the text and key the menus show and the accelerator tables bind, and its
// help panel. The menus list commands by id and take text and key from here; the handlers are
// registered by the subsystems (core/CommandRegistry.h).
#pragma once
#include "resources/MenuTables.h"
#include "resources/WindowKinds.h"

#include <string>
#include <vector>

namespace vdl {

struct CommandRecord {
    int id = 0;
    int last = 0;           // ids id..last share the record (entries built when a menu opens)
    const char* name = "";  // case-sensitive and stable: the toolbar's action tables keep it
    const char* text = "";  // '~' marks the mnemonic
    // The key this record's window binds (QKeySequence portable text); its menus show it.
    const char* key = "";
    // What the menus show as the key instead (nullptr: `key`; "": nothing).
    const char* shownKey = nullptr;
    int help = 0;  // help panel; 0: none of its own
    // The windows whose menus and keys this record serves when a command id means something
    // else there; empty: the main window and every window no other record of the id names.
    std::vector<WindowKind> kinds{};

    bool covers(int command) const { return command == id || (last && command >= id && command <= last); }
    // "~Move... \tF7": the text of a menu item.
    std::string menuText() const;
};

const std::vector<CommandRecord>& CommandTable();

// The record of `id` for a window of `kind` (the main window: WK_NONE); nullptr: none.
const CommandRecord* FindCommand(int id, WindowKind kind = WK_NONE);

// The accelerator table of the main window (WK_NONE) or of a window with keys of its own: the
// keys of the records that serve it.
std::vector<AcceleratorSpec> AcceleratorsOf(WindowKind kind);

}  // namespace vdl
