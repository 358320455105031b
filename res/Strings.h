#pragma once
// The string table: user-visible texts by number. The table holds the Russian
// source texts; text() gives them in the language the program runs in.

#include <QString>
#include <QStringList>

namespace Strings {

enum Id : int {
    New = 51446,
    None = 51448,
    Equal = 51449,
    NotEqual = 51450,
    Contained = 51451,
    NotContained = 51452,
    EditRecord = 51453,
    EditNewRecord = 51454,
    RecordNotAdded = 51455,
    Error = 51456,
    AllFields = 51457,
    Add = 51459,
    Rename = 51460,
    Delete = 51461,
    Duplicate = 51462,
    Column = 51463,
    Replace = 51465,
    PatternInvalid = 51466,
    PatternHelp = 51467,
    FieldStart = 51468,
    FieldEnd = 51469,
    WholeField = 51470,
    FilterActive = 51471,
    SaveAnyway = 51472,
    ReplaceRecordN = 51473,
    Pattern = 51474,
    MemoryError = 51475,
    RecordDNotAdded = 51476,
    InsertError = 51477,
    EmptyFile = 51478,
    TooManyColumns = 51479,
    EndOfFile = 51481,
    Find = 51482,
    RecordsAdded = 51483,
    Import = 51484,
    DeleteRecords = 51485,
    Records = 51486,
    FileExists = 51487,
    Export = 51488,
    NewDocumentError = 51489,
    AddRecordError = 51490,
    NoRecordsFound = 51491,
    Report = 51492,
    Page = 51493,
    Record = 51494,
    ClipboardTooMany = 51495,
    ClipboardError = 51496,
    SortGeneral = 51497,
    SortCaseSensitive = 51498,
    SortNumeric = 51499,
    SortDateDMY = 51500,
    SortDateMDY = 51501,
    SortTimeHMS = 51502,
    Greater = 51503,
    GreaterEqual = 51504,
    Less = 51505,
    LessEqual = 51506,
    ClickToSort = 51507,
    SortDateMY = 51508,
    SortHelpText = 51509,
    SortHelpCaption = 51510,
    FieldTooLong = 51511,
    // Export, import and printing.
    XlsTooManyRecords = 53400,
    XlsCellsChanged = 53401,
    ImportColumnsDiffer = 53402,
    PreviewManyPages = 53403,
    PrintMarginsInvalid = 53404,
    ExportDelimiterInField = 54100,
    ExportDelimiterInTitle = 54101,
    XlsxTooManyRecords = 54650,
    XlsxTooManyColumns = 54651,
    XlsxCellsShortened = 54652,
    // The batch run (tabrix --batch).
    BatchUnknownColumn = 54653,
    BatchNoStandardInput = 54654,
    BatchUsageError = 54655,
    BatchNeedsValue = 54656,
    BatchUnknownEncoding = 54657,
    BatchBadSeparator = 54658,
    BatchSortNoColumn = 54659,
    BatchSortTooManyKeys = 54660,
    BatchSortDescFirstOnly = 54661,
    BatchFilterSyntax = 54662,
    BatchReplaceEmpty = 54663,
    BatchReportQuote = 54664,
    BatchReportCondition = 54665,
    BatchReportOperator = 54666,
    BatchReportJoin = 54667,
    BatchReportTooMany = 54668,
    BatchUnknownFormat = 54669,
    BatchColumnPlace = 54670,
    BatchUnknownOption = 54671,
    BatchOneInput = 54672,
    BatchNoInput = 54673,
    BatchNoOutput = 54674,
    BatchStepProgress = 54675,
    BatchWriteProgress = 54676,
    // Encodings, separators, files changed on disk.
    CharacterNotInEncoding = 53500,
    QuoteNotClosed = 53501,
    NotATextFile = 53502,
    ChangedOnDiskOverwrite = 53503,
    ChangedOnDiskReload = 53504,
    ChangedOnDiskModified = 53505,
    RecordNotInEncoding = 53506,
    TitleNotInEncoding = 53507,
    ReopenInEncoding = 53508,
    AlsoAsDefault = 53509,
    EncodingMenu = 53510,
    ReopenWithDialect = 53511,
    Detected = 53512,
    DetectedDelimiter = 53513,
    DetectedQuote = 53514,
    DetectedEncoding = 53515,
    DetectFormat = 53516,
    FileFormatCaption = 53517,
    EncodingLabel = 53518,
    LineEndLabel = 53519,
    Utf8WithBom = 53520,
    LineEndCrLf = 53521,
    LineEndLf = 53522,
    TabName = 53523,
    LineEndCr = 53524,
    DelimitersCaption = 53525,
    DataDelimiterLabel = 53526,
    HeaderDelimiterLabel = 53527,
    QuoteLabel = 53528,
    FormOk = 53529,
    FormCancel = 53530,
    DelimitersChangedNote = 53531,
    ImportRecordNotInEncoding = 53532,
    // The preferences dialog and the delimiter-change question (53800-53849).
    PreferencesCaption = 53800,
    RecentFilesLabel = 53801,
    SavePosLabel = 53802,
    DocButBarLabel = 53803,
    SingletonLabel = 53804,
    SaveWidthLabel = 53805,
    SubEditRecordLabel = 53806,
    SubEditListLabel = 53807,
    SubEditWindowLabel = 53808,
    ApplicationGroup = 53809,
    DataFilesGroup = 53810,
    DoubleClickGroup = 53811,
    DelimiterChangeQuestion = 53812,
    DelimiterChangeField = 53813,
    DelimiterChangeLineBreak = 53814,
    DelimiterChangeTitle = 53815,
    AppTitle = 57344,
    Ready = 57345,
    SaveChanges = 61699,
    EnterInteger = 61712,
    EnterIntegerRange = 61714,
    SaveAsCaption = 61441,
    CsvFilesFilter = 61442,
    MainFrame = 128,
    OpenCaption = 61440,
    AllFilesFilter = 61446,
    // Own texts of the desktop integration (53600-53649).
    CommandLineHelp = 53600,
    // Own texts of the window list and of saving (53000-53099).
    MoreWindows = 53000,
    SelectWindow = 53001,

    // Editing: undo and redo.
    UndoMenu = 53100,
    RedoMenu = 53101,
    UndoPrompt = 53102,
    RedoPrompt = 53103,
    ColumnNameRefused = 53300,
    FilePropertiesCaption = 53301,
    FilePropertiesText = 53302,

    // Own texts of search and replace (53200-53299).
    DelimiterInField = 53200,

    // Own texts of reading and writing the header line (54350-54399).
    DelimiterInTitle = 54350,

    // Own texts of writing a table whose lines must read back apart (54800-54849).
    EmptySoleTitle = 54800,

    // A document whose load stopped before the end of its file (53990-53999).
    ReadShortOverwrite = 53990,

    // Files handed over by later starts (54150-54199).
    HandOverMoreFailed = 54150,

    // Regular expressions (54600-54649).
    RegexInvalid = 54600,
    RegexFailed = 54601,
    RegexNoGroup = 54602,
    Matches = 54603,
    NotMatches = 54604,
    FilterTitle = 54605,

    // The language preference (54500-54549).
    LanguageLabel = 54500,
    LanguageAutomatic = 54501,
    LanguageRussian = 54502,
    LanguageEnglish = 54503,

    // Opening files: widths by data, the open-with-options dialog (54550-54599).
    WidthByDataLabel = 54550,
    OpenOptionsCaption = 54551,
    OpenDelimiterLabel = 54552,
    OpenQuoteLabel = 54553,
    OpenPreviewLabel = 54554,

    // The recovery journal and the recovery after a crash (54700-54749).
    JournalWriteFailed = 54700,
    RecoveryCaption = 54701,
    RecoveryIntro = 54702,
    RecoveryRecover = 54703,
    RecoveryDiscard = 54704,
    RecoveryLater = 54705,
    RecoveryEntry = 54706,
    RecoveryFileChanged = 54707,
    RecoveryDamaged = 54708,
    RecoveryNewDocument = 54709,
    RecoveryFailed = 54710,
    // A journal that stopped while the program ran (55000-55019).
    RecoveryEntryStopped = 55000,
    RecoveryStopped = 55001,
};

// The text of a string id in the program's language; an unknown id gives an empty text.
QString text(int id);
// The Russian source as UTF-8 for the static command and menu tables; "" when unknown.
const char* utf8(int id);
// Every id of the table, ascending.
QList<int> ids();
// A static table's source text in the program's language, looked up in the
// table's own context and then among the string table's texts.
QString translated(const char* context, const char* source);

// The display text of a comparison kind 1..7 (list order of the sort dialogs).
QString sortTypeText(int sortType);

// "- " + text + " -": the none and all-fields entries of column lists.
QString listEntry(int id);

} // namespace Strings

namespace Strings {
// Fills the printf-style placeholders %s, %d, %ld, %u and %c of a string-table
// text in order with the given texts ("%%" gives "%"), and the positional
// placeholders %1 to %9 with the argument of that number. Arguments are inserted
// as they are, so a '%' inside an argument is never read as a placeholder.
QString format(const QString& pattern, const QStringList& args);
} // namespace Strings
