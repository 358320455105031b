#pragma once
// The menu bar as data: every popup with its items in order. The main frame
// builds its menus from this table, one shared QAction per command id.

#include "res/Commands.h"

#include <QList>
#include <QString>

namespace Menus {

struct Item {
    int id;           // command id; 0 is a separator
    const char* text; // the menu text; after '\t' the key it names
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

// The text of a command's item in the menu bar; empty when it is in no popup.
QString itemText(int id);

} // namespace Menus
