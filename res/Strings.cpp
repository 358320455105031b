#include "res/Strings.h"

#include <unordered_map>

namespace Strings {

namespace {
const std::unordered_map<int, const char*>& table()
{
    static const std::unordered_map<int, const char*> t = {
        {New, "Новый"},
        {None, "Нет"},
        {Equal, "Равный"},
        {NotEqual, "Не равный"},
        {Contained, "Включён"},
        {NotContained, "Не включён"},
        {EditRecord, "Правка записи"},
        {EditNewRecord, "Правка новой записи"},
        {RecordNotAdded, "Запись не добавлена."},
        {Error, "Ошибка"},
        {AllFields, "Все поля"},
        {Add, "Добавить"},
        {Rename, "Переименовать"},
        {Delete, "Удалить"},
        {Duplicate, "Дублировать"},
        {Column, "Колонка"},
        {Replace, "Замена"},
        {PatternInvalid, "Образец не верен."},
        {PatternHelp, "Помощь поиска по образцу"},
        {FieldStart, "Начало поля"},
        {FieldEnd, "Конец поля"},
        {WholeField, "Целое поле"},
        {FilterActive, "ВНИМАНИЕ! Фильтр активирован."},
        {SaveAnyway, "Всё равно сохранить?"},
        {ReplaceRecordN, "Замена - Запись n."},
        {Pattern, "Образец"},
        {MemoryError, "Ошибка памяти!"},
        {RecordDNotAdded, "Запись %d не добавлена."},
        {InsertError, "Ошибка вставки!"},
        {EmptyFile, "Файл %s : Пустой файл!"},
        {TooManyColumns, "%s  :  Слишком много колонок! (%d, max. %d)"},
        {EndOfFile, "Конец файла"},
        {Find, "Поиск"},
        {RecordsAdded, "Запись(и) добавлена"},
        {Import, "Импорт"},
        {DeleteRecords, "Удалить"},
        {Records, "Запись(и)"},
        {FileExists, "Файл %s уже существует. Перезаписать?"},
        {Export, "Экспорт"},
        {NewDocumentError, "Ошибка создания нового документа"},
        {AddRecordError, "Ошибка добавления записи"},
        {NoRecordsFound, "Записи не найдены."},
        {Report, "Отчет"},
        {Page, "Страница"},
        {Record, "Запись"},
        {ClipboardTooMany, "Копирование в Буфер : Слишком много выбранных записей! (max. 500)"},
        {ClipboardError, "Ошибка буфера"},
        {SortGeneral, "Общая"},
        {SortCaseSensitive, "Чувствительная к регистру"},
        {SortNumeric, "По номеру"},
        {SortDateDMY, "По дате D-M-Y"},
        {SortDateMDY, "По дате M-D-Y"},
        {SortTimeHMS, "По времени H:M:S"},
        {Greater, "Больше"},
        {GreaterEqual, "Больше или равно"},
        {Less, "Меньше"},
        {LessEqual, "Меньше или равно"},
        {ClickToSort, "Кликнуть для сортировки"},
        {SortDateMY, "По дате M-Y"},
        {SortHelpText, "Клик по заголовку колонки!\n\nЛевая кнопка  \t: Простая сортировка\nПравая "
                       "кнопка\t: Расширенная сортировка\nНажать CTRL \t: Добавить/удалить сортировку"},
        {SortHelpCaption, "Помощь по сортировке"},
        {FieldTooLong, "Строка %d - Слишком много символов. Обрезать!\n\n%s"},
        {XlsTooManyRecords, "Лист Excel вмещает не более %d записей, а экспортировать нужно %d. "
                            "Файл не создан: выберите меньше записей или другой формат."},
        {XlsCellsChanged, "Экспорт выполнен, но часть текста изменена.\n"
                          "Ячеек, укороченных до 255 символов: %d.\n"
                          "Символов, которых нет в кодировке листа, заменено знаком «?»: %d."},
        {ImportColumnsDiffer, "В заголовке файла %s колонок: %d, а в таблице: %d.\n"
                              "Поля будут разложены по колонкам таблицы по порядку. Импортировать?"},
        {PreviewManyPages, "Предпросмотр подготовит сразу все страницы (%d), это может занять много времени. "
                           "Продолжить?"},
        {PrintMarginsInvalid, "Поля страницы задаются целыми числами от 0 до 99."},
        {ExportDelimiterInField, "Запись %d, колонка «%s»: поле содержит разделитель данных «%c», а символ кавычек "
                                 "не задан. Такой файл не прочитается с теми же колонками.\n\nВсё равно экспортировать?"},
        {ExportDelimiterInTitle, "Заголовок колонки «%s» содержит разделитель данных «%c», а символ кавычек не задан. "
                                 "Такой файл не прочитается с теми же колонками.\n\nВсё равно экспортировать?"},
        {AppTitle, "Tabrix"},
        {Ready, "Готово"},
        {SaveChanges, "Сохранить изменения %1?"},
        {EnterInteger, "Введите целое число."},
        {EnterIntegerRange, "Введите целое число от %1 до %2."},
        {SaveAsCaption, "Сохранить как"},
        {CsvFilesFilter, "CSV  Files (*.CSV)"},
        {MainFrame, "Vandrel Tabrix\nVandrel Tabrix\nTabrix\nCSV  Files (*.CSV)\n.CSV\n\nCSV.Document\nCSV Document"},
        {OpenCaption, "Открыть"},
        {AllFilesFilter, "Все файлы (*)"},
        {CommandLineHelp,
         "Использование: tabrix [ПАРАМЕТРЫ Qt] [ФАЙЛ...]\n"
         "Открывает таблицы CSV из ФАЙЛОВ, каждую в своём окне; без них главное окно\n"
         "открывается без таблицы.\n"
         "\n"
         "  --help     показать эту справку и выйти\n"
         "  --version  показать версию программы и выйти\n"
         "\n"
         "Любой другой аргумент, даже начинающийся с «-», — имя файла\n"
         "(файл с именем «--help» открывается как «./--help»).\n"
         "Когда в предпочтениях включён «Один экземпляр», файлы открываются\n"
         "в уже запущенной программе.\n"
         "Подробнее: man tabrix\n"},
        {MoreWindows, "Другие окна..."},
        {DelimiterInField, "Запись %d: поле содержит разделитель данных «%c», а символ кавычек не задан. "
                           "Такой файл не прочитается с теми же колонками.\n\nВсё равно сохранить?"},
        {DelimiterInTitle, "Колонка %d «%s»: заголовок содержит разделитель данных «%c» или перенос строки, "
                           "а символ кавычек не задан. Такой файл не прочитается с теми же колонками.\n\n"
                           "Всё равно сохранить?"},
        {SelectWindow, "Выбор окна"},
        {CharacterNotInEncoding, "Символ «%s» нельзя записать в кодировке %s."},
        {QuoteNotClosed, "Строка %d: кавычка не закрыта до конца файла или в пределах 10000 строк (1 МБ). Строка прочитана как есть, без продолжения на следующих строках."},
        {NotATextFile, "Файл %s похож не на текст, а на двоичный файл (в начале есть нулевые или управляющие байты).\n\nВсё равно открыть его как таблицу?"},
        {ChangedOnDiskOverwrite, "Файл %s изменён на диске другой программой после загрузки или последнего сохранения.\n\nПерезаписать его?"},
        {ChangedOnDiskReload, "Файл %s изменён на диске другой программой.\n\nЗагрузить его заново?"},
        {ChangedOnDiskModified, "Файл %s изменён на диске другой программой, а в документе есть несохранённые изменения.\n\nПри сохранении будет задан вопрос о перезаписи."},
        {RecordNotInEncoding, "Запись %d: символ «%s» нельзя записать в кодировке %s. Файл не сохранён."},
        {ImportRecordNotInEncoding, "Запись %d: символ «%s» нельзя записать в кодировке %s. Записи не добавлены."},
        {TitleNotInEncoding, "Заголовок колонки: символ «%s» нельзя записать в кодировке %s. Файл не сохранён."},
        {ReopenInEncoding, "Документ %s изменён. Открыть его заново в кодировке %s? Изменения будут потеряны."},
        {AlsoAsDefault, "Также по умолчанию"},
        {EncodingMenu, "Кодировка"},
        {ReopenWithDialect, "Открыть файл заново с разделителями, заданными сейчас (%s)?\n\n«Нет» — с разделителями, с которыми он был прочитан (%s)."},
        {Detected, "Распознано: %s"},
        {DetectedDelimiter, "разделитель «%s»"},
        {DetectedQuote, "кавычки «%s»"},
        {DetectedEncoding, "кодировка %s"},
        {DetectFormat, "Распознавать кодировку и разделители"},
        {FileFormatCaption, "Формат файла"},
        {EncodingLabel, "Кодировка:"},
        {LineEndLabel, "Концы строк:"},
        {Utf8WithBom, "UTF-8 с меткой BOM"},
        {LineEndCrLf, "CR LF (Windows)"},
        {LineEndLf, "LF (Unix, macOS)"},
        {TabName, "Tab"},
        {LineEndCr, "CR"},
        {DelimitersCaption, "Разделители"},
        {DataDelimiterLabel, "Разделитель данных (принудительно)"},
        {HeaderDelimiterLabel, "Разделитель заголовка (принудительно)"},
        {QuoteLabel, "Установить символ (не обязательно)"},
        {FormOk, "ОК"},
        {FormCancel, "Отмена"},
        {DelimitersChangedNote, "Открытый документ не разбивается заново: новые разделители применяются при сохранении. Чтобы прочитать файл с ними, выберите «Открыть заново»."},
        {PreferencesCaption, "Предпочтения"},
        {RecentFilesLabel, "Последние файлы (следующее приложение):"},
        {SavePosLabel, "Сохранить/Восстановить размер окна и позицию"},
        {DocButBarLabel, "Панель кнопок документа"},
        {SingletonLabel, "Один экземпляр"},
        {SaveWidthLabel, "Сохранить/Восстановить ширину и сорт-ку колонок"},
        {SubEditRecordLabel, "Правка записи"},
        {SubEditListLabel, "Правка поля - в списке"},
        {SubEditWindowLabel, "Правка поля - в окне"},
        {ApplicationGroup, "Приложение"},
        {DataFilesGroup, "Файлы данных"},
        {DoubleClickGroup, "Двойной клик"},
        {DelimiterChangeQuestion, "С новыми разделителями данные после сохранения не прочитаются так же:\n\n%s\n\nВсё равно применить новые разделители?"},
        {DelimiterChangeField, "%s: в записи %s поле содержит «%s», а символ кавычек не задан"},
        {DelimiterChangeLineBreak, "%s: в записи %s поле содержит перевод строки, а символ кавычек не задан"},
        {DelimiterChangeTitle, "%s: заголовок колонки %s содержит «%s»"},
        {HandOverMoreFailed, "Ещё файлов, которые не удалось открыть: %d"},
        {ReadShortOverwrite, "Файл %s прочитан не полностью (прочитано записей: %d). Если сохранить таблицу в этот файл, остальные записи файла будут потеряны.\n\nВсё равно сохранить?"},
        {UndoMenu, "Отменить\tCtrl+Z"},
        {RedoMenu, "Повторить\tCtrl+Y"},
        {UndoPrompt, "Отменить последнее изменение таблицы (Ctrl+Z)\nОтменить (Ctrl+Z)"},
        {ColumnNameRefused, "Имя колонки не может содержать разделитель данных «%s», разделитель заголовка «%s» или перевод строки."},
        {FilePropertiesCaption, "Свойства файла"},
        {FilePropertiesText, "Файл: %s\nПапка: %s\nРазмер: %s байт\nИзменён: %s\nПрава: %s"},
        {RedoPrompt, "Повторить отменённое изменение таблицы (Ctrl+Y, Ctrl+Shift+Z)\nПовторить (Ctrl+Y)"},
    };
    return t;
}
} // namespace

QString text(int id)
{
    const auto& t = table();
    const auto it = t.find(id);
    return it == t.end() ? QString() : QString::fromUtf8(it->second);
}

const char* utf8(int id)
{
    const auto& t = table();
    const auto it = t.find(id);
    return it == t.end() ? "" : it->second;
}

QString sortTypeText(int sortType)
{
    static const int ids[] = {SortGeneral, SortCaseSensitive, SortNumeric, SortDateDMY,
                              SortDateMDY, SortDateMY,  SortTimeHMS};
    if (sortType < 1 || sortType > 7)
        return QString();
    return text(ids[sortType - 1]);
}

QString listEntry(int id)
{
    return QStringLiteral("- ") + text(id) + QStringLiteral(" -");
}

} // namespace Strings

namespace Strings {
QString format(const QString& pattern, const QStringList& args)
{
    QString out;
    out.reserve(pattern.size() + 64);
    int next = 0;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern.at(i);
        if (c != u'%' || i + 1 >= pattern.size()) {
            out += c;
            continue;
        }
        const QChar n = pattern.at(i + 1);
        if (n == u'%') {
            out += u'%';
            ++i;
        } else if (n == u's' || n == u'd' || n == u'u' || n == u'c') {
            out += next < args.size() ? args.at(next) : QString();
            ++next;
            ++i;
        } else if (n >= u'1' && n <= u'9') {
            // Positional: %1 is the first argument wherever it stands.
            const int k = n.unicode() - u'1';
            out += k < args.size() ? args.at(k) : QString();
            ++i;
        } else if (n == u'l' && i + 2 < pattern.size() && pattern.at(i + 2) == u'd') {
            out += next < args.size() ? args.at(next) : QString();
            ++next;
            i += 2;
        } else {
            out += c;
        }
    }
    return out;
}
} // namespace Strings
