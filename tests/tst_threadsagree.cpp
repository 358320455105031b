// Replace all and the filter give the same result on one thread as on
// several with small chunks forced: the same records changed to the same
// bytes, the same rows listed, the same messages, over random tables with
// plain, whole-word, case-folded Cyrillic and regular-expression matching.

#include "support/ScriptedUi.h"
#include "support/TableFixture.h"

#include "search/CFilterBar.h"
#include "search/FilterCommands.h"
#include "search/FindCommands.h"
#include "search/ReportCommands.h"
#include "document/CRowvexDoc.h"
#include "table/NewTable.h"
#include "search/ParallelMatch.h"
#include "search/ReplaceCommands.h"
#include "table/CRowvexView.h"
#include "table/RecordModel.h"
#include "table/UndoStack.h"

#include <QLineEdit>
#include <QtTest>

#include <random>

// QTest::addColumn and QFETCH carry values through QVariant, so the struct must be a known
// metatype before report_data() can hand whole settings to report().
Q_DECLARE_METATYPE(ReportSettings)

class TestThreadsAgree : public QObject, private TableFixture {
    Q_OBJECT

private slots:
    void init() { setUp(); }
    void cleanup()
    {
        // agree() leaves its last split in force. QtTest calls cleanup() after each data row, a
        // failed one too, so the next row does not start with forced threads and chunks.
        setMatchSplit({});
        tearDown();
    }

    // QtTest pairs a slot with its table by name: each row added in X_data() gives one run of X(),
    // between init() and cleanup(). Renaming one of the two breaks the pair.
    void replaceAll_data();
    void replaceAll();
    void filter_data();
    void filter();
    void find_data();
    void find();
    void report_data();
    void report();

private:
    // A table of random fields drawn from words with hyphens, Cyrillic in
    // both cases, words inside longer words; `runaway` puts fields that a
    // nested pattern cannot decide at these records.
    static Records randomTable(unsigned seed, int records, const std::vector<int>& runaway = {});
    // Every record of the table in table order, listed or not, one line per record, so a change to
    // a record that is not listed would show as well.
    QStringList contents() const;
    // The result of `run` under each split, against one thread's.
    template <typename Run>
    void agree(const Records& records, const Run& run);
};

// The same seed has to give the same table in each run, since the tests below count on enough
// matches in it. The standard fixes the output of std::mt19937, and plain % is used because the
// result of a std::uniform_int_distribution may differ between libraries.
TableFixture::Records TestThreadsAgree::randomTable(unsigned seed, int records, const std::vector<int>& runaway)
{
    static const std::vector<std::string> words = {"при", "ПРИ", "При-вет", "ab", "cab", "ab-c", "12-34", "-", "",
                                                   "ёж", "ЁЖ", "abab", "x y", "приПРИ", "56-7-8"};
    std::mt19937 random(seed);
    Records out;
    for (int r = 0; r < records; ++r) {
        Fields f;
        for (int c = 0; c < 4; ++c) {
            std::string field;
            // The start value is drawn once, so a field gets 0 to 3 words and about a quarter of
            // the fields are empty. The empty word counts too: "ab" followed by "" gives "ab "
            // with a space at the end.
            for (int w = int(random() % 4); w > 0; --w)
                field += (field.empty() ? "" : " ") + words[random() % words.size()];
            f.push_back(field);
        }
        out.push_back(f);
    }
    // Done after all the draws, so these records change without shifting the random sequence for
    // the others. Only column 1 is replaced: a test that wants its pattern to give up must search
    // that column. With (a+)+$ the 40 letters can be split in a huge number of ways, and the "b"
    // at the end makes each of them fail. The indexes count from 0 and must be below `records`.
    for (int r : runaway)
        out[std::size_t(r)][1] = std::string(40, 'a') + "b";
    return out;
}

QStringList TestThreadsAgree::contents() const
{
    QStringList out;
    const RecordModel& model = *view->recordModel();
    for (int p = 0; p < model.tableCount(); ++p) {
        const Record& r = model.tableRecord(p);
        QStringList fields;
        for (std::size_t c = 0; c < r.size(); ++c)
            fields << QString::fromStdString(std::string(r.field(c)));
        // No word or replacement in these tests contains "|", so two different records cannot join
        // to the same line.
        out << fields.join(u'|');
    }
    return out;
}

// `run` is called once per split on a freshly filled table and returns all it saw as strings.
// Variables it sets by reference hold the values of the last split when agree() returns, and so do
// the messages in `ui`.
template <typename Run>
void TestThreadsAgree::agree(const Records& records, const Run& run)
{
    // The first split is the reference: one thread, with a chunk size far above the 400 records.
    // The others are compared with it, down to chunks of 1 on eight threads, so the order matters.
    const std::vector<MatchSplit> splits = {{1, 1u << 30}, {2, 7}, {3, 5}, {8, 3}, {8, 1}};
    QStringList first;
    for (const MatchSplit& split : splits) {
        setMatchSplit(split);
        // Filled again for each split, because `run` may have changed the table, the selection or
        // the rows listed.
        fill(titles(4), records);
        ui->clear();
        // The "messages:" entry also keeps the result from being empty, so first.isEmpty() holds
        // for the first split alone, even when `run` returns nothing.
        const QStringList result = run() + QStringList{"messages:"} + ui->messageTexts();
        if (first.isEmpty())
            first = result;
        else
            QCOMPARE(result, first);
    }
}

void TestThreadsAgree::replaceAll_data()
{
    QTest::addColumn<QString>("search");
    QTest::addColumn<QString>("replacement");
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("wholeWord");
    QTest::addColumn<bool>("caseSensitive");
    QTest::addColumn<int>("column"); // -1 every column
    QTest::addColumn<int>("focus");
    QTest::addColumn<std::vector<int>>("runaway");
    // Modes travel as int, which QVariant knows already, and are cast back in replaceAll().
    const auto plain = int(ReplaceMode::Plain), regex = int(ReplaceMode::Regex), pattern = int(ReplaceMode::Pattern);
    QTest::newRow("hyphen") << "-" << "/" << plain << false << false << -1 << 0 << std::vector<int>{};
    QTest::newRow("whole word") << "ab" << "Z" << plain << true << false << -1 << 3 << std::vector<int>{};
    QTest::newRow("Cyrillic folded") << "прИ" << "у" << plain << false << false << -1 << 0 << std::vector<int>{};
    QTest::newRow("Cyrillic exact, one column") << "ПРИ" << "" << plain << false << true << 2 << 0
                                                << std::vector<int>{};
    QTest::newRow("pattern") << "^" << ">" << pattern << false << false << 1 << 5 << std::vector<int>{};
    // The groups come back swapped: "12-34" turns into "34+12", and in "56-7-8" the match is
    // "56-7", which leaves "7+56-8".
    QTest::newRow("regex groups") << "(\\d+)-(\\d+)" << "\\2+\\1" << regex << false << false << -1 << 0
                                  << std::vector<int>{};
    QTest::newRow("regex Cyrillic folded") << "ё\\w" << "[\\0]" << regex << false << false << -1 << 0
                                           << std::vector<int>{};
    // The runaway records are out of order on purpose. The lowest index, 61, must be the one
    // reported, whichever thread gives up first; the message counts from 1 and says 62.
    QTest::newRow("regex gives up") << "(a+)+$|-" << "<\\1>" << regex << false << false << -1 << 0
                                    << std::vector<int>{150, 61, 300};
}

void TestThreadsAgree::replaceAll()
{
    QFETCH(QString, search);
    QFETCH(QString, replacement);
    QFETCH(int, mode);
    QFETCH(bool, wholeWord);
    QFETCH(bool, caseSensitive);
    QFETCH(int, column);
    QFETCH(int, focus);
    QFETCH(std::vector<int>, runaway);
    int changed = -1;
    agree(randomTable(7, 400, runaway), [&] {
        // The settings object is shared, so it is set back to defaults first; otherwise values
        // from an earlier data row or split would stay in it.
        ReplaceSettings& s = ReplaceSettings::shared();
        s = ReplaceSettings();
        s.searchText = search.toStdString();
        s.replacementText = replacement.toStdString();
        s.mode = ReplaceMode(mode);
        s.wholeWord = wholeWord;
        s.caseSensitive = caseSensitive;
        view->clearSelection();
        view->selectRow(focus);
        // The first question is answered "replace all".
        ui->queueDialog([](QDialog&) { return int(AnswerReplaceAll); });
        ReplaceCommands commands(*view);
        const bool done = commands.replaceRun(column);
        // Taken before the undo below, and read again after agree() to check the amount of work
        // done.
        changed = commands.changedRecords();
        const QStringList after = contents();
        // One undo step gives every byte back.
        view->undoStack().undo();
        const QStringList undone = contents();
        // The focused row is read after the undo, so this compares where the undo leaves the
        // focus, not where the replacement left it.
        return QStringList{QString::number(done), QString::number(changed), QString::number(commands.firstChanged()),
                           QString::number(view->focusedRow())} +
               after + undone;
    });
    // Without this the test could pass on nothing: five runs that change no record agree as well.
    // The start value of -1 fails here too.
    QVERIFY(changed > 20);
    // The record named is the first one in table order that gives up.
    if (!runaway.empty())
        QVERIFY(ui->messageTexts().value(0).contains("записи 62:"));
}

void TestThreadsAgree::filter_data()
{
    QTest::addColumn<QStringList>("texts"); // per column, empty: none
    QTest::addColumn<bool>("anywhere");
    QTest::addColumn<bool>("wholeWord");
    QTest::addColumn<bool>("caseSensitive");
    QTest::addColumn<bool>("regex");
    QTest::addColumn<std::vector<int>>("runaway");
    QTest::newRow("begins with") << QStringList{"ab", "", "", ""} << false << false << false << false
                                 << std::vector<int>{};
    QTest::newRow("anywhere, two columns") << QStringList{"", "-", "при", ""} << true << false << false << false
                                           << std::vector<int>{};
    QTest::newRow("whole word") << QStringList{"", "", "", "ab"} << true << true << false << false
                                << std::vector<int>{};
    QTest::newRow("Cyrillic exact") << QStringList{"ЁЖ", "", "", ""} << true << false << true << false
                                    << std::vector<int>{};
    QTest::newRow("regex") << QStringList{"", "\\d-\\d", "", "(?i)ё"} << false << false << false << true
                           << std::vector<int>{};
    // Of 250 and 90 the lower comes first in the table; index 90 is record 91 in the message.
    QTest::newRow("regex gives up") << QStringList{"", "(a+)+$|-", "", ""} << false << false << false << true
                                    << std::vector<int>{250, 90};
}

void TestThreadsAgree::filter()
{
    QFETCH(QStringList, texts);
    QFETCH(bool, anywhere);
    QFETCH(bool, wholeWord);
    QFETCH(bool, caseSensitive);
    QFETCH(bool, regex);
    QFETCH(std::vector<int>, runaway);
    int listed = -1;
    agree(randomTable(11, 400, runaway), [&] {
        FilterCommands& filter = *view->commands<FilterCommands>();
        MatchOptions options;
        options.anywhere = anywhere;
        options.wholeWord = wholeWord;
        options.caseSensitive = caseSensitive;
        options.regex = regex;
        filter.setOptions(options);
        // toggleFilter() flips the state, so it is called only when the filter is off.
        if (!filter.filterOn())
            filter.toggleFilter();
        view->clearSelection();
        view->selectRow(37);
        for (int c = 0; c < texts.size(); ++c)
            filter.bar()->edit(c)->setText(texts[c]);
        filter.applyFilter();
        QStringList rows;
        for (int r = 0; r < view->rowCount(); ++r)
            rows << QString::fromStdString(std::string(view->recordAt(r).field(0))) + u'|' +
                        QString::fromStdString(std::string(view->recordAt(r).field(1)));
        // Must be read before the filter is switched off below, as the count of listed rows is
        // what the checks at the end need.
        listed = view->rowCount();
        rows << QString::number(view->focusedRow());
        filter.toggleFilter();
        return rows;
    });
    if (runaway.empty()) {
        // Both ends are left out: 0 would mean that nothing matched, 400 that the filter held
        // nothing back.
        QVERIFY(listed > 0 && listed < 400);
    } else {
        // Nothing listed anew; the first record in table order is named.
        QCOMPARE(listed, 400);
        QVERIFY(ui->messageTexts().value(0).contains("записи 91:"));
    }
}

void TestThreadsAgree::find_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("column"); // -1 every field
    QTest::addColumn<bool>("anywhere");
    QTest::addColumn<bool>("wholeWord");
    QTest::addColumn<bool>("caseSensitive");
    QTest::addColumn<bool>("regex");
    QTest::addColumn<int>("focus");
    QTest::addColumn<std::vector<int>>("runaway");
    QTest::newRow("every field") << "56-7" << -1 << true << false << false << false << 0 << std::vector<int>{};
    QTest::newRow("one column, begins with") << "При-" << 2 << false << false << false << false << 100
                                             << std::vector<int>{};
    QTest::newRow("whole word") << "ab" << -1 << true << true << false << false << 0 << std::vector<int>{};
    QTest::newRow("Cyrillic folded") << "ёж пр" << -1 << true << false << false << false << 0
                                     << std::vector<int>{};
    QTest::newRow("to the end of the file") << "abab" << 3 << true << false << true << false << 360
                                            << std::vector<int>{};
    // Row 399 is the last of the 400 records, so the search begins with no record after it.
    QTest::newRow("from the last record") << "ab" << -1 << false << false << false << false << 399
                                          << std::vector<int>{};
    QTest::newRow("regex") << "\\d-\\d-" << -1 << false << false << false << true << 0 << std::vector<int>{};
    // The "56-7" branch gives hits in the records before 120, the first one that gives up, so the
    // test sees both finds and the stop.
    QTest::newRow("regex gives up") << "(a+)+$|56-7" << 1 << false << false << false << true << 0
                                    << std::vector<int>{120, 301, 333};
}

void TestThreadsAgree::find()
{
    QFETCH(QString, text);
    QFETCH(int, column);
    QFETCH(bool, anywhere);
    QFETCH(bool, wholeWord);
    QFETCH(bool, caseSensitive);
    QFETCH(bool, regex);
    QFETCH(int, focus);
    QFETCH(std::vector<int>, runaway);
    int hits = 0;
    agree(randomTable(5, 400, runaway), [&] {
        FindCommands find(*view);
        FindSettings s;
        s.text = text.toStdString();
        // A column of -1 stands for every field: allFields is set, column is held at 0 and
        // fieldEntry becomes 4, one past the columns 0 to 3. For column 2 they are false, 2 and 2.
        s.allFields = column < 0;
        s.column = std::max(column, 0);
        s.fieldEntry = column < 0 ? 4 : column;
        s.anywhere = anywhere;
        s.wholeWord = wholeWord;
        s.caseSensitive = caseSensitive;
        s.regex = regex;
        find.setSettings(s);
        view->clearSelection();
        view->selectRow(focus);
        // Find next until the end of the file is said, the search stops,
        // or the last record is found again and again.
        QStringList found;
        // The lambda runs once per split, so the count starts again each time.
        hits = 0;
        // The second condition bounds the loop when no message comes: with finds at rows 5, 9 and
        // 9 it ends after the third, as "9" is then there twice.
        while (ui->messageTexts().isEmpty() && found.count(QString::number(view->focusedRow())) < 2) {
            find.findNext();
            found << QString::number(view->focusedRow());
            // Adds 1 only while no message has come up; the call that ends with a message is
            // recorded in `found` but is no hit.
            hits += ui->messageTexts().isEmpty();
        }
        return found;
    });
    QVERIFY(hits > 0);
    // Three endings are accepted: a runaway record must be named (index 120, so 121), otherwise
    // the end of the file is said, or there is no message because a row was found twice.
    if (!runaway.empty())
        QVERIFY(ui->messageTexts().value(0).contains("записи 121:"));
    else if (!ui->messageTexts().isEmpty())
        QCOMPARE(ui->messageTexts().value(0), QString("Конец файла"));
}

void TestThreadsAgree::report_data()
{
    QTest::addColumn<ReportSettings>("settings");
    QTest::addColumn<std::vector<int>>("runaway");
    ReportSettings contained;
    contained.op = {OpContained, OpEqual, 0};
    // The entries at one index of op, column and text make one condition. NotUsed as the column
    // leaves the third one out.
    contained.column = {2, 0, ReportSettings::NotUsed};
    contained.text = {"прИ", "ab", ""};
    contained.join12And = false;
    QTest::newRow("Cyrillic folded OR begins with") << contained << std::vector<int>{};
    ReportSettings exact;
    exact.op = {OpNotContained, OpContained, OpEqual};
    exact.column = {1, 3, 0};
    exact.text = {"ЁЖ", "-", "56"};
    exact.type = {2, 1, 1};
    exact.join23And = false;
    QTest::newRow("case-sensitive AND, OR begins with") << exact << std::vector<int>{};
    ReportSettings regex;
    regex.op = {OpMatches, 0, 0};
    regex.column = {3, ReportSettings::NotUsed, ReportSettings::NotUsed};
    regex.text = {"\\bab\\b|\\d-\\d", "", ""};
    QTest::newRow("regex") << regex << std::vector<int>{};
    // Copied from `regex`, then moved to column 1, where randomTable() puts the runaway fields.
    ReportSettings runaway = regex;
    runaway.column[0] = 1;
    runaway.text[0] = "(a+)+$|-";
    QTest::newRow("regex gives up") << runaway << std::vector<int>{333, 210};
}

void TestThreadsAgree::report()
{
    QFETCH(ReportSettings, settings);
    QFETCH(std::vector<int>, runaway);
    // Own the tables and documents the reports create, for all splits, until the test ends. `docs`
    // is declared second and so destroyed first, while the views its documents are attached to
    // still exist.
    std::vector<std::unique_ptr<CRowvexView>> made;
    std::vector<std::unique_ptr<CRowvexDoc>> docs;
    // The factory returns a plain pointer; it stays valid when the vectors grow, since only the
    // unique_ptr objects move.
    NewTable::install([&]() -> CRowvexView* {
        docs.push_back(std::make_unique<CRowvexDoc>());
        made.push_back(std::make_unique<CRowvexView>());
        docs.back()->attach(nullptr, made.back().get());
        return made.back().get();
    });
    int matched = -1;
    agree(randomTable(3, 400, runaway), [&] {
        ReportCommands report(*view);
        report.setSettings(settings);
        view->clearSelection();
        view->selectRow(17);
        CRowvexView* target = report.runReport();
        QStringList rows;
        // runReport() may return null; that counts as 0 rows, and the loop below is then skipped.
        matched = target ? target->rowCount() : 0;
        for (int r = 0; target && r < target->rowCount(); ++r) {
            QStringList fields;
            for (int c = 0; c < target->columnCount(); ++c)
                fields << QString::fromStdString(std::string(target->recordAt(r).field(std::size_t(c))));
            rows << fields.join(u'|');
        }
        rows << QString::number(view->focusedRow());
        return rows;
    });
    // The installed function refers to local variables of this test, so it has to be taken out
    // before they go.
    NewTable::install({});
    if (runaway.empty()) {
        QVERIFY(matched > 0 && matched < 400);
    } else {
        // A report that gives up delivers no rows, whether it returns no table or an empty one.
        // Index 210 is the lower of the two and is named as 211.
        QCOMPARE(matched, 0);
        QVERIFY(ui->messageTexts().value(0).contains("записи 211:"));
    }
}

QTEST_MAIN(TestThreadsAgree)
#include "tst_threadsagree.moc"
