/*
 * Maps numeric ids to the program's Russian source texts and turns them into text in the current
 * language. The texts sit in one constant map, built on first use; text() translates on every
 * call, while utf8() hands out the raw source for other static tables to store. Such a borrowed
 * text is translated later through translated(), which tries the borrower's context first and this
 * table's context second. sortTypeText() and listEntry() are built on text(). format() stands
 * apart from the table: it fills the placeholders of a pattern that the caller has already
 * fetched.
 */
#include "res/Strings.h"

#include <QCoreApplication>
#include <algorithm>
#include <unordered_map>

namespace Strings {

namespace {
// Being a function-local static, the map exists as soon as someone asks for it, in whatever order
// static objects are initialised. That matters because the command table reads from it while being
// built itself. The map is never changed afterwards, so references and iterators into it stay
// valid.
const std::unordered_map<int, const char*>& table()
{
    // Values are pointers to string literals, which live as long as the program, so nothing here
    // is copied or freed. Ids must be unique: of two entries with one id the map keeps just one,
    // without a message. Limits written as digits in a text, such as "max. 500", and option names
    // in the command-line help are plain text and have to be edited here when they change. Editing
    // a source text also changes its translation key, so its translations must be updated. The
    // numbers and kinds of placeholders are a contract with the code that fills them.
    static const std::unordered_map<int, const char*> t = {
        {New, QT_TRANSLATE_NOOP("Strings", "Новый")},
        {None, QT_TRANSLATE_NOOP("Strings", "Нет")},
        {Equal, QT_TRANSLATE_NOOP("Strings", "Равный")},
        {NotEqual, QT_TRANSLATE_NOOP("Strings", "Не равный")},
        {Contained, QT_TRANSLATE_NOOP("Strings", "Включён")},
        {NotContained, QT_TRANSLATE_NOOP("Strings", "Не включён")},
        {EditRecord, QT_TRANSLATE_NOOP("Strings", "Правка записи")},
        {EditNewRecord, QT_TRANSLATE_NOOP("Strings", "Правка новой записи")},
        {RecordNotAdded, QT_TRANSLATE_NOOP("Strings", "Запись не добавлена.")},
        {Error, QT_TRANSLATE_NOOP("Strings", "Ошибка")},
        {AllFields, QT_TRANSLATE_NOOP("Strings", "Все поля")},
        {Add, QT_TRANSLATE_NOOP("Strings", "Добавить")},
        {Rename, QT_TRANSLATE_NOOP("Strings", "Переименовать")},
        {Delete, QT_TRANSLATE_NOOP("Strings", "Удалить")},
        {Duplicate, QT_TRANSLATE_NOOP("Strings", "Дублировать")},
        {Column, QT_TRANSLATE_NOOP("Strings", "Колонка")},
        {Replace, QT_TRANSLATE_NOOP("Strings", "Замена")},
        {PatternInvalid, QT_TRANSLATE_NOOP("Strings", "Образец не верен.")},
        {PatternHelp, QT_TRANSLATE_NOOP("Strings", "Помощь поиска по образцу")},
        {FieldStart, QT_TRANSLATE_NOOP("Strings", "Начало поля")},
        {FieldEnd, QT_TRANSLATE_NOOP("Strings", "Конец поля")},
        {WholeField, QT_TRANSLATE_NOOP("Strings", "Целое поле")},
        {FilterActive, QT_TRANSLATE_NOOP("Strings", "ВНИМАНИЕ! Фильтр активирован.")},
        {SaveAnyway, QT_TRANSLATE_NOOP("Strings", "Всё равно сохранить?")},
        {ReplaceRecordN, QT_TRANSLATE_NOOP("Strings", "Замена - Запись n.")},
        {Pattern, QT_TRANSLATE_NOOP("Strings", "Образец")},
        {MemoryError, QT_TRANSLATE_NOOP("Strings", "Ошибка памяти!")},
        {RecordDNotAdded, QT_TRANSLATE_NOOP("Strings", "Запись %d не добавлена.")},
        {InsertError, QT_TRANSLATE_NOOP("Strings", "Ошибка вставки!")},
        {EmptyFile, QT_TRANSLATE_NOOP("Strings", "Файл %s : Пустой файл!")},
        {TooManyColumns, QT_TRANSLATE_NOOP("Strings", "%s  :  Слишком много колонок! (%d, max. %d)")},
        {EndOfFile, QT_TRANSLATE_NOOP("Strings", "Конец файла")},
        {Find, QT_TRANSLATE_NOOP("Strings", "Поиск")},
        {RecordsAdded, QT_TRANSLATE_NOOP("Strings", "Запись(и) добавлена")},
        {Import, QT_TRANSLATE_NOOP("Strings", "Импорт")},
        {DeleteRecords, QT_TRANSLATE_NOOP("Strings", "Удалить")},
        {Records, QT_TRANSLATE_NOOP("Strings", "Запись(и)")},
        {FileExists, QT_TRANSLATE_NOOP("Strings", "Файл %s уже существует. Перезаписать?")},
        {Export, QT_TRANSLATE_NOOP("Strings", "Экспорт")},
        {NewDocumentError, QT_TRANSLATE_NOOP("Strings", "Ошибка создания нового документа")},
        {AddRecordError, QT_TRANSLATE_NOOP("Strings", "Ошибка добавления записи")},
        {NoRecordsFound, QT_TRANSLATE_NOOP("Strings", "Записи не найдены.")},
        {Report, QT_TRANSLATE_NOOP("Strings", "Отчет")},
        {Page, QT_TRANSLATE_NOOP("Strings", "Страница")},
        {Record, QT_TRANSLATE_NOOP("Strings", "Запись")},
        {ClipboardTooMany,
         QT_TRANSLATE_NOOP("Strings", "Копирование в Буфер : Слишком много выбранных записей! (max. 500)")},
        {ClipboardError, QT_TRANSLATE_NOOP("Strings", "Ошибка буфера")},
        {SortGeneral, QT_TRANSLATE_NOOP("Strings", "Общая")},
        {SortCaseSensitive, QT_TRANSLATE_NOOP("Strings", "Чувствительная к регистру")},
        {SortNumeric, QT_TRANSLATE_NOOP("Strings", "По номеру")},
        {SortDateDMY, QT_TRANSLATE_NOOP("Strings", "По дате D-M-Y")},
        {SortDateMDY, QT_TRANSLATE_NOOP("Strings", "По дате M-D-Y")},
        {SortTimeHMS, QT_TRANSLATE_NOOP("Strings", "По времени H:M:S")},
        {Greater, QT_TRANSLATE_NOOP("Strings", "Больше")},
        {GreaterEqual, QT_TRANSLATE_NOOP("Strings", "Больше или равно")},
        {Less, QT_TRANSLATE_NOOP("Strings", "Меньше")},
        {LessEqual, QT_TRANSLATE_NOOP("Strings", "Меньше или равно")},
        {ClickToSort, QT_TRANSLATE_NOOP("Strings", "Кликнуть для сортировки")},
        {SortDateMY, QT_TRANSLATE_NOOP("Strings", "По дате M-Y")},
        {SortHelpText,
         QT_TRANSLATE_NOOP("Strings", "Клик по заголовку колонки!\n\nЛевая кнопка  \t: Простая сортировка\nПравая "
                                      "кнопка\t: Расширенная сортировка\nНажать CTRL \t: Добавить/удалить сортировку")},
        {SortHelpCaption, QT_TRANSLATE_NOOP("Strings", "Помощь по сортировке")},
        {FieldTooLong, QT_TRANSLATE_NOOP("Strings", "Строка %d - Слишком много символов. Обрезать!\n\n%s")},
        {XlsTooManyRecords,
         QT_TRANSLATE_NOOP("Strings", "Лист Excel вмещает не более %d записей, а экспортировать нужно %d. "
                                      "Файл не создан: выберите меньше записей или другой формат.")},
        {XlsCellsChanged,
         QT_TRANSLATE_NOOP("Strings", "Экспорт выполнен, но часть текста изменена.\n"
                                      "Ячеек, укороченных до 255 символов: %d.\n"
                                      "Символов, которых нет в кодировке листа, заменено знаком «?»: %d.")},
        {ImportColumnsDiffer,
         QT_TRANSLATE_NOOP("Strings", "В заголовке файла %s колонок: %d, а в таблице: %d.\n"
                                      "Поля будут разложены по колонкам таблицы по порядку. Импортировать?")},
        {PreviewManyPages,
         QT_TRANSLATE_NOOP("Strings",
                           "Предпросмотр подготовит сразу все страницы (%d), это может занять много времени. "
                           "Продолжить?")},
        {PrintMarginsInvalid, QT_TRANSLATE_NOOP("Strings", "Поля страницы задаются целыми числами от 0 до 99.")},
        {ExportDelimiterInField,
         QT_TRANSLATE_NOOP("Strings",
                           "Запись %d, колонка «%s»: поле содержит разделитель данных «%c», а символ кавычек "
                           "не задан. Такой файл не прочитается с теми же колонками.\n\nВсё равно экспортировать?")},
        {ExportDelimiterInTitle,
         QT_TRANSLATE_NOOP("Strings",
                           "Заголовок колонки «%s» содержит разделитель данных «%c», а символ кавычек не задан. "
                           "Такой файл не прочитается с теми же колонками.\n\nВсё равно экспортировать?")},
        {XlsxTooManyRecords,
         QT_TRANSLATE_NOOP("Strings", "Лист книги Excel вмещает не более %d записей, а экспортировать нужно %d. "
                                      "Файл не создан: выберите меньше записей или другой формат.")},
        {XlsxTooManyColumns,
         QT_TRANSLATE_NOOP("Strings", "Лист книги Excel вмещает не более %d колонок, а экспортировать нужно %d. "
                                      "Файл не создан: выберите меньше колонок или другой формат.")},
        {XlsxCellsShortened, QT_TRANSLATE_NOOP("Strings", "Экспорт выполнен, но часть текста изменена.\n"
                                                          "Ячеек, укороченных до %2 символов: %1.")},
        {AppTitle, QT_TRANSLATE_NOOP("Strings", "Tabrix")},
        {Ready, QT_TRANSLATE_NOOP("Strings", "Готово")},
        {SaveChanges, QT_TRANSLATE_NOOP("Strings", "Сохранить изменения %1?")},
        {EnterInteger, QT_TRANSLATE_NOOP("Strings", "Введите целое число.")},
        {EnterIntegerRange, QT_TRANSLATE_NOOP("Strings", "Введите целое число от %1 до %2.")},
        {SaveAsCaption, QT_TRANSLATE_NOOP("Strings", "Сохранить как")},
        {CsvFilesFilter, QT_TRANSLATE_NOOP("Strings", "CSV  Files (*.CSV)")},
        {MainFrame,
         QT_TRANSLATE_NOOP(
             "Strings",
             "Vandrel Tabrix\nVandrel Tabrix\nTabrix\nCSV  Files (*.CSV)\n.CSV\n\nCSV.Document\nCSV Document")},
        {OpenCaption, QT_TRANSLATE_NOOP("Strings", "Открыть")},
        {AllFilesFilter, QT_TRANSLATE_NOOP("Strings", "Все файлы (*)")},
        {CommandLineHelp,
         QT_TRANSLATE_NOOP("Strings", "Использование: tabrix [ПАРАМЕТРЫ Qt] [ФАЙЛ...]\n"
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
                                      "\n"
                                      "Пакетный режим, без окна: tabrix --batch ВХОД [ШАГИ] -o ВЫХОД\n"
                                      "  --encoding E, --delimiter C, --quote C  как читать ВХОД (иначе определяется)\n"
                                      "  --sort \"КОЛ[:ТИП][:desc],...\"      сортировка (ТИП: general case number\n"
                                      "                                      dmy mdy my time)\n"
                                      "  --filter \"КОЛ=ТЕКСТ\"                фильтр\n"
                                      "  --replace СТАРЫЙ НОВЫЙ [--column КОЛ] замена всего\n"
                                      "  --report \"КОЛ ОП ТЕКСТ [ТИП] [and|or ...]\"  отчёт (ОП: = <> in notin\n"
                                      "                                      > >= < <= ~ !~); пишутся его записи\n"
                                      "  --columns \"КОЛ,КОЛ,...\"             выбор и порядок колонок\n"
                                      "  --case, --whole-word, --anywhere, --regex  как сравнивать\n"
                                      "  --format F (csv txt html xml xls xlsx), --out-delimiter C, --out-quote C,\n"
                                      "  --out-encoding E                      как писать ВЫХОД\n"
                                      "  --yes                                 отвечать «Да» на вопросы (иначе «Нет»)\n"
                                      "КОЛ — заголовок колонки или #N; «-» — стандартный ввод или вывод.\n"
                                      "Коды выхода: 0 — готово, 1 — ошибка или отказ, 2 — ошибка в параметрах.\n"
                                      "Пример: tabrix --batch in.csv --sort \"Город,Сумма:number:desc\" -o out.xlsx\n"
                                      "Подробнее: man tabrix\n")},
        {BatchUnknownColumn, QT_TRANSLATE_NOOP("Strings", "Колонка «%1» не найдена.")},
        {BatchNoStandardInput, QT_TRANSLATE_NOOP("Strings", "Не удалось прочитать стандартный ввод.")},
        {BatchNeedsValue, QT_TRANSLATE_NOOP("Strings", "Параметру %1 нужно значение.")},
        {BatchUnknownEncoding, QT_TRANSLATE_NOOP("Strings", "%1: неизвестная кодировка «%2».")},
        {BatchBadSeparator,
         QT_TRANSLATE_NOOP("Strings", "%1: нужен один символ, tab или (для кавычек) none, а не «%2».")},
        {BatchSortNoColumn, QT_TRANSLATE_NOOP("Strings", "--sort: ключ без колонки в «%1».")},
        {BatchSortTooManyKeys, QT_TRANSLATE_NOOP("Strings", "--sort: не более трёх ключей.")},
        {BatchSortDescFirstOnly,
         QT_TRANSLATE_NOOP("Strings", "--sort: :desc допускается только у первого ключа (он обращает весь порядок).")},
        {BatchFilterSyntax, QT_TRANSLATE_NOOP("Strings", "--filter: нужно КОЛ=ТЕКСТ, а не «%1».")},
        {BatchReplaceEmpty, QT_TRANSLATE_NOOP("Strings", "--replace: старый текст пуст.")},
        {BatchReportQuote, QT_TRANSLATE_NOOP("Strings", "--report: двойная кавычка не закрыта.")},
        {BatchReportCondition, QT_TRANSLATE_NOOP("Strings", "--report: условие — это КОЛ ОП ТЕКСТ [ТИП].")},
        {BatchReportOperator, QT_TRANSLATE_NOOP("Strings", "--report: неизвестный оператор «%1».")},
        {BatchReportJoin, QT_TRANSLATE_NOOP("Strings", "--report: «%1» там, где ожидались and, or или конец.")},
        {BatchReportTooMany, QT_TRANSLATE_NOOP("Strings", "--report: не более трёх условий.")},
        {BatchUnknownFormat,
         QT_TRANSLATE_NOOP("Strings", "--format: одно из csv, txt, html, xml, xls, xlsx, а не «%1».")},
        {BatchColumnPlace, QT_TRANSLATE_NOOP("Strings", "--column ставится сразу после --replace СТАРЫЙ НОВЫЙ.")},
        {BatchUnknownOption, QT_TRANSLATE_NOOP("Strings", "неизвестный параметр %1.")},
        {BatchOneInput, QT_TRANSLATE_NOOP("Strings", "нужен один входной файл (лишний: «%1»).")},
        {BatchNoInput, QT_TRANSLATE_NOOP("Strings", "не задан входной файл.")},
        {BatchNoOutput, QT_TRANSLATE_NOOP("Strings", "не задан выход: -o ВЫХОД.")},
        {BatchStepProgress, QT_TRANSLATE_NOOP("Strings", "tabrix: шаг %1 из %2")},
        {BatchWriteProgress, QT_TRANSLATE_NOOP("Strings", "tabrix: запись %1")},
        {BatchUsageError, QT_TRANSLATE_NOOP("Strings", "tabrix --batch: %1\nСправка: tabrix --help")},
        {MoreWindows, QT_TRANSLATE_NOOP("Strings", "Другие окна...")},
        {DelimiterInField,
         QT_TRANSLATE_NOOP("Strings", "Запись %d: поле содержит разделитель данных «%c», а символ кавычек не задан. "
                                      "Такой файл не прочитается с теми же колонками.\n\nВсё равно сохранить?")},
        {DelimiterInTitle,
         QT_TRANSLATE_NOOP("Strings", "Колонка %d «%s»: заголовок содержит разделитель данных «%c» или перенос строки, "
                                      "а символ кавычек не задан. Такой файл не прочитается с теми же колонками.\n\n"
                                      "Всё равно сохранить?")},
        {EmptySoleTitle,
         QT_TRANSLATE_NOOP("Strings", "Единственная колонка без заголовка: строка заголовка будет пустой, а символ "
                                      "кавычек не задан. Такой файл не прочитается с теми же колонками.\n\n"
                                      "Всё равно сохранить?")},
        {SelectWindow, QT_TRANSLATE_NOOP("Strings", "Выбор окна")},
        {CharacterNotInEncoding, QT_TRANSLATE_NOOP("Strings", "Символ «%s» нельзя записать в кодировке %s.")},
        {QuoteNotClosed,
         QT_TRANSLATE_NOOP("Strings", "Строка %d: кавычка не закрыта до конца файла или в пределах 10000 строк (1 МБ). "
                                      "Строка прочитана как есть, без продолжения на следующих строках.")},
        {NotATextFile,
         QT_TRANSLATE_NOOP("Strings", "Файл %s похож не на текст, а на двоичный файл (в начале есть нулевые или "
                                      "управляющие байты).\n\nВсё равно открыть его как таблицу?")},
        {ChangedOnDiskOverwrite,
         QT_TRANSLATE_NOOP("Strings", "Файл %s изменён на диске другой программой после загрузки или последнего "
                                      "сохранения.\n\nПерезаписать его?")},
        {ChangedOnDiskReload,
         QT_TRANSLATE_NOOP("Strings", "Файл %s изменён на диске другой программой.\n\nЗагрузить его заново?")},
        {ChangedOnDiskModified,
         QT_TRANSLATE_NOOP("Strings", "Файл %s изменён на диске другой программой, а в документе есть несохранённые "
                                      "изменения.\n\nПри сохранении будет задан вопрос о перезаписи.")},
        {RecordNotInEncoding,
         QT_TRANSLATE_NOOP("Strings", "Запись %d: символ «%s» нельзя записать в кодировке %s. Файл не сохранён.")},
        {ImportRecordNotInEncoding,
         QT_TRANSLATE_NOOP("Strings", "Запись %d: символ «%s» нельзя записать в кодировке %s. Записи не добавлены.")},
        {TitleNotInEncoding,
         QT_TRANSLATE_NOOP("Strings",
                           "Заголовок колонки: символ «%s» нельзя записать в кодировке %s. Файл не сохранён.")},
        {ReopenInEncoding,
         QT_TRANSLATE_NOOP("Strings",
                           "Документ %s изменён. Открыть его заново в кодировке %s? Изменения будут потеряны.")},
        {AlsoAsDefault, QT_TRANSLATE_NOOP("Strings", "Также по умолчанию")},
        {EncodingMenu, QT_TRANSLATE_NOOP("Strings", "Кодировка")},
        {ReopenWithDialect,
         QT_TRANSLATE_NOOP("Strings", "Открыть файл заново с разделителями, заданными сейчас (%s)?\n\n«Нет» — с "
                                      "разделителями, с которыми он был прочитан (%s).")},
        {Detected, QT_TRANSLATE_NOOP("Strings", "Распознано: %s")},
        {DetectedDelimiter, QT_TRANSLATE_NOOP("Strings", "разделитель «%s»")},
        {DetectedQuote, QT_TRANSLATE_NOOP("Strings", "кавычки «%s»")},
        {DetectedEncoding, QT_TRANSLATE_NOOP("Strings", "кодировка %s")},
        {DetectFormat, QT_TRANSLATE_NOOP("Strings", "Распознавать кодировку и разделители")},
        {FileFormatCaption, QT_TRANSLATE_NOOP("Strings", "Формат файла")},
        {EncodingLabel, QT_TRANSLATE_NOOP("Strings", "Кодировка:")},
        {LineEndLabel, QT_TRANSLATE_NOOP("Strings", "Концы строк:")},
        {Utf8WithBom, QT_TRANSLATE_NOOP("Strings", "UTF-8 с меткой BOM")},
        {LineEndCrLf, QT_TRANSLATE_NOOP("Strings", "CR LF (Windows)")},
        {LineEndLf, QT_TRANSLATE_NOOP("Strings", "LF (Unix, macOS)")},
        {TabName, QT_TRANSLATE_NOOP("Strings", "Tab")},
        {LineEndCr, QT_TRANSLATE_NOOP("Strings", "CR")},
        {DelimitersCaption, QT_TRANSLATE_NOOP("Strings", "Разделители")},
        {DataDelimiterLabel, QT_TRANSLATE_NOOP("Strings", "Разделитель данных (принудительно)")},
        {HeaderDelimiterLabel, QT_TRANSLATE_NOOP("Strings", "Разделитель заголовка (принудительно)")},
        {QuoteLabel, QT_TRANSLATE_NOOP("Strings", "Установить символ (не обязательно)")},
        {FormOk, QT_TRANSLATE_NOOP("Strings", "ОК")},
        {FormCancel, QT_TRANSLATE_NOOP("Strings", "Отмена")},
        {DelimitersChangedNote,
         QT_TRANSLATE_NOOP("Strings", "Открытый документ не разбивается заново: новые разделители применяются при "
                                      "сохранении. Чтобы прочитать файл с ними, выберите «Открыть заново».")},
        {PreferencesCaption, QT_TRANSLATE_NOOP("Strings", "Предпочтения")},
        {RecentFilesLabel, QT_TRANSLATE_NOOP("Strings", "Последние файлы (следующее приложение):")},
        {SavePosLabel, QT_TRANSLATE_NOOP("Strings", "Сохранить/Восстановить размер окна и позицию")},
        {DocButBarLabel, QT_TRANSLATE_NOOP("Strings", "Панель кнопок документа")},
        {SingletonLabel, QT_TRANSLATE_NOOP("Strings", "Один экземпляр")},
        {SaveWidthLabel, QT_TRANSLATE_NOOP("Strings", "Сохранить/Восстановить ширину и сорт-ку колонок")},
        {SubEditRecordLabel, QT_TRANSLATE_NOOP("Strings", "Правка записи")},
        {SubEditListLabel, QT_TRANSLATE_NOOP("Strings", "Правка поля - в списке")},
        {SubEditWindowLabel, QT_TRANSLATE_NOOP("Strings", "Правка поля - в окне")},
        {ApplicationGroup, QT_TRANSLATE_NOOP("Strings", "Приложение")},
        {DataFilesGroup, QT_TRANSLATE_NOOP("Strings", "Файлы данных")},
        {DoubleClickGroup, QT_TRANSLATE_NOOP("Strings", "Двойной клик")},
        {DelimiterChangeQuestion,
         QT_TRANSLATE_NOOP("Strings", "С новыми разделителями данные после сохранения не прочитаются так "
                                      "же:\n\n%s\n\nВсё равно применить новые разделители?")},
        {DelimiterChangeField,
         QT_TRANSLATE_NOOP("Strings", "%s: в записи %s поле содержит «%s», а символ кавычек не задан")},
        {DelimiterChangeLineBreak,
         QT_TRANSLATE_NOOP("Strings", "%s: в записи %s поле содержит перевод строки, а символ кавычек не задан")},
        {DelimiterChangeTitle, QT_TRANSLATE_NOOP("Strings", "%s: заголовок колонки %s содержит «%s»")},
        {LanguageLabel, QT_TRANSLATE_NOOP("Strings", "Язык (при следующем запуске):")},
        {LanguageAutomatic, QT_TRANSLATE_NOOP("Strings", "Автоматически")},
        {LanguageRussian, QT_TRANSLATE_NOOP("Strings", "Русский")},
        {LanguageEnglish, QT_TRANSLATE_NOOP("Strings", "English")},
        {WidthByDataLabel, QT_TRANSLATE_NOOP("Strings", "Ширина по данным при открытии")},
        {OpenOptionsCaption, QT_TRANSLATE_NOOP("Strings", "Открыть с параметрами")},
        {OpenDelimiterLabel, QT_TRANSLATE_NOOP("Strings", "Разделитель:")},
        {OpenQuoteLabel, QT_TRANSLATE_NOOP("Strings", "Кавычки:")},
        {OpenPreviewLabel, QT_TRANSLATE_NOOP("Strings", "Первые строки файла (до %d):")},
        {HandOverMoreFailed, QT_TRANSLATE_NOOP("Strings", "Ещё файлов, которые не удалось открыть: %d")},
        {JournalWriteFailed,
         QT_TRANSLATE_NOOP("Strings",
                           "Журнал восстановления документа «%1» не удаётся записать (%2). Работа продолжается, но "
                           "после сбоя несохранённые изменения этого документа не восстановятся.")},
        {RecoveryCaption, QT_TRANSLATE_NOOP("Strings", "Восстановление")},
        {RecoveryIntro,
         QT_TRANSLATE_NOOP("Strings", "После прошлого сеанса остались несохранённые изменения. Восстановить их?")},
        {RecoveryRecover, QT_TRANSLATE_NOOP("Strings", "Восстановить")},
        {RecoveryDiscard, QT_TRANSLATE_NOOP("Strings", "Удалить")},
        {RecoveryLater, QT_TRANSLATE_NOOP("Strings", "Позже")},
        {RecoveryEntry, QT_TRANSLATE_NOOP("Strings", "%1 — изменений: %2, последнее: %3")},
        {RecoveryFileChanged,
         QT_TRANSLATE_NOOP("Strings", "Файл «%1» изменился или пропал после того, как его правили. Изменения открыты "
                                      "как новый документ; сам файл не тронут.")},
        {RecoveryDamaged,
         QT_TRANSLATE_NOOP("Strings",
                           "Журнал изменений «%1» повреждён: восстановлены изменения до места повреждения (%2).")},
        {RecoveryNewDocument, QT_TRANSLATE_NOOP("Strings", "Восстановлено: %1")},
        {RecoveryFailed, QT_TRANSLATE_NOOP("Strings", "Изменения «%1» восстановить не удалось.")},
        {RecoveryEntryStopped,
         QT_TRANSLATE_NOOP("Strings", "%1 — изменений: %2, последнее: %3; журнал был остановлен во время работы, "
                                      "более поздних изменений в нём нет")},
        {RecoveryStopped,
         QT_TRANSLATE_NOOP("Strings", "Журнал изменений «%1» был остановлен во время работы после изменения %2. "
                                      "Восстановлены изменения до этого места; более поздних изменений в журнале нет, "
                                      "их придётся сделать заново.")},
        {RegexInvalid, QT_TRANSLATE_NOOP("Strings", "Ошибка в регулярном выражении: %s (позиция %d).")},
        {RegexFailed, QT_TRANSLATE_NOOP("Strings", "Регулярное выражение не удалось проверить в записи %d: %s. "
                                                   "Команда остановлена.")},
        {RegexNoGroup, QT_TRANSLATE_NOOP("Strings", "В регулярном выражении нет группы %d.")},
        {Matches, QT_TRANSLATE_NOOP("Strings", "Соответствует")},
        {NotMatches, QT_TRANSLATE_NOOP("Strings", "Не соответствует")},
        {FilterTitle, QT_TRANSLATE_NOOP("Strings", "Фильтр")},
        {ReadShortOverwrite,
         QT_TRANSLATE_NOOP("Strings", "Файл %s прочитан не полностью (прочитано записей: %d). Если сохранить таблицу в "
                                      "этот файл, остальные записи файла будут потеряны.\n\nВсё равно сохранить?")},
        {UndoMenu, QT_TRANSLATE_NOOP("Strings", "Отменить\tCtrl+Z")},
        {RedoMenu, QT_TRANSLATE_NOOP("Strings", "Повторить\tCtrl+Y")},
        {UndoPrompt, QT_TRANSLATE_NOOP("Strings", "Отменить последнее изменение таблицы (Ctrl+Z)\nОтменить (Ctrl+Z)")},
        {ColumnNameRefused,
         QT_TRANSLATE_NOOP(
             "Strings",
             "Имя колонки не может содержать разделитель данных «%s», разделитель заголовка «%s» или перевод строки.")},
        {FilePropertiesCaption, QT_TRANSLATE_NOOP("Strings", "Свойства файла")},
        {FilePropertiesText,
         QT_TRANSLATE_NOOP("Strings", "Файл: %s\nПапка: %s\nРазмер: %s байт\nИзменён: %s\nПрава: %s")},
        {RedoPrompt,
         QT_TRANSLATE_NOOP("Strings",
                           "Повторить отменённое изменение таблицы (Ctrl+Y, Ctrl+Shift+Z)\nПовторить (Ctrl+Y)")},
    };
    return t;
}
} // namespace

// Looks up the source by id and translates it under the context "Strings", the one used in the
// table's markers. Nothing is cached, so a translator installed later takes effect on the next
// call. Placeholders come back unfilled; format() or a similar step has to put the values in.
QString text(int id)
{
    const auto& t = table();
    // A find() rather than operator[], which would insert an empty entry for an unknown id and is
    // not available on a constant map anyway.
    const auto it = t.find(id);
    // An unknown id gives an empty string instead of an error, so a missing entry shows up as
    // blank text in the window. Without a matching translation, translate() returns the source
    // itself, and the user sees the Russian text.
    return it == t.end() ? QString() : QCoreApplication::translate("Strings", it->second);
}

// Lists the keys of the table, so an id that has no entry does not appear. Because map keys are
// unique, the result holds no duplicates.
QList<int> ids()
{
    QList<int> out;
    for (const auto& entry : table())
        out.append(entry.first);
    // An unordered map yields its keys in an unspecified order that may differ between library
    // implementations. Sorting gives callers the same ascending list on every run.
    std::sort(out.begin(), out.end());
    return out;
}

// Translates a text that may belong to either of two contexts. The undo command shows the need:
// its prompt is listed under "Commands" but its literal comes from this table, so its translation
// is filed under "Strings". The first lookup returns the Russian source unchanged, and the second
// finds the translation. The source must be the exact literal, line break included, because it is
// the lookup key.
QString translated(const char* context, const char* source)
{
    // translate() does not report a miss; it just returns the source. Comparing the result with
    // the source is therefore the only sign that this context has no translation. A translation
    // that happens to equal its source looks the same and also leads to the second lookup, which
    // again returns the source if "Strings" has no entry for it.
    const QString own = QCoreApplication::translate(context, source);
    // A static table's entry that borrows a string-table text is translated there.
    return own == QString::fromUtf8(source) ? QCoreApplication::translate("Strings", source) : own;
}

// Returns the untranslated source, for tables that store a const char* and translate when the text
// is shown. Storing a translated text there would freeze the language at the moment the table was
// built. The pointer refers to a string literal: the caller does not own it and may keep it for
// the life of the program. To display it, pass it through translated().
const char* utf8(int id)
{
    const auto& t = table();
    const auto it = t.find(id);
    // An unknown id gives an empty literal, not nullptr, so a stored pointer can be read as a
    // string without a check. This differs from Commands::find(), where the caller has to test the
    // result.
    return it == t.end() ? "" : it->second;
}

// Names a sort type for display, in the current language. Types count from 1, as in the command
// ids, where SortTypeFirst stands for type 1. The names are the same words as the second halves of
// the sort commands' prompts.
QString sortTypeText(int sortType)
{
    // Position in the array is the sort type minus one, so the order is part of the meaning:
    // general, case-sensitive, numeric, D-M-Y, M-D-Y, M-Y, H:M:S. It matches the order of the sort
    // entries in the command table, and the two have to change together. Listing the ids spares
    // the string ids from having to be consecutive.
    static const int ids[] = {SortGeneral, SortCaseSensitive, SortNumeric, SortDateDMY,
                              SortDateMDY, SortDateMY,  SortTimeHMS};
    // Guards the array access below. Type 8, the "no sort" value behind SortTypeLast, has no name
    // here and gives an empty string, as do 0 and negative values. The upper bound is the number
    // of array elements, so a new sort type needs a new element as well as a higher bound; raising
    // the bound alone would read past the end.
    if (sortType < 1 || sortType > 7)
        return QString();
    // For example, type 4 takes ids[3], which is SortDateDMY, and gives "По дате D-M-Y" when there
    // is no translation.
    return text(ids[sortType - 1]);
}

// Decorates a text for a list, so that an entry such as "- Все поля -" for AllFields stands out
// from ordinary entries like column titles.
QString listEntry(int id)
{
    // The dashes are added after translation and are not part of the translated text. For an
    // unknown id text() is empty, and just the dashes with two spaces between them remain.
    return QStringLiteral("- ") + text(id) + QStringLiteral(" -");
}

} // namespace Strings

namespace Strings {
// Fills a printf-like pattern from a list of texts; the caller turns numbers into text beforehand,
// so the placeholder's letter does not affect the output. %s, %d, %u, %c and %ld take the
// arguments in turn, %1 to %9 pick one by number, and %% gives a percent sign. With "Запись %d не
// добавлена." and the single argument "7" the result is "Запись 7 не добавлена." Inserted text is
// not scanned again, so a file name containing "%s" or "%1" comes out as it is. Missing arguments
// become empty text and surplus ones are ignored.
QString format(const QString& pattern, const QStringList& args)
{
    QString out;
    // Room for the pattern plus a guess for the arguments, which saves repeated growing. It is no
    // limit: the string still grows when the arguments are longer.
    out.reserve(pattern.size() + 64);
    // Index of the argument that the next sequential placeholder takes. Positional placeholders
    // neither use nor move it, so "%2 %s" with the arguments "a" and "b" gives "b a".
    int next = 0;
    // One pass from left to right over the pattern. A branch that consumes a placeholder advances
    // i by the characters after the percent sign, and the loop's own ++i steps over the last one.
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern.at(i);
        // Ordinary characters are copied, and so is a percent sign at the very end of the pattern.
        // The second test also guarantees that the character after the percent sign exists when it
        // is read below.
        if (c != u'%' || i + 1 >= pattern.size()) {
            out += c;
            continue;
        }
        const QChar n = pattern.at(i + 1);
        // A doubled percent sign is the way to write a literal one in front of a letter or digit
        // that would otherwise form a placeholder: "%%d" gives "%d" and takes no argument.
        if (n == u'%') {
            out += u'%';
            // Skips the second percent sign; otherwise it would be read as the start of another
            // placeholder, and "%%d" would consume an argument after all.
            ++i;
        } else if (n == u's' || n == u'd' || n == u'u' || n == u'c') {
            // The arguments go in by order of appearance, so a translation using %s and %d must
            // keep the order of the source. For example, the text for ExportDelimiterInField
            // expects the record, the column title and the delimiter in turn. A translation that
            // needs another word order can use %1, %2 and so on instead. The size test is needed
            // because at() must not be called with an index outside the list.
            out += next < args.size() ? args.at(next) : QString();
            // Moves on even when the argument was missing, so further placeholders come out empty
            // too.
            ++next;
            ++i;
        } else if (n >= u'1' && n <= u'9') {
            // Positional: %1 is the first argument wherever it stands.
            const int k = n.unicode() - u'1';
            // The digit has become an index from 0 to 8, so only the upper end needs a test. In
            // "Ячеек, укороченных до %2 символов: %1." the arguments "5" and "100" give "Ячеек,
            // укороченных до 100 символов: 5." The same argument may be used more than once.
            out += k < args.size() ? args.at(k) : QString();
            // Just one digit belongs to the placeholder: "%10" is the first argument followed by
            // "0". For the same reason a printf width does not work here, as "%5d" means the fifth
            // argument followed by the letter "d".
            ++i;
        } else if (n == u'l' && i + 2 < pattern.size() && pattern.at(i + 2) == u'd') {
            // "%ld" draws on the same sequence of arguments as "%d". The branch condition checks
            // that a third character exists before reading it, so a pattern ending in "%l" does
            // not reach past its end.
            out += next < args.size() ? args.at(next) : QString();
            ++next;
            // Two characters, "l" and "d", follow the percent sign here, one more than in the
            // other branches.
            i += 2;
        } else {
            // Anything else after a percent sign is no placeholder, so the sign itself is kept. i
            // is not moved, and the next character is handled in its own turn: in "100% %s" the
            // first sign and the space are copied and "%s" is still filled. "%0" and "%x" come out
            // unchanged.
            out += c;
        }
    }
    // An empty pattern, such as text() returns for an unknown id, gives an empty result whatever
    // the arguments are.
    return out;
}
} // namespace Strings
