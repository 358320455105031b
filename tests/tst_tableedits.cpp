#include "support/ScriptedUi.h"
#include "doc/CRowvexDoc.h"
#include "table/CRowvexView.h"
#include "table/RecordModel.h"
#include "table/TableCopy.h"
#include "table/TableEdits.h"
#include "table/UndoStack.h"

#include <QAbstractItemModelTester>
#include <QTest>
#include <QTimer>

namespace {
// A table of n records "r0" .. "r<n-1>" in one column (and a second one).
void fill(CRowvexView& v, int n)
{
    v.createColumns({"A", "B"});
    for (int i = 0; i < n; ++i)
        v.insertRecord(i, std::vector<std::string>{"r" + std::to_string(i), "x"});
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
