// The report over a real view: matching records copied into the new
// document the report asked for, columns in display order, and its messages.

#include "support/ScriptedUi.h"
#include "support/TableFixture.h"

#include "document/CRowvexDoc.h"
#include "res/Commands.h"
#include "search/CReportDlg.h"
#include "search/ReportCommands.h"
#include "table/CRowvexHeader.h"
#include "table/CRowvexView.h"
#include "table/NewTable.h"
#include "table/RecordModel.h"

#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QtTest>

#include <memory>

using Rows = std::vector<std::vector<std::string>>;

// Runs the report against a fixture table and checks what reaches the new document and the user.
// init installs a NewTable factory that builds the target document and view, or returns null once
// refuse is set. The tests then fill the source table, hand conditions to ReportCommands directly
// or through a scripted dialog, and inspect made, where the views built by the factory pile up.
// cleanup removes the factory and its results again.
class TestReport : public QObject, private TableFixture {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void copiesMatchesInDisplayOrder();
    void longTitlesCopiedWhole();
    void noMatch();
    void newDocumentFails();
    void dialogRoundTrip();
    void dialogFallbacks();

private:
    static QStringList rowsOf(const CRowvexView& v);

    // Documents the report made: each with its own view.
    std::vector<std::unique_ptr<CRowvexDoc>> madeDocs;
    // Two views per report: the target at an even index, then an empty one. Declared after
    // madeDocs, so the views are destroyed before the documents.
    std::vector<std::unique_ptr<CRowvexView>> made;
    bool refuse = false;
};

void TestReport::init()
{
    setUp(FeatureCommands::None);
    refuse = false;
    NewTable::install([this]() -> CRowvexView* {
        if (refuse)
            return nullptr;
        auto d = std::make_unique<CRowvexDoc>();
        auto v = std::make_unique<CRowvexView>();
        d->attach(nullptr, v.get());
        // A stale row the report must clear away.
        v->createColumns({"Новый"});
        v->insertRecord(0, std::vector<std::string>{""});
        made.push_back(std::move(v));
        madeDocs.push_back(std::move(d));
        // Another window opening meanwhile does not take the records.
        made.push_back(std::make_unique<CRowvexView>());
        // The extra view was pushed after the target, so the target is the last but one.
        return made[made.size() - 2].get();
    });
}

void TestReport::cleanup()
{
    // The factory captures this and pushes into both vectors, so it goes before they are cleared.
    NewTable::install({});
    made.clear();
    madeDocs.clear();
    tearDown();
}

// One string per row, fields in the record's own column order. A field holding '|' would blur the
// result, so the test data has none.
QStringList TestReport::rowsOf(const CRowvexView& v)
{
    QStringList out;
    for (int r = 0; r < v.rowCount(); ++r) {
        QStringList fields;
        for (int c = 0; c < v.columnCount(); ++c)
            fields << QString::fromStdString(std::string(v.recordAt(r).field(std::size_t(c))));
        out << fields.join(u'|');
    }
    return out;
}

void TestReport::copiesMatchesInDisplayOrder()
{
    fill({"name", "n", "city"},
         {{"ab", "5", "Oslo"}, {"xab", "7", "Rome"}, {"ABC", "-5", "Oslo"}, {"abz", "12", "Pisa"}});
    view->header()->moveSection(2, 0); // city, name, n
    // A sort key on the source, to check below that the target starts without one.
    SortKeys keys;
    keys.column[0] = 1;
    view->setSortKeys(keys);
    doc->setModified(false);
    view->clearSelection();
    view->selectRow(3);
    ReportCommands report(*view);
    // Conditions use model columns, not display positions: 0 is still name after the move. 250
    // lies past the last column and leaves the third condition unused.
    ReportSettings s;
    // name = "Ab" (General: begins with) AND n > 0 (Numeric: text fallback at zero)
    s.column = {0, 1, 250};
    s.op = {OpEqual, OpGreater, OpEqual};
    s.text = {"Ab", "0", ""};
    s.type = {1, 3, 1};
    report.setSettings(s);
    CRowvexView* target = report.runReport();
    QVERIFY(target);
    QCOMPARE(target, made[0].get());
    QCOMPARE(target->columnTitle(0), std::string("city"));
    QCOMPARE(target->columnTitle(2), std::string("n"));
    // xab contains the text but does not begin with it; ABC passes in spite of its case, but has n
    // = -5. That leaves ab with 5 and abz with 12, in source order.
    QCOMPARE(rowsOf(*target), (QStringList{"Oslo|ab|5", "Pisa|abz|12"}));
    QCOMPARE(target->focusedRow(), 0);
    QCOMPARE(target->selectedCount(), 1);
    QCOMPARE(target->sortKeys().column[0], -1);
    // A run that copies records flags both documents; noMatch and newDocumentFails check that the
    // source otherwise stays unflagged.
    QVERIFY(madeDocs[0]->isModified());
    QVERIFY(doc->isModified());
    QCOMPARE(made[1]->rowCount(), 0);
    // The source: nothing changed, its focus back, only that record selected.
    QCOMPARE(view->rowCount(), 4);
    QCOMPARE(view->focusedRow(), 3);
    QCOMPARE(view->selectedCount(), 1);
    QVERIFY(ui->messages.isEmpty());
}

// A title of 300 characters must arrive uncut, and first, since the move puts its column in front
// of name.
void TestReport::longTitlesCopiedWhole()
{
    const std::string city(300, 'c');
    fill({"name", city}, {{"ab", "Oslo"}});
    view->header()->moveSection(1, 0);
    ReportCommands report(*view);
    ReportSettings s;
    s.column = {0, 250, 250};
    s.op = {OpEqual, OpEqual, OpEqual};
    s.text = {"ab", "", ""};
    report.setSettings(s);
    CRowvexView* target = report.runReport();
    QVERIFY(target);
    QCOMPARE(target->recordModel()->title(0), city);
    QCOMPARE(target->recordModel()->title(1), std::string("name"));
}

// made staying empty shows that no document is asked for until a match is found.
void TestReport::noMatch()
{
    fill({"a"}, {{"x"}, {"y"}});
    ReportCommands report(*view);
    ReportSettings s;
    s.text = {"zz", "", ""};
    report.setSettings(s);
    QVERIFY(!report.runReport());
    QCOMPARE(ui->messageTexts(), QStringList{"Записи не найдены."});
    QCOMPARE(ui->messages[0].caption, QStringLiteral("Отчет"));
    QCOMPARE(ui->messages[0].icon, Ui::Information);
    QVERIFY(made.empty());
    QVERIFY(!doc->isModified());
}

// Two records match, so a message given once per record would show up as a repeat.
void TestReport::newDocumentFails()
{
    fill({"a"}, {{"x"}, {"x"}});
    refuse = true;
    ReportCommands report(*view);
    ReportSettings s;
    s.text = {"x", "", ""};
    report.setSettings(s);
    QVERIFY(!report.runReport());
    // Said once, and the run stops there.
    QCOMPARE(ui->messageTexts(), QStringList{"Ошибка создания нового документа"});
    QCOMPARE(ui->messages[0].caption, QStringLiteral("Tabrix"));
    QVERIFY(!doc->isModified());
    // The failed run must not leave repainting of the source view switched off.
    QVERIFY(view->updatesEnabled());
}

void TestReport::dialogRoundTrip()
{
    fill({"a", "b", "c"}, {{"1", "x", "p"}, {"2", "y", "q"}, {"3", "x", "q"}});
    ReportCommands report(*view);
    ui->queueDialog([](QDialog& d) {
        // (a = 1 OR b = x) AND c = q, all case-sensitive text
        d.findChild<QComboBox*>(QStringLiteral("combo1043"))->setCurrentIndex(0);
        d.findChild<QComboBox*>(QStringLiteral("combo1045"))->setCurrentIndex(1);
        d.findChild<QComboBox*>(QStringLiteral("combo1047"))->setCurrentIndex(2);
        d.findChild<QLineEdit*>(QStringLiteral("edit1000"))->setText("1");
        d.findChild<QLineEdit*>(QStringLiteral("edit1001"))->setText("x");
        d.findChild<QLineEdit*>(QStringLiteral("edit1002"))->setText("q");
        for (int id : {1053, 1054, 1055})
            d.findChild<QComboBox*>(QStringLiteral("combo%1").arg(id))->setCurrentIndex(1);
        d.findChild<QRadioButton*>(QStringLiteral("radio1050"))->setChecked(true);
        return int(QDialog::Accepted);
    });
    report.runCommand(Commands::Report);
    QCOMPARE(ui->dialogTitles, QStringList{"Отчет"});
    QCOMPARE(made.size(), std::size_t(2));
    // Record 1 has c = p, and record 2 meets neither a = 1 nor b = x. Grouped as a = 1 OR (b = x
    // AND c = q), record 1 would pass too, so this result pins the grouping.
    QCOMPARE(rowsOf(*made[0]), QStringList{"3|x|q"});
    const ReportSettings& s = report.settings();
    QCOMPARE(s.column[2], 2);
    // Types count from 1 and combo entries from 0: index 1 comes back as 2.
    QCOMPARE(s.type[1], 2);
    QVERIFY(!s.join12And && s.join23And);

    // Reopened with the stored conditions; cancel runs nothing.
    ui->queueDialog([](QDialog& d) {
        const bool shown = d.findChild<QLineEdit*>(QStringLiteral("edit1001"))->text() == "x"
            && d.findChild<QRadioButton*>(QStringLiteral("radio1050"))->isChecked()
            && d.findChild<QComboBox*>(QStringLiteral("combo1047"))->currentIndex() == 2;
        // Accepting when the conditions were not restored would run a second report and raise made
        // to 4, which the size check below catches.
        return shown ? int(QDialog::Rejected) : int(QDialog::Accepted);
    });
    report.runCommand(Commands::Report);
    QCOMPARE(made.size(), std::size_t(2));
}

void TestReport::dialogFallbacks()
{
    fill({"a", "b"}, {{"1", "2"}});
    ReportSettings s;
    s.column = {7, 250, 1}; // condition 1's column is gone, 2 unused, 3 on b
    CReportDlg dlg(*view, s);
    auto* f1 = dlg.findChild<QComboBox*>(QStringLiteral("combo1043"));
    auto* f2 = dlg.findChild<QComboBox*>(QStringLiteral("combo1045"));
    auto* f3 = dlg.findChild<QComboBox*>(QStringLiteral("combo1047"));
    QCOMPARE(f1->count(), 2); // no none entry for condition 1
    // Column 7 does not exist in a table of two, so the choice falls back to index 1, here the
    // last column.
    QCOMPARE(f1->currentIndex(), 1);
    QCOMPARE(f2->currentText(), QStringLiteral("- Нет -"));
    QCOMPARE(f3->currentIndex(), 1);
    QCOMPARE(dlg.findChild<QComboBox*>(QStringLiteral("combo1044"))->count(), 10); // the eight comparisons and the two regular-expression operators
    QCOMPARE(dlg.findChild<QComboBox*>(QStringLiteral("combo1053"))->itemText(5), QStringLiteral("По дате M-Y"));
    // An unused condition goes in as 250 and comes back as 2, so 250 is not the sole value that
    // means none.
    const ReportSettings out = dlg.settings();
    QCOMPARE(out.column[0], 1);
    QCOMPARE(out.column[1], 2); // none: the column count
}

// Q_OBJECT is used in a .cpp file, so the moc output has to be included here, after the class.
QTEST_MAIN(TestReport)
#include "tst_report.moc"
