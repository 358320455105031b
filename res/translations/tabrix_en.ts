<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="ru">
<context>
    <name>CAboutDlg</name>
    <message>
        <source>О программе</source>
        <translation>About</translation>
    </message>
    <message>
        <source>ОК</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>CAdvancedSortDlg</name>
    <message>
        <source>Расширенная сортировка</source>
        <translation>Advanced Sort</translation>
    </message>
    <message>
        <source>Первый ключ</source>
        <translation>First key</translation>
    </message>
    <message>
        <source>Второй ключ</source>
        <translation>Second key</translation>
    </message>
    <message>
        <source>Третий ключ</source>
        <translation>Third key</translation>
    </message>
    <message>
        <source>Реверс</source>
        <translation>Reverse</translation>
    </message>
    <message>
        <source>Сортировка</source>
        <translation>Sort</translation>
    </message>
    <message>
        <source>Закрыть</source>
        <translation>Close</translation>
    </message>
</context>
<context>
    <name>CColumnNameDlg</name>
    <message>
        <source>Наименование колонки:</source>
        <translation>Column name:</translation>
    </message>
    <message>
        <source>ОК</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Отмена</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>CExportDlg</name>
    <message>
        <source>Экспорт</source>
        <translation>Export</translation>
    </message>
    <message>
        <source>Поля</source>
        <translation>Fields</translation>
    </message>
    <message>
        <source>Все</source>
        <translation>All</translation>
    </message>
    <message>
        <source>Ни одного</source>
        <translation>None</translation>
    </message>
    <message>
        <source>Записи</source>
        <translation>Records</translation>
    </message>
    <message>
        <source>Выбранные</source>
        <translation>Selected</translation>
    </message>
    <message>
        <source>Отмена</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>CFieldEditDlg</name>
    <message>
        <source>ОК</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Отмена</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Пред.поле</source>
        <translation>Prev. field</translation>
    </message>
    <message>
        <source>След.поле</source>
        <translation>Next field</translation>
    </message>
    <message>
        <source>Пред.запись</source>
        <translation>Prev. record</translation>
    </message>
    <message>
        <source>След.запись</source>
        <translation>Next record</translation>
    </message>
</context>
<context>
    <name>CFilePropertiesDlg</name>
    <message>
        <source>ОК</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>CFilterOptionsDlg</name>
    <message>
        <source>Параметры фильтрации</source>
        <translation>Filter Options</translation>
    </message>
    <message>
        <source>Чувствительная к регистру</source>
        <translation>Case sensitive</translation>
    </message>
    <message>
        <source>В любом случае</source>
        <translation>Anywhere in the field</translation>
    </message>
    <message>
        <source>Всё слово</source>
        <translation>Whole word</translation>
    </message>
    <message>
        <source>Регулярное выражение</source>
        <translation>Regular expression</translation>
    </message>
</context>
<context>
    <name>CFindDlg</name>
    <message>
        <source>Поиск</source>
        <translation>Find</translation>
    </message>
    <message>
        <source>Чувствительный к регистру</source>
        <translation>Case sensitive</translation>
    </message>
    <message>
        <source>В любом случае</source>
        <translation>Anywhere in the field</translation>
    </message>
    <message>
        <source>Всё слово</source>
        <translation>Whole word</translation>
    </message>
    <message>
        <source>Сортированный поиск</source>
        <translation>Sorted search</translation>
    </message>
    <message>
        <source>Просмотр:</source>
        <translation>Find what:</translation>
    </message>
    <message>
        <source>Поле:</source>
        <translation>Field:</translation>
    </message>
    <message>
        <source>Закрыть</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>Регулярное выражение</source>
        <translation>Regular expression</translation>
    </message>
</context>
<context>
    <name>CGoToRecordDlg</name>
    <message>
        <source>Перейти к записи</source>
        <translation>Go to Record</translation>
    </message>
    <message>
        <source>Номер :</source>
        <translation>Number:</translation>
    </message>
</context>
<context>
    <name>CHeaderEditDlg</name>
    <message>
        <source>Правка заголовка</source>
        <translation>Edit Header</translation>
    </message>
    <message>
        <source>Добавить</source>
        <translation>Add</translation>
    </message>
    <message>
        <source>Переименовать</source>
        <translation>Rename</translation>
    </message>
    <message>
        <source>Дублировать</source>
        <translation>Duplicate</translation>
    </message>
    <message>
        <source>Удалить</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>Вверх</source>
        <translation>Up</translation>
    </message>
    <message>
        <source>Вниз</source>
        <translation>Down</translation>
    </message>
    <message>
        <source>Закрыть</source>
        <translation>Close</translation>
    </message>
</context>
<context>
    <name>CPrintOptionsDlg</name>
    <message>
        <source>Параметры печати</source>
        <translation>Print Options</translation>
    </message>
    <message>
        <source>Поля</source>
        <translation>Fields</translation>
    </message>
    <message>
        <source>Все</source>
        <translation>All</translation>
    </message>
    <message>
        <source>Ни одного</source>
        <translation>None</translation>
    </message>
    <message>
        <source>Записи</source>
        <translation>Records</translation>
    </message>
    <message>
        <source>Выбранные</source>
        <translation>Selected</translation>
    </message>
    <message>
        <source>Одна запись</source>
        <translation>One record per page</translation>
    </message>
    <message>
        <source>Номера строк</source>
        <translation>Line numbers</translation>
    </message>
    <message>
        <source>Сетка</source>
        <translation>Grid</translation>
    </message>
    <message>
        <source>Нет</source>
        <translation>None</translation>
    </message>
    <message>
        <source>Строки</source>
        <translation>Lines</translation>
    </message>
    <message>
        <source>Серый</source>
        <translation>Grey</translation>
    </message>
    <message>
        <source>Отступы</source>
        <translation>Margins</translation>
    </message>
    <message>
        <source>Верх (строк)</source>
        <translation>Top (lines)</translation>
    </message>
    <message>
        <source>Слева (символов)</source>
        <translation>Left (characters)</translation>
    </message>
    <message>
        <source>Низ (строк)</source>
        <translation>Bottom (lines)</translation>
    </message>
    <message>
        <source>Справа (символов)</source>
        <translation>Right (characters)</translation>
    </message>
</context>
<context>
    <name>CRecordEditDlg</name>
    <message>
        <source>Правка записи</source>
        <translation>Edit Record</translation>
    </message>
    <message>
        <source>ОК</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Отмена</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Применить</source>
        <translation>Apply</translation>
    </message>
    <message>
        <source>Сорт-вать</source>
        <translation>Re-sort</translation>
    </message>
    <message>
        <source>Предыдущая</source>
        <translation>Previous</translation>
    </message>
    <message>
        <source>Следующая</source>
        <translation>Next</translation>
    </message>
</context>
<context>
    <name>CReplaceConfirmDlg</name>
    <message>
        <source>Искать:</source>
        <translation>Find what:</translation>
    </message>
    <message>
        <source>Заменить:</source>
        <translation>Replace with:</translation>
    </message>
    <message>
        <source>Замена</source>
        <translation>Replace</translation>
    </message>
    <message>
        <source>Заменить все</source>
        <translation>Replace All</translation>
    </message>
    <message>
        <source>Пропустить</source>
        <translation>Skip</translation>
    </message>
    <message>
        <source>Пропустить поле</source>
        <translation>Skip Field</translation>
    </message>
    <message>
        <source>Отмена</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>CReplaceDlg</name>
    <message>
        <source>Замена</source>
        <translation>Replace</translation>
    </message>
    <message>
        <source>Чувствительный к регистру</source>
        <translation>Case sensitive</translation>
    </message>
    <message>
        <source>Всё слово</source>
        <translation>Whole word</translation>
    </message>
    <message>
        <source>Использовать образец поиска</source>
        <translation>Use search pattern</translation>
    </message>
    <message>
        <source>Только отмеченные блоки</source>
        <translation>Selected records only</translation>
    </message>
    <message>
        <source>Искать:</source>
        <translation>Find what:</translation>
    </message>
    <message>
        <source>Заменить на:</source>
        <translation>Replace with:</translation>
    </message>
    <message>
        <source>Поле:</source>
        <translation>Field:</translation>
    </message>
    <message>
        <source>Поиск</source>
        <translation>Find</translation>
    </message>
    <message>
        <source>Закрыть</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>Простой текст</source>
        <translation>Plain text</translation>
    </message>
    <message>
        <source>Регулярное выражение</source>
        <translation>Regular expression</translation>
    </message>
</context>
<context>
    <name>CReportDlg</name>
    <message>
        <source>Отчет</source>
        <translation>Report</translation>
    </message>
    <message>
        <source>Поле</source>
        <translation>Field</translation>
    </message>
    <message>
        <source>Оператор</source>
        <translation>Operator</translation>
    </message>
    <message>
        <source>Текстовые</source>
        <translation>Text</translation>
    </message>
    <message>
        <source>Сравнения</source>
        <translation>Comparison</translation>
    </message>
    <message>
        <source>И</source>
        <translation>AND</translation>
    </message>
    <message>
        <source>ИЛИ</source>
        <translation>OR</translation>
    </message>
</context>
<context>
    <name>CWindowListDlg</name>
    <message>
        <source>ОК</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Отмена</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>Commands</name>
    <message>
        <source>Создать новый документ
Новый (Ctrl+N)</source>
        <translation>Create a new document
New (Ctrl+N)</translation>
    </message>
    <message>
        <source>Открыть существующий документ
Открыть (Ctrl+O)</source>
        <translation>Open an existing document
Open (Ctrl+O)</translation>
    </message>
    <message>
        <source>Закрыть активный документ
Закрыть</source>
        <translation>Close the active document
Close</translation>
    </message>
    <message>
        <source>Сохранить активный документ
Сохранить (Ctrl+S)</source>
        <translation>Save the active document
Save (Ctrl+S)</translation>
    </message>
    <message>
        <source>Сохранить активный документ под новым именем
Сохранить как</source>
        <translation>Save the active document under a new name
Save As</translation>
    </message>
    <message>
        <source>Изменить параметры печати
Настройки печати</source>
        <translation>Change the printing settings
Page Setup</translation>
    </message>
    <message>
        <source>Печать активного документа
Печать (Ctrl+P)</source>
        <translation>Print the active document
Print (Ctrl+P)</translation>
    </message>
    <message>
        <source>Показать страницы целиком
Предпросмотр печати</source>
        <translation>Show whole pages
Print Preview</translation>
    </message>
    <message>
        <source>Открыть этот документ
Последние файлы</source>
        <translation>Open this document
Recent Files</translation>
    </message>
    <message>
        <source>Копирование выделенного фрагмента в буфер обмена
Копировать</source>
        <translation>Copy the selection to the clipboard
Copy</translation>
    </message>
    <message>
        <source>Вставка содержимого буфера обмена
Вставить</source>
        <translation>Insert the clipboard contents
Paste</translation>
    </message>
    <message>
        <source>Упорядочить значки окон
Упорядочить значки</source>
        <translation>Arrange the window icons
Arrange Icons</translation>
    </message>
    <message>
        <source>Расположить окна каскадом
Каскадом</source>
        <translation>Arrange the windows so they overlap
Cascade</translation>
    </message>
    <message>
        <source>Расположить окна черепицей по горизонтали
Черепицей по горизонтали</source>
        <translation>Arrange the windows as horizontal tiles
Tile Horizontally</translation>
    </message>
    <message>
        <source>Расположить окна черепицей по вертикали
Черепицей по вертикали</source>
        <translation>Arrange the windows as vertical tiles
Tile Vertically</translation>
    </message>
    <message>
        <source>Показать сведения о программе
О программе</source>
        <translation>Show information about the program
About</translation>
    </message>
    <message>
        <source>Выйти из программы
Выход</source>
        <translation>Quit the program
Exit</translation>
    </message>
    <message>
        <source>Поиск записи (Alt+S)
Поиск (Alt+S)</source>
        <translation>Find a record (Alt+S)
Find (Alt+S)</translation>
    </message>
    <message>
        <source>Искать следующий (F3)
Искать следующий (F3)</source>
        <translation>Find next (F3)
Find Next (F3)</translation>
    </message>
    <message>
        <source>Выравнять
Выравнять</source>
        <translation>Align
Align</translation>
    </message>
    <message>
        <source>Добавить данные в файл
Импорт</source>
        <translation>Add data from a file
Import</translation>
    </message>
    <message>
        <source>Экспорт данных в файл
Экспорт</source>
        <translation>Export data to a file
Export</translation>
    </message>
    <message>
        <source>Расширенная сортировка
Расширенная сортировка</source>
        <translation>Advanced sort
Advanced Sort</translation>
    </message>
    <message>
        <source>Удалить запись(и) (Del)
Удалить (Del)</source>
        <translation>Delete record(s) (Del)
Delete (Del)</translation>
    </message>
    <message>
        <source>Правка записи (Enter)
Правка (Enter)</source>
        <translation>Edit record (Enter)
Edit (Enter)</translation>
    </message>
    <message>
        <source>Новая запись (Ins)
Новая (Ins)</source>
        <translation>New record (Ins)
New (Ins)</translation>
    </message>
    <message>
        <source>Слева
Слева</source>
        <translation>Left
Left</translation>
    </message>
    <message>
        <source>Дублировать запись (Alt+D)
Дублировать (Alt+D)</source>
        <translation>Duplicate record (Alt+D)
Duplicate (Alt+D)</translation>
    </message>
    <message>
        <source>Параметры печати
Параметры печати</source>
        <translation>Print options
Print Options</translation>
    </message>
    <message>
        <source>Правка заголовка
Правка заголовка</source>
        <translation>Edit header
Edit Header</translation>
    </message>
    <message>
        <source>Разделительные знаки
Разделительные знаки</source>
        <translation>Delimiters
Delimiters</translation>
    </message>
    <message>
        <source>Отчёт по условиям
Отчёт</source>
        <translation>Report by conditions
Report</translation>
    </message>
    <message>
        <source>Следующая выбранная запись (F9)
Следующая выбранная запись (F9)</source>
        <translation>Next selected record (F9)
Next Selected Record (F9)</translation>
    </message>
    <message>
        <source>Инвертировать выделение
Инвертировать выделение</source>
        <translation>Invert selection
Invert Selection</translation>
    </message>
    <message>
        <source>Предпочтения
Предпочтения</source>
        <translation>Preferences
Preferences</translation>
    </message>
    <message>
        <source>Пересортировка
Пересортировка</source>
        <translation>Sort again
Resort</translation>
    </message>
    <message>
        <source>Без сортировки
Без сортировки</source>
        <translation>No sort
No Sort</translation>
    </message>
    <message>
        <source>Точный
Точный</source>
        <translation>Exact size
Exact Size</translation>
    </message>
    <message>
        <source>Заново открыть активный документ
Открыть заново</source>
        <translation>Open the active document again
Reopen</translation>
    </message>
    <message>
        <source>Открыть документ заново в кодировке UTF-8
UTF-8</source>
        <translation>Reopen the document in the UTF-8 encoding
UTF-8</translation>
    </message>
    <message>
        <source>Открыть документ заново в кодировке windows-1251
windows-1251</source>
        <translation>Reopen the document in the windows-1251 encoding
windows-1251</translation>
    </message>
    <message>
        <source>Открыть документ заново в кодировке KOI8-R
KOI8-R</source>
        <translation>Reopen the document in the KOI8-R encoding
KOI8-R</translation>
    </message>
    <message>
        <source>Открыть документ заново в кодировке IBM866
IBM866</source>
        <translation>Reopen the document in the IBM866 encoding
IBM866</translation>
    </message>
    <message>
        <source>Открыть документ заново в кодировке windows-1252
windows-1252</source>
        <translation>Reopen the document in the windows-1252 encoding
windows-1252</translation>
    </message>
    <message>
        <source>Открыть документ заново в кодировке ISO-8859-5
ISO-8859-5</source>
        <translation>Reopen the document in the ISO-8859-5 encoding
ISO-8859-5</translation>
    </message>
    <message>
        <source>Открыть документ заново в кодировке ISO-8859-2
ISO-8859-2</source>
        <translation>Reopen the document in the ISO-8859-2 encoding
ISO-8859-2</translation>
    </message>
    <message>
        <source>Открыть документ заново в кодировке ISO-8859-3
ISO-8859-3</source>
        <translation>Reopen the document in the ISO-8859-3 encoding
ISO-8859-3</translation>
    </message>
    <message>
        <source>Открыть документ заново в кодировке ISO-8859-4
ISO-8859-4</source>
        <translation>Reopen the document in the ISO-8859-4 encoding
ISO-8859-4</translation>
    </message>
    <message>
        <source>Открыть документ заново в кодировке ISO-8859-6
ISO-8859-6</source>
        <translation>Reopen the document in the ISO-8859-6 encoding
ISO-8859-6</translation>
    </message>
    <message>
        <source>Открыть документ заново в кодировке ISO-8859-7
ISO-8859-7</source>
        <translation>Reopen the document in the ISO-8859-7 encoding
ISO-8859-7</translation>
    </message>
    <message>
        <source>Открыть документ заново в кодировке ISO-8859-8
ISO-8859-8</source>
        <translation>Reopen the document in the ISO-8859-8 encoding
ISO-8859-8</translation>
    </message>
    <message>
        <source>Открыть документ заново в кодировке ISO-8859-9
ISO-8859-9</source>
        <translation>Reopen the document in the ISO-8859-9 encoding
ISO-8859-9</translation>
    </message>
    <message>
        <source>Открыть документ заново в кодировке ISO-8859-10
ISO-8859-10</source>
        <translation>Reopen the document in the ISO-8859-10 encoding
ISO-8859-10</translation>
    </message>
    <message>
        <source>Открыть документ заново в кодировке ISO-8859-13
ISO-8859-13</source>
        <translation>Reopen the document in the ISO-8859-13 encoding
ISO-8859-13</translation>
    </message>
    <message>
        <source>Открыть документ заново в кодировке ISO-8859-14
ISO-8859-14</source>
        <translation>Reopen the document in the ISO-8859-14 encoding
ISO-8859-14</translation>
    </message>
    <message>
        <source>Открыть документ заново в кодировке ISO-8859-15
ISO-8859-15</source>
        <translation>Reopen the document in the ISO-8859-15 encoding
ISO-8859-15</translation>
    </message>
    <message>
        <source>Открыть документ заново в кодировке UTF-16LE
UTF-16LE</source>
        <translation>Reopen the document in the UTF-16LE encoding
UTF-16LE</translation>
    </message>
    <message>
        <source>Открыть документ заново в кодировке UTF-16BE
UTF-16BE</source>
        <translation>Reopen the document in the UTF-16BE encoding
UTF-16BE</translation>
    </message>
    <message>
        <source>Распознавать кодировку и разделители при открытии файла
Распознавать</source>
        <translation>Detect the encoding and delimiters when opening a file
Detect</translation>
    </message>
    <message>
        <source>Добавить запись (Alt+A)
Добавить (Alt+A)</source>
        <translation>Add record (Alt+A)
Add (Alt+A)</translation>
    </message>
    <message>
        <source>Править поле в списке
Править поле в списке</source>
        <translation>Edit the field in the list
Edit Field in List</translation>
    </message>
    <message>
        <source>Новый документ из выбранных записей
Новый документ из выбранного</source>
        <translation>New document from the selected records
New Document from Selection</translation>
    </message>
    <message>
        <source>Следующий документ (Ctrl+F6)
Следующий документ</source>
        <translation>Next document (Ctrl+F6)
Next Document</translation>
    </message>
    <message>
        <source>Точный размер колонки
Точный размер колонки</source>
        <translation>Column width to fit the data
Fit Column Width</translation>
    </message>
    <message>
        <source>Сохранить все документы
Сохранить все</source>
        <translation>Save all documents
Save All</translation>
    </message>
    <message>
        <source>Фильтр
Фильтр</source>
        <translation>Filter
Filter</translation>
    </message>
    <message>
        <source>Параметры фильтра
Параметры фильтра</source>
        <translation>Filter options
Filter Options</translation>
    </message>
    <message>
        <source>Переименовать колонку
Переименовать колонку</source>
        <translation>Rename column
Rename Column</translation>
    </message>
    <message>
        <source>Добавить колонку
Добавить колонку</source>
        <translation>Add column
Add Column</translation>
    </message>
    <message>
        <source>Удалить колонку
Удалить колонку</source>
        <translation>Delete column
Delete Column</translation>
    </message>
    <message>
        <source>Дублировать колонку
Дублировать колонку</source>
        <translation>Duplicate column
Duplicate Column</translation>
    </message>
    <message>
        <source>Размер колонки по названию
Размер колонки по названию</source>
        <translation>Column width to fit the title
Fit Column to Title</translation>
    </message>
    <message>
        <source>Замена текста
Замена</source>
        <translation>Replace text
Replace</translation>
    </message>
    <message>
        <source>Перейти к записи (Alt+G)
Перейти к записи (Alt+G)</source>
        <translation>Go to record (Alt+G)
Go to Record (Alt+G)</translation>
    </message>
    <message>
        <source>Переместить запись вверх
Переместить запись вверх</source>
        <translation>Move record up
Move Record Up</translation>
    </message>
    <message>
        <source>Переместить запись вниз
Переместить запись вниз</source>
        <translation>Move record down
Move Record Down</translation>
    </message>
    <message>
        <source>Правка поля в окне
Правка поля в окне</source>
        <translation>Edit the field in a window
Edit Field in Window</translation>
    </message>
    <message>
        <source>Сортировка: общая
Общая</source>
        <translation>Sort: general
General</translation>
    </message>
    <message>
        <source>Сортировка: чувствительная к регистру
Чувствительная к регистру</source>
        <translation>Sort: case sensitive
Case Sensitive</translation>
    </message>
    <message>
        <source>Сортировка: по номеру
По номеру</source>
        <translation>Sort: numeric
Numeric</translation>
    </message>
    <message>
        <source>Сортировка: по дате D-M-Y
По дате D-M-Y</source>
        <translation>Sort: by date D-M-Y
Date D-M-Y</translation>
    </message>
    <message>
        <source>Сортировка: по дате M-D-Y
По дате M-D-Y</source>
        <translation>Sort: by date M-D-Y
Date M-D-Y</translation>
    </message>
    <message>
        <source>Сортировка: по дате M-Y
По дате M-Y</source>
        <translation>Sort: by date M-Y
Date M-Y</translation>
    </message>
    <message>
        <source>Сортировка: по времени H:M:S
По времени H:M:S</source>
        <translation>Sort: by time H:M:S
Time H:M:S</translation>
    </message>
    <message>
        <source>Не выполнять сортировку по колонке
Не выполнять</source>
        <translation>Do not sort by this column
Do Not Sort</translation>
    </message>
    <message>
        <source>Помощь по сортировке
Помощь по сортировке</source>
        <translation>Sorting help
Sorting Help</translation>
    </message>
    <message>
        <source>Закрыть все документы
Закрыть всё</source>
        <translation>Close all documents
Close All</translation>
    </message>
    <message>
        <source>Свойства файла
Свойства файла</source>
        <translation>File properties
File Properties</translation>
    </message>
    <message>
        <source>Открыть файл, выбрав кодировку и разделители по его первым строкам
Открыть с параметрами</source>
        <translation>Open a file with the encoding and separators chosen from its first lines
Open with Options</translation>
    </message>
</context>
<context>
    <name>DialogParts</name>
    <message>
        <source>ОК</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Отмена</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>Menus</name>
    <message>
        <source>&amp;Файл</source>
        <translation>&amp;File</translation>
    </message>
    <message>
        <source>Новый	Ctrl+N</source>
        <translation>New	Ctrl+N</translation>
    </message>
    <message>
        <source>Открыть...	Ctrl+O</source>
        <translation>Open...	Ctrl+O</translation>
    </message>
    <message>
        <source>Открыть заново</source>
        <translation>Reopen</translation>
    </message>
    <message>
        <source>Сохранить	Ctrl+S</source>
        <translation>Save	Ctrl+S</translation>
    </message>
    <message>
        <source>Сохранить как...</source>
        <translation>Save As...</translation>
    </message>
    <message>
        <source>Сохранить все</source>
        <translation>Save All</translation>
    </message>
    <message>
        <source>Закрыть</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>Закрыть всё</source>
        <translation>Close All</translation>
    </message>
    <message>
        <source>Свойства...</source>
        <translation>Properties...</translation>
    </message>
    <message>
        <source>Импорт...</source>
        <translation>Import...</translation>
    </message>
    <message>
        <source>Экспорт...</source>
        <translation>Export...</translation>
    </message>
    <message>
        <source>Параметры печати...</source>
        <translation>Print Options...</translation>
    </message>
    <message>
        <source>Настройки печати...</source>
        <translation>Page Setup...</translation>
    </message>
    <message>
        <source>Предпросмотр печати</source>
        <translation>Print Preview</translation>
    </message>
    <message>
        <source>Печать...	Ctrl+P</source>
        <translation>Print...	Ctrl+P</translation>
    </message>
    <message>
        <source>Последние файлы</source>
        <translation>Recent Files</translation>
    </message>
    <message>
        <source>Выход</source>
        <translation>Exit</translation>
    </message>
    <message>
        <source>Правка</source>
        <translation>Edit</translation>
    </message>
    <message>
        <source>Править запись	Enter</source>
        <translation>Edit Record	Enter</translation>
    </message>
    <message>
        <source>Дублировать запись	Alt+D</source>
        <translation>Duplicate Record	Alt+D</translation>
    </message>
    <message>
        <source>Удалить запись(и)	Del</source>
        <translation>Delete Record(s)	Del</translation>
    </message>
    <message>
        <source>Новая запись	Ins</source>
        <translation>New Record	Ins</translation>
    </message>
    <message>
        <source>Добавить запись	Alt+A</source>
        <translation>Add Record	Alt+A</translation>
    </message>
    <message>
        <source>Копировать запись(и)	Ctrl+Ins</source>
        <translation>Copy Record(s)	Ctrl+Ins</translation>
    </message>
    <message>
        <source>Вставить запись(и)	Shift-Ins</source>
        <translation>Paste Record(s)	Shift-Ins</translation>
    </message>
    <message>
        <source>Переместить запись вверх	Alt+Up</source>
        <translation>Move Record Up	Alt+Up</translation>
    </message>
    <message>
        <source>Переместить запись вниз	Alt+Down</source>
        <translation>Move Record Down	Alt+Down</translation>
    </message>
    <message>
        <source>Поиск</source>
        <translation>Search</translation>
    </message>
    <message>
        <source>Поиск...	Alt+S, Ctrl+F</source>
        <translation>Find...	Alt+S, Ctrl+F</translation>
    </message>
    <message>
        <source>Искать следующий 	F3</source>
        <translation>Find Next	F3</translation>
    </message>
    <message>
        <source>Замена...</source>
        <translation>Replace...</translation>
    </message>
    <message>
        <source>Расширенная сортировка...</source>
        <translation>Advanced Sort...</translation>
    </message>
    <message>
        <source>Пересортировка</source>
        <translation>Resort</translation>
    </message>
    <message>
        <source>Без сортировки</source>
        <translation>No Sort</translation>
    </message>
    <message>
        <source>Помощь по сортировке...</source>
        <translation>Sorting Help...</translation>
    </message>
    <message>
        <source>Перейти к записи...	Alt+G, Ctrl+G</source>
        <translation>Go to Record...	Alt+G, Ctrl+G</translation>
    </message>
    <message>
        <source>Таблица</source>
        <translation>Table</translation>
    </message>
    <message>
        <source>Точный размер</source>
        <translation>Exact Size</translation>
    </message>
    <message>
        <source>Выровнять</source>
        <translation>Align</translation>
    </message>
    <message>
        <source>По левому краю</source>
        <translation>Align Left</translation>
    </message>
    <message>
        <source>Фильтр</source>
        <translation>Filter</translation>
    </message>
    <message>
        <source>Параметры фильтра...</source>
        <translation>Filter Options...</translation>
    </message>
    <message>
        <source>Отчёт...</source>
        <translation>Report...</translation>
    </message>
    <message>
        <source>Следующая выбранная запись	F9</source>
        <translation>Next Selected Record	F9</translation>
    </message>
    <message>
        <source>Инвертировать выделение</source>
        <translation>Invert Selection</translation>
    </message>
    <message>
        <source>Новый документ из выбранного</source>
        <translation>New Document from Selection</translation>
    </message>
    <message>
        <source>Правка заголовка...</source>
        <translation>Edit Header...</translation>
    </message>
    <message>
        <source>Печатать</source>
        <translation>Options</translation>
    </message>
    <message>
        <source>Предпочтения...</source>
        <translation>Preferences...</translation>
    </message>
    <message>
        <source>Разделит.знаки...</source>
        <translation>Delimiters...</translation>
    </message>
    <message>
        <source>Окно</source>
        <translation>Window</translation>
    </message>
    <message>
        <source>Каскадом</source>
        <translation>Cascade</translation>
    </message>
    <message>
        <source>Черепицей по горизонтали</source>
        <translation>Tile Horizontally</translation>
    </message>
    <message>
        <source>Черепицей по вертикали</source>
        <translation>Tile Vertically</translation>
    </message>
    <message>
        <source>Упорядочить значки</source>
        <translation>Arrange Icons</translation>
    </message>
    <message>
        <source>Следующий документ 	Ctrl-F6</source>
        <translation>Next Document	Ctrl-F6</translation>
    </message>
    <message>
        <source>Помощь</source>
        <translation>Help</translation>
    </message>
    <message>
        <source>О программе...</source>
        <translation>About...</translation>
    </message>
    <message>
        <source>Правка поля - в списке</source>
        <translation>Edit Field in List</translation>
    </message>
    <message>
        <source>Правка поля - в окне</source>
        <translation>Edit Field in Window</translation>
    </message>
    <message>
        <source>Вставить запись(и)	Shift+Ins</source>
        <translation>Paste Record(s)	Shift+Ins</translation>
    </message>
    <message>
        <source>Колонка</source>
        <translation>Column</translation>
    </message>
    <message>
        <source>Сортировка</source>
        <translation>Sort</translation>
    </message>
    <message>
        <source>Ширина колонки: по данным</source>
        <translation>Column Width: Fit Data</translation>
    </message>
    <message>
        <source>Ширина колонки: по первым символам</source>
        <translation>Column Width: Fit Title</translation>
    </message>
    <message>
        <source>Добавить колонку</source>
        <translation>Add Column</translation>
    </message>
    <message>
        <source>Переименовать колонку</source>
        <translation>Rename Column</translation>
    </message>
    <message>
        <source>Дублировать колонку</source>
        <translation>Duplicate Column</translation>
    </message>
    <message>
        <source>Удалить колонку</source>
        <translation>Delete Column</translation>
    </message>
    <message>
        <source>Открыть с параметрами...</source>
        <translation>Open with Options...</translation>
    </message>
</context>
<context>
    <name>SortCommands</name>
    <message>
        <source>Сортировка</source>
        <translation>Sort</translation>
    </message>
</context>
<context>
    <name>Strings</name>
    <message>
        <source>Новый</source>
        <translation>New</translation>
    </message>
    <message>
        <source>Нет</source>
        <translation>None</translation>
    </message>
    <message>
        <source>Равный</source>
        <translation>Equal</translation>
    </message>
    <message>
        <source>Не равный</source>
        <translation>Not equal</translation>
    </message>
    <message>
        <source>Включён</source>
        <translation>Contains</translation>
    </message>
    <message>
        <source>Не включён</source>
        <translation>Does not contain</translation>
    </message>
    <message>
        <source>Правка записи</source>
        <translation>Edit record</translation>
    </message>
    <message>
        <source>Правка новой записи</source>
        <translation>Edit new record</translation>
    </message>
    <message>
        <source>Запись не добавлена.</source>
        <translation>The record was not added.</translation>
    </message>
    <message>
        <source>Ошибка</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>Все поля</source>
        <translation>All fields</translation>
    </message>
    <message>
        <source>Добавить</source>
        <translation>Add</translation>
    </message>
    <message>
        <source>Переименовать</source>
        <translation>Rename</translation>
    </message>
    <message>
        <source>Удалить</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>Дублировать</source>
        <translation>Duplicate</translation>
    </message>
    <message>
        <source>Колонка</source>
        <translation>Column</translation>
    </message>
    <message>
        <source>Замена</source>
        <translation>Replace</translation>
    </message>
    <message>
        <source>Образец не верен.</source>
        <translation>The pattern is not valid.</translation>
    </message>
    <message>
        <source>Помощь поиска по образцу</source>
        <translation>Pattern search help</translation>
    </message>
    <message>
        <source>Начало поля</source>
        <translation>Start of field</translation>
    </message>
    <message>
        <source>Конец поля</source>
        <translation>End of field</translation>
    </message>
    <message>
        <source>Целое поле</source>
        <translation>Whole field</translation>
    </message>
    <message>
        <source>ВНИМАНИЕ! Фильтр активирован.</source>
        <translation>WARNING! A filter is active.</translation>
    </message>
    <message>
        <source>Всё равно сохранить?</source>
        <translation>Save anyway?</translation>
    </message>
    <message>
        <source>Замена - Запись n.</source>
        <translation>Replace - Record n.</translation>
    </message>
    <message>
        <source>Образец</source>
        <translation>Pattern</translation>
    </message>
    <message>
        <source>Ошибка памяти!</source>
        <translation>Out of memory!</translation>
    </message>
    <message>
        <source>Запись %d не добавлена.</source>
        <translation>Record %d was not added.</translation>
    </message>
    <message>
        <source>Ошибка вставки!</source>
        <translation>Paste failed!</translation>
    </message>
    <message>
        <source>Файл %s : Пустой файл!</source>
        <translation>File %s: the file is empty!</translation>
    </message>
    <message>
        <source>%s  :  Слишком много колонок! (%d, max. %d)</source>
        <translation>%s: Too many columns! (%d, max. %d)</translation>
    </message>
    <message>
        <source>Конец файла</source>
        <translation>End of file</translation>
    </message>
    <message>
        <source>Поиск</source>
        <translation>Find</translation>
    </message>
    <message>
        <source>Запись(и) добавлена</source>
        <translation>Record(s) added</translation>
    </message>
    <message>
        <source>Импорт</source>
        <translation>Import</translation>
    </message>
    <message>
        <source>Запись(и)</source>
        <translation>Record(s)</translation>
    </message>
    <message>
        <source>Файл %s уже существует. Перезаписать?</source>
        <translation>The file %s already exists. Overwrite it?</translation>
    </message>
    <message>
        <source>Экспорт</source>
        <translation>Export</translation>
    </message>
    <message>
        <source>Ошибка создания нового документа</source>
        <translation>Could not create a new document</translation>
    </message>
    <message>
        <source>Ошибка добавления записи</source>
        <translation>Could not add the record</translation>
    </message>
    <message>
        <source>Записи не найдены.</source>
        <translation>No records found.</translation>
    </message>
    <message>
        <source>Отчет</source>
        <translation>Report</translation>
    </message>
    <message>
        <source>Страница</source>
        <translation>Page</translation>
    </message>
    <message>
        <source>Запись</source>
        <translation>Record</translation>
    </message>
    <message>
        <source>Копирование в Буфер : Слишком много выбранных записей! (max. 500)</source>
        <translation>Copy to Clipboard: Too many records selected! (max. 500)</translation>
    </message>
    <message>
        <source>Ошибка буфера</source>
        <translation>Clipboard error</translation>
    </message>
    <message>
        <source>Общая</source>
        <translation>General</translation>
    </message>
    <message>
        <source>Чувствительная к регистру</source>
        <translation>Case sensitive</translation>
    </message>
    <message>
        <source>По номеру</source>
        <translation>Numeric</translation>
    </message>
    <message>
        <source>По дате D-M-Y</source>
        <translation>Date D-M-Y</translation>
    </message>
    <message>
        <source>По дате M-D-Y</source>
        <translation>Date M-D-Y</translation>
    </message>
    <message>
        <source>По времени H:M:S</source>
        <translation>Time H:M:S</translation>
    </message>
    <message>
        <source>Больше</source>
        <translation>Greater than</translation>
    </message>
    <message>
        <source>Больше или равно</source>
        <translation>Greater than or equal</translation>
    </message>
    <message>
        <source>Меньше</source>
        <translation>Less than</translation>
    </message>
    <message>
        <source>Меньше или равно</source>
        <translation>Less than or equal</translation>
    </message>
    <message>
        <source>Кликнуть для сортировки</source>
        <translation>Click to sort</translation>
    </message>
    <message>
        <source>По дате M-Y</source>
        <translation>Date M-Y</translation>
    </message>
    <message>
        <source>Клик по заголовку колонки!

Левая кнопка  	: Простая сортировка
Правая кнопка	: Расширенная сортировка
Нажать CTRL 	: Добавить/удалить сортировку</source>
        <translation>Click a column title!

Left button  	: Simple sort
Right button	: Advanced sort
Hold CTRL 	: Add/remove a sort key</translation>
    </message>
    <message>
        <source>Помощь по сортировке</source>
        <translation>Sorting Help</translation>
    </message>
    <message>
        <source>Строка %d - Слишком много символов. Обрезать!

%s</source>
        <translation>Line %d - Too many characters. Truncate!

%s</translation>
    </message>
    <message>
        <source>Лист Excel вмещает не более %d записей, а экспортировать нужно %d. Файл не создан: выберите меньше записей или другой формат.</source>
        <translation>An Excel sheet holds at most %d records, but %d are to be exported. No file was created: select fewer records or another format.</translation>
    </message>
    <message>
        <source>Экспорт выполнен, но часть текста изменена.
Ячеек, укороченных до 255 символов: %d.
Символов, которых нет в кодировке листа, заменено знаком «?»: %d.</source>
        <translation>The export is done, but some text was changed.
Cells shortened to 255 characters: %d.
Characters the sheet&apos;s encoding cannot hold, replaced with &quot;?&quot;: %d.</translation>
    </message>
    <message>
        <source>В заголовке файла %s колонок: %d, а в таблице: %d.
Поля будут разложены по колонкам таблицы по порядку. Импортировать?</source>
        <translation>The header of the file %s has %d columns, the table has %d.
The fields will go into the table&apos;s columns in order. Import?</translation>
    </message>
    <message>
        <source>Предпросмотр подготовит сразу все страницы (%d), это может занять много времени. Продолжить?</source>
        <translation>The preview prepares all pages (%d) at once; this may take a long time. Continue?</translation>
    </message>
    <message>
        <source>Поля страницы задаются целыми числами от 0 до 99.</source>
        <translation>Page margins are whole numbers from 0 to 99.</translation>
    </message>
    <message>
        <source>Запись %d, колонка «%s»: поле содержит разделитель данных «%c», а символ кавычек не задан. Такой файл не прочитается с теми же колонками.

Всё равно экспортировать?</source>
        <translation>Record %d, column &quot;%s&quot;: the field contains the data delimiter &quot;%c&quot; and no quote character is set. Such a file will not read back with the same columns.

Export anyway?</translation>
    </message>
    <message>
        <source>Заголовок колонки «%s» содержит разделитель данных «%c», а символ кавычек не задан. Такой файл не прочитается с теми же колонками.

Всё равно экспортировать?</source>
        <translation>The column title &quot;%s&quot; contains the data delimiter &quot;%c&quot; and no quote character is set. Such a file will not read back with the same columns.

Export anyway?</translation>
    </message>
    <message>
        <source>Tabrix</source>
        <translation>Tabrix</translation>
    </message>
    <message>
        <source>Готово</source>
        <translation>Ready</translation>
    </message>
    <message>
        <source>Сохранить изменения %1?</source>
        <translation>Save changes to %1?</translation>
    </message>
    <message>
        <source>Введите целое число.</source>
        <translation>Enter a whole number.</translation>
    </message>
    <message>
        <source>Введите целое число от %1 до %2.</source>
        <translation>Enter a whole number from %1 to %2.</translation>
    </message>
    <message>
        <source>Сохранить как</source>
        <translation>Save As</translation>
    </message>
    <message>
        <source>CSV  Files (*.CSV)</source>
        <translation>CSV Files (*.CSV)</translation>
    </message>
    <message>
        <source>Vandrel Tabrix
Vandrel Tabrix
Tabrix
CSV  Files (*.CSV)
.CSV

CSV.Document
CSV Document</source>
        <translation>Vandrel Tabrix
Vandrel Tabrix
Tabrix
CSV Files (*.CSV)
.CSV

CSV.Document
CSV Document</translation>
    </message>
    <message>
        <source>Открыть</source>
        <translation>Open</translation>
    </message>
    <message>
        <source>Все файлы (*)</source>
        <translation>All Files (*)</translation>
    </message>
    <message>
        <source>Другие окна...</source>
        <translation>More Windows...</translation>
    </message>
    <message>
        <source>Запись %d: поле содержит разделитель данных «%c», а символ кавычек не задан. Такой файл не прочитается с теми же колонками.

Всё равно сохранить?</source>
        <translation>Record %d: the field contains the data delimiter &quot;%c&quot; and no quote character is set. Such a file will not read back with the same columns.

Save anyway?</translation>
    </message>
    <message>
        <source>Колонка %d «%s»: заголовок содержит разделитель данных «%c» или перенос строки, а символ кавычек не задан. Такой файл не прочитается с теми же колонками.

Всё равно сохранить?</source>
        <translation>Column %d &quot;%s&quot;: the title contains the data delimiter &quot;%c&quot; or a line break and no quote character is set. Such a file will not read back with the same columns.

Save anyway?</translation>
    </message>
    <message>
        <source>Единственная колонка без заголовка: строка заголовка будет пустой, а символ кавычек не задан. Такой файл не прочитается с теми же колонками.

Всё равно сохранить?</source>
        <translation>The only column has no title: the header line would be empty and no quote character is set. Such a file will not read back with the same columns.

Save anyway?</translation>
    </message>
    <message>
        <source>Выбор окна</source>
        <translation>Select Window</translation>
    </message>
    <message>
        <source>Символ «%s» нельзя записать в кодировке %s.</source>
        <translation>The character &quot;%s&quot; cannot be written in the %s encoding.</translation>
    </message>
    <message>
        <source>Строка %d: кавычка не закрыта до конца файла или в пределах 10000 строк (1 МБ). Строка прочитана как есть, без продолжения на следующих строках.</source>
        <translation>Line %d: a quote is not closed before the end of the file or within 10000 lines (1 MB). The line was read as it is, without continuing on the following lines.</translation>
    </message>
    <message>
        <source>Файл %s похож не на текст, а на двоичный файл (в начале есть нулевые или управляющие байты).

Всё равно открыть его как таблицу?</source>
        <translation>The file %s looks like a binary file, not text (it starts with null or control bytes).

Open it as a table anyway?</translation>
    </message>
    <message>
        <source>Файл %s изменён на диске другой программой после загрузки или последнего сохранения.

Перезаписать его?</source>
        <translation>The file %s was changed on disk by another program after it was loaded or last saved.

Overwrite it?</translation>
    </message>
    <message>
        <source>Файл %s изменён на диске другой программой.

Загрузить его заново?</source>
        <translation>The file %s was changed on disk by another program.

Load it again?</translation>
    </message>
    <message>
        <source>Файл %s изменён на диске другой программой, а в документе есть несохранённые изменения.

При сохранении будет задан вопрос о перезаписи.</source>
        <translation>The file %s was changed on disk by another program, and the document has unsaved changes.

Saving will ask whether to overwrite it.</translation>
    </message>
    <message>
        <source>Запись %d: символ «%s» нельзя записать в кодировке %s. Файл не сохранён.</source>
        <translation>Record %d: the character &quot;%s&quot; cannot be written in the %s encoding. The file was not saved.</translation>
    </message>
    <message>
        <source>Запись %d: символ «%s» нельзя записать в кодировке %s. Записи не добавлены.</source>
        <translation>Record %d: the character &quot;%s&quot; cannot be written in the %s encoding. No records were added.</translation>
    </message>
    <message>
        <source>Заголовок колонки: символ «%s» нельзя записать в кодировке %s. Файл не сохранён.</source>
        <translation>Column title: the character &quot;%s&quot; cannot be written in the %s encoding. The file was not saved.</translation>
    </message>
    <message>
        <source>Документ %s изменён. Открыть его заново в кодировке %s? Изменения будут потеряны.</source>
        <translation>The document %s has been changed. Reopen it in the %s encoding? The changes will be lost.</translation>
    </message>
    <message>
        <source>Также по умолчанию</source>
        <translation>Also as default</translation>
    </message>
    <message>
        <source>Кодировка</source>
        <translation>Encoding</translation>
    </message>
    <message>
        <source>Открыть файл заново с разделителями, заданными сейчас (%s)?

«Нет» — с разделителями, с которыми он был прочитан (%s).</source>
        <translation>Reopen the file with the delimiters set now (%s)?

&quot;No&quot; reopens it with the delimiters it was read with (%s).</translation>
    </message>
    <message>
        <source>Распознано: %s</source>
        <translation>Detected: %s</translation>
    </message>
    <message>
        <source>разделитель «%s»</source>
        <translation>delimiter &quot;%s&quot;</translation>
    </message>
    <message>
        <source>кавычки «%s»</source>
        <translation>quote &quot;%s&quot;</translation>
    </message>
    <message>
        <source>кодировка %s</source>
        <translation>encoding %s</translation>
    </message>
    <message>
        <source>Распознавать кодировку и разделители</source>
        <translation>Detect the encoding and delimiters</translation>
    </message>
    <message>
        <source>Формат файла</source>
        <translation>File Format</translation>
    </message>
    <message>
        <source>Кодировка:</source>
        <translation>Encoding:</translation>
    </message>
    <message>
        <source>Концы строк:</source>
        <translation>Line endings:</translation>
    </message>
    <message>
        <source>UTF-8 с меткой BOM</source>
        <translation>UTF-8 with BOM</translation>
    </message>
    <message>
        <source>CR LF (Windows)</source>
        <translation>CR LF (Windows)</translation>
    </message>
    <message>
        <source>LF (Unix, macOS)</source>
        <translation>LF (Unix, macOS)</translation>
    </message>
    <message>
        <source>Tab</source>
        <translation>Tab</translation>
    </message>
    <message>
        <source>CR</source>
        <translation>CR</translation>
    </message>
    <message>
        <source>Разделители</source>
        <translation>Delimiters</translation>
    </message>
    <message>
        <source>Разделитель данных (принудительно)</source>
        <translation>Data delimiter (forced)</translation>
    </message>
    <message>
        <source>Разделитель заголовка (принудительно)</source>
        <translation>Header delimiter (forced)</translation>
    </message>
    <message>
        <source>Установить символ (не обязательно)</source>
        <translation>Quote character (optional)</translation>
    </message>
    <message>
        <source>ОК</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Отмена</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Открытый документ не разбивается заново: новые разделители применяются при сохранении. Чтобы прочитать файл с ними, выберите «Открыть заново».</source>
        <translation>The open document is not split again: the new delimiters apply when it is saved. To read the file with them, choose &quot;Reopen&quot;.</translation>
    </message>
    <message>
        <source>Предпочтения</source>
        <translation>Preferences</translation>
    </message>
    <message>
        <source>Последние файлы (следующее приложение):</source>
        <translation>Recent files (from the next start):</translation>
    </message>
    <message>
        <source>Сохранить/Восстановить размер окна и позицию</source>
        <translation>Save/restore the window size and position</translation>
    </message>
    <message>
        <source>Панель кнопок документа</source>
        <translation>Document button bar</translation>
    </message>
    <message>
        <source>Один экземпляр</source>
        <translation>Single instance</translation>
    </message>
    <message>
        <source>Сохранить/Восстановить ширину и сорт-ку колонок</source>
        <translation>Save/restore column widths and sorting</translation>
    </message>
    <message>
        <source>Правка поля - в списке</source>
        <translation>Edit field in the list</translation>
    </message>
    <message>
        <source>Правка поля - в окне</source>
        <translation>Edit field in a window</translation>
    </message>
    <message>
        <source>Приложение</source>
        <translation>Application</translation>
    </message>
    <message>
        <source>Файлы данных</source>
        <translation>Data files</translation>
    </message>
    <message>
        <source>Двойной клик</source>
        <translation>Double-click</translation>
    </message>
    <message>
        <source>С новыми разделителями данные после сохранения не прочитаются так же:

%s

Всё равно применить новые разделители?</source>
        <translation>With the new delimiters the data will not read back the same after saving:

%s

Apply the new delimiters anyway?</translation>
    </message>
    <message>
        <source>%s: в записи %s поле содержит «%s», а символ кавычек не задан</source>
        <translation>%s: in record %s a field contains &quot;%s&quot; and no quote character is set</translation>
    </message>
    <message>
        <source>%s: в записи %s поле содержит перевод строки, а символ кавычек не задан</source>
        <translation>%s: in record %s a field contains a line break and no quote character is set</translation>
    </message>
    <message>
        <source>%s: заголовок колонки %s содержит «%s»</source>
        <translation>%s: the title of column %s contains &quot;%s&quot;</translation>
    </message>
    <message>
        <source>Язык (при следующем запуске):</source>
        <translation>Language (from the next start):</translation>
    </message>
    <message>
        <source>Автоматически</source>
        <translation>Automatic</translation>
    </message>
    <message>
        <source>Русский</source>
        <translation>Русский</translation>
    </message>
    <message>
        <source>English</source>
        <translation>English</translation>
    </message>
    <message>
        <source>Ещё файлов, которые не удалось открыть: %d</source>
        <translation>Other files that could not be opened: %d</translation>
    </message>
    <message>
        <source>Журнал восстановления документа «%1» не удаётся записать (%2). Работа продолжается, но после сбоя несохранённые изменения этого документа не восстановятся.</source>
        <translation>The recovery journal of “%1” cannot be written (%2). You can go on working, but after a crash the unsaved changes of this document cannot be recovered.</translation>
    </message>
    <message>
        <source>Восстановление</source>
        <translation>Recovery</translation>
    </message>
    <message>
        <source>После прошлого сеанса остались несохранённые изменения. Восстановить их?</source>
        <translation>Unsaved changes were left from the last session. Recover them?</translation>
    </message>
    <message>
        <source>Восстановить</source>
        <translation>Recover</translation>
    </message>
    <message>
        <source>Позже</source>
        <translation>Later</translation>
    </message>
    <message>
        <source>%1 — изменений: %2, последнее: %3</source>
        <translation>%1 — changes: %2, last: %3</translation>
    </message>
    <message>
        <source>Файл «%1» изменился или пропал после того, как его правили. Изменения открыты как новый документ; сам файл не тронут.</source>
        <translation>The file “%1” was changed or removed after it was edited. The changes are opened as a new document; the file itself is left as it is.</translation>
    </message>
    <message>
        <source>Журнал изменений «%1» повреждён: восстановлены изменения до места повреждения (%2).</source>
        <translation>The change journal of “%1” is damaged: the changes up to the damage were recovered (%2).</translation>
    </message>
    <message>
        <source>Восстановлено: %1</source>
        <translation>Recovered: %1</translation>
    </message>
    <message>
        <source>%1 — изменений: %2, последнее: %3; журнал был остановлен во время работы, более поздних изменений в нём нет</source>
        <translation>%1 — changes: %2, last: %3; the journal stopped during the session, later changes are not in it</translation>
    </message>
    <message>
        <source>Журнал изменений «%1» был остановлен во время работы после изменения %2. Восстановлены изменения до этого места; более поздних изменений в журнале нет, их придётся сделать заново.</source>
        <translation>The change journal of “%1” stopped during the session after change %2. The changes up to there were recovered; later changes are not in the journal and have to be made again.</translation>
    </message>
    <message>
        <source>Изменения «%1» восстановить не удалось.</source>
        <translation>The changes of “%1” could not be recovered.</translation>
    </message>
    <message>
        <source>Файл %s прочитан не полностью (прочитано записей: %d). Если сохранить таблицу в этот файл, остальные записи файла будут потеряны.

Всё равно сохранить?</source>
        <translation>The file %s was not read completely (records read: %d). If the table is saved to this file, the file&apos;s other records will be lost.

Save anyway?</translation>
    </message>
    <message>
        <source>Отменить	Ctrl+Z</source>
        <translation>Undo	Ctrl+Z</translation>
    </message>
    <message>
        <source>Повторить	Ctrl+Y</source>
        <translation>Redo	Ctrl+Y</translation>
    </message>
    <message>
        <source>Отменить последнее изменение таблицы (Ctrl+Z)
Отменить (Ctrl+Z)</source>
        <translation>Undo the last change to the table (Ctrl+Z)
Undo (Ctrl+Z)</translation>
    </message>
    <message>
        <source>Имя колонки не может содержать разделитель данных «%s», разделитель заголовка «%s» или перевод строки.</source>
        <translation>A column name cannot contain the data delimiter &quot;%s&quot;, the header delimiter &quot;%s&quot; or a line break.</translation>
    </message>
    <message>
        <source>Свойства файла</source>
        <translation>File Properties</translation>
    </message>
    <message>
        <source>Файл: %s
Папка: %s
Размер: %s байт
Изменён: %s
Права: %s</source>
        <translation>File: %s
Folder: %s
Size: %s bytes
Modified: %s
Permissions: %s</translation>
    </message>
    <message>
        <source>Повторить отменённое изменение таблицы (Ctrl+Y, Ctrl+Shift+Z)
Повторить (Ctrl+Y)</source>
        <translation>Redo the undone change to the table (Ctrl+Y, Ctrl+Shift+Z)
Redo (Ctrl+Y)</translation>
    </message>
    <message>
        <source>Ошибка в регулярном выражении: %s (позиция %d).</source>
        <translation>Error in the regular expression: %s (position %d).</translation>
    </message>
    <message>
        <source>Регулярное выражение не удалось проверить в записи %d: %s. Команда остановлена.</source>
        <translation>The regular expression could not be checked in record %d: %s. The command was stopped.</translation>
    </message>
    <message>
        <source>В регулярном выражении нет группы %d.</source>
        <translation>The regular expression has no group %d.</translation>
    </message>
    <message>
        <source>Соответствует</source>
        <translation>Matches</translation>
    </message>
    <message>
        <source>Не соответствует</source>
        <translation>Does not match</translation>
    </message>
    <message>
        <source>Фильтр</source>
        <translation>Filter</translation>
    </message>
    <message>
        <source>Ширина по данным при открытии</source>
        <translation>Fit column widths to the data on opening</translation>
    </message>
    <message>
        <source>Лист книги Excel вмещает не более %d записей, а экспортировать нужно %d. Файл не создан: выберите меньше записей или другой формат.</source>
        <translation>An Excel workbook sheet holds at most %d records, but %d are to be exported. No file was created: select fewer records or another format.</translation>
    </message>
    <message>
        <source>Лист книги Excel вмещает не более %d колонок, а экспортировать нужно %d. Файл не создан: выберите меньше колонок или другой формат.</source>
        <translation>An Excel workbook sheet holds at most %d columns, but %d are to be exported. No file was created: select fewer columns or another format.</translation>
    </message>
    <message>
        <source>Экспорт выполнен, но часть текста изменена.
Ячеек, укороченных до %2 символов: %1.</source>
        <translation>The export is done, but some text was changed.
Cells shortened to %2 characters: %1.</translation>
    </message>
    <message>
        <source>Открыть с параметрами</source>
        <translation>Open with Options</translation>
    </message>
    <message>
        <source>Разделитель:</source>
        <translation>Delimiter:</translation>
    </message>
    <message>
        <source>Кавычки:</source>
        <translation>Quote:</translation>
    </message>
    <message>
        <source>Первые строки файла (до %d):</source>
        <translation>The file&apos;s first lines (up to %d):</translation>
    </message>
    <message>
        <source>Использование: tabrix [ПАРАМЕТРЫ Qt] [ФАЙЛ...]
Открывает таблицы CSV из ФАЙЛОВ, каждую в своём окне; без них главное окно
открывается без таблицы.

  --help     показать эту справку и выйти
  --version  показать версию программы и выйти

Любой другой аргумент, даже начинающийся с «-», — имя файла
(файл с именем «--help» открывается как «./--help»).
Когда в предпочтениях включён «Один экземпляр», файлы открываются
в уже запущенной программе.

Пакетный режим, без окна: tabrix --batch ВХОД [ШАГИ] -o ВЫХОД
  --encoding E, --delimiter C, --quote C  как читать ВХОД (иначе определяется)
  --sort &quot;КОЛ[:ТИП][:desc],...&quot;      сортировка (ТИП: general case number
                                      dmy mdy my time)
  --filter &quot;КОЛ=ТЕКСТ&quot;                фильтр
  --replace СТАРЫЙ НОВЫЙ [--column КОЛ] замена всего
  --report &quot;КОЛ ОП ТЕКСТ [ТИП] [and|or ...]&quot;  отчёт (ОП: = &lt;&gt; in notin
                                      &gt; &gt;= &lt; &lt;= ~ !~); пишутся его записи
  --columns &quot;КОЛ,КОЛ,...&quot;             выбор и порядок колонок
  --case, --whole-word, --anywhere, --regex  как сравнивать
  --format F (csv txt html xml xls xlsx), --out-delimiter C, --out-quote C,
  --out-encoding E                      как писать ВЫХОД
  --yes                                 отвечать «Да» на вопросы (иначе «Нет»)
КОЛ — заголовок колонки или #N; «-» — стандартный ввод или вывод.
Коды выхода: 0 — готово, 1 — ошибка или отказ, 2 — ошибка в параметрах.
Пример: tabrix --batch in.csv --sort &quot;Город,Сумма:number:desc&quot; -o out.xlsx
Подробнее: man tabrix
</source>
        <translation>Usage: tabrix [Qt OPTIONS] [FILE...]
Opens the CSV tables in the FILEs, each in its own window; without any, the main
window opens with no table.

  --help     show this help and exit
  --version  show the program&apos;s version and exit

Any other argument, even one starting with &quot;-&quot;, is a file name
(a file named &quot;--help&quot; is opened as &quot;./--help&quot;).
When &quot;Single instance&quot; is on in the preferences, the files open
in the program that is already running.

Batch mode, without a window: tabrix --batch IN [STEPS] -o OUT
  --encoding E, --delimiter C, --quote C  how to read IN (found out otherwise)
  --sort &quot;COL[:TYPE][:desc],...&quot;      sort (TYPE: general case number
                                      dmy mdy my time)
  --filter &quot;COL=TEXT&quot;                filter
  --replace OLD NEW [--column COL]     replace all
  --report &quot;COL OP TEXT [TYPE] [and|or ...]&quot;  report (OP: = &lt;&gt; in notin
                                      &gt; &gt;= &lt; &lt;= ~ !~); its records are written
  --columns &quot;COL,COL,...&quot;             choose and order the columns
  --case, --whole-word, --anywhere, --regex  how to compare
  --format F (csv txt html xml xls xlsx), --out-delimiter C, --out-quote C,
  --out-encoding E                      how to write OUT
  --yes                                 answer the questions Yes (otherwise No)
COL is a column&apos;s title or #N; &quot;-&quot; is standard input or output.
Exit codes: 0 done, 1 failure or refusal, 2 a usage error.
Example: tabrix --batch in.csv --sort &quot;City,Amount:number:desc&quot; -o out.xlsx
More: man tabrix
</translation>
    </message>
    <message>
        <source>Колонка «%1» не найдена.</source>
        <translation>Column &quot;%1&quot; not found.</translation>
    </message>
    <message>
        <source>Не удалось прочитать стандартный ввод.</source>
        <translation>Standard input could not be read.</translation>
    </message>
    <message>
        <source>tabrix --batch: %1
Справка: tabrix --help</source>
        <translation>tabrix --batch: %1
Help: tabrix --help</translation>
    </message>
    <message>
        <source>Параметру %1 нужно значение.</source>
        <translation>%1 needs a value.</translation>
    </message>
    <message>
        <source>%1: неизвестная кодировка «%2».</source>
        <translation>%1: unknown encoding &quot;%2&quot;.</translation>
    </message>
    <message>
        <source>%1: нужен один символ, tab или (для кавычек) none, а не «%2».</source>
        <translation>%1: one character, tab or (for the quote) none, not &quot;%2&quot;.</translation>
    </message>
    <message>
        <source>--sort: ключ без колонки в «%1».</source>
        <translation>--sort: a key without a column in &quot;%1&quot;.</translation>
    </message>
    <message>
        <source>--sort: не более трёх ключей.</source>
        <translation>--sort: at most three keys.</translation>
    </message>
    <message>
        <source>--sort: :desc допускается только у первого ключа (он обращает весь порядок).</source>
        <translation>--sort: only the first key may be :desc (it reverses the whole order).</translation>
    </message>
    <message>
        <source>--filter: нужно КОЛ=ТЕКСТ, а не «%1».</source>
        <translation>--filter: COL=TEXT, not &quot;%1&quot;.</translation>
    </message>
    <message>
        <source>--replace: старый текст пуст.</source>
        <translation>--replace: the old text is empty.</translation>
    </message>
    <message>
        <source>--report: двойная кавычка не закрыта.</source>
        <translation>--report: a double quote is not closed.</translation>
    </message>
    <message>
        <source>--report: условие — это КОЛ ОП ТЕКСТ [ТИП].</source>
        <translation>--report: a condition is COL OP TEXT [TYPE].</translation>
    </message>
    <message>
        <source>--report: неизвестный оператор «%1».</source>
        <translation>--report: unknown operator &quot;%1&quot;.</translation>
    </message>
    <message>
        <source>--report: «%1» там, где ожидались and, or или конец.</source>
        <translation>--report: &quot;%1&quot; where and, or or the end was expected.</translation>
    </message>
    <message>
        <source>--report: не более трёх условий.</source>
        <translation>--report: at most three conditions.</translation>
    </message>
    <message>
        <source>--format: одно из csv, txt, html, xml, xls, xlsx, а не «%1».</source>
        <translation>--format: one of csv, txt, html, xml, xls, xlsx, not &quot;%1&quot;.</translation>
    </message>
    <message>
        <source>--column ставится сразу после --replace СТАРЫЙ НОВЫЙ.</source>
        <translation>--column belongs right after --replace OLD NEW.</translation>
    </message>
    <message>
        <source>неизвестный параметр %1.</source>
        <translation>unknown option %1.</translation>
    </message>
    <message>
        <source>нужен один входной файл (лишний: «%1»).</source>
        <translation>one input file only (&quot;%1&quot; too).</translation>
    </message>
    <message>
        <source>не задан входной файл.</source>
        <translation>no input file.</translation>
    </message>
    <message>
        <source>не задан выход: -o ВЫХОД.</source>
        <translation>no output: -o OUT.</translation>
    </message>
    <message>
        <source>tabrix: шаг %1 из %2</source>
        <translation>tabrix: step %1 of %2</translation>
    </message>
    <message>
        <source>tabrix: запись %1</source>
        <translation>tabrix: writing %1</translation>
    </message>
</context>
<context>
    <name>Ui</name>
    <message>
        <source>ОК</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Отмена</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Да</source>
        <translation>Yes</translation>
    </message>
    <message>
        <source>Нет</source>
        <translation>No</translation>
    </message>
</context>
</TS>
