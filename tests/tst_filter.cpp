// The filter over a real view: the filter bar's texts list the matching
// records while every record keeps its place in the table; clearing, saving,
// sorting and the delayed change while a dialog is open.

#include "support/FakeHost.h"
#include "support/ScriptedUi.h"
#include "support/TableFixture.h"
#include "support/TestFiles.h"

#include "base/FrameSettings.h"
#include "base/SettingsStore.h"
#include "document/CDocManager.h"
#include "document/CRowvexDoc.h"
#include "document/ViewCommands.h"
#include "edit/ColumnCommands.h"
#include "res/Commands.h"
#include "search/CFilterBar.h"
#include "search/CFilterOptionsDlg.h"
#include "search/FilterCommands.h"
#include "sort/SortCommands.h"
#include "table/CRowvexHeader.h"
#include "table/CRowvexView.h"
#include "table/RecordModel.h"
#include "table/UndoStack.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include <memory>

using Rows = std::vector<std::vector<std::string>>;

// Drives the filter through a real view and its filter bar, then reads back what the view lists.
// For each test init() builds the fixture and takes the filter commands from its view; the test
// then fills the table, switches the filter on with Commands::Filter, writes texts into the bar
// and calls applyFilter(). The view's row numbers count listed records, while the record model
// also counts the hidden ones, so the tests compare the two. saveKeepsHiddenRecords() works on a
// document and manager of its own instead of the fixture's view.
class TestFilter : public QObject, private TableFixture {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void fieldTestsAndAnd_data();
    void fieldTestsAndAnd();
    void clearRestoresOrder();
    void sortWhileFilteredOrdersTheWholeTable();
    void filterSortsAgainAfterChange_data();
    void filterSortsAgainAfterChange();
    void focusKeptWhenItPasses();
    void toggleAppliesOnceWithEmptyTexts();
    void endOfEditingApplies();
    void delayedChangeWaitsForDialog();
    void buttonOpensOptionsAndApplies();
    void optionsDialogCoupling();
    void barFollowsSections();
    void saveKeepsHiddenRecords();
    void textsFollowTheirColumns();

private:
    // Reads through the view, so under a filter it returns the listed records in their listed
    // order and leaves the hidden ones out.
    QStringList column(int c) const;
    // Changes the box without ending its editing, so the tests call applyFilter() themselves.
    void setText(int column, const QString& text);

    // Belongs to the view, not to the test; init() fetches it again for each test.
    FilterCommands* filter = nullptr;
};

void TestFilter::initTestCase()
{
    testfiles::isolateSettings();
}

void TestFilter::init()
{
    setUp();
    // Must follow setUp(), since the commands come from the view. If the check after it fails, Qt
    // Test does not run the test function itself.
    filter = view->commands<FilterCommands>();
    QVERIFY(filter);
}

void TestFilter::cleanup()
{
    tearDown();
}

QStringList TestFilter::column(int c) const
{
    QStringList out;
    for (int r = 0; r < view->rowCount(); ++r)
        out << QString::fromStdString(std::string(view->recordAt(r).field(std::size_t(c))));
    return out;
}

void TestFilter::setText(int column, const QString& text)
{
    filter->bar()->edit(column)->setText(text);
}

void TestFilter::fieldTestsAndAnd_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<bool>("anywhere");
    QTest::addColumn<QStringList>("listed");

    // Without "anywhere" the text has to stand at the start of the field: "cab" holds "ab" from
    // its second letter and is hidden. "ABd" stays because case is ignored.
    QTest::newRow("ab keeps abc, hides cab") << "ab" << "" << false << QStringList{"abc", "ABd", "abe"};
    QTest::newRow("anywhere keeps cab") << "ab" << "" << true << QStringList{"abc", "cab", "ABd", "abe"};
    // Both boxes must pass. "1" also matches the start of "10", so "abe" stays, while "ABd" falls
    // out because its second field is "2".
    QTest::newRow("two columns: AND") << "ab" << "1" << false << QStringList{"abc", "abe"};
    QTest::newRow("nothing passes") << "zz" << "" << false << QStringList{};
}

void TestFilter::fieldTestsAndAnd()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(bool, anywhere);
    QFETCH(QStringList, listed);
    fill({"name", "n"}, {{"abc", "1"}, {"cab", "1"}, {"ABd", "2"}, {"x", "1"}, {"abe", "10"}});
    filter->runCommand(Commands::Filter);
    // The three flags are case sensitive, anywhere and whole word, in that order.
    filter->setOptions({false, anywhere, false});
    setText(0, first);
    setText(1, second);
    filter->applyFilter();
    QCOMPARE(column(0), listed);
    QCOMPARE(view->recordModel()->tableCount(), 5);
    // Listed and hidden records together make up the table: with "ab" at the start 3 are listed
    // and 2 unlisted.
    QCOMPARE(view->recordModel()->unlistedCount(), 5 - int(listed.size()));
    // No field was edited, yet each data row hides at least one record, and hiding records marks
    // the document modified.
    QCOMPARE(doc->isModified(), true);
}

void TestFilter::clearRestoresOrder()
{
    const Rows rows{{"b1"}, {"a1"}, {"b2"}, {"c"}, {"a2"}, {"b3"}};
    fill({"v"}, rows);
    filter->runCommand(Commands::Filter);
    setText(0, "b");
    filter->applyFilter();
    QCOMPARE(column(0), (QStringList{"b1", "b2", "b3"}));
    // Changing the text re-tests the hidden records too.
    setText(0, "a");
    filter->applyFilter();
    QCOMPARE(column(0), (QStringList{"a1", "a2"}));
    // A record added to the listing lands after its listed neighbour.
    QCOMPARE(view->insertRecord(1, std::vector<std::string>{"new"}), 0);
    setText(0, "");
    filter->applyFilter();
    QCOMPARE(column(0), (QStringList{"b1", "a1", "new", "b2", "c", "a2", "b3"}));
    // Once no record is hidden the model no longer counts as showing a subset, although the filter
    // is still switched on.
    QVERIFY(!view->recordModel()->subsetListed());
}

void TestFilter::sortWhileFilteredOrdersTheWholeTable()
{
    fill({"v"}, {{"d"}, {"x1"}, {"b"}, {"x2"}, {"a"}, {"c"}});
    filter->runCommand(Commands::Filter);
    filter->setOptions({false, true, false});
    setText(0, "x");
    filter->applyFilter();
    // Sorts ascending by the first column while a, b, c and d are hidden.
    view->commands<SortCommands>()->sortByColumn(SortCommands::SortChange::Single, 0, 1, 1);
    // x1 stood before x2 already, so this holds without a sort too. The order after the text is
    // cleared is what proves that the hidden records were sorted.
    QCOMPARE(column(0), (QStringList{"x1", "x2"}));
    setText(0, "");
    filter->applyFilter();
    QCOMPARE(column(0), (QStringList{"a", "b", "c", "d", "x1", "x2"}));
}

void TestFilter::filterSortsAgainAfterChange_data()
{
    QTest::addColumn<int>("change");
    QTest::addColumn<QStringList>("listed");
    // "e" has no x and is hidden in each row of this data; the other records show the order.
    QTest::newRow("nothing changed") << 0 << QStringList{"ax", "bx", "cx", "dx"};
    // The edit turns "ax" in the first row into "zx", which has to move behind "dx" when the
    // filter is applied.
    QTest::newRow("key edited out of order") << 1 << QStringList{"bx", "cx", "dx", "zx"};
    // "aax" goes in at row 4, between "dx" and "e", and has to come first after the new sort.
    QTest::newRow("record inserted out of order") << 2 << QStringList{"aax", "ax", "bx", "cx", "dx"};
    QTest::newRow("key edited, order kept") << 3 << QStringList{"abx", "bx", "cx", "dx"};
}

void TestFilter::filterSortsAgainAfterChange()
{
    // A filter change sorts the table again: whatever changed its records
    // since the last sort is put in order, and an unchanged table stays.
    QFETCH(int, change);
    QFETCH(QStringList, listed);
    fill({"v"}, {{"dx"}, {"e"}, {"bx"}, {"ax"}, {"cx"}});
    view->commands<SortCommands>()->sortByColumn(SortCommands::SortChange::Single, 0, 1, 1);
    QCOMPARE(column(0), (QStringList{"ax", "bx", "cx", "dx", "e"}));
    // These changes leave the sorted order as it is for the moment: the record stays where it was
    // edited or inserted until the filter is applied.
    if (change == 1)
        view->recordModel()->setField(0, 0, "zx");
    else if (change == 2)
        view->insertRecord(4, std::vector<std::string>{"aax"});
    else if (change == 3)
        view->recordModel()->setField(0, 0, "abx");
    filter->runCommand(Commands::Filter);
    filter->setOptions({false, true, false});
    setText(0, "x");
    filter->applyFilter();
    QCOMPARE(column(0), listed);
}

void TestFilter::focusKeptWhenItPasses()
{
    fill({"v"}, {{"a1"}, {"b1"}, {"a2"}, {"b2"}});
    filter->runCommand(Commands::Filter);
    view->clearSelection();
    view->selectRow(2); // a2
    setText(0, "a");
    filter->applyFilter();
    // The focus follows the record and not the row number: a2 was row 2 of four and is row 1 of
    // the listing a1, a2.
    QCOMPARE(view->focusedRow(), 1);
    QCOMPARE(column(0).at(view->focusedRow()), QStringLiteral("a2"));
    QCOMPARE(view->selectedCount(), 1);
    // Cleared: the focus stays on its record.
    setText(0, "");
    filter->applyFilter();
    // With the hidden records back, a2 is row 2 again.
    QCOMPARE(view->focusedRow(), 2);
    // The focused record fails: the first listed record gets the focus.
    view->clearSelection();
    view->selectRow(1); // b1
    setText(0, "a");
    filter->applyFilter();
    // b1 is hidden, so there is no row to follow, and the focus goes to a1.
    QCOMPARE(view->focusedRow(), 0);
    QCOMPARE(column(0).at(0), QStringLiteral("a1"));
}

void TestFilter::toggleAppliesOnceWithEmptyTexts()
{
    fill({"v", "w"}, {{"a", "1"}, {"b", "2"}, {"c", "3"}});
    QVERIFY(!view->commandState().filterOn);
    filter->runCommand(Commands::Filter);
    QVERIFY(filter->filterOn());
    QVERIFY(view->commandState().filterOn); // the menu item's check mark
    QVERIFY(filter->bar()->isVisible());
    QVERIFY(view->header()->stripHeight() > 0);
    QVERIFY(!doc->isModified()); // nothing was hidden, nothing changed
    setText(0, "a");
    filter->applyFilter();
    QCOMPARE(view->rowCount(), 1);
    // Applying the text marked the document modified; resetting that here lets the check below
    // show that switching the filter off does so again.
    doc->setModified(false);
    int resets = 0;
    // Counts how often the listing is rebuilt. Switching off empties the boxes of both columns,
    // and that must cost a single rebuild rather than one for each box.
    connect(view->recordModel(), &QAbstractItemModel::layoutChanged, this, [&] { ++resets; });
    filter->runCommand(Commands::Filter);
    QVERIFY(!filter->filterOn());
    QVERIFY(!filter->bar()->isVisible());
    QCOMPARE(view->header()->stripHeight(), 0);
    QCOMPARE(view->rowCount(), 3);
    QCOMPARE(resets, 1);
    QVERIFY(doc->isModified());
    // The text goes with the switch, so switching the filter on again starts with an empty box.
    QCOMPARE(filter->bar()->edit(0)->text(), QString());
}

void TestFilter::endOfEditingApplies()
{
    fill({"v"}, {{"ab"}, {"cd"}});
    filter->runCommand(Commands::Filter);
    QLineEdit* edit = filter->bar()->edit(0);
    edit->setFocus();
    QTest::keyClicks(edit, "c");
    QCOMPARE(view->rowCount(), 2); // still typing
    // Return ends the editing, and that applies the text without a call to applyFilter().
    QTest::keyClick(edit, Qt::Key_Return);
    QCOMPARE(view->rowCount(), 1);
    QCOMPARE(column(0), QStringList{"cd"});
    // Finishing again without typing changes nothing.
    doc->setModified(false);
    // QLineEdit reports the end of editing again although the text is the same. Filtering a second
    // time would mark the document modified.
    QTest::keyClick(edit, Qt::Key_Return);
    QVERIFY(!doc->isModified());
    // Enter stays in the bar: the table does not open its record form.
    QCOMPARE(ui->dialogTitles, QStringList());
}

void TestFilter::delayedChangeWaitsForDialog()
{
    fill({"v"}, {{"ab"}, {"cd"}});
    filter->runCommand(Commands::Filter);
    // A short delay of 30 ms keeps the test quick; the wait of 300 ms below is long enough for the
    // change to have come due while the dialog is open.
    filter->bar()->setChangeDelay(30);
    QLineEdit* edit = filter->bar()->edit(0);
    QTest::keyClicks(edit, "a");
    QDialog dialog;
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.show();
    QTRY_VERIFY(QApplication::activeModalWidget() == &dialog);
    QTest::qWait(300);
    QCOMPARE(view->rowCount(), 2); // waits while the dialog is open
    dialog.close();
    // Nothing is typed or called after the dialog closes: the change that waited has to apply by
    // itself.
    QTRY_COMPARE(view->rowCount(), 1);
    QCOMPARE(column(0), QStringList{"ab"});
}

void TestFilter::buttonOpensOptionsAndApplies()
{
    fill({"v"}, {{"ab"}, {"cab"}});
    filter->runCommand(Commands::Filter);
    setText(0, "ab");
    // Queued before the click, because the dialog is answered while the click is still being
    // handled.
    ui->queueDialog([](QDialog& d) {
        d.findChild<QCheckBox*>(QStringLiteral("check1064"))->setChecked(true);
        return int(QDialog::Accepted);
    });
    filter->bar()->button(0)->click();
    QCOMPARE(ui->dialogTitles, QStringList{"Параметры фильтрации"});
    QVERIFY(filter->options().anywhere);
    // "cab" passes only with "anywhere", so two rows show that the button filtered with the new
    // flag; the old one would leave "ab" alone.
    QCOMPARE(view->rowCount(), 2);

    // The options command stores without filtering; cancel keeps the flags.
    ui->queueDialog([](QDialog& d) {
        d.findChild<QCheckBox*>(QStringLiteral("check1064"))->setChecked(false);
        return int(QDialog::Rejected);
    });
    filter->runCommand(Commands::FilterOptions);
    QVERIFY(filter->options().anywhere);
    ui->queueDialog([](QDialog& d) {
        d.findChild<QCheckBox*>(QStringLiteral("check1064"))->setChecked(false);
        return int(QDialog::Accepted);
    });
    filter->runCommand(Commands::FilterOptions);
    QVERIFY(!filter->options().anywhere);
    // "anywhere" is off now and "cab" would fail, but it stays listed: the command stored the flag
    // and did not filter.
    QCOMPARE(view->rowCount(), 2);
}

void TestFilter::optionsDialogCoupling()
{
    CFilterOptionsDlg dlg({false, true, true});
    auto* anywhere = dlg.findChild<QCheckBox*>(QStringLiteral("check1064"));
    auto* whole = dlg.findChild<QCheckBox*>(QStringLiteral("check1055"));
    QVERIFY(anywhere->isChecked() && whole->isChecked());
    // Whole word depends on anywhere: clearing anywhere clears whole word, and setting whole word
    // sets anywhere, so the dialog cannot return whole word alone.
    anywhere->setChecked(false);
    QVERIFY(!whole->isChecked());
    whole->setChecked(true);
    QVERIFY(anywhere->isChecked());
    const MatchOptions o = dlg.options();
    QVERIFY(o.anywhere && o.wholeWord && !o.caseSensitive);
}

void TestFilter::barFollowsSections()
{
    fill({"one", "two", "three"}, {{"1", "2", "3"}});
    filter->runCommand(Commands::Filter);
    CRowvexHeader* h = view->header();
    QTRY_VERIFY(filter->bar()->edit(1)->isVisible());
    auto xOf = [&](int c) { return filter->bar()->edit(c)->geometry().x(); };
    QCOMPARE(xOf(1), h->sectionViewportPosition(1));
    // Moves the third section to the front. The bar is addressed by column number and not by
    // place, so box 2 now stands at x = 0.
    h->moveSection(2, 0);
    QCOMPARE(xOf(2), 0);
    // Column 2 is in front, so its new width of 150 pushes column 0 to x = 150. The box and its
    // button share that width.
    h->resizeSection(2, 150);
    QCOMPARE(xOf(0), 150);
    QCOMPARE(filter->bar()->edit(2)->width() + filter->bar()->button(2)->width(), 150);
    // The bar sits under the sections, in the room the header reserves.
    QVERIFY(filter->bar()->geometry().top() >= h->viewport()->geometry().bottom());
}

void TestFilter::saveKeepsHiddenRecords()
{
    QTemporaryDir dir;
    // Three records under a header, of which the text "y" lists one.
    const QString path = testfiles::writeBytes(dir.filePath("f.csv"), "A;B\r\nx;1\r\ny;2\r\nx;3\r\n");
    QMdiArea area;
    area.resize(800, 600);
    area.show();
    FakeHost host;
    host.startup = false;
    host.templateButton = false;
    CDocManager manager(&area, &host);
    host.setManager(&manager);
    CRowvexDoc* opened = manager.openDocumentFile(path);
    QVERIFY(opened);
    // This view has filter commands of its own; the member `filter` belongs to the fixture's view.
    auto* f = opened->view()->commands<FilterCommands>();
    QVERIFY(f);
    f->runCommand(Commands::Filter);
    f->bar()->edit(0)->setText("y");
    f->applyFilter();
    QCOMPARE(opened->view()->rowCount(), 1);
    QVERIFY(opened->isModified());

    // Saving under an active filter asks first, so the answer must be waiting before save() is
    // called.
    ui->queueAnswer(Ui::AnswerYes);
    QVERIFY(opened->save());
    QCOMPARE(ui->messageTexts(), QStringList{"ВНИМАНИЕ! Фильтр активирован. Всё равно сохранить?"});
    // The records with x are hidden during the save and still reach the file, in their places.
    QCOMPARE(testfiles::readBytes(path), QByteArray("A;B\r\nx;1\r\ny;2\r\nx;3\r\n"));
    QVERIFY(opened->view()->recordModel()->subsetListed()); // the listing stays as it was
}

QTEST_MAIN(TestFilter)
#include "tst_filter.moc"

// Deleting or adding a column moves the texts of the others with their
// columns; a text that goes with its column stops filtering.
void TestFilter::textsFollowTheirColumns()
{
    fill({"A", "B", "C"}, {{"a1", "x", "p"}, {"a2", "y", "p"}, {"a3", "x", "q"}, {"b4", "x", "p"}});
    filter->runCommand(Commands::Filter);
    setText(0, "a");
    setText(1, "x");
    setText(2, "p");
    filter->applyFilter();
    // a2 fails on B, a3 on C and b4 on A.
    QCOMPARE(column(0), (QStringList{"a1"}));
    auto* columns = view->commands<ColumnCommands>();
    QVERIFY(columns);
    auto texts = [&] {
        QStringList out;
        for (int c = 0; c < filter->bar()->columnCount(); ++c)
            out << filter->bar()->text(c);
        return out;
    };

    QVERIFY(columns->deleteColumn(0));
    QCOMPARE(texts(), (QStringList{"x", "p"}));
    // The boxes change at once, but the listing may follow later, so the row count is waited for.
    QTRY_COMPARE(view->rowCount(), 2); // a1 and b4
    // Column 1 is C now that A is gone. Without its "p" the record a3 passes as well.
    QVERIFY(columns->deleteColumn(1));
    QCOMPARE(texts(), (QStringList{"x"}));
    QTRY_COMPARE(view->rowCount(), 3);
    QCOMPARE(column(0), (QStringList{"x", "x", "x"}));

    view->undoStack().undo(); // C back, with an empty box
    QCOMPARE(texts(), (QStringList{"x", ""}));
    QVERIFY(columns->addColumn(QStringLiteral("D")));
    QCOMPARE(texts(), (QStringList{"x", "", ""}));
    // Typing in a box that moved (B's, second before A went) filters
    // the column it now stands for.
    QLineEdit* moved = filter->bar()->edit(0);
    moved->clear();
    QTest::keyClicks(moved, QStringLiteral("y"));
    // keyClicks() types without ending the editing, so its end is signalled here.
    emit moved->editingFinished();
    QTRY_COMPARE(view->rowCount(), 1);
    QCOMPARE(QString::fromStdString(std::string(view->recordAt(0).field(0))), QStringLiteral("y"));
}
