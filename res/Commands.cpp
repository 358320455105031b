#include "res/Commands.h"

#include "res/Strings.h"

namespace Commands {

const QList<Info>& all()
{
    static const QList<Info> table = {
        {FileNew, "Создать новый документ\nНовый (Ctrl+N)", "Ctrl+N", "new"},
        {FileOpen, "Открыть существующий документ\nОткрыть (Ctrl+O)", "Ctrl+O", "open"},
        {FileClose, "Закрыть активный документ\nЗакрыть", "", ""},
        {FileSave, "Сохранить активный документ\nСохранить (Ctrl+S)", "Ctrl+S", "save"},
        {FileSaveAs, "Сохранить активный документ под новым именем\nСохранить как", "Ctrl+Shift+S", ""},
        {FilePageSetup, "Изменить параметры печати\nНастройки печати", "", ""},
        {FilePrint, "Печать активного документа\nПечать (Ctrl+P)", "Ctrl+P", "print"},
        {FilePrintPreview, "Показать страницы целиком\nПредпросмотр печати", "", "preview"},
        {FileMruFirst, "Открыть этот документ\nПоследние файлы", "", ""},
        {EditCopy, "Копирование выделенного фрагмента в буфер обмена\nКопировать", "Ctrl+C;Ctrl+Ins", "copy"},
        {EditPaste, "Вставка содержимого буфера обмена\nВставить", "Ctrl+V;Shift+Ins", "paste"},
        {WindowArrange, "Упорядочить значки окон\nУпорядочить значки", "", ""},
        {WindowCascade, "Расположить окна каскадом\nКаскадом", "", ""},
        {WindowTileHorizontal, "Расположить окна черепицей по горизонтали\nЧерепицей по горизонтали", "", ""},
        {WindowTileVertical, "Расположить окна черепицей по вертикали\nЧерепицей по вертикали", "", ""},
        {AppAbout, "Показать сведения о программе\nО программе", "", "about"},
        {AppExit, "Выйти из программы\nВыход", "Ctrl+Q", ""},

        {Find, "Поиск записи (Alt+S)\nПоиск (Alt+S)", "Alt+S;Ctrl+F", "find"},
        {FindNext, "Искать следующий (F3)\nИскать следующий (F3)", "F3", "findnext"},
        {Align, "Выравнять\nВыравнять", "", "align"},
        {Import, "Добавить данные в файл\nИмпорт", "", ""},
        {Export, "Экспорт данных в файл\nЭкспорт", "", ""},
        {AdvancedSort, "Расширенная сортировка\nРасширенная сортировка", "", "sort"},
        {DeleteRecords, "Удалить запись(и) (Del)\nУдалить (Del)", "", "delete"},
        {EditRecord, "Правка записи (Enter)\nПравка (Enter)", "", "edit"},
        {NewRecord, "Новая запись (Ins)\nНовая (Ins)", "", "newrecord"},
        {AlignLeft, "Слева\nСлева", "", "left"},
        {DuplicateRecord, "Дублировать запись (Alt+D)\nДублировать (Alt+D)", "Alt+D", "duplicate"},
        {PrintOptions, "Параметры печати\nПараметры печати", "", "printoptions"},
        {EditHeader, "Правка заголовка\nПравка заголовка", "", ""},
        {Delimiters, "Разделительные знаки\nРазделительные знаки", "", ""},
        {Report, "Отчёт по условиям\nОтчёт", "", "report"},
        {NextSelected, "Следующая выбранная запись (F9)\nСледующая выбранная запись (F9)", "F9", ""},
        {InvertSelection, "Инвертировать выделение\nИнвертировать выделение", "", ""},
        {Preferences, "Предпочтения\nПредпочтения", "", ""},
        {Resort, "Пересортировка\nПересортировка", "", "resort"},
        {NoSortCommand, "Без сортировки\nБез сортировки", "", ""},
        {ExactSize, "Точный\nТочный", "", "exact"},
        {Reopen, "Заново открыть активный документ\nОткрыть заново", "", ""},
        {EncodingFirst + 0, "Открыть документ заново в кодировке UTF-8\nUTF-8", "", ""},
        {EncodingFirst + 1, "Открыть документ заново в кодировке windows-1251\nwindows-1251", "", ""},
        {EncodingFirst + 2, "Открыть документ заново в кодировке KOI8-R\nKOI8-R", "", ""},
        {EncodingFirst + 3, "Открыть документ заново в кодировке IBM866\nIBM866", "", ""},
        {EncodingFirst + 4, "Открыть документ заново в кодировке windows-1252\nwindows-1252", "", ""},
        {EncodingFirst + 5, "Открыть документ заново в кодировке ISO-8859-5\nISO-8859-5", "", ""},
        {EncodingFirst + 6, "Открыть документ заново в кодировке ISO-8859-2\nISO-8859-2", "", ""},
        {EncodingFirst + 7, "Открыть документ заново в кодировке ISO-8859-3\nISO-8859-3", "", ""},
        {EncodingFirst + 8, "Открыть документ заново в кодировке ISO-8859-4\nISO-8859-4", "", ""},
        {EncodingFirst + 9, "Открыть документ заново в кодировке ISO-8859-6\nISO-8859-6", "", ""},
        {EncodingFirst + 10, "Открыть документ заново в кодировке ISO-8859-7\nISO-8859-7", "", ""},
        {EncodingFirst + 11, "Открыть документ заново в кодировке ISO-8859-8\nISO-8859-8", "", ""},
        {EncodingFirst + 12, "Открыть документ заново в кодировке ISO-8859-9\nISO-8859-9", "", ""},
        {EncodingFirst + 13, "Открыть документ заново в кодировке ISO-8859-10\nISO-8859-10", "", ""},
        {EncodingFirst + 14, "Открыть документ заново в кодировке ISO-8859-13\nISO-8859-13", "", ""},
        {EncodingFirst + 15, "Открыть документ заново в кодировке ISO-8859-14\nISO-8859-14", "", ""},
        {EncodingFirst + 16, "Открыть документ заново в кодировке ISO-8859-15\nISO-8859-15", "", ""},
        {DetectFormatSwitch, "Распознавать кодировку и разделители при открытии файла\nРаспознавать", "", ""},
        {AddRecord, "Добавить запись (Alt+A)\nДобавить (Alt+A)", "Alt+A", "addrecord"},
        {EditFieldInList, "Править поле в списке\nПравить поле в списке", "", ""},
        {NewFromSelection, "Новый документ из выбранных записей\nНовый документ из выбранного", "", ""},
        {NextDocument, "Следующий документ (Ctrl+F6)\nСледующий документ", "Ctrl+F6", "nextdoc"},
        {ColumnWidthByData, "Точный размер колонки\nТочный размер колонки", "", ""},
        {SaveAll, "Сохранить все документы\nСохранить все", "", ""},
        {Filter, "Фильтр\nФильтр", "", "filter"},
        {FilterOptions, "Параметры фильтра\nПараметры фильтра", "", ""},
        {RenameColumn, "Переименовать колонку\nПереименовать колонку", "", ""},
        {AddColumn, "Добавить колонку\nДобавить колонку", "", ""},
        {DeleteColumn, "Удалить колонку\nУдалить колонку", "", ""},
        {DuplicateColumn, "Дублировать колонку\nДублировать колонку", "", ""},
        {ColumnWidthByTitle, "Размер колонки по названию\nРазмер колонки по названию", "", ""},
        {Replace, "Замена текста\nЗамена", "Ctrl+H", "replace"},
        {GoToRecord, "Перейти к записи (Alt+G)\nПерейти к записи (Alt+G)", "Alt+G;Ctrl+G", ""},
        {MoveRecordUp, "Переместить запись вверх\nПереместить запись вверх", "Alt+Up", ""},
        {MoveRecordDown, "Переместить запись вниз\nПереместить запись вниз", "Alt+Down", ""},
        {EditFieldInWindow, "Правка поля в окне\nПравка поля в окне", "", ""},
        {SortTypeFirst, "Сортировка: общая\nОбщая", "", ""},
        {int(SortTypeFirst + 1), "Сортировка: чувствительная к регистру\nЧувствительная к регистру", "", ""},
        {int(SortTypeFirst + 2), "Сортировка: по номеру\nПо номеру", "", ""},
        {int(SortTypeFirst + 3), "Сортировка: по дате D-M-Y\nПо дате D-M-Y", "", ""},
        {int(SortTypeFirst + 4), "Сортировка: по дате M-D-Y\nПо дате M-D-Y", "", ""},
        {int(SortTypeFirst + 5), "Сортировка: по дате M-Y\nПо дате M-Y", "", ""},
        {int(SortTypeFirst + 6), "Сортировка: по времени H:M:S\nПо времени H:M:S", "", ""},
        {SortTypeLast, "Не выполнять сортировку по колонке\nНе выполнять", "", ""},
        {SortHelp, "Помощь по сортировке\nПомощь по сортировке", "", ""},
        {CloseAll, "Закрыть все документы\nЗакрыть всё", "", ""},
        {Properties, "Свойства файла\nСвойства файла", "", ""},
        {Undo, Strings::utf8(Strings::UndoPrompt), "Ctrl+Z", ""},
        {Redo, Strings::utf8(Strings::RedoPrompt), "Ctrl+Y;Ctrl+Shift+Z", ""},
    };
    return table;
}

const Info* find(int id)
{
    for (const Info& i : all())
        if (i.id == id)
            return &i;
    return nullptr;
}

QString prompt(int id)
{
    const Info* i = find(id);
    if (!i)
        return QString();
    const QString s = QString::fromUtf8(i->prompt);
    const qsizetype nl = s.indexOf(u'\n');
    return nl < 0 ? s : s.left(nl);
}

QString tooltip(int id)
{
    const Info* i = find(id);
    if (!i)
        return QString();
    const QString s = QString::fromUtf8(i->prompt);
    const qsizetype nl = s.indexOf(u'\n');
    return nl < 0 ? s : s.mid(nl + 1);
}

QString objectName(int id)
{
    return QStringLiteral("cmd%1").arg(id);
}

const QList<int>& toolbarLayout()
{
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
