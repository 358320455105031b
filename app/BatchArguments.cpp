/*
 * Turns the argument list of a batch run into a Job, or into the text of the first usage error
 * met. parse walks the list once; options that set a value fill a field of the job, while sort,
 * filter, replace, report and column options each append a Step, so the steps keep the order of
 * the command line. The sort and report specifications have small parsers of their own, which fill
 * a Step and report failure through the same error string. Nothing here looks at the table: column
 * names pass through as text, and the lookups of operators, types and encodings work on fixed
 * lists.
 */
#include "app/BatchArguments.h"

#include "res/Strings.h"
#include "table/TextCodec.h"

namespace batch {
namespace {

struct Operator {
    const char* name;
    int op;
};
// The report's operators, as ReportOperator numbers them.
constexpr Operator Operators[] = {{"=", 0},  {"<>", 1}, {"in", 2}, {"notin", 3}, {">", 4},
                                  {">=", 5}, {"<", 6},  {"<=", 7}, {"~", 8},     {"!~", 9}};

// Gives -1 for an unknown name, since 0 is a valid operator ("=").
int operatorByName(const QString& name)
{
    for (const Operator& o : Operators)
        if (name.compare(QLatin1StringView(o.name), Qt::CaseInsensitive) == 0)
            return o.op;
    return -1;
}

// One character, or "tab"; for a quote also "none" (no quoting).
std::optional<char> separator(const QString& text, bool quote)
{
    if (text.compare(u"tab", Qt::CaseInsensitive) == 0)
        return '\t';
    if (quote && text.compare(u"none", Qt::CaseInsensitive) == 0)
        return char(0);
    // Accepts 0x21 to 0x7E only, so a blank, a control character or anything beyond ASCII is
    // refused and the cast to char loses nothing. A tab can therefore be given only by its name.
    if (text.size() == 1 && text.at(0).unicode() > 0x20 && text.at(0).unicode() < 0x7F)
        return char(text.at(0).unicode());
    return std::nullopt;
}

// Returns the list's own spelling, not the one typed, so that later lookups by name do not depend
// on the user's upper or lower case.
std::optional<QByteArray> encodingByName(const QString& name)
{
    for (const QByteArray& choice : text::Encoding::choices())
        if (name.compare(QString::fromLatin1(choice), Qt::CaseInsensitive) == 0)
            return choice;
    return std::nullopt;
}

// Reads "COLUMN[:TYPE][:desc]" parts separated by commas. Suffixes are taken from the right:
// "Price:number:desc" first loses ":desc", then ":number" gives type 3, and "Price" remains. In
// "a:b" the ending is no type, so the whole text stays the column name.
bool parseSort(const QString& spec, Step& step, QString& error)
{
    for (const QString& part : spec.split(u',')) {
        SortKey key;
        QString rest = part;
        // ":desc" and ":TYPE" come off the end only when they are one.
        qsizetype colon = rest.lastIndexOf(u':');
        if (colon >= 0 && rest.mid(colon + 1).compare(u"desc", Qt::CaseInsensitive) == 0) {
            key.descending = true;
            rest.truncate(colon);
            colon = rest.lastIndexOf(u':');
        }
        if (colon >= 0) {
            if (const int type = typeByName(rest.mid(colon + 1))) {
                key.type = type;
                rest.truncate(colon);
            }
        }
        // Reached by an empty part, as in "a,,b", and by one that was all suffix, such as ":desc".
        if (rest.isEmpty()) {
            error = Strings::format(Strings::text(Strings::BatchSortNoColumn), {spec});
            return false;
        }
        key.column.text = rest;
        step.keys.push_back(key);
    }
    if (step.keys.size() > 3) {
        error = Strings::text(Strings::BatchSortTooManyKeys);
        return false;
    }
    // The run passes a single direction to the sort, taken from the first key, so a later ":desc"
    // would otherwise be dropped silently.
    for (std::size_t k = 1; k < step.keys.size(); ++k)
        if (step.keys[k].descending) {
            error = Strings::text(Strings::BatchSortDescFirstOnly);
            return false;
        }
    return true;
}

// Reads COLUMN OPERATOR TEXT [TYPE], repeated with "and" or "or" between. For Price > 10 number
// and City = "New York" there are eight words: the first condition takes four, "and" becomes
// joinAnd[0] = true, and the second condition takes the last three.
bool parseReport(const QString& spec, Step& step, QString& error)
{
    const std::optional<QStringList> w = words(spec);
    if (!w) {
        error = Strings::text(Strings::BatchReportQuote);
        return false;
    }
    qsizetype i = 0;
    for (;;) {
        // Three words must remain. This also catches an empty specification and a join word with
        // nothing after it.
        if (i + 3 > w->size()) {
            error = Strings::text(Strings::BatchReportCondition);
            return false;
        }
        Condition c;
        c.column.text = w->at(i);
        c.op = operatorByName(w->at(i + 1));
        if (c.op < 0) {
            error = Strings::format(Strings::text(Strings::BatchReportOperator), {w->at(i + 1)});
            return false;
        }
        c.text = w->at(i + 2);
        i += 3;
        // The type is optional and no type name equals a join word, so looking at one word is
        // enough to tell which follows. Without it the condition keeps type 1.
        if (i < w->size() && typeByName(w->at(i)) != 0)
            c.type = typeByName(w->at(i++));
        step.conditions.push_back(c);
        if (i >= w->size())
            break;
        const QString join = w->at(i++);
        if (join.compare(u"and", Qt::CaseInsensitive) == 0)
            step.joinAnd.push_back(true);
        else if (join.compare(u"or", Qt::CaseInsensitive) == 0)
            step.joinAnd.push_back(false);
        else {
            error = Strings::format(Strings::text(Strings::BatchReportJoin), {join});
            return false;
        }
    }
    if (step.conditions.size() > 3) {
        error = Strings::text(Strings::BatchReportTooMany);
        return false;
    }
    return true;
}

} // namespace

// The kind is the place in the list plus one, so the order of the names matters: "number" is at
// index 2 and gives 3.
int typeByName(const QString& name)
{
    static const char* const names[] = {"general", "case", "number", "dmy", "mdy", "my", "time"};
    for (int k = 0; k < 7; ++k)
        if (name.compare(QLatin1StringView(names[k]), Qt::CaseInsensitive) == 0)
            return k + 1;
    return 0;
}

std::optional<QStringList> words(const QString& text)
{
    QStringList out;
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n) {
        if (text.at(i).isSpace()) {
            ++i;
            continue;
        }
        QString word;
        // A quote opens a quoted word only at the word's start; in the middle of an unquoted word
        // it is an ordinary character.
        if (text.at(i) == u'"') {
            ++i;
            for (;;) {
                if (i >= n)
                    return std::nullopt;
                if (text.at(i) == u'"') {
                    // The doubled quote must be tested before the closing one: "a""b" in quotes
                    // yields a"b as one word.
                    if (i + 1 < n && text.at(i + 1) == u'"') {
                        word += u'"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                word += text.at(i++);
            }
        } else {
            while (i < n && !text.at(i).isSpace())
                word += text.at(i++);
        }
        out.append(word);
    }
    return out;
}

Parsed parse(const QStringList& a)
{
    Parsed p;
    Job& job = p.job;
    QString& error = p.error;
    bool haveOutput = false;
    // Moves the loop's index onto the value, so the loop then steps past it. The value is taken
    // whatever it looks like, which lets "-o -" name standard output.
    auto value = [&](qsizetype& i) -> std::optional<QString> {
        if (i + 1 >= a.size()) {
            error = Strings::format(Strings::text(Strings::BatchNeedsValue), {a.at(i)});
            return std::nullopt;
        }
        return a.at(++i);
    };
    // Stops at the first error, so its message is the one reported.
    for (qsizetype i = 0; i < a.size() && error.isEmpty(); ++i) {
        const QString& arg = a.at(i);
        if (arg == u"-o" || arg == u"--output") {
            if (const auto v = value(i)) {
                job.output = *v;
                haveOutput = true;
            }
        } else if (arg == u"--encoding" || arg == u"--out-encoding") {
            if (const auto v = value(i)) {
                const auto e = encodingByName(*v);
                if (!e)
                    error = Strings::format(Strings::text(Strings::BatchUnknownEncoding), {arg, *v});
                else
                    (arg == u"--encoding" ? job.encoding : job.outEncoding) = e;
            }
        } else if (arg == u"--delimiter" || arg == u"--quote" || arg == u"--out-delimiter" || arg == u"--out-quote") {
            if (const auto v = value(i)) {
                const bool quote = arg.endsWith(u"quote");
                const auto c = separator(*v, quote);
                if (!c || (!quote && *c == 0))
                    error = Strings::format(Strings::text(Strings::BatchBadSeparator), {arg, *v});
                else if (arg == u"--delimiter")
                    job.delimiter = c;
                else if (arg == u"--quote")
                    job.quote = c;
                else if (arg == u"--out-delimiter")
                    job.outDelimiter = c;
                else
                    job.outQuote = c;
            }
        } else if (arg == u"--sort") {
            if (const auto v = value(i)) {
                Step s;
                s.kind = Step::Kind::Sort;
                if (parseSort(*v, s, error))
                    job.steps.push_back(s);
            }
        } else if (arg == u"--filter") {
            if (const auto v = value(i)) {
                // Splits at the first "=", so the text may hold more of them: "Note=a=b" filters
                // Note by "a=b". A missing "=" gives -1 and an empty column name gives 0; both are
                // refused.
                const qsizetype eq = v->indexOf(u'=');
                if (eq <= 0) {
                    error = Strings::format(Strings::text(Strings::BatchFilterSyntax), {*v});
                } else {
                    Step s;
                    s.kind = Step::Kind::Filter;
                    s.column = ColumnName{v->left(eq)};
                    s.text = v->mid(eq + 1);
                    job.steps.push_back(s);
                }
            }
        } else if (arg == u"--replace") {
            const auto from = value(i);
            const auto to = from ? value(i) : std::nullopt;
            if (from && to) {
                Step s;
                s.kind = Step::Kind::Replace;
                s.text = *from;
                s.replacement = *to;
                // "--column" belongs to a replace only when it follows the two texts directly;
                // anywhere else it reaches the branch below that reports its place.
                if (i + 1 < a.size() && a.at(i + 1) == u"--column") {
                    ++i;
                    if (const auto c = value(i))
                        s.column = ColumnName{*c};
                }
                if (s.text.isEmpty())
                    error = Strings::text(Strings::BatchReplaceEmpty);
                else
                    job.steps.push_back(s);
            }
        } else if (arg == u"--report") {
            if (const auto v = value(i)) {
                Step s;
                s.kind = Step::Kind::Report;
                if (parseReport(*v, s, error))
                    job.steps.push_back(s);
            }
        } else if (arg == u"--columns") {
            if (const auto v = value(i)) {
                Step s;
                s.kind = Step::Kind::Columns;
                for (const QString& c : v->split(u','))
                    s.columns.push_back(ColumnName{c});
                job.steps.push_back(s);
            }
        } else if (arg == u"--format") {
            if (const auto v = value(i)) {
                static const QStringList formats = {"csv", "txt", "html", "xml", "xls", "xlsx"};
                if (!formats.contains(v->toLower()))
                    error = Strings::format(Strings::text(Strings::BatchUnknownFormat), {*v});
                // Kept in lower case because the run compares it with lower-case names.
                job.format = v->toLower();
            }
        } else if (arg == u"--case") {
            // This and the other switches apply to the whole job, not to the step beside them, so
            // their place among the steps makes no difference.
            job.caseSensitive = true;
        } else if (arg == u"--whole-word") {
            job.wholeWord = true;
        } else if (arg == u"--anywhere") {
            job.anywhere = true;
        } else if (arg == u"--regex") {
            job.regex = true;
        } else if (arg == u"--yes") {
            job.yes = true;
        } else if (arg == u"--column") {
            error = Strings::text(Strings::BatchColumnPlace);
        } else if (arg.startsWith(u'-') && arg != u"-") {
            error = Strings::format(Strings::text(Strings::BatchUnknownOption), {arg});
        } else if (job.input.isEmpty()) {
            job.input = arg;
        } else {
            error = Strings::format(Strings::text(Strings::BatchOneInput), {arg});
        }
    }
    // Checked only without an earlier error, which would otherwise be overwritten by a less useful
    // message.
    if (error.isEmpty() && job.input.isEmpty())
        error = Strings::text(Strings::BatchNoInput);
    if (error.isEmpty() && !haveOutput)
        error = Strings::text(Strings::BatchNoOutput);
    return p;
}

} // namespace batch
