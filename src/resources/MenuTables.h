// The layout of the menu and accelerator tables: plain data, built into Qt menus by the ui layer.
#pragma once
#include <string>
#include <vector>

namespace vdl {

struct MenuItemSpec {
    int id;            // command id; 0 for a separator
    std::string text;  // the system's text: '~' marks the mnemonic, '\t' starts the key text
};

struct SubmenuSpec {
    int id;
    const char* text;
    std::vector<MenuItemSpec> items;
};

struct AcceleratorSpec {
    const char* key;  // QKeySequence portable text, e.g. "Ctrl+S"
    int command;
};

}  // namespace vdl
