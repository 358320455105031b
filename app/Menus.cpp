#include "app/Menus.h"

#include "res/Commands.h"
#include "res/Strings.h"

namespace Menus {

const QList<Popup>& menuBar()
{
    static const QList<Popup> popups = {
        {"&Файл",
         {
             {Commands::FileNew, "Новый\tCtrl+N"},
             {Commands::FileOpen, "Открыть...\tCtrl+O"},
             {Commands::Reopen, "Открыть заново"},
             {Commands::FileSave, "Сохранить\tCtrl+S"},
             {Commands::FileSaveAs, "Сохранить как..."},
             {Commands::SaveAll, "Сохранить все"},
             {Commands::FileClose, "Закрыть"},
             {Commands::CloseAll, "Закрыть всё"},
             {Commands::Properties, "Свойства..."},
             {0, nullptr},
             {Commands::Import, "Импорт..."},
             {Commands::Export, "Экспорт..."},
             {0, nullptr},
             {Commands::PrintOptions, "Параметры печати..."},
             {Commands::FilePageSetup, "Настройки печати..."},
             {Commands::FilePrintPreview, "Предпросмотр печати"},
             {Commands::FilePrint, "Печать...\tCtrl+P"},
             {0, nullptr},
             {RecentFilesPlaceholder, "Последние файлы"},
             {0, nullptr},
             {Commands::AppExit, "Выход"},
         }},
        {"Правка",
         {
             {Commands::Undo, Strings::utf8(Strings::UndoMenu)},
             {Commands::Redo, Strings::utf8(Strings::RedoMenu)},
             {0, nullptr},
             {Commands::EditRecord, "Править запись\tEnter"},
             {Commands::DuplicateRecord, "Дублировать запись\tAlt+D"},
             {Commands::DeleteRecords, "Удалить запись(и)\tDel"},
             {0, nullptr},
             {Commands::NewRecord, "Новая запись\tIns"},
             {Commands::AddRecord, "Добавить запись\tAlt+A"},
             {0, nullptr},
             {Commands::EditCopy, "Копировать запись(и)\tCtrl+Ins"},
             {Commands::EditPaste, "Вставить запись(и)\tShift-Ins"},
             {0, nullptr},
             {Commands::MoveRecordUp, "Переместить запись вверх\tAlt+Up"},
             {Commands::MoveRecordDown, "Переместить запись вниз\tAlt+Down"},
         }},
        {"Поиск",
         {
             {Commands::Find, "Поиск...\tAlt+S, Ctrl+F"},
             {Commands::FindNext, "Искать следующий \tF3"},
             {Commands::Replace, "Замена..."},
             {0, nullptr},
             {Commands::AdvancedSort, "Расширенная сортировка..."},
             {Commands::Resort, "Пересортировка"},
             {Commands::NoSortCommand, "Без сортировки"},
             {Commands::SortHelp, "Помощь по сортировке..."},
             {0, nullptr},
             {Commands::GoToRecord, "Перейти к записи...\tAlt+G, Ctrl+G"},
         }},
        {"Таблица",
         {
             {Commands::ExactSize, "Точный размер"},
             {Commands::Align, "Выровнять"},
             {Commands::AlignLeft, "По левому краю"},
             {0, nullptr},
             {Commands::Filter, "Фильтр"},
             {Commands::FilterOptions, "Параметры фильтра..."},
             {Commands::Report, "Отчёт..."},
             {0, nullptr},
             {Commands::NextSelected, "Следующая выбранная запись\tF9"},
             {Commands::InvertSelection, "Инвертировать выделение"},
             {Commands::NewFromSelection, "Новый документ из выбранного"},
             {0, nullptr},
             {Commands::EditHeader, "Правка заголовка..."},
         }},
        {"Печатать",
         {
             {Commands::Preferences, "Предпочтения..."},
             {Commands::Delimiters, "Разделит.знаки..."},
         }},
        {"Окно",
         {
             {Commands::WindowCascade, "Каскадом"},
             {Commands::WindowTileHorizontal, "Черепицей по горизонтали"},
             {Commands::WindowTileVertical, "Черепицей по вертикали"},
             {Commands::WindowArrange, "Упорядочить значки"},
             {Commands::NextDocument, "Следующий документ \tCtrl-F6"},
         }},
        {"Помощь",
         {
             {Commands::AppAbout, "О программе..."},
         }},
    };
    return popups;
}

const QList<Popup>& contextMenu()
{
    static const QList<Popup> popups = {
        {"Правка",
         {
             {32832, "Правка поля - в списке"},
             {32873, "Правка поля - в окне"},
             {0, nullptr},
             {32785, "Править запись\tEnter"},
             {32801, "Дублировать запись\tAlt+D"},
             {32784, "Удалить запись(и)\tDel"},
             {0, nullptr},
             {57634, "Копировать запись(и)\tCtrl+Ins"},
             {57637, "Вставить запись(и)\tShift+Ins"},
         }},
        {"Колонка",
         {
             {SortSubmenu, "Сортировка"},
             {0, nullptr},
             {32841, "Ширина колонки: по данным"},
             {32867, "Ширина колонки: по первым символам"},
             {0, nullptr},
             {32864, "Добавить колонку"},
             {32863, "Переименовать колонку"},
             {32866, "Дублировать колонку"},
             {32865, "Удалить колонку"},
         }},
    };
    return popups;
}

QString itemText(int id)
{
    for (const Popup& popup : menuBar())
        for (const Item& item : popup.items)
            if (item.id == id && item.text)
                return QString::fromUtf8(item.text);
    return QString();
}

} // namespace Menus
