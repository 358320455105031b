/*
 * Keeps the program's commands in one constant table and answers questions about a single id from
 * it. The table is built on the first call of all() and holds source texts, not translations.
 * prompt() and tooltip() go through find(), have the text translated at the moment of the call and
 * then take one side of its line break, so their result follows the translator installed at that
 * time. The undo and redo texts are borrowed from the string table, which is why translation goes
 * through Strings::translated(). objectName() and toolbarLayout() work from ids alone and do not
 * consult the table.
 */
#include "res/Commands.h"

#include "res/Strings.h"

namespace Commands {

// The list is a function-local static, so it is built once, on first use, and can be called for
// even while other static objects are being set up. It is constant from then on, which lets find()
// hand out pointers into it. Building it calls Strings::utf8(), so the string table gets built
// first; that table must not call back into this one.
const QList<Info>& all()
{
    // Fields stand in the order id, prompt, keys, picture; the last three have the same type, so a
    // swapped pair still compiles. QT_TRANSLATE_NOOP leaves the text as it is and marks it for the
    // translation tools under the context "Commands". Keys named inside a prompt are plain text
    // and do not follow the keys field. The nineteen encoding entries run from EncodingFirst + 0
    // to + 18, which is EncodingLast, and their order has to match the list of encodings they
    // index. Undo and Redo point at string-table literals, whose translations are filed under
    // "Strings".
    static const QList<Info> table = {
        {FileNew, QT_TRANSLATE_NOOP("Commands", "Создать новый документ\nНовый (Ctrl+N)"), "Ctrl+N", "new"},
        {FileOpen, QT_TRANSLATE_NOOP("Commands", "Открыть существующий документ\nОткрыть (Ctrl+O)"), "Ctrl+O", "open"},
        {FileClose, QT_TRANSLATE_NOOP("Commands", "Закрыть активный документ\nЗакрыть"), "", ""},
        {FileSave, QT_TRANSLATE_NOOP("Commands", "Сохранить активный документ\nСохранить (Ctrl+S)"), "Ctrl+S", "save"},
        {FileSaveAs, QT_TRANSLATE_NOOP("Commands", "Сохранить активный документ под новым именем\nСохранить как"),
         "Ctrl+Shift+S", ""},
        {FilePageSetup, QT_TRANSLATE_NOOP("Commands", "Изменить параметры печати\nНастройки печати"), "", ""},
        {FilePrint, QT_TRANSLATE_NOOP("Commands", "Печать активного документа\nПечать (Ctrl+P)"), "Ctrl+P", "print"},
        {FilePrintPreview, QT_TRANSLATE_NOOP("Commands", "Показать страницы целиком\nПредпросмотр печати"), "",
         "preview"},
        {FileMruFirst, QT_TRANSLATE_NOOP("Commands", "Открыть этот документ\nПоследние файлы"), "", ""},
        {EditCopy, QT_TRANSLATE_NOOP("Commands", "Копирование выделенного фрагмента в буфер обмена\nКопировать"),
         "Ctrl+C;Ctrl+Ins", "copy"},
        {EditPaste, QT_TRANSLATE_NOOP("Commands", "Вставка содержимого буфера обмена\nВставить"), "Ctrl+V;Shift+Ins",
         "paste"},
        {WindowArrange, QT_TRANSLATE_NOOP("Commands", "Упорядочить значки окон\nУпорядочить значки"), "", ""},
        {WindowCascade, QT_TRANSLATE_NOOP("Commands", "Расположить окна каскадом\nКаскадом"), "", ""},
        {WindowTileHorizontal,
         QT_TRANSLATE_NOOP("Commands", "Расположить окна черепицей по горизонтали\nЧерепицей по горизонтали"), "", ""},
        {WindowTileVertical,
         QT_TRANSLATE_NOOP("Commands", "Расположить окна черепицей по вертикали\nЧерепицей по вертикали"), "", ""},
        {AppAbout, QT_TRANSLATE_NOOP("Commands", "Показать сведения о программе\nО программе"), "", "about"},
        {AppExit, QT_TRANSLATE_NOOP("Commands", "Выйти из программы\nВыход"), "Ctrl+Q", ""},

        {Find, QT_TRANSLATE_NOOP("Commands", "Поиск записи (Alt+S)\nПоиск (Alt+S)"), "Alt+S;Ctrl+F", "find"},
        {FindNext, QT_TRANSLATE_NOOP("Commands", "Искать следующий (F3)\nИскать следующий (F3)"), "F3", "findnext"},
        {Align, QT_TRANSLATE_NOOP("Commands", "Выравнять\nВыравнять"), "", "align"},
        {Import, QT_TRANSLATE_NOOP("Commands", "Добавить данные в файл\nИмпорт"), "", ""},
        {Export, QT_TRANSLATE_NOOP("Commands", "Экспорт данных в файл\nЭкспорт"), "", ""},
        {AdvancedSort, QT_TRANSLATE_NOOP("Commands", "Расширенная сортировка\nРасширенная сортировка"), "", "sort"},
        {DeleteRecords, QT_TRANSLATE_NOOP("Commands", "Удалить запись(и) (Del)\nУдалить (Del)"), "", "delete"},
        {EditRecord, QT_TRANSLATE_NOOP("Commands", "Правка записи (Enter)\nПравка (Enter)"), "", "edit"},
        {NewRecord, QT_TRANSLATE_NOOP("Commands", "Новая запись (Ins)\nНовая (Ins)"), "", "newrecord"},
        {AlignLeft, QT_TRANSLATE_NOOP("Commands", "Слева\nСлева"), "", "left"},
        {DuplicateRecord, QT_TRANSLATE_NOOP("Commands", "Дублировать запись (Alt+D)\nДублировать (Alt+D)"), "Alt+D",
         "duplicate"},
        {PrintOptions, QT_TRANSLATE_NOOP("Commands", "Параметры печати\nПараметры печати"), "", "printoptions"},
        {EditHeader, QT_TRANSLATE_NOOP("Commands", "Правка заголовка\nПравка заголовка"), "", ""},
        {Delimiters, QT_TRANSLATE_NOOP("Commands", "Разделительные знаки\nРазделительные знаки"), "", ""},
        {Report, QT_TRANSLATE_NOOP("Commands", "Отчёт по условиям\nОтчёт"), "", "report"},
        {NextSelected,
         QT_TRANSLATE_NOOP("Commands", "Следующая выбранная запись (F9)\nСледующая выбранная запись (F9)"), "F9", ""},
        {InvertSelection, QT_TRANSLATE_NOOP("Commands", "Инвертировать выделение\nИнвертировать выделение"), "", ""},
        {Preferences, QT_TRANSLATE_NOOP("Commands", "Предпочтения\nПредпочтения"), "", ""},
        {Resort, QT_TRANSLATE_NOOP("Commands", "Пересортировка\nПересортировка"), "", "resort"},
        {NoSortCommand, QT_TRANSLATE_NOOP("Commands", "Без сортировки\nБез сортировки"), "", ""},
        {ExactSize, QT_TRANSLATE_NOOP("Commands", "Точный\nТочный"), "", "exact"},
        {Reopen, QT_TRANSLATE_NOOP("Commands", "Заново открыть активный документ\nОткрыть заново"), "", ""},
        {FileOpenWithOptions,
         QT_TRANSLATE_NOOP("Commands", "Открыть файл, выбрав кодировку и разделители по его первым строкам\nОткрыть с "
                                       "параметрами"),
         "", ""},
        {EncodingFirst + 0, QT_TRANSLATE_NOOP("Commands", "Открыть документ заново в кодировке UTF-8\nUTF-8"), "", ""},
        {EncodingFirst + 1,
         QT_TRANSLATE_NOOP("Commands", "Открыть документ заново в кодировке windows-1251\nwindows-1251"), "", ""},
        {EncodingFirst + 2, QT_TRANSLATE_NOOP("Commands", "Открыть документ заново в кодировке KOI8-R\nKOI8-R"), "",
         ""},
        {EncodingFirst + 3, QT_TRANSLATE_NOOP("Commands", "Открыть документ заново в кодировке IBM866\nIBM866"), "",
         ""},
        {EncodingFirst + 4,
         QT_TRANSLATE_NOOP("Commands", "Открыть документ заново в кодировке windows-1252\nwindows-1252"), "", ""},
        {EncodingFirst + 5, QT_TRANSLATE_NOOP("Commands", "Открыть документ заново в кодировке ISO-8859-5\nISO-8859-5"),
         "", ""},
        {EncodingFirst + 6, QT_TRANSLATE_NOOP("Commands", "Открыть документ заново в кодировке ISO-8859-2\nISO-8859-2"),
         "", ""},
        {EncodingFirst + 7, QT_TRANSLATE_NOOP("Commands", "Открыть документ заново в кодировке ISO-8859-3\nISO-8859-3"),
         "", ""},
        {EncodingFirst + 8, QT_TRANSLATE_NOOP("Commands", "Открыть документ заново в кодировке ISO-8859-4\nISO-8859-4"),
         "", ""},
        {EncodingFirst + 9, QT_TRANSLATE_NOOP("Commands", "Открыть документ заново в кодировке ISO-8859-6\nISO-8859-6"),
         "", ""},
        {EncodingFirst + 10,
         QT_TRANSLATE_NOOP("Commands", "Открыть документ заново в кодировке ISO-8859-7\nISO-8859-7"), "", ""},
        {EncodingFirst + 11,
         QT_TRANSLATE_NOOP("Commands", "Открыть документ заново в кодировке ISO-8859-8\nISO-8859-8"), "", ""},
        {EncodingFirst + 12,
         QT_TRANSLATE_NOOP("Commands", "Открыть документ заново в кодировке ISO-8859-9\nISO-8859-9"), "", ""},
        {EncodingFirst + 13,
         QT_TRANSLATE_NOOP("Commands", "Открыть документ заново в кодировке ISO-8859-10\nISO-8859-10"), "", ""},
        {EncodingFirst + 14,
         QT_TRANSLATE_NOOP("Commands", "Открыть документ заново в кодировке ISO-8859-13\nISO-8859-13"), "", ""},
        {EncodingFirst + 15,
         QT_TRANSLATE_NOOP("Commands", "Открыть документ заново в кодировке ISO-8859-14\nISO-8859-14"), "", ""},
        {EncodingFirst + 16,
         QT_TRANSLATE_NOOP("Commands", "Открыть документ заново в кодировке ISO-8859-15\nISO-8859-15"), "", ""},
        {EncodingFirst + 17,
         QT_TRANSLATE_NOOP("Commands", "Открыть документ заново в кодировке UTF-16LE\nUTF-16LE"), "", ""},
        {EncodingFirst + 18,
         QT_TRANSLATE_NOOP("Commands", "Открыть документ заново в кодировке UTF-16BE\nUTF-16BE"), "", ""},
        {DetectFormatSwitch,
         QT_TRANSLATE_NOOP("Commands", "Распознавать кодировку и разделители при открытии файла\nРаспознавать"), "",
         ""},
        {AddRecord, QT_TRANSLATE_NOOP("Commands", "Добавить запись (Alt+A)\nДобавить (Alt+A)"), "Alt+A", "addrecord"},
        {EditFieldInList, QT_TRANSLATE_NOOP("Commands", "Править поле в списке\nПравить поле в списке"), "", ""},
        {NewFromSelection,
         QT_TRANSLATE_NOOP("Commands", "Новый документ из выбранных записей\nНовый документ из выбранного"), "", ""},
        {NextDocument, QT_TRANSLATE_NOOP("Commands", "Следующий документ (Ctrl+F6)\nСледующий документ"), "Ctrl+F6",
         "nextdoc"},
        {ColumnWidthByData, QT_TRANSLATE_NOOP("Commands", "Точный размер колонки\nТочный размер колонки"), "", ""},
        {SaveAll, QT_TRANSLATE_NOOP("Commands", "Сохранить все документы\nСохранить все"), "", ""},
        {Filter, QT_TRANSLATE_NOOP("Commands", "Фильтр\nФильтр"), "", "filter"},
        {FilterOptions, QT_TRANSLATE_NOOP("Commands", "Параметры фильтра\nПараметры фильтра"), "", ""},
        {RenameColumn, QT_TRANSLATE_NOOP("Commands", "Переименовать колонку\nПереименовать колонку"), "", ""},
        {AddColumn, QT_TRANSLATE_NOOP("Commands", "Добавить колонку\nДобавить колонку"), "", ""},
        {DeleteColumn, QT_TRANSLATE_NOOP("Commands", "Удалить колонку\nУдалить колонку"), "", ""},
        {DuplicateColumn, QT_TRANSLATE_NOOP("Commands", "Дублировать колонку\nДублировать колонку"), "", ""},
        {ColumnWidthByTitle, QT_TRANSLATE_NOOP("Commands", "Размер колонки по названию\nРазмер колонки по названию"),
         "", ""},
        {Replace, QT_TRANSLATE_NOOP("Commands", "Замена текста\nЗамена"), "Ctrl+H", "replace"},
        {GoToRecord, QT_TRANSLATE_NOOP("Commands", "Перейти к записи (Alt+G)\nПерейти к записи (Alt+G)"),
         "Alt+G;Ctrl+G", ""},
        {MoveRecordUp, QT_TRANSLATE_NOOP("Commands", "Переместить запись вверх\nПереместить запись вверх"), "Alt+Up",
         ""},
        {MoveRecordDown, QT_TRANSLATE_NOOP("Commands", "Переместить запись вниз\nПереместить запись вниз"), "Alt+Down",
         ""},
        {EditFieldInWindow, QT_TRANSLATE_NOOP("Commands", "Правка поля в окне\nПравка поля в окне"), "", ""},
        {SortTypeFirst, QT_TRANSLATE_NOOP("Commands", "Сортировка: общая\nОбщая"), "", ""},
        {int(SortTypeFirst + 1),
         QT_TRANSLATE_NOOP("Commands", "Сортировка: чувствительная к регистру\nЧувствительная к регистру"), "", ""},
        {int(SortTypeFirst + 2), QT_TRANSLATE_NOOP("Commands", "Сортировка: по номеру\nПо номеру"), "", ""},
        {int(SortTypeFirst + 3), QT_TRANSLATE_NOOP("Commands", "Сортировка: по дате D-M-Y\nПо дате D-M-Y"), "", ""},
        {int(SortTypeFirst + 4), QT_TRANSLATE_NOOP("Commands", "Сортировка: по дате M-D-Y\nПо дате M-D-Y"), "", ""},
        {int(SortTypeFirst + 5), QT_TRANSLATE_NOOP("Commands", "Сортировка: по дате M-Y\nПо дате M-Y"), "", ""},
        {int(SortTypeFirst + 6), QT_TRANSLATE_NOOP("Commands", "Сортировка: по времени H:M:S\nПо времени H:M:S"), "",
         ""},
        {SortTypeLast, QT_TRANSLATE_NOOP("Commands", "Не выполнять сортировку по колонке\nНе выполнять"), "", ""},
        {SortHelp, QT_TRANSLATE_NOOP("Commands", "Помощь по сортировке\nПомощь по сортировке"), "", ""},
        {CloseAll, QT_TRANSLATE_NOOP("Commands", "Закрыть все документы\nЗакрыть всё"), "", ""},
        {Properties, QT_TRANSLATE_NOOP("Commands", "Свойства файла\nСвойства файла"), "", ""},
        {Undo, Strings::utf8(Strings::UndoPrompt), "Ctrl+Z", ""},
        {Redo, Strings::utf8(Strings::RedoPrompt), "Ctrl+Y;Ctrl+Shift+Z", ""},
    };
    return table;
}

// Scans the table from the start, which costs little at about a hundred entries; with a duplicated
// id the earlier entry would win. Ids of ranges are found only where they have their own row:
// FileMruFirst is found, FileMruFirst + 1 is not, and the document buttons and the bar's
// placeholder give nullptr as well.
const Info* find(int id)
{
    // The loop variable has to be a reference, because its address is returned: it then points
    // into the static list and stays valid until the program ends. With a copy, the pointer would
    // dangle as soon as the function returned.
    for (const Info& i : all())
        if (i.id == id)
            return &i;
    return nullptr;
}

// For Find the table holds "Поиск записи (Alt+S)\nПоиск (Alt+S)", and without a translation the
// result is "Поиск записи (Alt+S)". An id that is not in the table gives an empty string, so a
// caller need not check the id first.
QString prompt(int id)
{
    const Info* i = find(id);
    if (!i)
        return QString();
    // The whole text is translated before it is split, since the translation is looked up by the
    // full source with its line break. Looking up one half would find no entry. A translation
    // therefore has to keep the "\n" between its two parts.
    const QString s = Strings::translated("Commands", i->prompt);
    const qsizetype nl = s.indexOf(u'\n');
    // Cuts at the first line break and drops the break itself. A translation that lost its break
    // is shown whole.
    return nl < 0 ? s : s.left(nl);
}

// The counterpart of prompt(), with the same lookup and the same empty result for an unknown id;
// the two differ only in the side of the break they return. For Find this gives "Поиск (Alt+S)".
QString tooltip(int id)
{
    const Info* i = find(id);
    if (!i)
        return QString();
    const QString s = Strings::translated("Commands", i->prompt);
    const qsizetype nl = s.indexOf(u'\n');
    // Starting at nl + 1 skips the line break. Everything after the first break is returned, so a
    // second break in a text would end up inside the tooltip.
    return nl < 0 ? s : s.mid(nl + 1);
}

// Made from the number alone, without a table lookup: FileNew gives "cmd57600", and an id with no
// entry gets a name too. Different ids give different names. Changing an id in the enum changes
// the name with it, for whatever looks the action up by name.
QString objectName(int id)
{
    return QStringLiteral("cmd%1").arg(id);
}

// A plain list of ids in display order. Zero can mark a separator because no command has that id.
const QList<int>& toolbarLayout()
{
    // The commands named here are exactly those with a picture in the table above, so a new button
    // needs both a place here and a picture name there. Groups are closed by a 0, except the last
    // one, which holds only AppAbout and therefore leaves no separator at the end of the bar.
    static const QList<int> layout = {
        NextDocument, 0,
        FileNew, FileOpen, FileSave, 0,
        PrintOptions, FilePrintPreview, FilePrint, 0,
        EditCopy, EditPaste, 0,
        EditRecord, DuplicateRecord, DeleteRecords, NewRecord, AddRecord, 0,
        Find, FindNext, Replace, 0,
        AdvancedSort, Resort, 0,
        Filter, Report, 0,
        ExactSize, Align, AlignLeft, 0,
        AppAbout,
    };
    return layout;
}

} // namespace Commands
