#pragma once

#include <QList>
#include <QString>

// The back office's main menu as data. The main window builds its menus from this table and the
// rights rules take each item's token from it, so an item's place and its token cannot drift apart.
namespace MainMenu {

struct Item
{
    int menu = 0;         // 1 "系统维护" .. 5 "帮助"
    int index = 0;        // place in its menu from 0, separators and the hidden item included
    QString id;           // component name; empty for a separator
    QString caption;      // "-" for a separator
    bool hidden = false;  // shown only after Ctrl+F12

    bool isSeparator() const { return id.isEmpty(); }
};

inline constexpr int MenuCount = 5;
// Menus 1 to 4 follow the rights columns QX1..QX4; the help menu is open to everyone.
inline constexpr int GovernedMenuCount = 4;

// Captions of menus 1..5 (index 0 is menu 1).
const QList<QString> &menuCaptions();
// Every item of every menu, menu by menu, in menu order.
const QList<Item> &items();
QList<Item> itemsOf(int menu);
// The item with that component name, or null.
const Item *find(const QString &id);
// The item's rights token ("116," for item 6 of menu 1); empty for the help menu.
QString token(const Item &item);

} // namespace MainMenu
