// Runs the program's own loading, sorting and saving on one file in a real,
// offscreen view and prints one line per step: its wall time and what it did
// to the process's memory. Figures only; nothing here is a test.
//
//   tabrix-bench [--delim C] [--hdelim C] [--quote C] [--savewidth] [--no-detect] FILE
//                [--title-widths] [--select-half] [--sort K[,K[,K]]] [--reverse] [--threads N]
//                [--no-idle]
//                [--save OUT] [--export OUT]... [--import FILE] [--print PDF [--pages N]]
//                [--find TEXT [--column P]] [--anywhere] [--filter P:TEXT[,P:TEXT]]
//                [--regex] [--case]
//                [--report "P OP TEXT TYPE [AND|OR P OP TEXT TYPE ...]"]
//                [--replace OLD NEW] [--set-field P TEXT [--row R]] [--undo-redo] [--invert]
//                [--columns] [--width-by-data P] [--paste N] [--no-huge-pages]
//                [--delete-every K] [--delete-span N] [--move N]
//                [--edits N] [--no-journal] [--state DIR] [--crash-after N] [--recover]
//
// K is POSITION:TYPE: a display position counted from 0 and a sort type code
// (1 General, 2 case-sensitive, 3 Numeric, 4 D-M-Y, 5 M-D-Y, 6 M-Y, 7 H:M:S).

#include "app/CRowvexApp.h"
#include "base/CProgressDlg.h"
#include "base/FrameSettings.h"
#include "base/Ui.h"
#include "document/CRowvexDoc.h"
#include "document/DocumentJournal.h"
#include "document/JournalReplay.h"
#include "document/Recovery.h"
#include "document/ViewCommands.h"
#include "edit/ClipboardCommands.h"
#include "edit/ColumnCommands.h"
#include "edit/RecordCommands.h"
#include "output/ExportDriver.h"
#include "output/ImportCommands.h"
#include "output/TablePrinter.h"
#include "search/FieldReplace.h"
#include "search/FilterCommands.h"
#include "search/FindCommands.h"
#include "search/GotoCommands.h"
#include "search/ReplaceCommands.h"
#include "search/ReportCommands.h"
#include "search/CFilterBar.h"
#include "sort/SortCommands.h"
#include "sort/SortKey.h"
#include "table/ChunkedReader.h"
#include "table/NewTable.h"
#include "table/CRowvexView.h"
#include "table/LoadResult.h"
#include "table/RecordArena.h"
#include "table/RecordModel.h"
#include "table/TableEdits.h"
#include "table/JournalFormat.h"
#include "table/UndoStack.h"
#include "base/PlatformFiles.h"
#include "table/Workers.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QFile>
#include <QItemSelection>
#include <QScrollBar>
#include <QFileInfo>
#include <QPrinter>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <chrono>
#include <csignal>
#include <thread>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#if defined(__linux__)
#include <unistd.h>
#include <utility>
#endif
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

// ---- the one platform-specific piece: how much of the process is in memory ----

struct MemoryReading {
    // Pages of the process in memory: what the system sees the table cost.
    std::optional<long long> resident;
    // Bytes the allocator has handed out and not got back: tells memory the
    // table holds from freed memory the allocator keeps for later.
    std::optional<long long> heapInUse;
};

// Unknown parts stay empty where the platform gives no cheap answer; the
// figures then say n/a rather than something made up.
MemoryReading readMemory()
{
    // The two readings are independent: one that cannot be had leaves only its own part empty.
    // statm counts in pages, so its second figure is multiplied by the page size; 25,000 resident
    // pages of 4,096 bytes make 102,400,000 bytes, printed as 102.4 MB.
    MemoryReading m;
#if defined(__linux__)
    if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
        long long size = 0, resident = 0;
        if (std::fscanf(f, "%lld %lld", &size, &resident) == 2)
            m.resident = resident * static_cast<long long>(sysconf(_SC_PAGESIZE));
        std::fclose(f);
    }
#endif
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 33))
    // These figures are as wide as size_t, where the older mallinfo keeps them in int and cannot
    // hold more than 2 GB; hence the test for glibc 2.33. The sum takes the blocks in use in the
    // arenas (uordblks), large blocks mapped on their own (hblkhd) and the record chunks.
    const struct mallinfo2 mi = mallinfo2();
    // Record chunks are mapped from the system directly; they count as heap.
    m.heapInUse = static_cast<long long>(mi.uordblks + mi.hblkhd + RecordArena::mappedBytes());
#endif
    return m;
}

// The process's resident high-water mark starts again from what is resident
// now; peakResident() then tells the most the process held since.
void restartPeak()
{
#if defined(__linux__)
    // The kernel resets the high-water mark when 5 is written to this file. If it cannot be opened
    // nothing is reset, and the peak then covers the process from its start.
    if (std::FILE* f = std::fopen("/proc/self/clear_refs", "w")) {
        std::fputs("5", f);
        std::fclose(f);
    }
#endif
}

std::optional<long long> peakResident()
{
    // VmHWM is given in units of 1,024 bytes: a line with 200000 kB becomes 204,800,000 bytes. The
    // value stays empty when the file or the line is missing, and the load line then shows n/a for
    // the peak.
    std::optional<long long> peak;
#if defined(__linux__)
    if (std::FILE* f = std::fopen("/proc/self/status", "r")) {
        char line[256];
        long long kb = 0;
        while (std::fgets(line, sizeof line, f))
            if (std::sscanf(line, "VmHWM: %lld kB", &kb) == 1)
                peak = kb * 1024;
        std::fclose(f);
    }
#endif
    return peak;
}

// ---- a Ui seam that never blocks ----

// Every message goes to stderr and is answered affirmatively (OK, Yes): a
// dialog waiting for a click would stop the clock forever. File dialogs and
// modal dialogs are cancelled; the benchmark never needs one.
class QuietUi : public Ui {
public:
    // The button set alone decides; the icon and the default button are ignored. Boxes with OK get
    // AnswerOk, YesNo and YesNoCancel get AnswerYes. liveMessageBox is not overridden, so the base
    // class sends such boxes here as well, with the text they hold at that moment.
    Answer messageBox(const QString& text, const QString& caption, Buttons buttons, Icon,
                      Answer) override
    {
        std::fprintf(stderr, "message [%s]: %s\n", qUtf8Printable(caption), qUtf8Printable(text));
        return buttons == Ok || buttons == OkCancel ? AnswerOk : AnswerYes;
    }
    // An empty name is what the seam defines as cancelled, so the caller takes its cancel path
    // without a dialog being made.
    QString openFileName(QWidget*, const QString& caption, const QString&, const QString&) override
    {
        std::fprintf(stderr, "file dialog cancelled: %s\n", qUtf8Printable(caption));
        return QString();
    }
    QString saveFileName(QWidget*, const QString& caption, const QString&, const QString&,
                         const SaveOptions&) override
    {
        std::fprintf(stderr, "file dialog cancelled: %s\n", qUtf8Printable(caption));
        return QString();
    }
    // No dialog passed here is executed: a result code is returned at once and no nested event
    // loop starts. A step that needs another dialog answered has to be given a case of its own by
    // object name, like the one below.
    int execDialog(QDialog& dialog) override
    {
        // The replace confirmation is answered "replace all".
        if (dialog.objectName() == QLatin1String("dialog185"))
            return AnswerReplaceAll;
        std::fprintf(stderr, "dialog rejected\n");
        return 0; // QDialog::Rejected
    }
};

// ---- options ----

struct SortKeyOption {
    // Display positions count the columns as shown and may differ from the model's column numbers;
    // main turns them into columns with columnAtPosition before they are used.
    int position = 0;
    int type = 1;
};

// The text is kept as typed. Unlike the find and replace texts it is not encoded first, since it
// goes into an edit field of the filter bar as a QString.
struct FilterOption {
    int position = 0;
    std::string text;
};

// Filled once by parseOptions and constant afterwards. The order of different options on the
// command line does not matter for the run: main takes the steps in its own fixed order, and the
// fields say whether and how a step runs. Several --export files are written in the order given.
// Steps that were not asked for are marked by -1, 0, false or an empty value.
struct Options {
    bool noDetect = false;
    bool noIdle = false;
    char delim = ';';
    char hdelim = ':';
    char quote = 0;
    bool saveWidth = false;
    bool titleWidths = false;
    QString file;
    std::vector<SortKeyOption> sortKeys;
    // Kept as typed beside the parsed keys, to label the step's line.
    std::string sortText;
    bool reverse = false;
    bool selectHalf = false;
    int threads = 0; // 0: as the program chooses
    long long readChunk = 0; // bytes of a chunk the load reads on a worker; 0: the reader's own
    QString saveTo;
    QStringList exports;
    QString importFrom;
    QString printTo;
    int printPages = 1000;
    // Optional, so that a search for an empty text still counts as asked for. The report text
    // works the other way round: empty means no report step.
    std::optional<std::string> find;
    int column = -1; // display position for --find and --replace; -1 all fields
    bool anywhere = false;
    bool regex = false;
    bool caseSensitive = false;
    std::vector<FilterOption> filters;
    std::string filterText;
    std::string reportText;
    // The columns in here are display positions until the report step maps them in a copy of its
    // own. The table, and with it the order of its columns, is not known while the options are
    // parsed.
    ReportSettings report;
    std::optional<std::pair<std::string, std::string>> replace;
    std::optional<std::pair<int, std::string>> setField; // display position, text
    int row = -1; // list row for --set-field; -1 every record
    bool undoRedo = false;
    bool invert = false;
    int deleteEvery = 0;
    int deleteSpan = 0;
    int moves = 0;
    bool columns = false;
    int widthByData = -1; // display position
    int paste = 0;
    int edits = 0;          // single-field edits, one step each
    bool journal = true;    // the recovery journal on (as in the program)
    QString stateFolder;    // where journals go; empty: a temporary folder
    // -1 leaves the counting observer out. 0 puts it in the chain but never kills, because only a
    // count that falls from 1 to 0 does.
    int crashAfter = -1;    // undo-stack changes before the process kills itself
    bool recover = false;   // replays the file's journal after the load
};

// Ends the process with code 2, so a bad command line can be told from a failed step, which ends
// with 1. As it does not return, the parsers below call it wherever input is bad and can take the
// input as valid on the next line.
[[noreturn]] void usage(const char* why = nullptr)
{
    if (why)
        std::fprintf(stderr, "tabrix-bench: %s\n", why);
    std::fprintf(stderr,
                 "usage: tabrix-bench [--delim C] [--hdelim C] [--quote C] [--savewidth] [--no-detect] FILE\n"
                 "                    [--title-widths] [--select-half] [--sort K[,K[,K]]] [--reverse] [--threads N]\n"
                 "                    [--no-idle]\n"
                 "                    [--save OUT] [--export OUT]... [--import FILE] [--print PDF [--pages N]]\n"
                 "                    [--find TEXT [--column P]] [--anywhere] [--filter P:TEXT[,P:TEXT]]\n"
                 "                    [--regex] [--case]\n"
                 "                    [--report \"P OP TEXT TYPE [AND|OR P OP TEXT TYPE ...]\"]\n"
                 "                    [--replace OLD NEW] [--set-field P TEXT [--row R]] [--undo-redo] [--invert]\n"
                 "                    [--columns] [--width-by-data P] [--paste N] [--no-huge-pages]\n"
                 "                    [--delete-every K] [--delete-span N] [--move N]\n"
                 "                    [--edits N] [--no-journal] [--state DIR] [--crash-after N] [--recover]\n"
                 "  --no-huge-pages: record chunks in ordinary 4 kB pages (they are asked for\n"
                 "      as huge pages where the system offers them)\n"
                 "  --no-detect: the file's encoding and separators are not found out; the\n"
                 "      given separators and the windows-1251 code page are taken as they are\n"
                 "  --title-widths: columns as wide as their titles (by default the load\n"
                 "      measures the first 1,000 records for the widths)\n"
                 "  --select-half: selects the second half of the records (as a Shift+click\n"
                 "      does) before the sort; the repaint step then paints that selection\n"
                 "  --threads: threads the load, the sort, the save and a regular-expression\n"
                 "    filter may use (default: as many as the machine runs)\n"
                 "  --read-chunk BYTES: the size of the chunks the load reads on its threads\n"
                 "  --regex: the find and filter texts are regular expressions\n"
                 "  --case: find and the filter are case-sensitive\n"
                 "  --no-idle: no idle step after the sort (the records are laid out again in\n"
                 "      table order while the program is idle; the idle step lets that run)\n"
                 "  --export: every record, every column in display order; the format by\n"
                 "      OUT's extension (csv or other, txt, html, xml, xls)\n"
                 "  --import: appends FILE's records to the loaded table\n"
                 "  --print: the first N (default 1000) grid pages as a PDF file\n"
                 "  P = display position from 0; OP = 0..7 or = <> in notin > >= < <=\n"
                 "  --set-field P TEXT: every record's field at P set to TEXT, one undo step\n"
                 "      (the record form's way of storing fields); with --row R only that of\n"
                 "      the record at list row R (from 0), as a cell edit stores it\n"
                 "  --undo-redo: undoes and redoes the replace and the set-field step, each\n"
                 "      checked to give the table's bytes back (and what a save writes)\n"
                 "  --delete-every K: deletes every K-th record (selected), then undoes it\n"
                 "  --delete-span N: deletes N contiguous records from the first quarter on, then undoes it\n"
                 "  --move N: moves the middle record down and up N times in all\n"
                 "  --edits N: N single-field edits (one step each) spread over the records\n"
                 "  --no-journal: no recovery journal (to measure what it adds)\n"
                 "  --state DIR: journals go to DIR/tabrix (default: a temporary folder)\n"
                 "  --crash-after N: after N undo-stack changes waits 150 ms, then kills\n"
                 "      itself with SIGKILL (no destructors, no flush)\n"
                 "  --recover: after the load replays the journal left for FILE in the state\n"
                 "      folder (then deleted), as recovery at start does\n"
                 "  --columns: adds a column, duplicates the first and deletes the first\n"
                 "      (each an undoable step), then undoes the three\n"
                 "  --width-by-data P: fits the column at P to its widest field over every record\n"
                 "  --paste N: the first N records as the clipboard holds them after a copy,\n"
                 "      pasted at the end through the clipboard, then undone\n"
                 "  K = POSITION:TYPE, position from 0; types 1 General, 2 case-sensitive,\n"
                 "      3 Numeric, 4 D-M-Y, 5 M-D-Y, 6 M-Y, 7 H:M:S\n"
                 "  C = one character, or tab, or none (for --quote)\n");
    std::exit(2);
}

// Returns 0 for no character, which only --quote allows. Both the word tab and a backslash
// followed by t are accepted, since a real tab is awkward to type in a shell. The length is
// counted in bytes, so a letter that takes two bytes in UTF-8 is refused.
char parseChar(std::string_view s, bool noneAllowed)
{
    if (s == "tab" || s == "\\t")
        return '\t';
    if (noneAllowed && (s == "none" || s.empty()))
        return 0;
    if (s.size() != 1)
        usage("a delimiter is one character");
    return s[0];
}

// Takes digits only, six at most: the largest value is 999,999, so the sum cannot overflow an int,
// and a minus sign is refused. Positions read here are therefore never negative, which is why main
// tests them against the number of columns only.
int parseInt(std::string_view s)
{
    if (s.empty() || s.size() > 6)
        usage("bad number");
    int v = 0;
    for (char c : s) {
        if (c < '0' || c > '9')
            usage("bad number");
        v = v * 10 + (c - '0');
    }
    return v;
}

// The text 2:3,0:1 gives two keys, position 2 with type 3 and then position 0 with type 1, in the
// order written. Without a further comma substr takes the whole rest and the loop ends. The limit
// of three matters later: main writes the keys into the slots of SortKeys by index and does not
// test their number again.
std::vector<SortKeyOption> parseSortKeys(std::string_view s)
{
    std::vector<SortKeyOption> keys;
    while (!s.empty()) {
        const std::size_t comma = s.find(',');
        const std::string_view item = s.substr(0, comma);
        const std::size_t colon = item.find(':');
        if (colon == std::string_view::npos)
            usage("a sort key is POSITION:TYPE");
        SortKeyOption k;
        k.position = parseInt(item.substr(0, colon));
        k.type = parseInt(item.substr(colon + 1));
        if (k.type < 1 || k.type > 7)
            usage("sort types are 1..7");
        keys.push_back(k);
        if (comma == std::string_view::npos)
            break;
        s.remove_prefix(comma + 1);
    }
    if (keys.empty() || keys.size() > 3)
        usage("one to three sort keys");
    return keys;
}

// Only the first colon separates, so 3:12:30 filters position 3 by the text 12:30. A comma starts
// the next filter and cannot be part of a text. An empty text after the colon is accepted, and an
// empty argument gives an empty list, for which main skips the filter step.
std::vector<FilterOption> parseFilters(std::string_view s)
{
    std::vector<FilterOption> out;
    while (!s.empty()) {
        const std::size_t comma = s.find(',');
        const std::string_view item = s.substr(0, comma);
        const std::size_t colon = item.find(':');
        if (colon == std::string_view::npos)
            usage("a filter is POSITION:TEXT");
        out.push_back({parseInt(item.substr(0, colon)), std::string(item.substr(colon + 1))});
        if (comma == std::string_view::npos)
            break;
        s.remove_prefix(comma + 1);
    }
    return out;
}

// "P OP TEXT TYPE [AND|OR P OP TEXT TYPE [AND|OR P OP TEXT TYPE]]"; positions
// are turned into columns once the table is loaded. TEXT "" stands for empty.
ReportSettings parseReport(std::string_view s)
{
    // Words are parted by spaces alone, and runs of spaces count as one. Quotes do not hold words
    // together, so a condition's text cannot contain a space.
    std::vector<std::string> words;
    while (!s.empty()) {
        const std::size_t b = s.find_first_not_of(' ');
        if (b == std::string_view::npos)
            break;
        s.remove_prefix(b);
        const std::size_t e = s.find(' ');
        words.emplace_back(s.substr(0, e));
        s.remove_prefix(e == std::string_view::npos ? s.size() : e);
    }
    // The place in this list is the operator's code, so the symbol and the digit say the same:
    // notin and 3 both give 3. Reordering the list would change what the digits mean.
    static const char* const ops[] = {"=", "<>", "in", "notin", ">", ">=", "<", "<="};
    ReportSettings r;
    std::size_t w = 0;
    // Take 0 = x 1 OR 2 > 5 3, nine words. The first round reads four, the second reads OR as the
    // first join and then four more, and the third finds nothing left and stops. A word's role
    // depends on its place alone, so a condition's text may itself read AND.
    for (int k = 0; k < 3; ++k) {
        if (k > 0) {
            if (w >= words.size())
                break;
            if (words[w] != "AND" && words[w] != "OR")
                usage("conditions are joined by AND or OR");
            (k == 1 ? r.join12And : r.join23And) = words[w] == "AND";
            ++w;
        }
        // Tested before the condition is read, since its four words are then taken by index.
        if (w + 4 > words.size())
            usage("a condition is P OP TEXT TYPE");
        r.column[std::size_t(k)] = parseInt(words[w]);
        int op = -1;
        for (int i = 0; i < 8; ++i)
            if (words[w + 1] == ops[i] || words[w + 1] == std::to_string(i))
                op = i;
        if (op < 0)
            usage("unknown report operator");
        r.op[std::size_t(k)] = op;
        r.text[std::size_t(k)] = words[w + 2] == "\"\"" ? std::string() : words[w + 2];
        r.type[std::size_t(k)] = parseInt(words[w + 3]);
        if (r.type[std::size_t(k)] < 1 || r.type[std::size_t(k)] > 7)
            usage("report types are 1..7");
        w += 4;
    }
    // Words can be left over only after three full rounds, so they belong to a fourth condition.
    if (w != words.size())
        usage("at most three report conditions");
    return r;
}

Options parseOptions(int argc, char** argv)
{
    // One pass over the arguments. The first that is neither an option nor an option's value is
    // the file; a second one is an error. What depends on the table, such as whether a position
    // has a column, is left to main. --no-huge-pages is not stored but acts at once, which is
    // still before the view is made and records are loaded.
    Options o;
    // Moves the caller's index on to the value, so the loop does not look at it again as an
    // argument. A value may therefore start with two dashes, as a text to find might.
    auto value = [&](int& i) -> std::string_view {
        if (i + 1 >= argc)
            usage("an option lacks its value");
        return argv[++i];
    };
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        if (a == "--delim")
            o.delim = parseChar(value(i), false);
        else if (a == "--hdelim")
            o.hdelim = parseChar(value(i), false);
        else if (a == "--quote")
            o.quote = parseChar(value(i), true);
        else if (a == "--no-detect")
            o.noDetect = true;
        else if (a == "--no-huge-pages")
            RecordArena::useHugePages(false);
        else if (a == "--savewidth")
            o.saveWidth = true;
        else if (a == "--title-widths")
            o.titleWidths = true;
        else if (a == "--sort") {
            o.sortText = std::string(value(i));
            o.sortKeys = parseSortKeys(o.sortText);
        } else if (a == "--reverse")
            o.reverse = true;
        else if (a == "--select-half")
            o.selectHalf = true;
        else if (a == "--no-idle")
            o.noIdle = true;
        else if (a == "--read-chunk") {
            // parseInt takes no more than six digits, so a longer number is read in two parts:
            // 33554432 becomes 33 times 1,000,000 plus 554,432. That makes room for twelve digits.
            const std::string_view bytes = value(i);
            o.readChunk = bytes.size() > 6 ? parseInt(bytes.substr(0, bytes.size() - 6)) * 1000000LL
                    + parseInt(bytes.substr(bytes.size() - 6))
                                           : parseInt(bytes);
            if (o.readChunk < 1)
                usage("--read-chunk wants 1 or more");
        }
        else if (a == "--threads") {
            o.threads = parseInt(value(i));
            if (o.threads < 1)
                usage("--threads wants 1 or more");
        }
        else if (a == "--save")
            o.saveTo = QString::fromLocal8Bit(value(i));
        else if (a == "--export")
            o.exports << QString::fromLocal8Bit(value(i));
        else if (a == "--import")
            o.importFrom = QString::fromLocal8Bit(value(i));
        else if (a == "--print")
            o.printTo = QString::fromLocal8Bit(value(i));
        else if (a == "--pages")
            o.printPages = parseInt(value(i));
        else if (a == "--find")
            o.find = std::string(value(i));
        else if (a == "--column")
            o.column = parseInt(value(i));
        else if (a == "--regex")
            o.regex = true;
        else if (a == "--case")
            o.caseSensitive = true;
        else if (a == "--anywhere")
            o.anywhere = true;
        else if (a == "--filter") {
            o.filterText = std::string(value(i));
            o.filters = parseFilters(o.filterText);
        } else if (a == "--report") {
            o.reportText = std::string(value(i));
            o.report = parseReport(o.reportText);
        } else if (a == "--replace") {
            // The first text is read in a statement of its own. With both calls in one argument
            // list the compiler could evaluate them in either order and so swap the old and the
            // new text.
            const std::string from(value(i));
            o.replace = std::make_pair(from, std::string(value(i)));
        } else if (a == "--invert")
            o.invert = true;
        else if (a == "--set-field") {
            // Read ahead of the text for the same reason as in --replace.
            const int p = parseInt(value(i));
            o.setField = std::make_pair(p, std::string(value(i)));
        } else if (a == "--row") {
            o.row = parseInt(value(i));
        } else if (a == "--undo-redo")
            o.undoRedo = true;
        else if (a == "--delete-every")
            o.deleteEvery = std::atoi(std::string(value(i)).c_str());
        else if (a == "--delete-span")
            o.deleteSpan = std::atoi(std::string(value(i)).c_str());
        else if (a == "--move")
            o.moves = std::atoi(std::string(value(i)).c_str());
        else if (a == "--columns")
            o.columns = true;
        else if (a == "--width-by-data")
            o.widthByData = std::atoi(std::string(value(i)).c_str());
        else if (a == "--edits")
            o.edits = std::atoi(std::string(value(i)).c_str());
        else if (a == "--no-journal")
            o.journal = false;
        else if (a == "--state")
            o.stateFolder = QString::fromLocal8Bit(std::string(value(i)).c_str());
        else if (a == "--crash-after")
            o.crashAfter = std::atoi(std::string(value(i)).c_str());
        else if (a == "--recover")
            o.recover = true;
        else if (a == "--paste")
            o.paste = std::atoi(std::string(value(i)).c_str());
        else if (a.starts_with("--"))
            usage("unknown option");
        else if (o.file.isEmpty())
            o.file = QString::fromLocal8Bit(a);
        else
            usage("one file only");
    }
    if (o.file.isEmpty())
        usage();
    return o;
}

// ---- measuring ----

// Decimal megabytes, as file sizes are quoted.
constexpr double MB = 1000.0 * 1000.0;

std::string megabytes(long long bytes)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f MB", double(bytes) / MB);
    return buf;
}

// Processor time of this process: a step's own work, apart from a busy machine.
// The longest time the window's thread went without coming back to its
// event loop while a step ran: a timer of no interval fires on every pass
// of the loop (the progress window's and the step's own ones included).
class StallMeter {
public:
    // The clock starts before the timer can fire, so a step that keeps the thread busy from its
    // first moment is counted from there.
    StallMeter()
    {
        last_ = std::chrono::steady_clock::now();
        // No receiver is given, so the connection lasts as long as the timer. That is a member, so
        // the object still exists whenever the function runs.
        QObject::connect(&timer_, &QTimer::timeout, [this] { beat(); });
        timer_.start(0);
    }
    // The closing beat counts the stretch since the loop last ran. Without it a step that ends in
    // a long block, or never lets the loop run, would look smooth. Beats at 10 and 15 ms and a
    // call at 95 ms give gaps of 10, 5 and 80 ms: the result is 80 ms, and first() gives 10.
    double longest()
    {
        beat();
        timer_.stop();
        return worst_;
    }
    // Until the loop first ran (a progress window shows then).
    double first() const { return first_ < 0 ? worst_ : first_; }

private:
    void beat()
    {
        // Called for each timer event and once by longest(). worst_ can only grow, and first_ is
        // written once: its negative start value marks that no gap has been measured yet.
        const auto now = std::chrono::steady_clock::now();
        const double gap = std::chrono::duration<double>(now - last_).count();
        if (first_ < 0)
            first_ = gap;
        worst_ = std::max(worst_, gap);
        last_ = now;
    }
    QTimer timer_;
    std::chrono::steady_clock::time_point last_;
    double worst_ = 0;
    double first_ = -1;
};

// What the last timed step cost the processor and its longest stall, for its line.
struct StepCost {
    double cpu = 0;
    double stall = 0;
    double first = 0;
    bool known = false;
};
// Carries the figures from timed to printStep: timed overwrites them, printStep prints them once
// and clears known. A timed step must therefore be printed before the next one is timed, or its
// cost is lost.
StepCost lastStep;

// Adds up all threads of the process, so a step with four busy threads can show 2 s of processor
// time for half a second on the clock.
double processCpu()
{
    timespec t {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// printStep looks for this cpu= in a line's text and then leaves out its own figure, so the
// spelling must stay the same in both places.
std::string cpuSince(double cpu0)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "cpu=%.3f s", processCpu() - cpu0);
    return buf;
}

// Times one step, the repaint it causes included: what the user waits for is
// the table shown again, not the function's return.
template <class F>
double timed(F&& step)
{
    // The meter is built before the clock starts and read after it has stopped, so neither adds to
    // the time returned. The processor figure spans slightly more, the meter included.
    const double cpu0 = processCpu();
    StallMeter stalls;
    const auto t0 = std::chrono::steady_clock::now();
    step();
    // Painting asked for with update() only waits in the event queue. Without this pass it would
    // fall into whatever is measured next.
    QApplication::processEvents();
    const auto t1 = std::chrono::steady_clock::now();
    const double longest = stalls.longest();
    lastStep = {processCpu() - cpu0, longest, stalls.first(), true};
    return std::chrono::duration<double>(t1 - t0).count();
}

std::optional<long long> difference(std::optional<long long> before, std::optional<long long> after)
{
    // One missing reading makes the change unknown. Counting it as 0 would show the whole of the
    // other reading as a change.
    if (!before || !after)
        return std::nullopt;
    return *after - *before;
}

// "+12.3 MB", or "n/a" when either reading is missing.
std::string signedMegabytes(std::optional<long long> d)
{
    if (!d)
        return "n/a";
    // The sign is taken off before formatting and put in front again: -2,500,000 bytes give -2.5
    // MB, and no change gives +0.0 MB.
    return (*d >= 0 ? "+" : "-") + megabytes(*d >= 0 ? *d : -*d);
}

// "135.0 MB (1.35 x file)", or "n/a".
std::string againstFile(std::optional<long long> bytes, long long fileBytes)
{
    if (!bytes)
        return "n/a";
    // An empty file gets the factor 0.00 in place of a division by zero.
    char buf[64];
    std::snprintf(buf, sizeof buf, "%s (%.2f x file)", megabytes(*bytes).c_str(),
                  fileBytes > 0 ? double(*bytes) / double(fileBytes) : 0.0);
    return buf;
}

// What one step did to memory: the resident change and the allocator's.
std::string memoryChange(const MemoryReading& before, const MemoryReading& after)
{
    return "resident " + signedMegabytes(difference(before.resident, after.resident)) + "  heap " +
           signedMegabytes(difference(before.heapInUse, after.heapInUse));
}

void printStep(const std::string& name, double seconds, const std::string& rest)
{
    // Every step line says what the processor spent and the longest stall
    // of the window's thread (of the step timed last).
    std::string tail;
    // known is false for steps measured with a clock of their own, such as repaint, scroll, idle
    // and journal. Their lines end here and do not repeat the figures of the step timed before
    // them.
    if (lastStep.known) {
        char buf[96];
        if (rest.find("cpu=") == std::string::npos) {
            std::snprintf(buf, sizeof buf, "  cpu=%.3f s", lastStep.cpu);
            tail += buf;
        }
        std::snprintf(buf, sizeof buf, "  stall=%.0f ms  first=%.0f ms", lastStep.stall * 1000,
                      lastStep.first * 1000);
        tail += buf;
        lastStep.known = false;
    }
    std::printf("%-20s %7.3f s  %s%s\n", name.c_str(), seconds, rest.c_str(), tail.c_str());
    // Written out at once, so the run can be followed line by line through a pipe or a file too,
    // where stdout is otherwise buffered in larger blocks.
    std::fflush(stdout);
}

} // namespace

// Takes one file through the steps in a fixed order: load, journal, selection, sort, painting,
// search, edits, save, export, import, print, close. They share one view, so each finds the table
// as the earlier ones left it. Deletions, the paste and the column commands are undone again;
// replaced and set fields, moves and single edits stay, and so are there when the save runs. A
// load, save, import or print that fails ends the run with 1, and the later steps are not reached.
int main(int argc, char** argv)
{
    const Options opt = parseOptions(argc, argv);

    // Qt reads the platform when the application object is made, so it has to be set before that.
    // One already chosen in the environment is kept, which allows a run in a visible window.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Saving records a window setting; keep it out of the user's real settings.
    QTemporaryDir configDir;
    if (configDir.isValid())
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(configDir.path()));
    // Journals too stay out of the user's home (unless asked for a folder).
    QTemporaryDir stateDir;
    // Made absolute, because the XDG rules have programs ignore a relative path in this variable.
    if (!opt.stateFolder.isEmpty())
        qputenv("XDG_STATE_HOME", QFile::encodeName(QFileInfo(opt.stateFolder).absoluteFilePath()));
    else if (stateDir.isValid())
        qputenv("XDG_STATE_HOME", QFile::encodeName(stateDir.path()));

    QApplication app(argc, argv);
    CRowvexApp::setUpProcess(); // as the program does
    // Installed before the view exists, so a message that comes up during the load is answered
    // too. The seam is not owned by Ui, so this object has to live until the last step and is
    // taken out at the end of main.
    QuietUi quiet;
    Ui::install(&quiet);

    FrameSettings& settings = FrameSettings::current();
    // Set before the view is made and the file loaded. With detection on, these separators may
    // give way to the ones found in the file; the load line prints those in use.
    settings.delimiters.data = opt.delim;
    settings.delimiters.header = opt.hdelim;
    settings.delimiters.quote = opt.quote;
    settings.saveWidth = opt.saveWidth ? 1 : 0;
    settings.detectFormat = opt.noDetect ? 0 : 1;
    settings.widthByData = opt.titleWidths ? 0 : 1;

    const QFileInfo info(opt.file);
    // Refuses a folder as well as a name that does not exist; a link to a file passes.
    if (!info.isFile()) {
        std::fprintf(stderr, "tabrix-bench: %s is not a file\n", qUtf8Printable(opt.file));
        return 1;
    }
    const long long fileBytes = info.size();
    std::printf("%-20s %s  %s\n", "file", qUtf8Printable(info.absoluteFilePath()),
                megabytes(fileBytes).c_str());

    // A view as the program shows it: inside a window, shown (offscreen), so
    // the header, selection and painting code run as they do for a user.
    if (opt.threads > 0) {
        // The sort and the other workers have separate settings, so both are set. Without
        // --threads neither is touched, and the line printed below shows what the program chose
        // for the sort.
        setSortThreads(unsigned(opt.threads));
        work::setThreads(unsigned(opt.threads));
    }
    const unsigned threads = sortThreads();
    std::printf("%-20s %u\n", "sort threads", threads);

    // The reference for the close step, which compares with the time before the window existed.
    // The load takes a later reading, so that the window is not counted as part of the table.
    const MemoryReading beforeWindow = readMemory();
    // Made with new and kept as a plain pointer, so that the close step can time its destruction.
    // The layout and the view are its children and go with it.
    auto* window = new QWidget;
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* view = new CRowvexView(window);
    installViewCommands(*view);
    SortCommands* sort = view->commands<SortCommands>();
    layout->addWidget(view);
    CRowvexDoc document;
    document.attach(nullptr, view);
    document.setPathName(opt.file);
    // A fixed size, so that every repaint paints the same cells.
    window->resize(1200, 800);
    // Shown and given its events while still empty, so the first layout and paint of the window
    // are not charged to the load.
    window->show();
    QApplication::processEvents();

    // ---- load ----
    restartPeak();
    // The reference for table=, heap= and peak= on the load line and, further down, for the
    // replace, set field and end lines. A reading taken later would hide part of what the table
    // costs.
    const MemoryReading beforeLoad = readMemory();
    int loaded = 0;
    const double loadCpu = processCpu();
    // Without --read-chunk the view keeps the load options it was made with.
    if (opt.readChunk > 0) {
        LoadOptions chunked;
        chunked.chunkBytes = std::size_t(opt.readChunk);
        view->setLoadOptions(chunked);
    }
    // Read before the load: if the file is changed in the meantime, this describes the older state
    // and a later comparison shows the difference. It goes into the journal's source and is
    // compared with the header of a journal left behind.
    const PlatformFiles::FileIdentity identity = PlatformFiles::fileIdentity(opt.file);
    const double loadSeconds = timed([&] { loaded = view->loadFile(opt.file); });
    const MemoryReading afterLoad = readMemory();
    const std::optional<long long> loadPeak = peakResident();
    if (loaded != LoadResult::Loaded) {
        std::fprintf(stderr, "tabrix-bench: loading failed (%d)\n", loaded);
        return 1;
    }
    const auto payload = static_cast<long long>(view->recordModel()->payloadBytes());
    const DocumentFormat& form = view->format();
    const auto separator = [](char c) -> std::string {
        if (c == 0)
            return "none";
        if (c == '\t')
            return "tab";
        return std::string(1, c);
    };
    // Example for a file of 100 MB: 60 MB resident before the load, 195 MB after it and 260 MB at
    // the peak give table=135.0 MB (1.35 x file) and peak=200.0 MB (2.00 x file). The peak thus
    // counts from the same start as the table and includes what the load used only for a while.
    printStep("load", loadSeconds,
              "rows=" + std::to_string(view->rowCount()) + "  columns=" + std::to_string(view->columnCount()) +
                  "  encoding=" + form.encoding.name().toStdString() + (form.byteOrderMark ? "+BOM" : "") +
                  "  delim=" + separator(form.dialect.data) + "  quote=" + separator(form.dialect.quote) +
                  "  lineend=" + (form.lineEnd == LineEnd::Lf ? "LF" : form.lineEnd == LineEnd::Cr ? "CR" : "CRLF") +
                  "  table=" + againstFile(difference(beforeLoad.resident, afterLoad.resident), fileBytes) +
                  "  heap=" + againstFile(difference(beforeLoad.heapInUse, afterLoad.heapInUse), fileBytes) +
                  "  peak=" + againstFile(difference(beforeLoad.resident, loadPeak), fileBytes) +
                  "  payload=" + againstFile(payload, fileBytes) + "  " + cpuSince(loadCpu) +
                  "  threads=" + std::to_string(csv::readThreadsFor(std::uint64_t(fileBytes))));

    // ---- the recovery journal, as a document keeps it from the load on ----
    std::unique_ptr<DocumentJournal> journal;
    if (opt.recover) {
        std::vector<OrphanJournal> found = findOrphanJournals();
        const std::string path = QFileInfo(opt.file).absoluteFilePath().toStdString();
        bool any = false;
        // Every journal found is released, used or not. Only the first whose path equals this
        // file's absolute path is replayed; any then makes the loop pass over further ones for the
        // same path. The files of those passed over are not removed.
        for (OrphanJournal& j : found) {
            if (j.decoded.header.path != path || any) {
                releaseJournal(j);
                continue;
            }
            any = true;
            // Made before the replay, so it is in place while the old steps are applied. With
            // --no-journal the replay runs all the same, only without a new journal.
            if (opt.journal)
                journal = std::make_unique<DocumentJournal>(
                    *view, DocumentJournal::Source{QFileInfo(opt.file).absoluteFilePath(), info.fileName(), identity});
            // Size, time of change and inode must all agree to count as the same file. The result
            // only words the printed line and does not decide whether the replay is tried.
            const std::string_view check = identity.size == j.decoded.header.size
                    && identity.modifiedNs == j.decoded.header.modifiedNs && identity.inode == j.decoded.header.inode
                ? "same file"
                : "FILE CHANGED";
            ReplayResult r;
            const double seconds = timed([&] {
                r = replayJournal(*view, j.decoded);
                QApplication::processEvents();
            });
            printStep("recover", seconds,
                      std::to_string(r.applied) + " of " + std::to_string(j.decoded.steps.size()) + " steps  " +
                          std::string(check) + (r.stopped ? "  STOPPED" : "") +
                          (j.decoded.stopped ? "  journal ended while running: later changes not in it" : "") +
                          (j.decoded.damagedBytes ? "  damaged end " + std::to_string(j.decoded.damagedBytes) + " bytes"
                                                  : std::string()) +
                          "  undo steps=" + std::to_string(view->undoStack().index()));
            QFile::remove(j.fileName);
            releaseJournal(j);
        }
        if (!any)
            std::printf("%-20s no journal for this file\n", "recover");
    }
    // The recovery above may have made the journal already, and the view is to have only one.
    if (opt.journal && !journal)
        journal = std::make_unique<DocumentJournal>(
            *view, DocumentJournal::Source{QFileInfo(opt.file).absoluteFilePath(), info.fileName(), identity});
    // --crash-after: counts the stack's changes on their way to the journal.
    struct CrashAfter : UndoObserver {
        // The observer found on the stack before this one was put in. It may be null, so it is
        // tested before each call.
        UndoObserver* next = nullptr;
        int left = -1;
        void count() noexcept
        {
            // With left at 3 the first two changes lower it to 2 and 1, the third lowers it to 0
            // and kills. A start of 0 or -1 never passes the first test.
            if (left > 0 && --left == 0) {
                std::fflush(stdout);
                // The writer has had its 100 ms; nothing more is flushed.
                std::this_thread::sleep_for(std::chrono::milliseconds(150));
                std::raise(SIGKILL);
            }
        }
        void stepAdded(const EditCommand& step) noexcept override
        {
            // Passed on before counting. The process may end inside count(), and the observer
            // behind this one must have received the step by then, or the last change would be
            // missing from what is tested.
            if (next)
                next->stepAdded(step);
            count();
        }
        void stepUndone() noexcept override
        {
            if (next)
                next->stepUndone();
            count();
        }
        void stepRedone() noexcept override
        {
            if (next)
                next->stepRedone();
            count();
        }
    } crashAfter;
    if (opt.crashAfter >= 0) {
        // Done after the recovery, so replayed steps are not counted. The old observer is fetched
        // before it is replaced; the other way round this object would become its own successor
        // and call itself without end.
        crashAfter.next = view->undoStack().observer();
        crashAfter.left = opt.crashAfter;
        view->undoStack().setObserver(&crashAfter);
    }

    // ---- the progress window alone ----
    // Loading shows it; this is its share of the load above: the same window
    // advanced once per record by the average line, with no table work around it.
    {
        const int rows = view->rowCount();
        // Whole bytes for each record: 1,000 bytes over 3 rows advance by 333 at a time and reach
        // 999. A table without rows gets 0, which avoids dividing by zero.
        const qint64 perRow = rows > 0 ? qint64(fileBytes / rows) : 0;
        const double seconds = timed([&] {
            CProgressDlg progress;
            progress.start(nullptr, fileBytes);
            for (int r = 0; r < rows; ++r)
                progress.advance(perRow);
            progress.finish();
        });
        printStep("progress window", seconds, "start, " + std::to_string(rows) + " advances, finish");
    }

    // ---- select the second half, as a click and a Shift+click do ----
    if (opt.selectHalf && view->rowCount() > 1) {
        // With 7 rows the half starts at index 3 and takes in rows 3 to 6, one more than lies
        // before it.
        const int n = view->rowCount();
        const double seconds = timed([&] {
            QAbstractItemModel* m = view->model();
            // Three moves: the middle row is selected alone and made current, the selection is
            // replaced by the range from there to the last row, and the current index goes to the
            // last row with NoUpdate, which leaves the selection alone.
            view->selectionModel()->setCurrentIndex(m->index(n / 2, 0), QItemSelectionModel::ClearAndSelect |
                                                                              QItemSelectionModel::Rows);
            view->selectionModel()->select(QItemSelection(m->index(n / 2, 0), m->index(n - 1, 0)),
                                           QItemSelectionModel::SelectCurrent | QItemSelectionModel::Rows);
            view->selectionModel()->setCurrentIndex(m->index(n - 1, 0), QItemSelectionModel::NoUpdate);
        });
        printStep("select half", seconds, "selected=" + std::to_string(view->selectedCount()));
    }

    // ---- sort ----
    if (!opt.sortKeys.empty()) {
        SortKeys keys;
        for (std::size_t k = 0; k < opt.sortKeys.size(); ++k) {
            const SortKeyOption& key = opt.sortKeys[k];
            if (key.position >= view->columnCount()) {
                std::fprintf(stderr, "tabrix-bench: no column at position %d\n", key.position);
                return 1;
            }
            // The keys hold the model's columns, so the shown position is translated here. Slots
            // past the last key keep the defaults of SortKeys.
            keys.column[k] = short(view->columnAtPosition(key.position));
            keys.type[k] = short(key.type);
        }
        const MemoryReading before = readMemory();
        const double cpu0 = processCpu();
        const double seconds = timed([&] {
            // One direction covers all keys; they cannot be reversed one by one from the command
            // line.
            sort->setSortState(&keys, opt.reverse ? -1 : +1);
            // A sort that fails does not end the run. Its line is still printed with the time it
            // took, so the message on stderr is what tells it from a finished one.
            if (!sort->sortRun())
                std::fprintf(stderr, "sort: out of memory, the table keeps its order\n");
        });
        const MemoryReading after = readMemory();
        printStep("sort " + opt.sortText + (opt.reverse ? " rev" : ""), seconds,
                  "rows=" + std::to_string(view->rowCount()) + "  " + memoryChange(before, after) + "  " +
                      cpuSince(cpu0) + "  threads=" + std::to_string(sortThreads()));
    }

    // ---- repaint and one scroll step, each a synchronous paint of the window ----
    {
        // repaint() paints before it returns, where update() would only queue the work, so two
        // readings of the clock are enough and timed with its event pass is not needed.
        const auto t0 = std::chrono::steady_clock::now();
        view->viewport()->repaint();
        const auto t1 = std::chrono::steady_clock::now();
        printStep("repaint", std::chrono::duration<double>(t1 - t0).count(),
                  "selected=" + std::to_string(view->selectedCount()) + "  " +
                      std::to_string(view->viewport()->width()) + "x" +
                      std::to_string(view->viewport()->height()));
        QScrollBar* bar = view->verticalScrollBar();
        const auto t2 = std::chrono::steady_clock::now();
        // The scroll bar stops at its maximum, so a table that fits on one page is painted again
        // without moving.
        bar->setValue(bar->value() + bar->pageStep());
        view->viewport()->repaint();
        const auto t3 = std::chrono::steady_clock::now();
        printStep("scroll", std::chrono::duration<double>(t3 - t2).count(), "one page down, painted");
    }

    // ---- idle: the event loop runs until the records are laid out again ----
    // (after the sort, and again after a replace, whose edits leave the old
    // blocks behind until then)
    const auto idleStep = [&] {
        // With nothing pending no idle line is printed at all. That is why the replace and set
        // field steps can call this every time.
        if (opt.noIdle || !view->recordModel()->relayoutPending())
            return;
        RecordModel& m = *view->recordModel();
        const MemoryReading before = readMemory();
        const double cpu0 = processCpu();
        const auto t0 = std::chrono::steady_clock::now();
        double longest = 0;
        double busy = 0; // time in events that did work (the wait for the idle timer left out)
        int slices = 0;
        // Polls and does not wait: processEvents returns at once when nothing is due, so the loop
        // spins until the idle work comes up. The cpu= figure includes that spinning; busy is the
        // better measure of the work. The limit of 120 s ends the wait for a relayout that does
        // not finish, and the line then says so.
        while (m.relayoutPending() && std::chrono::steady_clock::now() - t0 < std::chrono::seconds(120)) {
            const auto a = std::chrono::steady_clock::now();
            QApplication::processEvents();
            const double d = std::chrono::duration<double>(std::chrono::steady_clock::now() - a).count();
            longest = std::max(longest, d);
            // Passes of up to half a millisecond count as empty. Passes of 0.01, 4 and 6 ms, for
            // example, give busy 0.010 s in 2 events, longest 6.0 ms.
            if (d > 0.0005) {
                busy += d;
                ++slices;
            }
        }
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        const MemoryReading after = readMemory();
        char slice[96];
        std::snprintf(slice, sizeof slice, "busy %.3f s in %d events, longest %.1f ms", busy, slices, longest * 1000);
        printStep("idle", seconds,
                  std::string(m.relayoutPending() ? "relayout unfinished" : "laid out in table order") + "  " + slice +
                      "  " + memoryChange(before, after) + "  " + cpuSince(cpu0));
    };
    idleStep();

    // ---- search steps ----
    // Each prints what it found, so a figure can be checked: the matched
    // count and the first matched row (-1: none).
    RecordModel& model = *view->recordModel();
    // Turns a shown position into the model's column or ends the run with 1. It is used in the
    // middle of larger expressions, so it exits and leaves the caller no error to test for.
    auto checkPosition = [&](int p) {
        if (p >= view->columnCount()) {
            std::fprintf(stderr, "tabrix-bench: no column at position %d\n", p);
            std::exit(1);
        }
        return view->columnAtPosition(p);
    };
    // Texts on the command line are typed text: written in the document's
    // encoding, as the dialogs do.
    auto typed = [&](const std::string& utf8) {
        // In a windows-1251 table the letter Ж is the single byte C6, while UTF-8 writes it as two
        // bytes, so the bytes as typed would not match. A text with a letter the table's encoding
        // lacks ends the run, since the step could not do what was asked.
        std::string bytes;
        if (!view->format().encoding.encode(QString::fromStdString(utf8), bytes)) {
            std::fprintf(stderr, "tabrix-bench: \"%s\" cannot be written in %s\n", utf8.c_str(),
                         view->format().encoding.name().constData());
            std::exit(1);
        }
        return bytes;
    };
    if (opt.find) {
        FindCommands find(*view);
        FindSettings s;
        // A regular expression is held as UTF-8, as the dialog keeps it.
        s.text = opt.regex ? *opt.find : typed(*opt.find);
        if (opt.regex)
            s.encoding = "UTF-8";
        s.regex = opt.regex;
        s.caseSensitive = opt.caseSensitive;
        s.anywhere = opt.anywhere;
        // fieldEntry keeps the display position and column the model's column it maps to. Without
        // --column the entry is the column count, one past the last position.
        s.allFields = opt.column < 0;
        s.fieldEntry = opt.column < 0 ? view->columnCount() : opt.column;
        s.column = opt.column < 0 ? 0 : checkPosition(opt.column);
        find.setSettings(s);
        view->clearSelection();
        view->selectRow(0);
        // Find next from the first record: the search starts at the second.
        const double seconds = timed([&] { find.findNext(); });
        // Row 0 was given the focus just before the search, so finding it still there is read as
        // no match; a match moves the focus to its record.
        const int row = view->focusedRow() == 0 ? -1 : view->focusedRow();
        printStep("find", seconds,
                  "text=\"" + *opt.find + "\" column=" + (opt.column < 0 ? std::string("all") : std::to_string(opt.column)) +
                      "  matched=" + std::to_string(row >= 0 ? 1 : 0) + "  first=" + std::to_string(row));
    }
    if (!opt.filters.empty()) {
        FilterCommands filter(*view);
        MatchOptions options{opt.caseSensitive, opt.anywhere, false};
        options.regex = opt.regex;
        filter.setOptions(options);
        // The bar is opened first, since the texts go in through its edit fields, and closed again
        // by the same call at the end of the step.
        filter.toggleFilter();
        for (const FilterOption& f : opt.filters)
            filter.bar()->edit(checkPosition(f.position))->setText(QString::fromStdString(f.text));
        const double apply = timed([&] { filter.applyFilter(); });
        // The first listed record's place in the table (untimed).
        int first = -1;
        // Compares addresses and not contents, so the first listed record is told from others with
        // the same fields. The search goes through the table record by record, which is why it
        // stays outside the timing.
        if (model.recordCount() > 0)
            for (int p = 0; p < model.tableCount(); ++p)
                if (&std::as_const(model).tableRecord(p) == &std::as_const(model).record(0)) {
                    first = p;
                    break;
                }
        printStep("filter " + opt.filterText, apply,
                  "listed=" + std::to_string(model.recordCount()) + "  first=" + std::to_string(first) +
                      "  of " + std::to_string(model.tableCount()));
        // The filter is taken off by emptying its fields and applying it once more, so the way
        // back to the full list gets a time of its own.
        for (const FilterOption& f : opt.filters)
            filter.bar()->edit(checkPosition(f.position))->clear();
        const double clear = timed([&] { filter.applyFilter(); });
        printStep("filter clear", clear, "listed=" + std::to_string(model.recordCount()));
        filter.toggleFilter();
    }
    if (!opt.reportText.empty()) {
        // A copy, because the texts are encoded and the positions replaced by columns below, while
        // the options stay as parsed.
        ReportSettings s = opt.report;
        for (std::string& t : s.text)
            t = typed(t);
        // The first condition is always in use, so its position is always checked. For the other
        // two NotUsed becomes the column count, one past the last column.
        for (int k = 0; k < 3; ++k) {
            int& c = s.column[std::size_t(k)];
            if (k == 0 || c != ReportSettings::NotUsed)
                c = checkPosition(c);
            else
                c = view->columnCount();
        }
        // The report's new document: a view of its own, as File New gives.
        QWidget reportWindow;
        auto* reportLayout = new QVBoxLayout(&reportWindow);
        CRowvexView* reportView = nullptr;
        CRowvexDoc reportDoc;
        // The factory holds references to the locals of this block, so it is taken out right after
        // the run, before they go out of scope. reportView stays null if the factory is never
        // called, and the line then shows matched=0.
        NewTable::install([&]() -> CRowvexView* {
            reportView = new CRowvexView(&reportWindow);
            reportLayout->addWidget(reportView);
            reportDoc.attach(nullptr, reportView);
            return reportView;
        });
        ReportCommands report(*view);
        report.setSettings(s);
        const double seconds = timed([&] { report.runReport(); });
        NewTable::install({});
        int first = -1;
        // The place of the first match in the source table is found by asking the same conditions
        // again row by row, outside the timing. The loop ends as soon as first is set.
        const ReportQuery query(s, view->columnCount());
        for (int r = 0; r < view->rowCount() && first < 0; ++r)
            if (query.matches([&](int c) { return view->recordAt(r).field(std::size_t(c)); }))
                first = r;
        printStep("report", seconds,
                  "\"" + opt.reportText + "\"  matched=" + std::to_string(reportView ? reportView->rowCount() : 0) +
                      "  first=" + std::to_string(first));
    }
    // What the table costs now, against the file (as the load line says it).
    const auto sinceLoad = [&](const MemoryReading& now) {
        return "table=" + againstFile(difference(beforeLoad.resident, now.resident), fileBytes) +
               "  heap=" + againstFile(difference(beforeLoad.heapInUse, now.heapInUse), fileBytes);
    };
    // A fingerprint of every byte of the table in table order, field ends
    // and what the records keep of their lines included: undo must give back
    // exactly what was there, and what a save writes.
    const auto tableHash = [&] {
        // Bytes are mixed in by xor and a multiplication, so their order counts as well as their
        // values, and two records that changed places give another result. A different result
        // proves a difference; equal results make one very unlikely.
        std::uint64_t h = 1469598103934665603ull;
        for (int p = 0; p < model.tableCount(); ++p) {
            const Record& r = std::as_const(model).tableRecord(p);
            for (std::size_t c = 0; c < r.size(); ++c) {
                for (const char b : r.field(c)) {
                    h ^= static_cast<unsigned char>(b);
                    h *= 1099511628211ull;
                }
                // Marks the end of field c with a number no single byte can have. Without it the
                // fields ab and c would give the same value as a and bc.
                h ^= 0x100 + c;
                h *= 1099511628211ull;
            }
            // What the record keeps of its line: what a save writes back.
            if (r.keepsLine()) {
                const KeptLine kept = r.keptLine();
                // Starts above the byte range again, so that the kept line's description is not
                // taken for text. Records that keep no line add nothing here.
                h ^= 0x200 + kept.shape * 4 + kept.lineEnd;
                h *= 1099511628211ull;
                for (const char b : kept.bytes) {
                    h ^= static_cast<unsigned char>(b);
                    h *= 1099511628211ull;
                }
            }
        }
        return h;
    };
    // Undoes the last step, then redoes it, checking the bytes each time.
    const auto undoRedo = [&](const std::string& name, std::uint64_t before, std::uint64_t after) {
        // The step to be checked must be the last one on the undo stack. Undo has to lead back to
        // the before value and redo to the after value; as redo comes last, later steps find the
        // table as the step left it. The hash is taken after the clock has stopped and the memory
        // has been read, so it disturbs neither.
        for (const bool undo : {true, false}) {
            const MemoryReading m0 = readMemory();
            const double seconds = timed([&] {
                if (undo)
                    view->undoStack().undo();
                else
                    view->undoStack().redo();
                QApplication::processEvents();
            });
            const MemoryReading m1 = readMemory();
            const bool same = tableHash() == (undo ? before : after);
            printStep(name + (undo ? " undo" : " redo"), seconds,
                      std::string(undo ? "bytes as before: " : "bytes as after: ") + (same ? "yes" : "NO") + "  " +
                          memoryChange(m0, m1) + "  " + sinceLoad(m1));
        }
    };
    if (opt.replace) {
        ReplaceSettings& s = ReplaceSettings::shared();
        s.searchText = typed(opt.replace->first);
        s.replacementText = typed(opt.replace->second);
        ReplaceCommands replace(*view);
        view->clearSelection();
        view->selectRow(0);
        const int column = opt.column < 0 ? -1 : checkPosition(opt.column);
        // Hashing reads the whole table, so it is left out unless the undo check needs it. It
        // comes before the memory reading, which then shows the replace alone.
        const std::uint64_t hashBefore = opt.undoRedo ? tableHash() : 0;
        const MemoryReading before = readMemory();
        // The repaint after the progress window has gone belongs to this step.
        const double seconds = timed([&] {
            replace.replaceRun(column);
            QApplication::processEvents();
        });
        const MemoryReading after = readMemory();
        printStep("replace", seconds,
                  "\"" + opt.replace->first + "\" -> \"" + opt.replace->second + "\"  records=" +
                      std::to_string(replace.changedRecords()) + "  first=" + std::to_string(replace.firstChanged()) +
                      "  " + memoryChange(before, after) + "  " + sinceLoad(after));

        // One field with 20,000 occurrences (200 kB), replaced all at once.
        std::string big;
        // Ten bytes for each occurrence, 200,000 in all. Replacing the eight letters by one leaves
        // three bytes each, so the printed result should be 60,000 bytes.
        for (int i = 0; i < 20000; ++i)
            big += "abcdefgh, ";
        ReplaceRequest request{"abcdefgh", "X", false, true, ReplaceMode::Plain};
        // Answered beforehand, so the replace needs no question for each occurrence. It works on a
        // string of its own and leaves the table alone.
        int answer = AnswerReplaceAll;
        FieldReplaceResult r;
        const double field = timed([&] { r = replaceInField(big, request, answer, {}); });
        printStep("replace 200 kB field", field, "occurrences=20000  result=" + std::to_string(r.text.size()) + " bytes");
        idleStep();
        // Only when something was changed. Otherwise this step added nothing to the stack, and the
        // undo would take back an earlier step and compare it with the wrong value.
        if (opt.undoRedo && replace.changedRecords() > 0)
            undoRedo("replace", hashBefore, tableHash());
    }
    if (opt.setField) {
        const int column = checkPosition(opt.setField->first);
        const std::string text = typed(opt.setField->second);
        const std::uint64_t hashBefore = opt.undoRedo ? tableHash() : 0;
        const MemoryReading before = readMemory();
        bool changed = false;
        if (opt.row >= model.recordCount()) {
            std::fprintf(stderr, "tabrix-bench: no record at row %d\n", opt.row);
            std::exit(1);
        }
        const double seconds = timed([&] {
            std::vector<edits::FieldValue> values;
            values.reserve(opt.row >= 0 ? 1 : std::size_t(model.recordCount()));
            // The range is a single row with --row and the whole list without it. Records are
            // named by id and not by row. All values go to setFields in one call, which is what
            // makes them one undo step; false from it means that no field was changed.
            for (int r = opt.row >= 0 ? opt.row : 0; r < (opt.row >= 0 ? opt.row + 1 : model.recordCount()); ++r)
                values.push_back({model.idAt(r), column, text});
            changed = edits::setFields(*view, values);
            QApplication::processEvents();
        });
        const MemoryReading after = readMemory();
        printStep("set field", seconds,
                  "records=" + std::to_string(opt.row >= 0 ? 1 : model.recordCount()) + (changed ? "" : "  (no field changed)") + "  " +
                      memoryChange(before, after) + "  " + sinceLoad(after));
        idleStep();
        if (opt.undoRedo && changed)
            undoRedo("set field", hashBefore, tableHash());
    }
    if (opt.invert) {
        GotoCommands go(*view);
        // Starts from exactly one selected row, so the printed count can be checked against the
        // number of rows.
        view->clearSelection();
        view->selectRow(0);
        const double seconds = timed([&] { go.invertSelection(); });
        printStep("invert", seconds,
                  "selected=" + std::to_string(view->selectedCount()) + "  first=" + std::to_string(view->focusedRow()));
    }

    // ---- editing: delete with its undo, move ----
    if (opt.deleteEvery > 0 || opt.deleteSpan > 0 || opt.moves > 0) {
        // The object the document manager gives every view.
        RecordCommands records(*view);
        // Expects the rows to be selected already. The undo is timed as a step of its own and
        // brings the rows back, so the next deletion and the moves work on the same table. That is
        // why n is read only once below.
        const auto deleteAndUndo = [&](const std::string& name) {
            const int selected = view->selectedCount();
            const int before = view->rowCount();
            // Each step includes one synchronous repaint of the window.
            double seconds = timed([&] {
                records.deleteRecords();
                view->viewport()->repaint();
            });
            printStep(name, seconds,
                      "selected=" + std::to_string(selected) + "  rows=" + std::to_string(before) + " -> "
                          + std::to_string(view->rowCount()));
            seconds = timed([&] {
                view->undoStack().undo();
                view->viewport()->repaint();
            });
            printStep("undo " + name, seconds,
                      "rows=" + std::to_string(view->rowCount()) + "  selected=" + std::to_string(view->selectedCount()));
        };
        const int n = view->rowCount();
        if (opt.deleteEvery > 0 && n > 0) {
            view->clearSelection();
            // Counting starts with the first row: every 3rd of 10 rows means rows 0, 3, 6 and 9.
            for (int r = 0; r < n; r += opt.deleteEvery)
                view->setRowsSelected(r, r, true);
            deleteAndUndo("delete every " + std::to_string(opt.deleteEvery));
        }
        if (opt.deleteSpan > 0 && n > 0) {
            // With 1,000 rows and N = 300 the span is rows 250 to 549. Near the end it is cut
            // short: 10 rows and N = 100 give rows 2 to 9, eight records.
            const int first = n / 4;
            const int last = std::min(n - 1, first + opt.deleteSpan - 1);
            view->clearSelection();
            view->setRowsSelected(first, last, true);
            deleteAndUndo("delete span");
        }
        if (opt.moves > 0 && n > 1) {
            view->clearSelection();
            view->selectRow(n / 2);
            // Down on even turns and up on odd ones, so from three rows on the record swings
            // between the middle row and the next. An even number brings it back; an odd one
            // leaves it one row further down. The moves are not undone.
            const double seconds = timed([&] {
                for (int k = 0; k < opt.moves; ++k)
                    records.moveRecord(k % 2 == 0 ? 1 : -1);
            });
            char each[64];
            std::snprintf(each, sizeof each, "%.4f ms each", seconds * 1000.0 / opt.moves);
            printStep("move", seconds, std::to_string(opt.moves) + " moves  " + each);
        }
    }

    // ---- columns: add, duplicate, delete, each with its repaint; then undone ----
    if (opt.columns) {
        ColumnCommands& columns = *view->commands<ColumnCommands>();
        // Takes any callable, so the three commands and their undo are measured and printed in the
        // same way, each with a repaint of its own. The printed counts show whether the step took
        // effect.
        const auto columnStep = [&](const std::string& name, const auto& step) {
            const MemoryReading before = readMemory();
            const double seconds = timed([&] {
                step();
                view->viewport()->repaint();
            });
            const MemoryReading after = readMemory();
            printStep(name, seconds,
                      "columns=" + std::to_string(view->columnCount()) + "  rows=" + std::to_string(model.tableCount())
                          + "  " + memoryChange(before, after));
        };
        columnStep("add column", [&] { columns.addColumn(QStringLiteral("Новая")); });
        columnStep("duplicate column", [&] { columns.duplicateColumn(view->columnAtPosition(0), QStringLiteral("Копия")); });
        columnStep("delete column", [&] { columns.deleteColumn(view->columnAtPosition(0)); });
        // One undo for each of the three commands above, the latest first, so later steps find the
        // columns as they were. A command added above needs its own undo here.
        columnStep("undo columns", [&] {
            for (int k = 0; k < 3; ++k)
                view->undoStack().undo();
        });
    }
    if (opt.widthByData >= 0) {
        ColumnCommands& columns = *view->commands<ColumnCommands>();
        const int c = checkPosition(opt.widthByData);
        // widthByData takes no argument and works on the column set as context, so that is set
        // first and outside the timing.
        view->setContext(-2, c, false);
        const double seconds = timed([&] { columns.widthByData(); });
        printStep("width by data", seconds,
                  "position=" + std::to_string(opt.widthByData) + "  width=" + std::to_string(view->columnWidthAt(c))
                      + " px  rows=" + std::to_string(view->rowCount()));
    }

    // ---- paste: what a copy of the first N records puts on the clipboard ----
    if (opt.paste > 0) {
        ClipboardCommands& clipboard = *view->commands<ClipboardCommands>();
        // No more rows than the table has: --paste 500 on a table of 200 copies 200. The rows are
        // taken in list order from the top.
        std::vector<int> rows(std::size_t(std::min(opt.paste, view->rowCount())));
        for (std::size_t r = 0; r < rows.size(); ++r)
            rows[r] = int(r);
        // Built and put on the clipboard before the clock starts, so the step measures the paste
        // and not the copy. It goes there under the MIME type that ClipboardCommands declares, and
        // no plain text is offered beside it.
        const std::string bytes = ClipboardCommands::payload(*view, rows);
        ClipboardAccess::system().setData(
            {{ClipboardCommands::MimeType, QByteArray(bytes.data(), qsizetype(bytes.size()))}});
        const int before = view->rowCount();
        const MemoryReading m0 = readMemory();
        const double seconds = timed([&] {
            clipboard.paste();
            view->viewport()->repaint();
        });
        const MemoryReading m1 = readMemory();
        printStep("paste", seconds,
                  "lines=" + std::to_string(rows.size()) + "  " + megabytes((long long)bytes.size()) + "  rows="
                      + std::to_string(before) + " -> " + std::to_string(view->rowCount()) + "  "
                      + memoryChange(m0, m1));
        // Undone at once, so the edits, the save and the exports below do not contain the pasted
        // copies.
        const double undo = timed([&] {
            view->undoStack().undo();
            view->viewport()->repaint();
        });
        printStep("undo paste", undo, "rows=" + std::to_string(view->rowCount()));
    }

    // ---- single-field edits, one step each ----
    if (opt.edits > 0 && view->rowCount() > 0 && view->columnCount() > 0) {
        RecordModel& m = *view->recordModel();
        const int rows = m.recordCount();
        const int column = view->columnAtPosition(0);
        const double seconds = timed([&] {
            for (int i = 0; i < opt.edits; ++i) {
                // Spreads the edits in a repeatable way: with 1,000 rows the first three go to
                // rows 13, 932 and 851. As 7919 is prime, a row comes up again only after all
                // others have, unless the number of rows is a multiple of it. The 64-bit product
                // keeps a large i from overflowing.
                const int row = int((std::uint64_t(i) * 7919u + 13u) % std::uint64_t(rows));
                // One call for each edit, so each is an undo step of its own, unlike the set field
                // step. The numbered texts differ from one another, so an edit that comes back to
                // a row still changes its field.
                edits::setFields(*view, {{m.idAt(row), column, "edit " + std::to_string(i)}});
            }
            QApplication::processEvents();
        });
        char each[64];
        std::snprintf(each, sizeof each, "%.3f ms each", seconds * 1000 / opt.edits);
        printStep("edits", seconds, std::to_string(opt.edits) + " steps  " + each);
    }

    // ---- what the journal took ----
    if (journal) {
        // The wait is timed separately, since it shows how far the writer was behind at this
        // point. The file is read only after it, when the steps made so far have been written.
        const auto t0 = std::chrono::steady_clock::now();
        journal->flush();
        const double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        std::uint64_t values = 0;
        std::uint64_t fieldFrames = 0;
        std::size_t steps = 0;
        {
            // No change made, no journal begun: there is no file to read.
            QFile f(journal->fileName());
            if (!journal->fileName().isEmpty() && f.open(QIODevice::ReadOnly)) {
                const QByteArray bytes = f.readAll();
                const journal::Decoded d = journal::decode(std::string_view(bytes.constData(), std::size_t(bytes.size())));
                steps = d.steps.size();
                // Compares what the frames of field steps take in the file with the new values in
                // them: 1,000 frames of 40 bytes for values of 8 bytes print as 5.00x. Other kinds
                // of steps are left out of both sums. Without field steps the ratio is printed as
                // 0.00.
                for (const journal::Step& st : d.steps)
                    if (st.kind == journal::Kind::Fields) {
                        for (const journal::FieldChange& c : st.fields)
                            values += c.value.size();
                        fieldFrames += st.frameBytes;
                    }
            }
        }
        char line[256];
        std::snprintf(line, sizeof line,
                      "size=%s  steps=%zu  hand-off %.3f s  writer %.3f s (cpu %.3f s)  final flush %.3f s  field frames %.2fx their new values",
                      megabytes((long long)journal->bytesWritten()).c_str(), steps, journal->handOffSeconds(),
                      journal->writerSeconds(), journal->writerCpuSeconds(), waited, values ? double(fieldFrames) / double(values) : 0.0);
        // The time on this line is the sum of two figures the journal has kept since it was made,
        // not a span measured here. It covers the earlier steps as well.
        printStep("journal", journal->handOffSeconds() + journal->writerSeconds(), line);
    }

    // ---- save ----
    if (!opt.saveTo.isEmpty()) {
        const MemoryReading before = readMemory();
        const double cpu0 = processCpu();
        bool saved = false;
        // The document's own save: a temporary file committed only when complete.
        const double seconds = timed([&] { saved = document.doSave(opt.saveTo); });
        const MemoryReading after = readMemory();
        // Ends the run, since the size and times of a file that was not written completely would
        // say nothing.
        if (!saved) {
            std::fprintf(stderr, "tabrix-bench: saving failed\n");
            return 1;
        }
        printStep("save", seconds,
                  "out=" + megabytes(QFileInfo(opt.saveTo).size()) + "  " + memoryChange(before, after) + "  " +
                      cpuSince(cpu0) + "  threads=" + std::to_string(work::threads()));
    }

    // Processor time of this process, to tell a step's own work from a busy machine.
    auto cpuSeconds = [] {
        timespec t {};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
        return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
    };
    auto cpuText = [](double seconds) {
        // Formats a span the caller has already taken, so reading the memory or the size of a file
        // afterwards does not add to it. The text starts with cpu= like that of cpuSince, so
        // printStep adds no second figure.
        char buf[32];
        std::snprintf(buf, sizeof buf, "cpu=%.3f s", seconds);
        return std::string(buf);
    };

    // ---- export ----
    // All records, all columns in display order, as the export command with
    // every column checked and "Все" chosen.
    for (const QString& out : opt.exports) {
        ExportOptions options;
        options.exportSelectedOnly = false;
        const output::ExportFormat format = output::exportFormatFor(out);
        // A worksheet that is refused counts as a result: its line says so and the next export
        // runs. With the other formats a result other than 0 ends the run.
        const bool worksheet = format == output::ExportFormat::Xls;
        int r = 0;
        const double cpu0 = cpuSeconds();
        const double seconds = timed([&] { r = output::exportTable(*view, options, out, format); });
        const double cpu = cpuSeconds() - cpu0;
        if (r != 0 && !worksheet) {
            std::fprintf(stderr, "tabrix-bench: export to %s failed\n", qUtf8Printable(out));
            return 1;
        }
        printStep("export " + QFileInfo(out).suffix().toLower().toStdString(), seconds,
                  (r == 0 ? "out=" + megabytes(QFileInfo(out).size()) : std::string("refused")) + "  " + cpuText(cpu));
    }

    // ---- import ----
    if (!opt.importFrom.isEmpty()) {
        const int before = view->rowCount();
        const MemoryReading m0 = readMemory();
        ImportCommands import(*view);
        int r = 0;
        // The journal's figures so far: the import's share is what they grow by.
        const double handOff0 = journal ? journal->handOffSeconds() : 0.0;
        const double writer0 = journal ? journal->writerSeconds() : 0.0;
        const double writerCpu0 = journal ? journal->writerCpuSeconds() : 0.0;
        const std::uint64_t bytes0 = journal ? journal->bytesWritten() : 0;
        const double cpu0 = cpuSeconds();
        const double seconds = timed([&] { r = import.importFile(opt.importFrom); });
        const double cpu = cpuSeconds() - cpu0;
        const MemoryReading m1 = readMemory();
        if (r != LoadResult::Loaded) {
            std::fprintf(stderr, "tabrix-bench: import failed (%d)\n", r);
            return 1;
        }
        printStep("import", seconds,
                  "added=" + std::to_string(view->rowCount() - before) + "  rows=" + std::to_string(view->rowCount())
                      + "  " + memoryChange(m0, m1) + "  " + cpuText(cpu));
        // Null with --no-journal. The writer's share is complete only after the flush, so the
        // figures are read after it; subtracting those noted before the import leaves out what the
        // load and the earlier steps had cost.
        if (journal) {
            // The import's frame written out, after its step was timed.
            journal->flush();
            const double handOff = journal->handOffSeconds() - handOff0;
            const double writer = journal->writerSeconds() - writer0;
            char line[256];
            std::snprintf(line, sizeof line, "size=%s  hand-off %.3f s  writer %.3f s (cpu %.3f s)",
                          megabytes((long long)(journal->bytesWritten() - bytes0)).c_str(), handOff, writer,
                          journal->writerCpuSeconds() - writerCpu0);
            printStep("journal import", handOff + writer, line);
        }
    }

    // ---- print ----
    if (!opt.printTo.isEmpty()) {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(opt.printTo);
        printer.setPageSize(QPageSize(QPageSize::A4));
        // The page numbers set below count only with this kind of range.
        printer.setPrintRange(QPrinter::PageRange);
        printer.setFromTo(1, opt.printPages);
        TablePrinter job(*view, PrintOptions(), QFileInfo(opt.file).fileName());
        bool printed = false;
        const double cpu0 = cpuSeconds();
        const double seconds = timed([&] { printed = job.run(printer); });
        const double cpu = cpuSeconds() - cpu0;
        if (!printed) {
            std::fprintf(stderr, "tabrix-bench: printing failed\n");
            return 1;
        }
        // The table may have fewer pages than were asked for: with 1,000 asked and 240 there, the
        // line reads pages=240 of 240.
        printStep("print", seconds,
                  "pages=" + std::to_string(std::min(opt.printPages, job.pageCount())) + " of "
                      + std::to_string(job.pageCount()) + "  out=" + megabytes(QFileInfo(opt.printTo).size()) + "  "
                      + cpuText(cpu));
    }

    // Everything the table and the steps left in the process since before the load.
    const MemoryReading end = readMemory();
    // Printed directly, as there is no time to show; the empty second column keeps the figures in
    // line with those above. The journal and the window still exist at this point and are part of
    // the figures.
    std::printf("%-20s %9s  table=%s  heap=%s\n", "end", "",
                againstFile(difference(beforeLoad.resident, end.resident), fileBytes).c_str(),
                againstFile(difference(beforeLoad.heapInUse, end.heapInUse), fileBytes).c_str());

    // ---- close: the window and its table destroyed, memory given back ----
    {
        // The journal was built on the view, so it goes first, while the view still exists. Doing
        // it ahead of the clock also keeps its end out of the close time.
        journal.reset();
        const double seconds = timed([&] { delete window; });
        // The heap figure tells whether the table's memory was given back. The resident one may
        // stay higher without anything being held, as the allocator can keep freed pages for
        // later.
        const MemoryReading after = readMemory();
        // What is left of the heap the table took, against the heap before
        // the window was made.
        printStep("close", seconds,
                  "heap left=" + signedMegabytes(difference(beforeWindow.heapInUse, after.heapInUse)) +
                      "  resident left=" + signedMegabytes(difference(beforeWindow.resident, after.resident)));
    }
    // The quiet seam is a local of main and about to go, so the pointer to it is cleared and the
    // built-in seam takes over again.
    Ui::install(nullptr);
    return 0;
}
