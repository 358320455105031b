#pragma once
// The menu bar as data: every popup with its items in order. The main frame
// builds its menus from this table, one shared QAction per command id.

#include "res/Commands.h"

#include <QList>
#include <QString>

namespace Menus {

struct Item {
    int id;           // command id; 0 is a separator
    const char* text; // the menu text (Russian source); after '\t' the key it names
};

struct Popup {
    const char* title;
    QList<Item> items;
};

// The menu bar's popups, left to right.
const QList<Popup>& menuBar();

// The placeholder item the recent-file list replaces, in the File menu and in
// the open button's drop-down.
inline constexpr int RecentFilesPlaceholder = Commands::FileMruFirst;

// The table's context menu (resource 157): popup 0 "Правка" for the rows,
// popup 1 "Колонка" for the header. Its "Сортировка" item is the submenu of
// the sort kinds, SortSubmenu standing for it.
inline constexpr int SortSubmenu = -1;
const QList<Popup>& contextMenu();

// The text of a command's item in the menu bar; empty when it is in no popup.
QString itemText(int id);
// A title or item text of these tables in the program's language.
QString text(const char* source);

} // namespace Menus
