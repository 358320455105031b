#include "support/ScriptedUi.h"
#include "support/TableFixture.h"
#include "document/CRowvexDoc.h"
#include "table/CRowvexView.h"
#include "table/RecordModel.h"
#include "table/TableCopy.h"
#include "table/TableEdits.h"
#include "table/UndoStack.h"

#include <QAbstractItemModelTester>
#include <QSet>
#include <QTest>
#include <QTimer>

using Rows = std::vector<int>;

namespace {
// A table of n records "r0" .. "r<n-1>" in one column (and a second one).
void fill(CRowvexView& v, int n)
{
    TableFixture::Records records;
    for (int i = 0; i < n; ++i)
        records.push_back({"r" + std::to_string(i), "x"});
    TableFixture::fill(v, {"A", "B"}, records);
}

QString column0(const CRowvexView& v)
{
    QStringList out;
    for (int r = 0; r < v.rowCount(); ++r)
        out.append(QString::fromStdString(std::string(v.recordAt(r).field(0))));
    return out.join(u',');
}

std::vector<int> evenRows(int n)
{
    std::vector<int> rows;
    for (int r = 0; r < n; r += 2)
        rows.push_back(r);
    return rows;
}
} // namespace

class TestTableEdits : public QObject {
    Q_OBJECT
private slots:
    void takeAndPutRows_data();
    void takeAndPutRows();
    void identitySurvivesSort();
    void modifiedFollowsCleanIndex();
    void undoWithFilter_data();
    void undoWithFilter();
    void copyOutlivesNestedLoop_data();
    void copyOutlivesNestedLoop();
};

void TestTableEdits::takeAndPutRows_data()
{
    QTest::addColumn<std::vector<int>>("rows");
    QTest::addColumn<QString>("left");
    QTest::newRow("first") << std::vector<int>{0} << "r1,r2,r3,r4,r5,r6,r7,r8,r9";
    QTest::newRow("last two") << std::vector<int>{8, 9} << "r0,r1,r2,r3,r4,r5,r6,r7";
    QTest::newRow("middle spans") << std::vector<int>{4, 5, 7} << "r0,r1,r2,r3,r6,r8,r9";
    QTest::newRow("all") << std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9} << "";
}

void TestTableEdits::takeAndPutRows()
{
    QFETCH(std::vector<int>, rows);
    QFETCH(QString, left);
    ScriptedUi ui;
    CRowvexView v;
    fill(v, 10);
    QAbstractItemModelTester tester(v.recordModel(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    const QString before = column0(v);
    QCOMPARE(edits::removeRows(v, rows), int(rows.size()));
    QCOMPARE(column0(v), left);
    v.undoStack().undo();
    QCOMPARE(column0(v), before);
    QCOMPARE(v.selectedRows(), rows); // the records put back are selected
    v.undoStack().redo();
    QCOMPARE(column0(v), left);
}

void TestTableEdits::identitySurvivesSort()
{
    ScriptedUi ui;
    CRowvexView v;
    // Many scattered rows take the layout-change path of the model.
    fill(v, 100);
    QAbstractItemModelTester tester(v.recordModel(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    RecordModel& m = *v.recordModel();
    const RecordModel::RecordId id7 = m.idAt(7);
    QVERIFY(edits::setFields(v, {{id7, 1, "edited"}}));
    QVERIFY(!edits::setFields(v, {{id7, 1, "edited"}})); // same bytes: no step
    QCOMPARE(v.undoStack().count(), 1);
    edits::removeRows(v, evenRows(100)); // r7 stays, now at row 3
    QCOMPARE(m.rowOf(id7), 3);
    // Reverse the rows, as a sort would, outside the stack.
    std::vector<std::uint32_t> order;
    for (int i = v.rowCount() - 1; i >= 0; --i)
        order.push_back(std::uint32_t(i));
    m.permute(order);
    QCOMPARE(m.rowOf(id7), 46);
    v.undoStack().undo(); // the removed records come back
    QCOMPARE(v.rowCount(), 100);
    v.undoStack().undo(); // the field edit finds its record wherever it is
    QCOMPARE(m.rowOf(id7), 93); // odd places hold the reversed records
    QVERIFY(v.recordAt(93).field(0) == "r7");
    QVERIFY(v.recordAt(93).field(1) == "x");
    QCOMPARE(v.focusedRow(), 93);
    v.undoStack().redo();
    QVERIFY(v.recordAt(m.rowOf(id7)).field(1) == "edited");
}

void TestTableEdits::modifiedFollowsCleanIndex()
{
    ScriptedUi ui;
    CRowvexView v;
    CRowvexDoc doc;
    doc.attach(nullptr, &v);
    fill(v, 3);
    v.setModified(false); // as a load ends
    RecordModel& m = *v.recordModel();
    edits::setFields(v, {{m.idAt(0), 0, "a"}});
    edits::setFields(v, {{m.idAt(1), 0, "b"}});
    edits::removeRows(v, {2});
    QVERIFY(doc.isModified());
    v.undoStack().undo();
    v.undoStack().undo();
    QVERIFY(doc.isModified());
    v.undoStack().undo(); // three steps back: the file's state
    QVERIFY(!doc.isModified());
    QCOMPARE(column0(v), QStringLiteral("r0,r1,r2"));
    v.undoStack().redo();
    QVERIFY(doc.isModified());

    v.setModified(false); // saved after one step (as the document's save does)
    v.undoStack().undo();
    QVERIFY(doc.isModified());
    v.undoStack().redo();
    QVERIFY(!doc.isModified());

    // A change outside the stack (a sort sets the flag): no undo hides it.
    v.setModified(true);
    v.undoStack().undo();
    QVERIFY(doc.isModified());
    v.undoStack().redo();
    QVERIFY(doc.isModified());
}

// Field 0 of every record of the table, listed or not, in table order.
QString tableColumn0(const CRowvexView& v)
{
    QStringList out;
    const RecordModel& m = *v.recordModel();
    for (int p = 0; p < m.tableCount(); ++p)
        out.append(QString::fromStdString(std::string(m.tableRecord(p).field(0))));
    return out.join(u',');
}

// Lists the records whose number (after "r") is in the set.
void listOnly(CRowvexView& v, const QSet<int>& numbers)
{
    RecordModel& m = *v.recordModel();
    std::vector<bool> keep(std::size_t(m.tableCount()));
    for (int p = 0; p < m.tableCount(); ++p)
    {
        const QString name = QString::fromStdString(std::string(m.tableRecord(p).field(0)));
        bool number = false;
        const int k = name.mid(1).toInt(&number);
        keep[std::size_t(p)] = number && numbers.contains(k);
    }
    m.listSubset(keep);
}

void TestTableEdits::undoWithFilter_data()
{
    // A filter (a listed subset) on during the change, during its undo, and
    // during its redo; the step is a removal of listed rows, an insertion or
    // a field edit.
    QTest::addColumn<QString>("step");
    QTest::addColumn<QList<int>>("atChange"); // listed numbers, empty: all
    QTest::addColumn<Rows>("rows");           // rows removed, or the row inserted before
    QTest::addColumn<QList<int>>("atUndo");
    QTest::addColumn<QString>("listedAfterUndo");
    QTest::addColumn<QList<int>>("atRedo");
    QTest::addColumn<QString>("tableAfterRedo");
    const QList<int> all;
    const QList<int> even{0, 2, 4, 6, 8};
    const QList<int> odd{1, 3, 5, 7, 9};
    QTest::newRow("delete the last listed, undo filtered")
        << "delete" << even << Rows{4} << even << "r0,r2,r4,r6,r8" << even << "r0,r1,r2,r3,r4,r5,r6,r7,r9";
    QTest::newRow("delete filtered, undo unfiltered")
        << "delete" << even << Rows{1, 2} << all << "r0,r1,r2,r3,r4,r5,r6,r7,r8,r9" << odd
        << "r0,r1,r3,r5,r6,r7,r8,r9";
    QTest::newRow("delete unfiltered, undo filtered: back listed")
        << "delete" << all << Rows{3, 5} << even << "r0,r2,r3,r4,r5,r6,r8" << even
        << "r0,r1,r2,r4,r6,r7,r8,r9";
    QTest::newRow("delete, redo while they are hidden")
        << "delete" << all << Rows{0, 9} << all << "r0,r1,r2,r3,r4,r5,r6,r7,r8,r9" << QList<int>{4}
        << "r1,r2,r3,r4,r5,r6,r7,r8";
    QTest::newRow("insert filtered, undo while hidden")
        << "insert" << odd << Rows{2} << even << "r0,r2,r4,r6,r8" << all
        << "r0,r1,r2,r3,new,r4,r5,r6,r7,r8,r9";
    QTest::newRow("edit, undo and redo while hidden")
        << "edit" << all << Rows{3} << even << "r0,r2,r4,r6,r8" << even << "r0,r1,r2,new,r4,r5,r6,r7,r8,r9";
}

void TestTableEdits::undoWithFilter()
{
    QFETCH(QString, step);
    QFETCH(QList<int>, atChange);
    QFETCH(Rows, rows);
    QFETCH(QList<int>, atUndo);
    QFETCH(QString, listedAfterUndo);
    QFETCH(QList<int>, atRedo);
    QFETCH(QString, tableAfterRedo);
    ScriptedUi ui;
    CRowvexView v;
    fill(v, 10);
    QAbstractItemModelTester tester(v.recordModel(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    RecordModel& m = *v.recordModel();
    const auto filter = [&](const QList<int>& numbers) {
        if (numbers.isEmpty())
            m.listAll();
        else
            listOnly(v, QSet<int>(numbers.begin(), numbers.end()));
    };
    const QString table = tableColumn0(v);
    filter(atChange);
    QStringList removed;
    if (step == QLatin1String("delete")) {
        for (int r : rows)
            removed.append(QString::fromStdString(std::string(v.recordAt(r).field(0))));
        QCOMPARE(edits::removeRows(v, rows), int(rows.size()));
    } else if (step == QLatin1String("edit")) {
        QVERIFY(edits::setFields(v, {{m.idAt(rows.front()), 0, "new"}}));
    } else {
        v.insertRecord(rows.front(), std::vector<std::string>{"new", "x"});
        edits::recordsInserted(v, {rows.front()});
    }
    const QString changed = tableColumn0(v);
    filter(atUndo);
    v.undoStack().undo();
    QCOMPARE(column0(v), listedAfterUndo);
    QCOMPARE(tableColumn0(v), table); // every record at its place in the table
    if (step == QLatin1String("delete")) {
        // The records put back are listed and selected, whatever is listed.
        QStringList selected;
        for (int r : v.selectedRows())
            selected.append(QString::fromStdString(std::string(v.recordAt(r).field(0))));
        QCOMPARE(selected, removed);
    }
    filter(atRedo);
    v.undoStack().redo();
    QCOMPARE(tableColumn0(v), tableAfterRedo);
    QCOMPARE(tableColumn0(v), changed);
    m.listAll();
    v.undoStack().undo(); // and back once more, unfiltered
    QCOMPARE(tableColumn0(v), table);
}

void TestTableEdits::copyOutlivesNestedLoop_data()
{
    // What a timer does to the tables while the copy's progress window comes up.
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("copied"); // column 0 of the copy; "-" when it has no columns
    QTest::newRow("source emptied") << "empty" << "-";
    QTest::newRow("copied rows removed") << "remove" << "r5,r7";
    QTest::newRow("source reordered") << "reverse" << "r1,r3,r5,r7";
    QTest::newRow("source closed") << "close source" << "-";
    QTest::newRow("copy closed") << "close target" << "";
}

void TestTableEdits::copyOutlivesNestedLoop()
{
    QFETCH(QString, change);
    QFETCH(QString, copied);
    ScriptedUi ui;
    auto source = std::make_unique<CRowvexView>();
    auto target = std::make_unique<CRowvexView>();
    fill(*source, 20);
    QTimer::singleShot(0, source.get(), [&] {
        if (change == QLatin1String("empty"))
            source->clearTable();
        else if (change == QLatin1String("remove"))
            source->recordModel()->removeRows({0, 1, 2, 3, 4});
        else if (change == QLatin1String("reverse")) {
            std::vector<std::uint32_t> order;
            for (int i = source->rowCount() - 1; i >= 0; --i)
                order.push_back(std::uint32_t(i));
            source->recordModel()->permute(order);
        } else if (change == QLatin1String("close source"))
            source.reset();
        else
            target.reset();
    });
    QPointer<QObject> guard(target.get());
    copyRows(*source, {1, 3, 5, 7}, *target);
    if (!target)
        return; // closed: nothing was touched after it went (ASan would say)
    if (copied == QLatin1String("-")) {
        QCOMPARE(target->columnCount(), 0);
        return;
    }
    QCOMPARE(target->columnCount(), 2);
    QCOMPARE(column0(*target), copied);
}

QTEST_MAIN(TestTableEdits)
#include "tst_tableedits.moc"
