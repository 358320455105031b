// Replace over a real view: the answer sequences of the confirmation, where
// a run starts and what it works on, patterns, the dialogs' checks and the
// marked occurrence.

#include "support/ScriptedUi.h"
#include "support/TableFixture.h"

#include "document/CRowvexDoc.h"
#include "document/ViewCommands.h"
#include "res/Commands.h"
#include "search/CReplaceConfirmDlg.h"
#include "search/CReplaceDlg.h"
#include "search/ParallelMatch.h"
#include "search/ReplaceCommands.h"
#include "sort/SortCommands.h"
#include "table/CRowvexHeader.h"
#include "table/CRowvexView.h"
#include "table/RecordModel.h"
#include "table/TableEdits.h"
#include "table/UndoStack.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <QRadioButton>
#include <QtTest>

#include <memory>

using Rows = std::vector<std::vector<std::string>>;

// Runs the replace command over a table filled in memory or loaded from a temporary file, and
// compares the resulting fields, messages, dialog titles and undo steps. A test sets the shared
// replace settings, queues the dialog answers and only then starts a run, because the scripted
// interface hands the answers out in queue order while the run is going on. Rows are usually
// compared as joined text, and as raw bytes where quoting, NULs or hidden records matter.
class TestReplace : public QObject, private TableFixture {
    Q_OBJECT

private slots:
    // Qt Test calls init and cleanup around each test function, and again around each row of a
    // data-driven one, so every row starts from a new fixture.
    void init();
    void cleanup();

    void answerSequences_data();
    void answerSequences();
    void undoFindsRecordsAfterSortAndFilter();
    void undoGivesBackEveryByte();
    void startsAtFocusedRecord();
    void replaceAllOverEveryField();
    void onlySelected();
    void patternsThroughTheView();
    void dialogChecksAndStores();
    void patternHelp();
    void confirmDialogMarksOccurrence();
    void savingWarnsOfDelimiterInField();
    void replaceAllKeepsWhatItDoesNotChange_data();
    void replaceAllKeepsWhatItDoesNotChange();

private:
    QStringList table() const;
    // Answers the next confirmations with these button ids, recording titles.
    void answer(const QList<int>& ids);
};

void TestReplace::init()
{
    setUp();
    // The settings are one shared object that outlives a test. Without this reset a pattern mode,
    // whole-word flag or selected-only flag set by one test would steer the next.
    ReplaceSettings::shared() = ReplaceSettings();
}

void TestReplace::cleanup()
{
    tearDown();
}

// Reads the rows the view lists, in their present order, so a filtered-out record is missing here
// and a sort shows. An empty field leaves two bars side by side: "X", "", "XX" becomes "X||XX".
QStringList TestReplace::table() const
{
    QStringList out;
    for (int r = 0; r < view->rowCount(); ++r) {
        QStringList fields;
        for (int c = 0; c < view->columnCount(); ++c)
            fields << QString::fromStdString(std::string(view->recordAt(r).field(std::size_t(c))));
        out << fields.join(u'|');
    }
    return out;
}

void TestReplace::replaceAllOverEveryField()
{
    // After "all", whole records are searched first: an occurrence across
    // two fields is no occurrence, case folds, records without one stay.
    fill({"a", "b", "c"}, {{"bc", "x", "y"}, {"ab", "cd", "BC"}, {"bc", "", "bcbc"}, {"q", "r", "s"}, {"b", "c", "b"}});
    ReplaceSettings& s = ReplaceSettings::shared();
    s.searchText = "bc";
    s.replacementText = "X";
    s.fieldEntry = 3;
    // Selecting a row adds to the selection, so it is emptied first; the run then starts at row 0.
    view->clearSelection();
    view->selectRow(0);
    answer({5});
    ReplaceCommands commands(*view);
    // The argument is the column to work on, and -1 means every column.
    QVERIFY(commands.replaceRun(-1));
    QCOMPARE(table(), (QStringList{"X|x|y", "ab|cd|X", "X||XX", "q|r|s", "b|c|b"}));
    // Counts records, not occurrences: "bcbc" is replaced twice but its record counts once, so
    // rows 1, 2 and 3 give 3.
    QCOMPARE(commands.changedRecords(), 3);
    // The replaced records' old bytes count as waste of the table's arena
    // (so that a compaction can take them back), and undo restores them.
    const RecordModel& model = *view->recordModel();
    QVERIFY(model.arenaWaste() > 0);
    view->undoStack().undo();
    QCOMPARE(table(), (QStringList{"bc|x|y", "ab|cd|BC", "bc||bcbc", "q|r|s", "b|c|b"}));
}

// As the answer rows show, 2 ends the run, 3 replaces the occurrence, 4 skips it, 5 replaces it
// and all that follow without asking, and 6 skips the rest of the field. Each id serves one
// dialog, so a test queues as many as the run will ask.
void TestReplace::answer(const QList<int>& ids)
{
    for (int id : ids)
        ui->queueDialog([id](QDialog&) { return id; });
}

void TestReplace::answerSequences_data()
{
    QTest::addColumn<QList<int>>("answers");
    QTest::addColumn<QStringList>("after");
    QTest::addColumn<QStringList>("asked"); // dialog titles
    QTest::addColumn<bool>("endMessage");

    const QString r1 = QStringLiteral("Замена - Запись n. 1");
    const QString r2 = QStringLiteral("Замена - Запись n. 2");
    const QString r3 = QStringLiteral("Замена - Запись n. 3");
    // Replace, skip, skip the field, then replace all the rest.
    QTest::newRow("3 4 6 5") << QList<int>{3, 4, 6, 5} << QStringList{"Z|xa|b", "aa|Z|c", "Z|b|Z"}
                             << QStringList{r1, r1, r2, r2} << true;
    // Cancelling does not roll back: the replacement already made stays, and the run returns false
    // without the end message.
    QTest::newRow("3 then cancel") << QList<int>{3, 2} << QStringList{"Z|xa|b", "aa|a|c", "a|b|a"}
                                   << QStringList{r1, r1} << false;
    QTest::newRow("cancel at once") << QList<int>{2} << QStringList{"a|xa|b", "aa|a|c", "a|b|a"}
                                    << QStringList{r1} << false;
    QTest::newRow("replace every one")
        << QList<int>{3, 3, 3, 3, 3, 3, 3} << QStringList{"Z|xZ|b", "ZZ|Z|c", "Z|b|Z"}
        << QStringList{r1, r1, r2, r2, r2, r3, r3} << true;
}

void TestReplace::answerSequences()
{
    QFETCH(QList<int>, answers);
    QFETCH(QStringList, after);
    QFETCH(QStringList, asked);
    QFETCH(bool, endMessage);
    fill({"x", "y", "z"}, {{"a", "xa", "b"}, {"aa", "a", "c"}, {"a", "b", "a"}});
    ReplaceSettings::shared().searchText = "a";
    ReplaceSettings::shared().replacementText = "Z";
    ReplaceCommands commands(*view);
    answer(answers);
    QCOMPARE(commands.replaceRun(-1), endMessage);
    QCOMPARE(table(), after);
    QCOMPARE(ui->dialogTitles, asked);
    if (endMessage) {
        QCOMPARE(ui->messageTexts(), QStringList{"Конец файла"});
        QCOMPARE(ui->messages[0].caption, QStringLiteral("Замена"));
    } else {
        QVERIFY(ui->messages.isEmpty());
    }
    const QStringList before{"a|xa|b", "aa|a|c", "a|b|a"};
    QCOMPARE(doc->isModified(), after != before);
    // The run is one step, also when cancelled half way.
    QCOMPARE(view->undoStack().count(), after != before ? 1 : 0);
    // Cancelling at once changes nothing, so there is no step to undo and the document stays
    // unmodified.
    if (after != before) {
        view->undoStack().undo();
        QCOMPARE(table(), before);
        QVERIFY(!doc->isModified());
        view->undoStack().redo();
        QCOMPARE(table(), after);
        QVERIFY(doc->isModified());
    }
}

void TestReplace::undoFindsRecordsAfterSortAndFilter()
{
    fill({"v", "w"}, {{"b1", "x"}, {"a1", "y"}, {"c1", "x"}});
    ReplaceSettings& s = ReplaceSettings::shared();
    s.searchText = "1";
    s.replacementText = "2";
    ReplaceCommands commands(*view);
    answer({5});
    QVERIFY(commands.replaceRun(0));
    QCOMPARE(table(), (QStringList{"b2|x", "a2|y", "c2|x"}));
    // The sort moves the records after the run has noted its changes, so an undo that went by row
    // number would write "b1" into the wrong record.
    view->commands<SortCommands>()->sortByColumn(SortCommands::SortChange::Single, 0, 1, 1);
    QCOMPARE(table(), (QStringList{"a2|y", "b2|x", "c2|x"}));
    // A filter hides one of the changed records; undo reaches it too.
    std::vector<bool> keep{true, false, true};
    view->recordModel()->listSubset(keep);
    view->undoStack().undo();
    QCOMPARE(table(), (QStringList{"a1|y", "c1|x"}));
    view->recordModel()->listAll();
    QCOMPARE(table(), (QStringList{"a1|y", "b1|x", "c1|x"}));
}

void TestReplace::undoGivesBackEveryByte()
{
    // A NUL, a field longer than 127 bytes before and after, empty fields, a
    // record without an occurrence.
    std::string longField;
    for (int i = 0; i < 200; ++i)
        longField += "ab";
    longField += "ё";
    // The explicit length is needed because a string built from the bare literal would end at the
    // NUL. The long field is 402 bytes, 200 times "ab" plus a two-byte letter, and grows to 602.
    const Rows rows{{std::string("a\0a", 3), longField, "x"}, {"aaa", "", "za"}, {"q", "r", "s"}, {"ba", "a", "a"}};
    fill({"u", "v", "w"}, rows);
    // Walks the whole table rather than the listed rows, so hidden records are compared too, and
    // keeps the fields as plain byte strings with no decoding or joining.
    const auto bytes = [&] {
        Rows out;
        const RecordModel& m = *view->recordModel();
        for (int p = 0; p < m.tableCount(); ++p)
            out.push_back(m.tableRecord(p).fields());
        return out;
    };
    // Ids are noted before the run so that the later edit can name its record whatever the filter
    // shows, and so that the end can prove that undo and redo kept the same records in the same
    // order.
    RecordModel& model = *view->recordModel();
    std::vector<RecordModel::RecordId> ids;
    for (int r = 0; r < model.recordCount(); ++r)
        ids.push_back(model.idAt(r));

    ReplaceSettings& s = ReplaceSettings::shared();
    s.searchText = "a";
    s.replacementText = "ZZ";
    ReplaceCommands commands(*view);
    answer({5});
    QVERIFY(commands.replaceRun(-1));
    std::string longReplaced;
    for (int i = 0; i < 200; ++i)
        longReplaced += "ZZb";
    longReplaced += "ё";
    Rows after{{std::string("ZZ\0ZZ", 5), longReplaced, "x"}, {"ZZZZZZ", "", "zZZ"}, {"q", "r", "s"}, {"bZZ", "ZZ", "ZZ"}};
    QCOMPARE(bytes(), after);

    // A filter hides a changed record, and a replaced field is edited again.
    model.listSubset({true, false, true, true});
    QVERIFY(edits::setFields(*view, {{ids[3], 2, "edited"}}));
    after[3][2] = "edited";
    QCOMPARE(bytes(), after);
    view->undoStack().undo();
    view->undoStack().undo();
    QCOMPARE(bytes(), rows);
    view->undoStack().redo();
    view->undoStack().redo();
    QCOMPARE(bytes(), after);
    model.listAll();
    for (int r = 0; r < model.recordCount(); ++r)
        QCOMPARE(model.idAt(r), ids[std::size_t(r)]);
    view->undoStack().undo();
    view->undoStack().undo();
    QCOMPARE(bytes(), rows);
    // The changed records are the selection.
    QCOMPARE(view->selectedRows(), (std::vector<int>{0, 1, 3}));
}

void TestReplace::startsAtFocusedRecord()
{
    fill({"v"}, {{"cat"}, {"cat concat cat"}, {"cat"}});
    ReplaceSettings& s = ReplaceSettings::shared();
    s.searchText = "cat";
    s.replacementText = "dog";
    s.wholeWord = true;
    // The focus is on the second record, so the "cat" above it must survive: the run goes down to
    // the end and does not wrap round. "concat" stays because of the whole-word flag.
    view->selectRow(1);
    ReplaceCommands commands(*view);
    answer({5});
    QVERIFY(commands.replaceRun(0));
    QCOMPARE(table(), (QStringList{"cat", "dog concat dog", "dog"}));
    // The last changed record is the one selected.
    QCOMPARE(view->focusedRow(), 2);
    QCOMPARE(view->selectedCount(), 1);
}

void TestReplace::onlySelected()
{
    fill({"v"}, {{"a"}, {"a"}, {"a"}});
    ReplaceSettings& s = ReplaceSettings::shared();
    s.searchText = "a";
    s.replacementText = "b";
    s.onlySelected = true;
    view->clearSelection();
    ReplaceCommands commands(*view);
    // With nothing selected the run does not fall back to all records. It asks nothing and reports
    // the end at once, which still counts as a finished run.
    QVERIFY(commands.replaceRun(0));
    QCOMPARE(ui->messageTexts(), QStringList{"Конец файла"});
    QVERIFY(ui->dialogTitles.isEmpty());

    view->selectRow(0);
    view->selectRow(2);
    answer({5});
    QVERIFY(commands.replaceRun(0));
    QCOMPARE(table(), (QStringList{"b", "a", "b"}));
    QCOMPARE(view->selectedCount(), 2); // the selection stays
}

void TestReplace::patternsThroughTheView()
{
    fill({"v", "w"}, {{"1", "x"}, {"", "y"}});
    ReplaceSettings& s = ReplaceSettings::shared();
    s.searchText = "$";
    s.replacementText = ";";
    s.mode = ReplaceMode::Pattern;
    ReplaceCommands commands(*view);
    // The first question is on "1" and the second on "x"; the 5 then covers the second record. The
    // empty field has an end as well and becomes ";", and each field gets just one ";" although
    // its end moves with the replacement.
    answer({3, 5});
    QVERIFY(commands.replaceRun(-1));
    QCOMPARE(table(), (QStringList{"1;|x;", ";|y;"}));
    QCOMPARE(ui->dialogTitles.size(), 2); // no more questions after "replace all"

    s.searchText = "*";
    s.replacementText = "w";
    view->clearSelection();
    view->selectRow(0);
    // Only column 1 is searched: 4 leaves "x;" and 3 replaces all of "y;" with "w".
    answer({4, 3});
    QVERIFY(commands.replaceRun(1));
    QCOMPARE(table(), (QStringList{"1;|x;", ";|w"}));
}

void TestReplace::dialogChecksAndStores()
{
    fill({"a", "b"}, {{"1", "2"}});
    ReplaceSettings& s = ReplaceSettings::shared();
    s.fieldEntry = 9; // beyond the list: the all-fields entry
    // The checking macros return from the function they stand in, so they don't fit in a dialog
    // handler that must return an id. The handler notes what it saw and the test checks it after
    // the run.
    bool stayedOpen = false;
    ui->queueDialog([&](QDialog& d) {
        auto* combo = d.findChild<QComboBox*>(QStringLiteral("combo1005"));
        // The list is "a", "b" and the all-fields entry, so the stored 9 must come up as index 2.
        // If it doesn't, the dialog is rejected, stayedOpen remains false and the check below
        // fails.
        if (combo->currentIndex() != 2)
            return int(QDialog::Rejected);
        d.findChild<QRadioButton*>(QStringLiteral("radio1066"))->setChecked(true);
        d.findChild<QLineEdit*>(QStringLiteral("edit1000"))->setText("x");
        // Line breaks of either kind must each reach the settings as a single space, hence "p q r"
        // further down.
        d.findChild<QLineEdit*>(QStringLiteral("edit1001"))->setText("p\nq\r\nr");
        auto* search = d.findChild<QPushButton*>(QStringLiteral("button1"));
        search->click(); // not a pattern: warned, stays open
        const bool warned = d.result() != QDialog::Accepted;
        d.findChild<QLineEdit*>(QStringLiteral("edit1000"))->setText("");
        d.findChild<QRadioButton*>(QStringLiteral("radio1069"))->setChecked(true);
        search->click(); // empty: stays open without a word
        stayedOpen = warned && d.result() != QDialog::Accepted;
        combo->setCurrentIndex(1);
        d.findChild<QLineEdit*>(QStringLiteral("edit1000"))->setText("2");
        search->click();
        return d.result();
    });
    ReplaceCommands commands(*view);
    // Queued behind the settings dialog, so it answers the confirmation that follows once that
    // dialog is accepted.
    answer({3});
    commands.runCommand(Commands::Replace);
    QVERIFY(stayedOpen);
    // One is the pattern warning, the other the end of the run. The empty search text adds none.
    QCOMPARE(ui->messages.size(), 2);
    QCOMPARE(ui->messages[0].text, QStringLiteral("Образец не верен."));
    QCOMPARE(ui->messages[0].caption, QStringLiteral("Замена"));
    QCOMPARE(ui->messages[0].icon, Ui::Warning);
    QCOMPARE(s.replacementText, std::string("p q r"));
    QCOMPARE(s.fieldEntry, 1);
    QCOMPARE(table(), QStringList{"1|p q r"});
}

void TestReplace::patternHelp()
{
    fill({"a"}, {{"1"}});
    CReplaceDlg dlg(*view, ReplaceSettings::shared());
    QTest::keyClick(&dlg, Qt::Key_F1);
    QCOMPARE(ui->messages.size(), 1);
    QCOMPARE(ui->messages[0].caption, QStringLiteral("Помощь поиска по образцу"));
    QCOMPARE(ui->messages[0].text, QStringLiteral("^\tНачало поля\n$\tКонец поля\n*\tЦелое поле"));
    QCOMPARE(ui->messages[0].icon, Ui::Information);
}

void TestReplace::confirmDialogMarksOccurrence()
{
    fill({"имя", "b"}, {{"жук ab жук", "x"}});
    // Shows "b" before the first column. The run still takes column 0 by its place in the record,
    // so the occurrence belongs to the second label, the boxed one.
    view->header()->moveSection(1, 0);
    ReplaceSettings& s = ReplaceSettings::shared();
    s.searchText = "ab";
    s.replacementText = "Q";
    QString marked, searchShown, title0;
    bool boxed = false;
    ui->queueDialog([&](QDialog& d) {
        auto* dlg = static_cast<CReplaceConfirmDlg*>(&d);
        // Cyrillic letters stand ahead of the match: in UTF-8 "ab" begins at byte 7 but at
        // character 4, so a mark set from the byte offset would select the wrong text.
        marked = dlg->fieldBox()->selectedText();
        searchShown = d.findChild<QLabel*>(QStringLiteral("text1070"))->text();
        title0 = d.findChild<QLabel*>(QStringLiteral("label2001"))->text();
        boxed = d.findChild<QLabel*>(QStringLiteral("label2002"))->frameShape() == QFrame::Box;
        return 2;
    });
    ReplaceCommands commands(*view);
    QVERIFY(!commands.replaceRun(0));
    QCOMPARE(marked, QStringLiteral("ab"));
    QCOMPARE(searchShown, QStringLiteral("ab"));
    QCOMPARE(title0, QStringLiteral("b")); // display order
    QVERIFY(boxed);

    s.searchText = "$";
    s.mode = ReplaceMode::Pattern;
    ui->queueDialog([&](QDialog& d) {
        marked = static_cast<CReplaceConfirmDlg*>(&d)->fieldBox()->selectedText();
        searchShown = d.findChild<QLabel*>(QStringLiteral("text1070"))->text();
        return 2;
    });
    QVERIFY(!commands.replaceRun(0));
    // An end-of-field match has no width, so the last character is marked to make it visible. The
    // field is unchanged because the first run was cancelled.
    QCOMPARE(marked, QStringLiteral("к"));
    QCOMPARE(searchShown, QStringLiteral("$  (Образец)"));
}

void TestReplace::savingWarnsOfDelimiterInField()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("t.csv");
    fill({"v", "w"}, {{"a", "1"}, {"b", "2"}});
    doc->setPathName(path);
    ReplaceSettings& s = ReplaceSettings::shared();
    s.searchText = "b";
    s.replacementText = "b;c";
    ReplaceCommands commands(*view);
    answer({5});
    QVERIFY(commands.replaceRun(0));
    // Drops the run's own end message, so that the count below covers the save alone.
    ui->clear();

    // Refusing must leave everything as it was: save returns false, no file appears and the
    // document still counts as modified. The record number in the question counts from 1, so the
    // changed row 1 is record 2.
    ui->queueAnswer(Ui::AnswerNo);
    QVERIFY(!doc->save());
    QCOMPARE(ui->messages.size(), 1);
    QCOMPARE(ui->messages[0].text,
             QStringLiteral("Запись 2: поле содержит разделитель данных «;», а символ кавычек не задан. Такой "
                            "файл не прочитается с теми же колонками.\n\nВсё равно сохранить?"));
    QCOMPARE(ui->messages[0].buttons, Ui::YesNo);
    QVERIFY(!QFile::exists(path));
    QVERIFY(doc->isModified());

    ui->queueAnswer(Ui::AnswerYes);
    QVERIFY(doc->save());
    QVERIFY(QFile::exists(path));

    // Undone, nothing to warn of.
    view->undoStack().undo();
    ui->clear();
    QVERIFY(doc->save());
    QVERIFY(ui->messages.isEmpty());
}

void TestReplace::replaceAllKeepsWhatItDoesNotChange_data()
{
    QTest::addColumn<unsigned>("threads");
    QTest::addColumn<int>("chunk");
    // The first row keeps all the work in one piece; the second cuts even this small table up, and
    // both must give the same bytes.
    QTest::newRow("one thread") << 1u << (1 << 30);
    QTest::newRow("three threads, chunks of two") << 3u << 2;
}

// A replace changes the fields it replaces in and nothing else of a line:
// a record's other fields keep their quoting, its line end stays, records
// without an occurrence are written back as read; undo gives the file back.
void TestReplace::replaceAllKeepsWhatItDoesNotChange()
{
    QFETCH(unsigned, threads);
    QFETCH(int, chunk);
    setMatchSplit({threads, std::size_t(chunk)});
    QTemporaryDir dir;
    // Each line has its own trap: quotes that aren't needed, a comma inside quotes, spaces around
    // a bare field, doubled quotes, and one line ending in a lone \n among \r\n ones.
    const QByteArray file = "\"id\",\"date\",\"code\"\r\n"
                            "\"1\",\"1-2-2020\",\"a\"\r\n"
                            "2,\"x, y\",b\r\n"
                            "3,\"k-1\", z \r\n"
                            "4,plain-text,\"\"\"q\"\"\"\r\n"
                            "5,a-b,c\n"
                            "\"6\",\"none\",\"here\"\r\n";
    QFile out(dir.filePath("t.csv"));
    QVERIFY(out.open(QIODevice::WriteOnly) && out.write(file) == file.size());
    // Closing flushes the written bytes to disk before the view reads the file.
    out.close();
    QCOMPARE(view->loadFile(out.fileName()), 1);
    const auto saved = [&] {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        view->writeFile(buffer);
        return bytes;
    };
    // An unedited table must first write back exactly what was read, or the comparisons after the
    // run would prove nothing.
    QCOMPARE(saved(), file);
    ReplaceSettings& s = ReplaceSettings::shared();
    s.searchText = "-";
    s.replacementText = "/";
    view->clearSelection();
    view->selectRow(0);
    answer({5});
    ReplaceCommands commands(*view);
    QVERIFY(commands.replaceRun(-1));
    // The split stays set until it is changed, so the default is put back for the tests that
    // follow.
    setMatchSplit({});
    // The date holds two hyphens but is one record; with "k-1", "plain-text" and "a-b" that makes
    // 4.
    QCOMPARE(commands.changedRecords(), 4);
    QCOMPARE(saved(), QByteArray("\"id\",\"date\",\"code\"\r\n"
                                 "\"1\",\"1/2/2020\",\"a\"\r\n"
                                 "2,\"x, y\",b\r\n"
                                 "3,\"k/1\", z \r\n"
                                 "4,plain/text,\"\"\"q\"\"\"\r\n"
                                 "5,a/b,c\n"
                                 "\"6\",\"none\",\"here\"\r\n"));
    view->undoStack().undo();
    QCOMPARE(saved(), file);
    view->undoStack().redo();
    QCOMPARE(table().value(4), QString("5|a/b|c"));
}

// Supplies main and the application object. The class is declared in a .cpp file, so the generated
// .moc has to be included after it.
QTEST_MAIN(TestReplace)
#include "tst_replace.moc"
