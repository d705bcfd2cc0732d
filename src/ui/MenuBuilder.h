// Menus and accelerator tables built from resource tables. Every action carries its command id
// as data and as objectName, so commands arrive as ids and tests find items by id.
#pragma once
#include "resources/MenuTables.h"

#include <QKeySequence>
#include <QList>
#include <QString>
#include <functional>
#include <string>
#include <vector>

class QMenu;
class QMenuBar;
class QAction;
class QWidget;
class QShortcut;

namespace ui {

using MenuItemSpec = vdl::MenuItemSpec;
using SubmenuSpec = vdl::SubmenuSpec;
using AcceleratorSpec = vdl::AcceleratorSpec;

// "~Save Setup \tCtrl+S" -> "&Save Setup\tCtrl+S": '~' becomes the mnemonic, a literal '&' is doubled.
QString ToQtMenuText(const char* text);
inline QString ToQtMenuText(const std::string& text) { return ToQtMenuText(text.c_str()); }

QAction* AddMenuItem(QMenu* menu, const MenuItemSpec& item);
QMenu* AddSubmenu(QMenuBar* bar, const SubmenuSpec& spec);
QMenu* BuildPopupMenu(QWidget* parent, const std::vector<MenuItemSpec>& items);

// One shortcut per entry on the window; each sends its command id to the handler.
QList<QShortcut*> InstallAccelerators(QWidget* window, const std::vector<AcceleratorSpec>& table,
                                      const std::function<void(int)>& handler);

// The action with the given command id below a widget, or nullptr.
QAction* FindAction(QWidget* root, int id);

}  // namespace ui
