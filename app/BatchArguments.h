#pragma once
// The arguments of a batch run ("tabrix --batch IN [steps] -o OUT"), read
// into one job without touching any file: what to read and how, the steps in
// the order given, and where and how to write. Columns stay names here; the
// run resolves them against the table it read.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace batch {

// A column by its title (exact, else ignoring case) or as "#N" (1-based).
struct ColumnName {
    QString text;
};

struct SortKey {
    ColumnName column;
    int type = 1; // a comparison kind 1..7
    bool descending = false;
};

struct Condition {
    ColumnName column;
    int op = 0; // a ReportOperator
    QString text;
    int type = 1;
};

struct Step {
    enum class Kind { Sort, Filter, Replace, Report, Columns };
    Kind kind = Kind::Sort;
    std::vector<SortKey> keys;         // sort
    std::optional<ColumnName> column;  // filter; replace with --column
    QString text;                      // filter text; replace: the old text
    QString replacement;               // replace: the new text
    std::vector<Condition> conditions; // report, 1 to 3
    std::vector<bool> joinAnd;         // report: between condition k and k+1
    std::vector<ColumnName> columns;   // columns: chosen, in order
};

struct Job {
    QString input;                      // "-": standard input
    QString output;                     // "-": standard output
    std::optional<QByteArray> encoding; // a name of the encoding menu, as it spells it
    std::optional<char> delimiter;
    std::optional<char> quote; // 0: none
    std::vector<Step> steps;
    bool caseSensitive = false;
    bool wholeWord = false;
    bool anywhere = false;
    bool regex = false;
    bool yes = false;
    QString format; // csv, txt, html, xml, xls, xlsx; empty: by OUT's extension
    std::optional<char> outDelimiter;
    std::optional<char> outQuote;
    std::optional<QByteArray> outEncoding;
};

struct Parsed {
    Job job;
    QString error; // not empty: a usage error, saying what is wrong
};

// The arguments after "--batch".
Parsed parse(const QStringList& arguments);

// A comparison kind by name (general, case, number, dmy, mdy, my, time;
// case ignored); 0 when it is none.
int typeByName(const QString& name);

// The report's words: split at blanks; a word in double quotes may hold
// blanks, "" inside it is one quote, and "" alone is an empty word. Empty
// optional: a quote not closed.
std::optional<QStringList> words(const QString& text);

} // namespace batch
