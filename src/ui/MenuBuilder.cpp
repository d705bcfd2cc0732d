/*
 * Turns resource tables into Qt menus and shortcuts. Menu texts pass through ToQtMenuText, and ids
 * are stored on the actions, where FindAction reads them back. Shortcuts take another path: each
 * passes its command id straight to a handler and touches no action.
 */
#include "ui/MenuBuilder.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QShortcut>
#include <QWidget>

namespace ui {

QString ToQtMenuText(const char* text)
{
    QString in = QString::fromUtf8(text);
    QString label = in;
    QString keys;
    int tab = in.indexOf(QLatin1Char('\t'));
    if (tab >= 0) {
        label = in.left(tab).trimmed();
        keys = in.mid(tab + 1).trimmed();
    }
    QString out;
    for (QChar c : label) {
        if (c == QLatin1Char('~')) out += QLatin1Char('&');
        else if (c == QLatin1Char('&')) out += QStringLiteral("&&");
        else out += c;
    }
    // Qt shows what follows the tab in the shortcut column. It is display only: no key sequence is
    // set on the action, so the key works only through a shortcut such as InstallAccelerators
    // makes.
    if (!keys.isEmpty()) out += QLatin1Char('\t') + keys;
    return out;
}

QAction* AddMenuItem(QMenu* menu, const MenuItemSpec& item)
{
    // An id of 0 stands for a separator, and the item's text is then ignored.
    if (item.id == 0) return menu->addSeparator();
    QAction* action = menu->addAction(ToQtMenuText(item.text));
    action->setData(item.id);
    action->setObjectName(QString::number(item.id));
    return action;
}

QMenu* AddSubmenu(QMenuBar* bar, const SubmenuSpec& spec)
{
    QMenu* menu = bar->addMenu(ToQtMenuText(spec.text));
    menu->setObjectName(QString::number(spec.id));
    menu->menuAction()->setData(spec.id);
    for (const auto& item : spec.items) AddMenuItem(menu, item);
    return menu;
}

QMenu* BuildPopupMenu(QWidget* parent, const std::vector<MenuItemSpec>& items)
{
    auto* menu = new QMenu(parent);
    for (const auto& item : items) AddMenuItem(menu, item);
    return menu;
}

QList<QShortcut*> InstallAccelerators(QWidget* window, const std::vector<AcceleratorSpec>& table,
                                      const std::function<void(int)>& handler)
{
    QList<QShortcut*> shortcuts;
    for (const auto& acc : table) {
        auto* shortcut = new QShortcut(QKeySequence(QString::fromLatin1(acc.key)), window);
        shortcut->setContext(Qt::WindowShortcut);
        shortcut->setObjectName(QStringLiteral("acc-%1").arg(acc.command));
        int command = acc.command;
        // Each connection holds its own copy of the handler and ends with the window, so whatever
        // the handler refers to must live as long as the window.
        QObject::connect(shortcut, &QShortcut::activated, window, [handler, command] { handler(command); });
        shortcuts.append(shortcut);
    }
    return shortcuts;
}

QAction* FindAction(QWidget* root, int id)
{
    // Actions that open a submenu carry ids too and are passed over. An action without data reads
    // as 0, so an id of 0 can match a separator.
    for (QAction* action : root->findChildren<QAction*>())
        if (action->data().toInt() == id && !action->menu()) return action;
    return nullptr;
}

}  // namespace ui
