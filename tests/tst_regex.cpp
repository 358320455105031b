// Regular expressions through find, replace, the filter and the report over
// real views, in UTF-8 and windows-1251 documents: fields are matched as
// UTF-8 whatever the encoding, an invalid pattern is named with its place
// and keeps the dialog open, and a pattern PCRE2 gives up on stops the
// command with the record named.

#include "support/ScriptedUi.h"
#include "support/TestFiles.h"

#include "document/CRowvexDoc.h"
#include "document/ViewCommands.h"
#include "res/Commands.h"
#include "search/CFilterBar.h"
#include "search/CFilterOptionsDlg.h"
#include "search/CFindDlg.h"
#include "search/CReplaceConfirmDlg.h"
#include "search/FilterCommands.h"
#include "search/FindCommands.h"
#include "search/RegexMatch.h"
#include "search/ReplaceCommands.h"
#include "search/ReportCommands.h"
#include "search/CReportDlg.h"
#include "sort/Compare.h"
#include "search/ReplaceSettings.h"
#include "table/CRowvexView.h"
#include "table/NewTable.h"
#include "table/RecordModel.h"
#include "table/TextCodec.h"
#include "table/UndoStack.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

#include <memory>

// Each search feature gets a helper that drives it and returns the resulting texts, so one list of
// expected matches serves find, filter and report alike. A test sets the encoding, calls fill(),
// then uses the helpers; init() and cleanup() give each data row its own document, view and
// scripted dialogs.
class TestRegex : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void patterns_data();
    void patterns();
    void runawayStopsWithRecordNamed_data();
    void runawayStopsWithRecordNamed();
    void filterOnThreadsNamesFirstFailure();
    void invalidPatternKeepsFindDialogOpen();
    void findDialogTakesLongPattern();
    void filterOptionsDialogChoosesRegex();
    void replacementGroups_data();
    void replacementGroups();
    void replaceRuns_data();
    void replaceRuns();
    void replaceDialogChecksPattern();
    void replaceAsksAtEachMatch_data();
    void replaceAsksAtEachMatch();
    void reportDialogOffersOperators();

private:
    void fill(const QStringList& fields);
    std::string bytes(const QString& text) const;
    QStringList column(const CRowvexView& v) const;
    QStringList foundRows(FindSettings s);
    QStringList filtered(const QString& pattern, bool caseSensitive);
    bool replaced(const QString& pattern, bool caseSensitive, const QString& replacement);
    // The report's new table for one condition (null: none made).
    CRowvexView* reported(int op, const QString& pattern, bool caseSensitive);

    // The encoding of the table under test. fill() hands it to the view, and bytes() and column()
    // convert with it, so a test has to set it before calling fill().
    text::Encoding encoding;
    std::unique_ptr<ScriptedUi> ui;
    std::unique_ptr<CRowvexDoc> doc;
    std::unique_ptr<CRowvexView> view;
    // Owns the documents of tables made by a report. They are declared before their views, so that
    // the views are destroyed first, the order cleanup() follows too.
    std::vector<std::unique_ptr<CRowvexDoc>> madeDocs;
    std::vector<std::unique_ptr<CRowvexView>> made;
};

void TestRegex::initTestCase()
{
    // Runs once, before any view or settings object exists.
    testfiles::isolateSettings();
}

void TestRegex::init()
{
    ui = std::make_unique<ScriptedUi>();
    doc = std::make_unique<CRowvexDoc>();
    view = std::make_unique<CRowvexView>();
    // The view is attached to its document before the commands are installed and before it is
    // shown.
    doc->attach(nullptr, view.get());
    installViewCommands(*view);
    view->resize(600, 300);
    view->show();
    QVERIFY(QTest::qWaitForWindowExposed(view.get()));
    // A report asks this callback for a new table. The fixture keeps ownership and hands out a
    // plain pointer, which stays good until cleanup(), since a growing vector moves the owning
    // pointers and not the views themselves.
    NewTable::install([this]() -> CRowvexView* {
        auto d = std::make_unique<CRowvexDoc>();
        auto v = std::make_unique<CRowvexView>();
        d->attach(nullptr, v.get());
        made.push_back(std::move(v));
        madeDocs.push_back(std::move(d));
        return made.back().get();
    });
    // Test functions share this object, so an encoding chosen by the previous data row would
    // otherwise carry over.
    encoding = text::Encoding();
    // The replace settings are shared by the whole process and would otherwise bring the last
    // test's mode and texts along.
    ReplaceSettings::shared() = ReplaceSettings();
}

void TestRegex::cleanup()
{
    // The callback captures this fixture and fills the two vectors, so it is taken out before they
    // are emptied.
    NewTable::install({});
    // Views go before the documents they are attached to, here as well as for the main pair below.
    // The scripted dialogs go last, so they are present while the views close.
    made.clear();
    madeDocs.clear();
    view.reset();
    doc.reset();
    ui.reset();
}

std::string TestRegex::bytes(const QString& text) const
{
    std::string out;
    // The QtTest macros leave the function with a bare return and cannot be used where a value is
    // returned. Going on with a text that was not encoded would make later comparisons
    // meaningless, so the run is ended.
    if (!encoding.encode(text, out))
        qFatal("the test's text does not fit the encoding");
    return out;
}

void TestRegex::fill(const QStringList& fields)
{
    // Set before any record goes in, as the records arrive as bytes already in this encoding.
    view->setEncoding(encoding);
    view->createColumns({"name"});
    for (const QString& f : fields)
        QCOMPARE(view->insertRecord(view->rowCount(), std::vector<std::string>{bytes(f)}), 0);
    view->setTableLoaded(true);
    doc->setModified(false);
}

QStringList TestRegex::column(const CRowvexView& v) const
{
    // Goes by the view's rows, so after filtering it returns the listed records, and for a
    // report's table the whole result.
    QStringList out;
    for (int r = 0; r < v.rowCount(); ++r)
        out << encoding.decode(v.recordAt(r).field(0));
    return out;
}

// The fields find next stops at, from the first record to "Конец файла".
QStringList TestRegex::foundRows(FindSettings s)
{
    // A separate command object with its own settings, so the search does not touch those kept by
    // the view's find command.
    FindCommands commands(*view);
    s.column = 0;
    s.regex = true;
    // The pattern comes as UTF-8 from the callers even when the table is in windows-1251; this
    // tells the search how to read it.
    s.encoding = "UTF-8";
    commands.setSettings(s);
    // Without a current record the search starts at the top, so a match in the first record is
    // found too.
    view->selectionModel()->clearCurrentIndex();
    QStringList found;
    // Ends at the first message, be it the end of the file or an error, so the messages must be
    // empty on entry. The bound allows one call more than there are rows: nine matches would still
    // leave a tenth call for the end message.
    for (int i = 0; i <= view->rowCount() && ui->messages.isEmpty(); ++i) {
        commands.runCommand(Commands::FindNext);
        if (ui->messages.isEmpty())
            found << encoding.decode(view->recordAt(view->focusedRow()).field(0));
    }
    return found;
}

QStringList TestRegex::filtered(const QString& pattern, bool caseSensitive)
{
    // Uses the view's own filter command rather than a local one, because the filter and its bar
    // have to last from one call to the next.
    auto* filter = view->commands<FilterCommands>();
    // The command is run just when the filter is off, so a second call keeps the bar that is
    // already there.
    if (!filter->filterOn())
        filter->runCommand(Commands::Filter);
    MatchOptions o{caseSensitive, false, false};
    o.regex = true;
    filter->setOptions(o);
    // The pattern is typed into the first column's box. An empty one lifts the condition, which
    // callers use to list all records again.
    filter->bar()->edit(0)->setText(pattern);
    filter->applyFilter();
    return column(*view);
}

// Replace all from the first record in column 0.
bool TestRegex::replaced(const QString& pattern, bool caseSensitive, const QString& replacement)
{
    ReplaceSettings& s = ReplaceSettings::shared();
    s.mode = ReplaceMode::Regex;
    // The pattern is passed as UTF-8, but the replacement in the table's encoding, as its bytes
    // end up in the fields.
    s.searchText = pattern.toUtf8().toStdString();
    s.replacementText = bytes(replacement);
    s.encoding = encoding.name();
    s.caseSensitive = caseSensitive;
    // The run starts from the selected record, so an older selection has to go before the first
    // row is chosen.
    view->clearSelection();
    view->selectRow(0);
    // Queued before the run, since the question appears in the middle of it. Answering the first
    // one with replace all settles the later matches, so one answer is enough.
    ui->queueDialog([](QDialog&) { return int(AnswerReplaceAll); });
    ReplaceCommands commands(*view);
    // True when the run got to the end of the file, false when it was stopped by a pattern that
    // could not be checked.
    return commands.replaceRun(0);
}

CRowvexView* TestRegex::reported(int op, const QString& pattern, bool caseSensitive)
{
    ReportCommands report(*view);
    ReportSettings s;
    s.op[0] = op;
    // Unlike find and replace, the report takes its pattern in the table's encoding, so this is
    // where the conversion to UTF-8 inside the report gets tested.
    s.text[0] = bytes(pattern);
    // The comparison type stands in for a separate case option: the report reads from it whether
    // the pattern minds case.
    s.type[0] = caseSensitive ? CaseSensitive : General;
    report.setSettings(s);
    return report.runReport();
}

namespace {
// Find next stays on a last record that matches: the last one never does.
const QStringList names{"Иван", "иванов", "Пётр", "Anna", "anton", "Bob-42", "Ёлка", "ЁЖ ёж", "-"};
}

void TestRegex::patterns_data()
{
    QTest::addColumn<QByteArray>("encoding");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<bool>("caseSensitive");
    QTest::addColumn<QStringList>("matches");

    // Each case is run in both encodings with the same expected matches. In windows-1251 a
    // Cyrillic letter is a single byte, so matching the raw bytes would fail the rows with classes
    // and properties.
    for (const QByteArray enc : {QByteArray("UTF-8"), QByteArray("windows-1251")}) {
        // Starts a data row with the encoding already filled in; the caller streams the three
        // remaining columns in the order declared above.
        auto row = [&](const char* name) -> QTestData& { return QTest::newRow(enc + ": " + name) << enc; };
        row("anchor, case off") << "^a" << false << QStringList{"Anna", "anton"};
        row("anchor, case on") << "^a" << true << QStringList{"anton"};
        row("end anchor") << "n$" << false << QStringList{"anton"};
        // The letter ё lies outside the range а-я in Unicode, so "Пётр" and "Ёлка" are not matched
        // even with case off.
        row("Cyrillic class, case off") << "^[а-я]+$" << false << QStringList{"Иван", "иванов"};
        row("Cyrillic class, case on") << "^[а-я]+$" << true << QStringList{"иванов"};
        row("Yo, case off") << "ё" << false << QStringList{"Пётр", "Ёлка", "ЁЖ ёж"};
        row("Yo, case on") << "Ё" << true << QStringList{"Ёлка", "ЁЖ ёж"};
        // Needs Unicode properties: Cyrillic letters of either case, a space, then lower case
        // letters to the end. "ЁЖ ёж" is the one name with a space.
        row("letter property") << "^\\p{Cyrillic}+ \\p{Ll}+$" << true << QStringList{"ЁЖ ёж"};
        row("word and digits") << "\\w+-\\d+" << false << QStringList{"Bob-42"};
        row("alternation and group") << "^(пётр|ёлка)$" << false << QStringList{"Пётр", "Ёлка"};
        row("back reference") << "(n)\\1" << false << QStringList{"Anna"};
        // The group captures the capital Ё, and with case off the back reference accepts the small
        // ё after the space.
        row("back reference, Cyrillic") << "^(ё)\\S* \\1" << false << QStringList{"ЁЖ ёж"};
        row("no match") << "^z" << false << QStringList{};
    }
}

void TestRegex::patterns()
{
    QFETCH(QByteArray, encoding);
    QFETCH(QString, pattern);
    QFETCH(bool, caseSensitive);
    QFETCH(QStringList, matches);
    // The fetched column hides the member of the same name, so the member has to be named through
    // this.
    this->encoding = text::Encoding::fromName(encoding);
    // Confirms that the name was recognised; falling back to another encoding would let the row
    // pass without testing what it says.
    QCOMPARE(this->encoding.name(), encoding);
    fill(names);

    FindSettings s;
    s.text = pattern.toUtf8().toStdString();
    s.caseSensitive = caseSensitive;
    QCOMPARE(foundRows(s), matches);
    QCOMPARE(ui->messageTexts(), QStringList{"Конец файла"});
    // The end message has to be cleared, or the checks for messages further down would see it.
    ui->clear();

    QCOMPARE(filtered(pattern, caseSensitive), matches);
    QVERIFY(ui->messages.isEmpty());
    // Lists all the records again, so that the report below has the whole table to work on.
    filtered("", caseSensitive);

    // The names differ from one another, so removing each match once leaves exactly the records
    // that the opposite operator must report.
    QStringList others = names;
    for (const QString& m : matches)
        others.removeOne(m);
    for (const int op : {int(OpMatches), int(OpNotMatches)}) {
        const QStringList expected = op == OpMatches ? matches : others;
        CRowvexView* target = reported(op, pattern, caseSensitive);
        // A report that finds nothing makes no table and returns null, which counts as an empty
        // result here and goes with the message that no records were found.
        QCOMPARE(target ? column(*target) : QStringList{}, expected);
        QCOMPARE(ui->messageTexts(), expected.isEmpty() ? QStringList{"Записи не найдены."} : QStringList{});
        ui->clear();
    }
}

void TestRegex::runawayStopsWithRecordNamed_data()
{
    QTest::addColumn<QString>("operation");
    QTest::newRow("find") << "find";
    QTest::newRow("filter") << "filter";
    QTest::newRow("replace") << "replace";
    QTest::newRow("report") << "report";
}

void TestRegex::runawayStopsWithRecordNamed()
{
    QFETCH(QString, operation);
    // Nested repetition against a long run that cannot end the field:
    // exponential backtracking, stopped by the match limit.
    const QString runaway = QString(40, u'a') + u'b';
    // The difficult record comes third, after one that does not match and one that does, so each
    // command has some work behind it when it stops. The record after it would match but is not
    // reached by a replace.
    fill({"x", "aa", runaway, "a"});
    const QString pattern = "(a+)+$";
    // The message counts records from one, so record 3 is row 2.
    const QString expected = "Регулярное выражение не удалось проверить в записи 3: match limit exceeded. "
                             "Команда остановлена.";
    if (operation == "find") {
        FindSettings s;
        s.text = pattern.toStdString();
        foundRows(s);
        // Record 2 matched first; the next search stops at record 3
        QCOMPARE(ui->messageTexts(), QStringList{expected});
        QCOMPARE(view->focusedRow(), 1);
    } else if (operation == "report") {
        // The report gives up its result altogether: no pointer comes back and no new table was
        // asked for.
        QVERIFY(!reported(OpMatches, pattern, false));
        QCOMPARE(ui->messageTexts(), QStringList{expected});
        QVERIFY(made.empty());
    } else if (operation == "replace") {
        // Record 2 is replaced; the run stops at record 3 and the change
        // made so far is one undo step.
        QVERIFY(!replaced(pattern, false, "<\\1>"));
        QCOMPARE(column(*view), (QStringList{"x", "<aa>", runaway, "a"}));
        QCOMPARE(ui->messageTexts(), QStringList{expected});
        QVERIFY(view->undoStack().canUndo());
    } else {
        // The filter is not applied in part. The listing stays as it was, and the unlisted count
        // of zero shows that nothing was hidden.
        QCOMPARE(filtered(pattern, false), (QStringList{"x", "aa", runaway, "a"}));
        QCOMPARE(ui->messageTexts(), QStringList{expected});
        QCOMPARE(view->recordModel()->unlistedCount(), 0);
    }
}

void TestRegex::filterOnThreadsNamesFirstFailure()
{
    // Enough records for the filter to match on several threads, each on
    // its own range of the table.
    // Two records PCRE2 gives up on, in different ranges.
    QStringList fields;
    // Rows 50000 and 90000 hold the long runs, the others their own number. The two are far apart
    // so that different threads meet them.
    for (int r = 0; r < 100000; ++r)
        fields << (r == 50000 || r == 90000 ? QString(40, u'a') + u'b' : QString::number(r));
    fill(fields);
    // This pattern fails at the first letter of the long runs, so it goes through without trouble
    // and shows that results from the threads are put together in table order.
    QCOMPARE(filtered("^9+$", true), (QStringList{"9", "99", "999", "9999", "99999"}));
    // Back to the full listing, so the count after the failing pattern shows whether that listing
    // was kept.
    filtered("", true);
    // The first of them is named; the listing stays.
    QCOMPARE(filtered("^9+$|(a+)+$", true).size(), 100000);
    QCOMPARE(ui->messageTexts(), QStringList{"Регулярное выражение не удалось проверить в записи 50001: match "
                                             "limit exceeded. Команда остановлена."});
}

void TestRegex::invalidPatternKeepsFindDialogOpen()
{
    fill(names);
    bool stayed = false;
    ui->queueDialog([&](QDialog& d) {
        // The queued function gets the dialog as its base class; find() opens a find dialog, so
        // the cast fits.
        auto& dlg = static_cast<CFindDlg&>(d);
        dlg.findChild<QCheckBox*>("check1057")->setChecked(true);
        dlg.findChild<QLineEdit*>("edit1000")->setText("Ив(ан");
        dlg.accept();
        // With a bad pattern accept() must return without closing, which leaves the result short
        // of Accepted.
        stayed = dlg.result() != QDialog::Accepted;
        // The pattern was not corrected, so the dialog is cancelled to let find() return.
        return int(QDialog::Rejected);
    });
    view->commands<FindCommands>()->find();
    QVERIFY(stayed);
    // The place is counted in characters from one. The pattern has five, and the missing
    // parenthesis is noticed just after them, at 6; counted in UTF-8 bytes it would be 10.
    QCOMPARE(ui->messageTexts(),
             QStringList{"Ошибка в регулярном выражении: missing closing parenthesis (позиция 6)."});
}

void TestRegex::findDialogTakesLongPattern()
{
    fill(names);
    // The pattern is 74 characters long and what matches stands at its end, so cutting it short
    // would lose the match or make it invalid.
    const QString longPattern = "^(" + QString(60, u'x') + "|Bob-\\d{2})$";
    ui->queueDialog([&](QDialog& d) {
        auto* text = d.findChild<QLineEdit*>("edit1000");
        auto* regex = d.findChild<QCheckBox*>("check1057");
        auto* anywhere = d.findChild<QCheckBox*>("check1054");
        // Switched on first, so that choosing the regular expression has an option to switch off.
        anywhere->setChecked(true);
        regex->setChecked(true);
        // The pattern says where it matches: the anywhere option is off.
        if (anywhere->isChecked() || anywhere->isEnabled())
            return int(QDialog::Rejected);
        text->setText(longPattern);
        d.accept();
        return d.result();
    });
    auto* find = view->commands<FindCommands>();
    find->find();
    QCOMPARE(QString::fromStdString(find->settings().text), longPattern);
    QVERIFY(find->settings().regex);
    // Accepting the dialog also runs the search. "Bob-42" is the sixth name and so row 5.
    QCOMPARE(view->focusedRow(), 5);
    QVERIFY(ui->messages.isEmpty());
}

void TestRegex::filterOptionsDialogChoosesRegex()
{
    MatchOptions o;
    o.anywhere = true;
    // The dialog is never shown; its boxes and the options it returns can be checked without
    // running it.
    CFilterOptionsDlg dlg(o);
    auto* regex = dlg.findChild<QCheckBox*>("check1067");
    QVERIFY(regex && !regex->isChecked());
    regex->setChecked(true);
    // As in the find dialog, a pattern decides for itself where it matches, so this box is not
    // offered while the regular expression is on.
    QVERIFY(!dlg.findChild<QCheckBox*>("check1064")->isEnabled());
    QVERIFY(dlg.options().regex);
    // Case remains a choice of its own and can be combined with a regular expression.
    dlg.findChild<QCheckBox*>("check1063")->setChecked(true);
    QVERIFY(dlg.options().caseSensitive);
}

void TestRegex::replacementGroups_data()
{
    QTest::addColumn<QString>("replacement");
    QTest::addColumn<QString>("result");
    // In the C++ source each backslash is doubled, so the replacement itself reads \2:\1.
    QTest::newRow("groups swapped") << "\\2:\\1" << "42:Bob";
    QTest::newRow("whole match") << "[\\0]" << "[Bob-42]";
    // The replacement reads \\\1: the first two backslashes stand for one, and what follows is
    // still group 1.
    QTest::newRow("escaped backslash") << "\\\\\\1" << "\\Bob";
    // A backslash before a letter has no special meaning, so both characters are kept and no line
    // break is made.
    QTest::newRow("other backslash stays") << "\\n\\1" << "\\nBob";
    // The third group is optional and takes no part in matching "Bob-42", so it contributes
    // nothing and the bar comes first.
    QTest::newRow("unset group empty") << "\\3|\\1" << "|Bob";
}

void TestRegex::replacementGroups()
{
    QFETCH(QString, replacement);
    QFETCH(QString, result);
    const Regex regex("^(\\w+)-(\\d+)(x)?$", RegexCase::Sensitive);
    QVERIFY(regex.isValid());
    RegexMatcher m(regex);
    const std::string field = "Bob-42";
    // The search has to come before the replacement, since group() answers from the match found
    // last.
    QCOMPARE(m.search(field), RegexResult::Match);
    const RegexReplacement r(replacement.toStdString());
    std::string out;
    // The replacement does not know the matcher. It asks the callback for each group it needs,
    // which keeps the two apart.
    r.appendTo(out, field, [&](int k) { return m.group(k); });
    QCOMPARE(QString::fromStdString(out), result);
}

void TestRegex::replaceRuns_data()
{
    QTest::addColumn<QByteArray>("encoding");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<bool>("caseSensitive");
    QTest::addColumn<QString>("replacement");
    QTest::addColumn<QStringList>("after");

    for (const QByteArray enc : {QByteArray("UTF-8"), QByteArray("windows-1251")}) {
        auto row = [&](const char* name) -> QTestData& { return QTest::newRow(enc + ": " + name) << enc; };
        // The pattern wants exactly two words, so the single word "иван" and the rest stay as they
        // are.
        row("groups swapped, Cyrillic") << "^(\\w+) (\\w+)$" << true << "\\2, \\1"
                                        << QStringList{"Петров, Иван", "иван", "Bob-42", "ЁЖ", "x"};
        row("case off") << "иван" << false << "[\\0]"
                        << QStringList{"[Иван] Петров", "[иван]", "Bob-42", "ЁЖ", "x"};
        row("case on") << "иван" << true << "[\\0]"
                       << QStringList{"Иван Петров", "[иван]", "Bob-42", "ЁЖ", "x"};
        // Each letter is a match of its own, so the number of dots equals the number of letters:
        // four and six, with the space kept. The ё is named in the class because а-я does not
        // contain it.
        row("every match, classes") << "[а-яё]" << false << "."
                                    << QStringList{".... ......", "....", "Bob-42", "..", "x"};
        // Puts a Cyrillic letter into fields that were plain ASCII, so the replacement must arrive
        // in the table's encoding.
        row("alternation") << "Bob|x" << true << "Ж" << QStringList{"Иван Петров", "иван", "Ж-42", "ЁЖ", "Ж"};
        // Both alternatives match without taking a character. In "ЁЖ" there is one such place
        // before Ж and one at the end, giving "Ё!Ж!". After an empty match the run has to move on,
        // or it would insert at the same place for ever.
        row("empty matches insert") << "(?=Ж)|$" << true << "!"
                                    << QStringList{"Иван Петров!", "иван!", "Bob-42!", "Ё!Ж!", "x!"};
    }
}

void TestRegex::replaceRuns()
{
    QFETCH(QByteArray, encoding);
    QFETCH(QString, pattern);
    QFETCH(bool, caseSensitive);
    QFETCH(QString, replacement);
    QFETCH(QStringList, after);
    this->encoding = text::Encoding::fromName(encoding);
    fill({"Иван Петров", "иван", "Bob-42", "ЁЖ", "x"});
    // The answer is true even for rows where some records do not match; the end message below
    // confirms that the run went through the table.
    QVERIFY(replaced(pattern, caseSensitive, replacement));
    QCOMPARE(column(*view), after);
    QCOMPARE(ui->messageTexts(), QStringList{"Конец файла"});
}

void TestRegex::replaceAsksAtEachMatch_data()
{
    QTest::addColumn<QByteArray>("encoding");
    QTest::newRow("UTF-8") << QByteArray("UTF-8");
    QTest::newRow("windows-1251") << QByteArray("windows-1251");
}

void TestRegex::replaceAsksAtEachMatch()
{
    QFETCH(QByteArray, encoding);
    this->encoding = text::Encoding::fromName(encoding);
    fill({"Ёж и ёжик", "x"});
    ReplaceSettings& s = ReplaceSettings::shared();
    s.mode = ReplaceMode::Regex;
    s.searchText = "(ё)(ж)";
    // Swaps the two letters, so a replaced ёж reads жё. The case option is left at its default,
    // and the first question, on "Ёж", shows that the default ignores case.
    s.replacementText = bytes("\\2\\1");
    s.encoding = this->encoding.name();
    // Each question marks the match in the field as it stands; skip the
    // first, replace the second.
    QStringList asked;
    QString searchShown;
    for (const int answer : {int(AnswerSkip), int(AnswerReplace)}) {
        // The answer is captured by value because the function runs after this loop has ended;
        // asked and searchShown are still alive then and can be taken by reference.
        ui->queueDialog([&, answer](QDialog& d) {
            auto* box = static_cast<CReplaceConfirmDlg&>(d).fieldBox();
            asked << box->text() + " [" + box->selectedText() + "]";
            searchShown = d.findChild<QLabel*>("text1070")->text();
            return answer;
        });
    }
    view->selectRow(0);
    ReplaceCommands commands(*view);
    QVERIFY(commands.replaceRun(0));
    // The first match was skipped, so the field looks the same at the second question and just the
    // selection has moved on.
    QCOMPARE(asked, (QStringList{"Ёж и ёжик [Ёж]", "Ёж и ёжик [ёж]"}));
    QCOMPARE(searchShown, QStringLiteral("(ё)(ж)"));
    // The skipped "Ёж" is untouched and the second match turns "ёжик" into "жёик".
    QCOMPARE(column(*view), (QStringList{"Ёж и жёик", "x"}));
}

void TestRegex::replaceDialogChecksPattern()
{
    fill(names);
    QStringList steps;
    ui->queueDialog([&](QDialog& d) {
        auto* search = d.findChild<QLineEdit*>("edit1000");
        auto* replacement = d.findChild<QLineEdit*>("edit1001");
        auto* run = d.findChild<QPushButton*>("button1");
        d.findChild<QRadioButton*>("radio1068")->setChecked(true);
        // Read after the regular expression mode is chosen, so this is the length allowed for
        // patterns.
        steps << QString::number(search->maxLength());
        // Three attempts on one open dialog: a broken pattern, a replacement naming a group the
        // pattern does not have, and a valid pair. The first two must leave the dialog open for
        // correction.
        search->setText("[а-");
        replacement->setText("x");
        run->click();
        steps << (d.result() == QDialog::Accepted ? "closed" : "open");
        search->setText("(B)ob");
        // "(B)ob" has one group, so \2 refers to nothing. This is caught before the run begins
        // rather than replaced by an empty text.
        replacement->setText("\\2");
        run->click();
        steps << (d.result() == QDialog::Accepted ? "closed" : "open");
        // A letter outside ASCII directly after the group number: it must not be taken as part of
        // the reference, and it has to reach the field intact.
        replacement->setText("\\1ó");
        run->click();
        steps << (d.result() == QDialog::Accepted ? "closed" : "open");
        return d.result();
    });
    // The second dialog in the queue is the question at the first match, after the replace dialog
    // has closed.
    ui->queueDialog([](QDialog&) { return int(AnswerReplaceAll); });
    view->commands<ReplaceCommands>()->replaceCommand();
    QCOMPARE(steps, (QStringList{"1000", "open", "open", "closed"}));
    // Place 4 is just past the three characters of the pattern, again counted in characters and
    // not in bytes. The messages come in the order of the attempts.
    QCOMPARE(ui->messageTexts(),
             (QStringList{"Ошибка в регулярном выражении: missing terminating ] for character class (позиция 4).",
                          "В регулярном выражении нет группы 2.", "Конец файла"}));
    QCOMPARE(ReplaceSettings::shared().mode, ReplaceMode::Regex);
    QCOMPARE(column(*view).at(5), QStringLiteral("Bó-42"));
}

void TestRegex::reportDialogOffersOperators()
{
    fill(names);
    QStringList steps;
    ui->queueDialog([&](QDialog& d) {
        auto* op = d.findChild<QComboBox*>("combo1044");
        // Entries 8 and 9 of the list must be the two pattern operators, as the index chosen here
        // is what ends up in the settings.
        steps << op->itemText(8) << op->itemText(9);
        op->setCurrentIndex(8);
        d.findChild<QLineEdit*>("edit1000")->setText("^(Ив|Пё");
        d.accept();
        // The dialog has to refuse the unclosed group and stay open, so that the corrected pattern
        // can be entered in the same dialog.
        steps << (d.result() == QDialog::Accepted ? "closed" : "open");
        d.findChild<QLineEdit*>("edit1000")->setText("^(Ив|Пё)");
        d.accept();
        return d.result();
    });
    auto* report = view->commands<ReportCommands>();
    report->reportCommand();
    QCOMPARE(steps, (QStringList{"Соответствует", "Не соответствует", "open"}));
    QCOMPARE(ui->messageTexts(),
             QStringList{"Ошибка в регулярном выражении: missing closing parenthesis (позиция 8)."});
    // Ties the list position to the operator value: choosing entry 8 must store OpMatches.
    QCOMPARE(report->settings().op[0], int(OpMatches));
    // The refused attempt must not have made a table, so there is one, from the corrected pattern.
    QCOMPARE(made.size(), std::size_t(1));
    QCOMPARE(column(*made.front()), (QStringList{"Иван", "иванов", "Пётр"})); // case off
}

QTEST_MAIN(TestRegex)
#include "tst_regex.moc"
