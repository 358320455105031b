#include "app/BatchRun.h"

#include "app/BatchArguments.h"
#include "app/Platform.h"
#include "base/FileFailure.h"
#include "base/FrameSettings.h"
#include "base/Ui.h"
#include "document/CRowvexDoc.h"
#include "document/ViewCommands.h"
#include "edit/ColumnCommands.h"
#include "output/ExportCommands.h"
#include "output/ExportDriver.h"
#include "res/Strings.h"
#include "search/CFilterBar.h"
#include "search/FieldReplace.h"
#include "search/FilterCommands.h"
#include "search/ReplaceCommands.h"
#include "search/ReplaceSettings.h"
#include "search/ReportCommands.h"
#include "search/ReportQuery.h"
#include "sort/SortCommands.h"
#include "table/CRowvexHeader.h"
#include "table/CRowvexView.h"
#include "table/FormatGuess.h"
#include "table/LoadResult.h"
#include "table/NewTable.h"
#include "table/RecordArena.h"
#include "table/RecordModel.h"
#include "table/TableCopy.h"

#include <QDialog>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QLineEdit>
#include <QSaveFile>
#include <QTemporaryFile>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

namespace batch {
namespace {

void printError(const QString& text)
{
    const QByteArray bytes = text.toLocal8Bit() + '\n';
    std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stderr);
    std::fflush(stderr);
}

// The program's messages and questions without a window: each is written to
// standard error; questions get the job's answer. An error message or a
// question answered No marks the job as stopped.
class BatchUi : public Ui {
public:
    explicit BatchUi(bool yes) : yes_(yes) { }

    Answer messageBox(const QString& text, const QString& caption, Buttons buttons, Icon icon, Answer) override
    {
        const bool question = buttons == YesNo || buttons == YesNoCancel;
        printError((caption.isEmpty() ? QString() : caption + QStringLiteral(": ")) + text
                   + (question ? (yes_ ? QStringLiteral(" [--yes]") : QStringLiteral(" [no]")) : QString()));
        if (question) {
            stopped_ = stopped_ || !yes_;
            return yes_ ? AnswerYes : AnswerNo;
        }
        if (icon != Information)
            stopped_ = true;
        return AnswerOk;
    }
    QString openFileName(QWidget*, const QString&, const QString&, const QString&) override
    {
        stopped_ = true;
        return QString();
    }
    QString saveFileName(QWidget*, const QString&, const QString&, const QString&, const SaveOptions&) override
    {
        stopped_ = true;
        return QString();
    }
    int execDialog(QDialog& dialog) override
    {
        // The replace confirmation: every occurrence, as "replace all" does.
        if (dialog.objectName() == QLatin1String("dialog185"))
            return AnswerReplaceAll;
        stopped_ = true;
        return QDialog::Rejected;
    }

    bool stopped() const { return stopped_; }

private:
    bool yes_;
    bool stopped_ = false;
};

// A table of the run: a view with every feature's commands and its document.
struct Table {
    std::unique_ptr<CRowvexView> view;
    std::unique_ptr<CRowvexDoc> document;

    Table() : view(std::make_unique<CRowvexView>()), document(std::make_unique<CRowvexDoc>())
    {
        installViewCommands(*view);
        // No row is ever shown: the header beside them (hidden as it is)
        // need not keep a section for each of a million records.
        view->verticalHeader()->setModel(nullptr);
        document->setJournaling(false);
        document->attach(nullptr, view.get());
    }
};

class Runner {
public:
    Runner(const Job& job, BatchUi& ui) : job_(job), ui_(ui) { }
    // The tables are left to the end of the process: the system takes their
    // memory back at once, where freeing a million records one by one (and
    // a view over them) takes about as long as sorting them.
    ~Runner()
    {
        (void)table_.release();
        for (std::unique_ptr<Table>& t : made_)
            (void)t.release();
    }
    Runner(const Runner&) = delete;
    Runner& operator=(const Runner&) = delete;
    int run();

private:
    bool load();
    bool step(const Step& s);
    bool write();
    // The display position of a column, or -1 after the message.
    int position(const ColumnName& name);
    // A typed text as the table's bytes, as a dialog would take it.
    bool typed(const QString& text, std::string& bytes);
    bool sort(const Step& s);
    bool filter(const Step& s);
    bool replace(const Step& s);
    bool report(const Step& s);
    bool columns(const Step& s);
    bool writeCsv(const QString& path);
    // OUT's format: "csv", "txt", "html", "xml", "xls" or "xlsx".
    QString outputFormat() const;
    bool sameAsInput() const;

    CRowvexView& view() { return *table_->view; }

    const Job& job_;
    BatchUi& ui_;
    std::unique_ptr<Table> table_;
    std::vector<std::unique_ptr<Table>> made_; // tables the report made
    QTemporaryFile input_;
};

int Runner::run()
{
    const bool progress = Platform::standardErrorIsTerminal();
    if (!load() || ui_.stopped())
        return Failed;
    for (std::size_t k = 0; k < job_.steps.size(); ++k) {
        if (progress)
            printError(Strings::format(Strings::text(Strings::BatchStepProgress),
                                       {QString::number(k + 1), QString::number(job_.steps.size())}));
        if (!step(job_.steps[k]) || ui_.stopped())
            return Failed;
    }
    if (progress)
        printError(Strings::format(Strings::text(Strings::BatchWriteProgress), {job_.output}));
    return write() && !ui_.stopped() ? Done : Failed;
}

bool Runner::load()
{
    table_ = std::make_unique<Table>();
    QString path = job_.input;
    if (path == u"-") {
        // Loading reads a file (its size, detection): standard input is kept in one first.
        QFile in;
        if (!input_.open() || !in.open(stdin, QIODevice::ReadOnly)) {
            printError(Strings::text(Strings::BatchNoStandardInput));
            return false;
        }
        for (QByteArray block; !(block = in.read(1 << 20)).isEmpty();)
            if (input_.write(block) != block.size()) {
                printError(Strings::text(Strings::BatchNoStandardInput));
                return false;
            }
        input_.flush();
        path = input_.fileName();
    }
    // Column widths reach only a header line's metadata and the other
    // formats: for a CSV without them the load need not measure the data.
    FrameSettings& settings = FrameSettings::current();
    if (settings.saveWidth == 0 && outputFormat() == u"csv")
        settings.widthByData = 0;
    // The cores the run leaves idle while it reads fill the table's next
    // memory meanwhile.
    RecordArena::fillAhead(true);
    LoadOptions options;
    options.encoding = job_.encoding;
    if (job_.delimiter || job_.quote) {
        // A load takes the separators as one: the one not given is found out
        // from the file's start, as the open-with-options dialog finds it.
        const DelimiterSettings& program = FrameSettings::current().delimiters;
        csv::Dialect d{program.data, program.header, program.quote};
        if (!job_.delimiter || !job_.quote) {
            QFile file(path);
            if (file.open(QIODevice::ReadOnly)) {
                const QByteArray head = file.read(1 << 20);
                d = csv::guessSeparators(std::string_view(head.constData(), std::size_t(head.size())),
                                         head.size() >= file.size(), d)
                        .dialect.dialect;
            }
        }
        d.data = job_.delimiter.value_or(d.data);
        d.quote = job_.quote.value_or(d.quote);
        options.dialect = d;
    }
    view().setLoadOptions(options);
    table_->document->setPathName(QFileInfo(path).absoluteFilePath());
    return table_->document->initialLoad();
}

bool Runner::step(const Step& s)
{
    switch (s.kind) {
    case Step::Kind::Sort: return sort(s);
    case Step::Kind::Filter: return filter(s);
    case Step::Kind::Replace: return replace(s);
    case Step::Kind::Report: return report(s);
    case Step::Kind::Columns: return columns(s);
    }
    return false;
}

int Runner::position(const ColumnName& name)
{
    CRowvexView& v = view();
    const int n = v.columnCount();
    for (int p = 0; p < n; ++p)
        if (v.displayText(v.columnTitle(p)) == name.text)
            return p;
    if (name.text.startsWith(u'#')) {
        bool ok = false;
        const int k = name.text.mid(1).toInt(&ok);
        if (ok && k >= 1 && k <= n)
            return k - 1;
    }
    for (int p = 0; p < n; ++p)
        if (v.displayText(v.columnTitle(p)).compare(name.text, Qt::CaseInsensitive) == 0)
            return p;
    showMessage(Strings::format(Strings::text(Strings::BatchUnknownColumn), {name.text}));
    return -1;
}

bool Runner::typed(const QString& text, std::string& bytes)
{
    bytes.clear();
    return view().bytesFromTyped(text, bytes);
}

bool Runner::sort(const Step& s)
{
    SortKeys keys;
    for (std::size_t k = 0; k < s.keys.size(); ++k) {
        const int p = position(s.keys[k].column);
        if (p < 0)
            return false;
        keys.column[k] = short(view().columnAtPosition(p));
        keys.type[k] = short(s.keys[k].type);
    }
    SortCommands& commands = *view().commands<SortCommands>();
    commands.setSortState(&keys, s.keys.front().descending ? -1 : +1);
    // A run that could not sort must not write the table as if it had.
    if (!commands.sortRun()) {
        showMessage(Strings::text(Strings::MemoryError));
        return false;
    }
    return true;
}

bool Runner::filter(const Step& s)
{
    const int p = position(*s.column);
    if (p < 0)
        return false;
    FilterCommands& f = *view().commands<FilterCommands>();
    if (!f.filterOn())
        f.toggleFilter();
    MatchOptions o = f.options();
    o.caseSensitive = job_.caseSensitive;
    o.anywhere = job_.anywhere;
    o.wholeWord = job_.wholeWord;
    o.regex = job_.regex;
    f.setOptions(o);
    f.bar()->edit(view().columnAtPosition(p))->setText(s.text);
    f.applyFilter();
    return true;
}

bool Runner::replace(const Step& s)
{
    int column = -1;
    int entry = view().columnCount(); // the all-fields entry
    if (s.column) {
        entry = position(*s.column);
        if (entry < 0)
            return false;
        column = view().columnAtPosition(entry);
    }
    ReplaceSettings& r = ReplaceSettings::shared();
    r.mode = job_.regex ? ReplaceMode::Regex : ReplaceMode::Plain;
    if (job_.regex) {
        r.searchText = s.text.toStdString();
        r.replacementText = s.replacement.toStdString();
        r.encoding = QByteArrayLiteral("UTF-8");
    } else {
        if (!typed(s.text, r.searchText) || !typed(s.replacement, r.replacementText))
            return false;
        r.encoding = view().format().encoding.name();
    }
    r.caseSensitive = job_.caseSensitive;
    r.wholeWord = job_.wholeWord;
    r.onlySelected = false;
    r.fieldEntry = entry;
    // From the first record, as the command does from the focused one.
    view().clearSelection();
    if (view().rowCount() > 0)
        view().selectRow(0);
    ReplaceCommands& commands = *view().commands<ReplaceCommands>();
    return commands.replaceRun(column) || !ui_.stopped();
}

bool Runner::report(const Step& s)
{
    ReportSettings r;
    for (std::size_t k = 0; k < s.conditions.size(); ++k) {
        const Condition& c = s.conditions[k];
        const int p = position(c.column);
        if (p < 0 || !typed(c.text, r.text[k]))
            return false;
        r.column[k] = view().columnAtPosition(p);
        r.op[k] = c.op;
        r.type[k] = c.type;
    }
    r.join12And = s.joinAnd.size() < 1 || s.joinAnd[0];
    r.join23And = s.joinAnd.size() < 2 || s.joinAnd[1];
    r.encoding = view().format().encoding.name().toStdString();

    Table* made = nullptr;
    NewTable::install([&]() -> CRowvexView* {
        made_.push_back(std::make_unique<Table>());
        made = made_.back().get();
        return made->view.get();
    });
    ReportCommands commands(view());
    commands.setSettings(r);
    CRowvexView* result = commands.runReport();
    NewTable::install({});
    if (ui_.stopped())
        return false;
    if (!result) {
        // No record matched: what is written is the titles alone.
        made_.push_back(std::make_unique<Table>());
        made = made_.back().get();
        copyRows(view(), {}, *made->view);
    }
    // The report's table is the one the later steps work on and OUT gets.
    for (auto& t : made_)
        if (t.get() == made) {
            std::swap(table_, t);
            break;
        }
    return true;
}

bool Runner::columns(const Step& s)
{
    CRowvexView& v = view();
    std::vector<int> chosen; // column indexes in the order asked for
    for (const ColumnName& name : s.columns) {
        const int p = position(name);
        if (p < 0)
            return false;
        const int c = v.columnAtPosition(p);
        if (std::find(chosen.begin(), chosen.end(), c) == chosen.end())
            chosen.push_back(c);
    }
    for (std::size_t i = 0; i < chosen.size(); ++i)
        v.header()->moveSection(v.header()->visualIndex(chosen[i]), int(i));
    std::vector<int> others;
    for (int c = 0; c < v.columnCount(); ++c)
        if (std::find(chosen.begin(), chosen.end(), c) == chosen.end())
            others.push_back(c);
    ColumnCommands& commands = *v.commands<ColumnCommands>();
    // From the highest index down: the ones below keep their indexes.
    for (auto it = others.rbegin(); it != others.rend(); ++it)
        if (!commands.deleteColumn(*it))
            return false;
    return true;
}

bool Runner::sameAsInput() const
{
    if (job_.input == u"-" || job_.output == u"-")
        return false;
    const QFileInfo in(job_.input), out(job_.output);
    return in.absoluteFilePath() == out.absoluteFilePath()
           || (out.exists() && in.canonicalFilePath() == out.canonicalFilePath());
}

QString Runner::outputFormat() const
{
    if (!job_.format.isEmpty())
        return job_.format;
    const output::ExportFormat f =
        job_.output == u"-" ? output::ExportFormat::Csv : output::exportFormatFor(job_.output);
    return f == output::ExportFormat::Csv ? QStringLiteral("csv") : QFileInfo(job_.output).suffix().toLower();
}

bool Runner::write()
{
    const QString format = outputFormat();
    // The separators and encoding of the written table.
    if (job_.outDelimiter || job_.outQuote) {
        csv::Dialect d = view().format().dialect;
        d.data = job_.outDelimiter.value_or(d.data);
        d.quote = job_.outQuote.value_or(d.quote);
        view().setDialect(d);
    }
    if (job_.outEncoding) {
        const text::Encoding to = text::Encoding::fromName(*job_.outEncoding);
        QString character;
        const long long bad = view().firstUnconvertible(to, &character);
        if (bad != 0) {
            const QString name = QString::fromLatin1(to.name());
            showMessage(bad < 0 ? Strings::format(Strings::text(Strings::TitleNotInEncoding), {character, name})
                                : Strings::format(Strings::text(Strings::RecordNotInEncoding),
                                                  {QString::number(bad), character, name}));
            return false;
        }
        view().convertTable(to);
    }
    if (format == u"csv") {
        // Over the input: the document's own save, with its questions. A
        // save notes the window's state for the next start; a run without
        // a window leaves the user's note as it was.
        if (sameAsInput()) {
            const bool maximized = CRowvexDoc::maximizedSetting();
            const bool saved = table_->document->save();
            CRowvexDoc::setMaximizedSetting(maximized);
            return saved;
        }
        return writeCsv(job_.output);
    }
    const QString suffix = format == u"txt" ? QStringLiteral("TXT") : format;
    output::ExportFormat f = output::exportFormatFor(QStringLiteral("x.") + suffix);
    ExportOptions options;
    options.exportSelectedOnly = false;
    if (job_.output != u"-")
        return output::exportTable(view(), options, job_.output, f) == 0;
    QTemporaryFile temporary;
    if (!temporary.open())
        return false;
    temporary.close();
    if (output::exportTable(view(), options, temporary.fileName(), f) != 0)
        return false;
    QFile in(temporary.fileName()), out;
    if (!in.open(QIODevice::ReadOnly) || !out.open(stdout, QIODevice::WriteOnly))
        return false;
    return out.write(in.readAll()) == in.size() && out.flush();
}

bool Runner::writeCsv(const QString& path)
{
    // What the filter lists is what is written (a save would write every
    // record): the listed records become a table of their own first.
    if (view().recordModel()->unlistedCount() > 0) {
        auto listed = std::make_unique<Table>();
        std::vector<int> rows(std::size_t(view().rowCount()));
        for (std::size_t r = 0; r < rows.size(); ++r)
            rows[r] = int(r);
        copyRows(view(), rows, *listed->view);
        made_.push_back(std::move(table_));
        table_ = std::move(listed);
        if (ui_.stopped())
            return false;
    }
    CRowvexView& v = view();
    // As saving asks: without a quote character a field holding the
    // delimiter would not read back.
    if (v.delimiter(DelimiterKind::Quote) == 0) {
        const QString d(QChar::fromLatin1(v.delimiter(DelimiterKind::Data)));
        const int title = v.titleNotReadBack();
        if (title >= 0
            && showMessage(Strings::format(Strings::text(v.columnTitle(title).empty() ? Strings::EmptySoleTitle
                                                                                       : Strings::DelimiterInTitle),
                                           {QString::number(title + 1), v.displayText(v.columnTitle(title)), d}),
                           Ui::YesNo, Ui::Warning, QString(), Ui::AnswerNo)
                   != Ui::AnswerYes)
            return false;
        const int p = v.recordNotReadBack();
        if (p >= 0
            && showMessage(Strings::format(Strings::text(Strings::DelimiterInField), {QString::number(p + 1), d}),
                           Ui::YesNo, Ui::Warning, QString(), Ui::AnswerNo)
                   != Ui::AnswerYes)
            return false;
    }
    if (path == u"-") {
        QFile out;
        if (!out.open(stdout, QIODevice::WriteOnly | QIODevice::Unbuffered))
            return false;
        return v.writeFile(out) >= 0;
    }
    // As the document's save writes (a save file, committed when complete),
    // without its note of the window's state.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        showFileFailure(path, file.errorString());
        return false;
    }
    if (v.writeFile(file) < 0) {
        const QString reason = file.errorString();
        file.cancelWriting();
        showFileFailure(path, reason);
        return false;
    }
    if (!file.commit()) {
        showFileFailure(path, file.errorString());
        return false;
    }
    return true;
}

} // namespace

bool isBatch(int argc, char** argv)
{
    return argc > 1 && std::strcmp(argv[1], "--batch") == 0;
}

void choosePlatform(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "-platform") == 0 || std::strcmp(argv[i], "--platform") == 0)
            return;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

int run(const QStringList& arguments)
{
    const Parsed parsed = parse(arguments);
    if (!parsed.error.isEmpty()) {
        printError(Strings::format(Strings::text(Strings::BatchUsageError), {parsed.error}));
        return UsageError;
    }
    BatchUi ui(parsed.job.yes);
    Ui::install(&ui);
    int result = Failed;
    {
        Runner runner(parsed.job, ui);
        result = runner.run();
    }
    Ui::install(nullptr);
    return result;
}

} // namespace batch
