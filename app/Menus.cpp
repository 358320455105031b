/*
 * Holds the menu bar and the table's context menu as constant tables and looks up the texts in
 * them. The tables store untranslated Russian source strings; translation happens only when text()
 * is called with one of them, so the tables themselves do not depend on the language. itemText()
 * searches the menu bar table by command id and passes what it finds through text(). Code that
 * reads a table directly gets the source string and has to call text() itself to show it
 * translated.
 */
#include "app/Menus.h"

#include "res/Commands.h"
#include "res/Strings.h"

namespace Menus {

// The table is built on the first call and lives until the program ends, so references to it and
// to its popups stay valid. Item keeps bare pointers, not copies: the texts that Strings::utf8()
// returns for undo and redo are fetched once, on that first call, and have to stay valid as long
// as the table.
const QList<Popup>& menuBar()
{
    // The order here is the order on screen. QT_TRANSLATE_NOOP leaves the literal as it is and
    // only marks it for the translation tools, under the context "Menus" that text() also uses.
    // The whole literal is the lookup key, with the '&', the tab, the key name and even a space
    // before the tab, so any change to it needs the translations updated too.
    static const QList<Popup> popups = {
        {QT_TRANSLATE_NOOP("Menus", "&Файл"),
         {
             {Commands::FileNew, QT_TRANSLATE_NOOP("Menus", "Новый\tCtrl+N")},
             {Commands::FileOpen, QT_TRANSLATE_NOOP("Menus", "Открыть...\tCtrl+O")},
             {Commands::FileOpenWithOptions, QT_TRANSLATE_NOOP("Menus", "Открыть с параметрами...")},
             {Commands::Reopen, QT_TRANSLATE_NOOP("Menus", "Открыть заново")},
             {Commands::FileSave, QT_TRANSLATE_NOOP("Menus", "Сохранить\tCtrl+S")},
             {Commands::FileSaveAs, QT_TRANSLATE_NOOP("Menus", "Сохранить как...")},
             {Commands::SaveAll, QT_TRANSLATE_NOOP("Menus", "Сохранить все")},
             {Commands::FileClose, QT_TRANSLATE_NOOP("Menus", "Закрыть")},
             {Commands::CloseAll, QT_TRANSLATE_NOOP("Menus", "Закрыть всё")},
             {Commands::Properties, QT_TRANSLATE_NOOP("Menus", "Свойства...")},
             {0, nullptr},
             {Commands::Import, QT_TRANSLATE_NOOP("Menus", "Импорт...")},
             {Commands::Export, QT_TRANSLATE_NOOP("Menus", "Экспорт...")},
             {0, nullptr},
             {Commands::PrintOptions, QT_TRANSLATE_NOOP("Menus", "Параметры печати...")},
             {Commands::FilePageSetup, QT_TRANSLATE_NOOP("Menus", "Настройки печати...")},
             {Commands::FilePrintPreview, QT_TRANSLATE_NOOP("Menus", "Предпросмотр печати")},
             {Commands::FilePrint, QT_TRANSLATE_NOOP("Menus", "Печать...\tCtrl+P")},
             {0, nullptr},
             {RecentFilesPlaceholder, QT_TRANSLATE_NOOP("Menus", "Последние файлы")},
             {0, nullptr},
             {Commands::AppExit, QT_TRANSLATE_NOOP("Menus", "Выход")},
         }},
        {QT_TRANSLATE_NOOP("Menus", "Правка"),
         {
             {Commands::Undo, Strings::utf8(Strings::UndoMenu)},
             {Commands::Redo, Strings::utf8(Strings::RedoMenu)},
             {0, nullptr},
             {Commands::EditRecord, QT_TRANSLATE_NOOP("Menus", "Править запись\tEnter")},
             {Commands::DuplicateRecord, QT_TRANSLATE_NOOP("Menus", "Дублировать запись\tAlt+D")},
             {Commands::DeleteRecords, QT_TRANSLATE_NOOP("Menus", "Удалить запись(и)\tDel")},
             {0, nullptr},
             {Commands::NewRecord, QT_TRANSLATE_NOOP("Menus", "Новая запись\tIns")},
             {Commands::AddRecord, QT_TRANSLATE_NOOP("Menus", "Добавить запись\tAlt+A")},
             {0, nullptr},
             {Commands::EditCopy, QT_TRANSLATE_NOOP("Menus", "Копировать запись(и)\tCtrl+Ins")},
             {Commands::EditPaste, QT_TRANSLATE_NOOP("Menus", "Вставить запись(и)\tShift-Ins")},
             {0, nullptr},
             {Commands::MoveRecordUp, QT_TRANSLATE_NOOP("Menus", "Переместить запись вверх\tAlt+Up")},
             {Commands::MoveRecordDown, QT_TRANSLATE_NOOP("Menus", "Переместить запись вниз\tAlt+Down")},
         }},
        {QT_TRANSLATE_NOOP("Menus", "Поиск"),
         {
             {Commands::Find, QT_TRANSLATE_NOOP("Menus", "Поиск...\tAlt+S, Ctrl+F")},
             {Commands::FindNext, QT_TRANSLATE_NOOP("Menus", "Искать следующий \tF3")},
             {Commands::Replace, QT_TRANSLATE_NOOP("Menus", "Замена...")},
             {0, nullptr},
             {Commands::AdvancedSort, QT_TRANSLATE_NOOP("Menus", "Расширенная сортировка...")},
             {Commands::Resort, QT_TRANSLATE_NOOP("Menus", "Пересортировка")},
             {Commands::NoSortCommand, QT_TRANSLATE_NOOP("Menus", "Без сортировки")},
             {Commands::SortHelp, QT_TRANSLATE_NOOP("Menus", "Помощь по сортировке...")},
             {0, nullptr},
             {Commands::GoToRecord, QT_TRANSLATE_NOOP("Menus", "Перейти к записи...\tAlt+G, Ctrl+G")},
         }},
        {QT_TRANSLATE_NOOP("Menus", "Таблица"),
         {
             {Commands::ExactSize, QT_TRANSLATE_NOOP("Menus", "Точный размер")},
             {Commands::Align, QT_TRANSLATE_NOOP("Menus", "Выровнять")},
             {Commands::AlignLeft, QT_TRANSLATE_NOOP("Menus", "По левому краю")},
             {0, nullptr},
             {Commands::Filter, QT_TRANSLATE_NOOP("Menus", "Фильтр")},
             {Commands::FilterOptions, QT_TRANSLATE_NOOP("Menus", "Параметры фильтра...")},
             {Commands::Report, QT_TRANSLATE_NOOP("Menus", "Отчёт...")},
             {0, nullptr},
             {Commands::NextSelected, QT_TRANSLATE_NOOP("Menus", "Следующая выбранная запись\tF9")},
             {Commands::InvertSelection, QT_TRANSLATE_NOOP("Menus", "Инвертировать выделение")},
             {Commands::NewFromSelection, QT_TRANSLATE_NOOP("Menus", "Новый документ из выбранного")},
             {0, nullptr},
             {Commands::EditHeader, QT_TRANSLATE_NOOP("Menus", "Правка заголовка...")},
         }},
        {QT_TRANSLATE_NOOP("Menus", "Печатать"),
         {
             {Commands::Preferences, QT_TRANSLATE_NOOP("Menus", "Предпочтения...")},
             {Commands::Delimiters, QT_TRANSLATE_NOOP("Menus", "Разделит.знаки...")},
         }},
        {QT_TRANSLATE_NOOP("Menus", "Окно"),
         {
             {Commands::WindowCascade, QT_TRANSLATE_NOOP("Menus", "Каскадом")},
             {Commands::WindowTileHorizontal, QT_TRANSLATE_NOOP("Menus", "Черепицей по горизонтали")},
             {Commands::WindowTileVertical, QT_TRANSLATE_NOOP("Menus", "Черепицей по вертикали")},
             {Commands::WindowArrange, QT_TRANSLATE_NOOP("Menus", "Упорядочить значки")},
             {Commands::NextDocument, QT_TRANSLATE_NOOP("Menus", "Следующий документ \tCtrl-F6")},
         }},
        {QT_TRANSLATE_NOOP("Menus", "Помощь"),
         {
             {Commands::AppAbout, QT_TRANSLATE_NOOP("Menus", "О программе...")},
         }},
    };
    return popups;
}

// Built once and kept, like menuBar(). The ids are written as plain numbers here, so a renumbered
// command has to be changed in this table by hand. A text that is spelled exactly as in the menu
// bar, such as the one for editing a record, is the same source string in the same context and
// shares its translation.
const QList<Popup>& contextMenu()
{
    // The two popups are told apart by their position alone, rows first and header second, so a
    // new popup belongs after them. SortSubmenu is -1, which keeps it distinct from the
    // separator's 0 and from the positive command ids around it.
    static const QList<Popup> popups = {
        {QT_TRANSLATE_NOOP("Menus", "Правка"),
         {
             {32832, QT_TRANSLATE_NOOP("Menus", "Правка поля - в списке")},
             {32873, QT_TRANSLATE_NOOP("Menus", "Правка поля - в окне")},
             {0, nullptr},
             {32785, QT_TRANSLATE_NOOP("Menus", "Править запись\tEnter")},
             {32801, QT_TRANSLATE_NOOP("Menus", "Дублировать запись\tAlt+D")},
             {32784, QT_TRANSLATE_NOOP("Menus", "Удалить запись(и)\tDel")},
             {0, nullptr},
             {57634, QT_TRANSLATE_NOOP("Menus", "Копировать запись(и)\tCtrl+Ins")},
             {57637, QT_TRANSLATE_NOOP("Menus", "Вставить запись(и)\tShift+Ins")},
         }},
        {QT_TRANSLATE_NOOP("Menus", "Колонка"),
         {
             {SortSubmenu, QT_TRANSLATE_NOOP("Menus", "Сортировка")},
             {0, nullptr},
             {32841, QT_TRANSLATE_NOOP("Menus", "Ширина колонки: по данным")},
             {32867, QT_TRANSLATE_NOOP("Menus", "Ширина колонки: по первым символам")},
             {0, nullptr},
             {32864, QT_TRANSLATE_NOOP("Menus", "Добавить колонку")},
             {32863, QT_TRANSLATE_NOOP("Menus", "Переименовать колонку")},
             {32866, QT_TRANSLATE_NOOP("Menus", "Дублировать колонку")},
             {32865, QT_TRANSLATE_NOOP("Menus", "Удалить колонку")},
         }},
    };
    return popups;
}

// Returns the whole translated text, including the tab and the key name where the item has them,
// so a caller that wants the bare name has to cut it at the tab. Only the menu bar is searched: an
// id found only in contextMenu() gives an empty string.
QString itemText(int id)
{
    // The first match in menu order wins. The test for a null text matters for id 0: it equals
    // every separator's id, and without the test the separator's null pointer would go to text().
    // With it, itemText(0) runs through the table and ends in the empty string.
    for (const Popup& popup : menuBar())
        for (const Item& item : popup.items)
            if (item.id == id && item.text)
                return text(item.text);
    return QString();
}

// Expects a source string as it stands in the tables, not a text that is already translated. The
// context has to stay the same as in the QT_TRANSLATE_NOOP marks above, or the lookup finds no
// entry.
QString text(const char* source)
{
    return Strings::translated("Menus", source);
}

} // namespace Menus
