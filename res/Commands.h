#pragma once
// The command table: every command id with its status-bar prompt, its
// accelerator keys and its toolbar picture. Menu layouts live in Menus.h.

#include <QList>
#include <QString>

namespace Commands {

enum Id : int {
    FileNew = 57600,
    FileOpen = 57601,
    FileClose = 57602,
    FileSave = 57603,
    FileSaveAs = 57604,
    FilePageSetup = 57606,
    FilePrint = 57607,
    FilePrintPreview = 57609,
    FileMruFirst = 57616,
    EditCopy = 57634,
    EditPaste = 57637,
    WindowArrange = 57649,
    WindowCascade = 57650,
    WindowTileHorizontal = 57651,
    WindowTileVertical = 57652,
    AppAbout = 57664,
    AppExit = 57665,

    Find = 32771,
    FindNext = 32772,
    Align = 32775,
    Import = 32776,
    Export = 32778,
    AdvancedSort = 32779,
    DeleteRecords = 32784,
    EditRecord = 32785,
    NewRecord = 32786,
    AlignLeft = 32788,
    DuplicateRecord = 32801,
    PrintOptions = 32803,
    EditHeader = 32804,
    Delimiters = 32807,
    Report = 32810,
    NextSelected = 32811,
    InvertSelection = 32812,
    Preferences = 32817,
    Resort = 32819,
    NoSortCommand = 32820,
    ExactSize = 32826,
    Reopen = 32829,
    AddRecord = 32830,
    EditFieldInList = 32832,
    NewFromSelection = 32836,
    NextDocument = 32838,
    ColumnWidthByData = 32841,
    SaveAll = 32859,
    Filter = 32860,
    FilterOptions = 32861,
    RenameColumn = 32863,
    AddColumn = 32864,
    DeleteColumn = 32865,
    DuplicateColumn = 32866,
    ColumnWidthByTitle = 32867,
    Replace = 32868,
    GoToRecord = 32869,
    MoveRecordUp = 32870,
    MoveRecordDown = 32871,
    EditFieldInWindow = 32873,
    SortTypeFirst = 32874, // 32873 + SortType, up to 32881 (NoSort)
    SortTypeLast = 32881,
    SortHelp = 32883,
    CloseAll = 32884,
    Properties = 32882,

    Undo = 33000,
    Redo = 33001,
    // The "Кодировка" submenu: reading the document again in the encoding
    // of entry i of text::Encoding::choices(), and the detection switch.
    EncodingFirst = 33300,
    EncodingLast = 33318,
    DetectFormatSwitch = 33330,
    // Opening a file with the form chosen in a preview of its first lines.
    FileOpenWithOptions = 33550,

    // The document bar's placeholder button (no command of its own).
    DocumentBarPlaceholder = 32858,

    DocumentButtonFirst = 3000,
    DocumentButtonLast = 3200,
};

struct Info {
    int id;
    const char* prompt;   // status-bar text ("prompt\ntooltip"), the Russian source
    const char* keys;     // accelerators, ';'-separated portable key names, or ""
    const char* picture;  // toolbar picture name, or ""
};

// Every command of the program.
const QList<Info>& all();
// The entry of one id; nullptr when unknown.
const Info* find(int id);
// The status-bar prompt in the program's language: the text before "\n".
QString prompt(int id);
// The tooltip: the text after "\n" (the prompt when there is none).
QString tooltip(int id);
// The objectName given to the command's QAction.
QString objectName(int id);

// Main toolbar layout, left to right; 0 stands for a separator.
const QList<int>& toolbarLayout();

} // namespace Commands
