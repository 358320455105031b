// The record model's row index and bulk changes, always with Qt's model
// tester attached: every notification must agree with the rows it describes.

#include "support/ScriptedUi.h"
#include "document/ViewCommands.h"
#include "base/CProgressDlg.h"
#include "sort/SortCommands.h"
#include "table/CRowvexView.h"
#include "table/RecordArena.h"
#include "table/RecordModel.h"

#include <QBuffer>
#include <algorithm>
#include <random>

#include <QAbstractItemModelTester>
#include <QPersistentModelIndex>
#include <QSignalSpy>
#include <QTest>

namespace {

// A model of n records "0".."n-1" (second field "x") with the tester on it.
struct Fixture {
    // The tester is handed this model's address, so the model is declared first. Members are
    // destroyed in reverse order, so the tester goes before the model it watches.
    RecordModel model;
    // In QtTest mode a broken model rule is reported as a failure of the running test. The tester
    // is attached before the constructor body runs, so setting the columns and the bulk fill are
    // checked as well.
    QAbstractItemModelTester tester{&model, QAbstractItemModelTester::FailureReportingMode::QtTest};

    explicit Fixture(int n)
    {
        model.setColumns({"A", "B"});
        model.beginBulkInsert();
        // Each record goes in at the end, so key, row and table position are the same number until
        // a test changes something. The expected lists in the tests lean on that.
        for (int i = 0; i < n; ++i)
            model.insertRecord(i, Record(std::vector<std::string>{std::to_string(i), "x"}));
        model.endBulkInsert();
    }
};

Record rec(const std::string& key)
{
    return Record(std::vector<std::string>{key, "x"});
}

// First fields of the listed rows, space separated.
QString listed(const RecordModel& m)
{
    // Reads the records through the row index rather than through model indexes, so the result
    // shows what a row number leads to, whatever the views were told.
    QStringList out;
    for (int r = 0; r < m.recordCount(); ++r)
        out << QString::fromStdString(std::string(m.record(r).field(0)));
    return out.join(u' ');
}

// First fields of every record in table order.
QString table(const RecordModel& m)
{
    // Walks table positions instead of rows, so records hidden by a subset are included. Without a
    // subset this gives the same text as listed().
    QStringList out;
    for (int p = 0; p < m.tableCount(); ++p)
        out << QString::fromStdString(std::string(m.tableRecord(p).field(0)));
    return out.join(u' ');
}

} // namespace

class TestRecordModel : public QObject {
    Q_OBJECT
private slots:
    void removeSpans_data();
    void removeSpans();
    void manySpansAreOneLayoutChange();
    void takeRowsHandsRecordsBack();
    void insertAtPosition_data();
    void insertAtPosition();
    void swapIsTwoRowChanges();
    void changesAreOneNotificationPerRun();
    void permuteKeepsPersistentIndexesAndMarks();
    void subsetKeepsTableOrder();
    void removedIdentitiesStayUnused();
    void arenaRecordsHoldAnyBytes();
    void compactionKeepsEverything();
    void identitiesOutliveTheRelayout();
    void renumberingSurvivesChangesMidway();
    void takenRecordsOutliveTheTable();
    void editedSortedSavedRoundTrip();
    void largeTableLaidOutWhenIdle();
};

void TestRecordModel::removeSpans_data()
{
    QTest::addColumn<QList<int>>("rows");
    QTest::addColumn<QString>("left");
    QTest::addColumn<int>("notifications");
    QTest::newRow("first rows") << QList<int>{0, 1} << "2 3 4 5 6 7 8 9" << 1;
    QTest::newRow("last rows") << QList<int>{9, 8, 7} << "0 1 2 3 4 5 6" << 1;
    QTest::newRow("middle") << QList<int>{4, 5} << "0 1 2 3 6 7 8 9" << 1;
    // Sorted, these rows are 0, 4, 5, 9. Rows 4 and 5 touch and form one run, so the runs are 0,
    // 4-5 and 9, which makes three notifications.
    QTest::newRow("ends and middle") << QList<int>{0, 5, 9, 4} << "1 2 3 6 7 8" << 3;
    // Row 3 is named twice but removed once, and -1, 10 and 99 lie outside rows 0 to 9 and are
    // ignored. One run is left, hence one notification.
    QTest::newRow("duplicates and strays") << QList<int>{3, 3, -1, 10, 99} << "0 1 2 4 5 6 7 8 9" << 1;
    QTest::newRow("everything") << QList<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9} << "" << 1;
    // An empty list must not announce anything, as a removal notification has to name at least one
    // row.
    QTest::newRow("nothing") << QList<int>{} << "0 1 2 3 4 5 6 7 8 9" << 0;
}

void TestRecordModel::removeSpans()
{
    QFETCH(QList<int>, rows);
    QFETCH(QString, left);
    QFETCH(int, notifications);
    Fixture f(10);
    QSignalSpy removed(&f.model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy layout(&f.model, &QAbstractItemModel::layoutChanged);
    f.model.removeRows(std::vector<int>(rows.begin(), rows.end()));
    QCOMPARE(listed(f.model), left);
    // No subset is listed here, so the listing and the whole table must lose the same records and
    // still agree.
    QCOMPARE(table(f.model), left);
    QCOMPARE(removed.size(), notifications);
    // Few runs are announced span by span. The switch to a layout change belongs to removals of
    // many spans, which manySpansAreOneLayoutChange covers.
    QCOMPARE(layout.size(), 0);
    QCOMPARE(f.model.rowCount(), f.model.recordCount());
}

void TestRecordModel::manySpansAreOneLayoutChange()
{
    // Taking every second row leaves no two removed rows adjacent, so this makes n / 2 separate
    // spans, twice MaxRemovalSpans. That is enough to leave the span by span path.
    const int n = int(RecordModel::MaxRemovalSpans) * 4;
    Fixture f(n);
    QPersistentModelIndex kept(f.model.index(n - 1, 1)); // odd row: stays
    QPersistentModelIndex lost(f.model.index(2, 0));     // even row: goes
    QSignalSpy removed(&f.model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy layout(&f.model, &QAbstractItemModel::layoutChanged);
    std::vector<int> even;
    for (int r = 0; r < n; r += 2)
        even.push_back(r);
    f.model.removeRows(even);
    // The two kinds of notification must not be mixed for one removal: a view told of both would
    // adjust its rows twice.
    QCOMPARE(removed.size(), 0);
    QCOMPARE(layout.size(), 1);
    QCOMPARE(f.model.rowCount(), n / 2);
    // The odd keys are left in their old order, so row 0 holds "1", row 1 holds "3" and row r
    // holds 2r + 1.
    for (int r = 0; r < n / 2; ++r)
        QCOMPARE(f.model.record(r).field(0), std::to_string(2 * r + 1));
    QVERIFY(kept.isValid());
    // n is a multiple of four, so the last row n - 1 is odd and stays. It is the last of n / 2
    // survivors, and its index must have moved there with its column unchanged.
    QCOMPARE(kept.row(), n / 2 - 1);
    QCOMPARE(kept.column(), 1);
    QVERIFY(!lost.isValid());
}

void TestRecordModel::takeRowsHandsRecordsBack()
{
    // The size is chosen for the second pass below. After three rows are taken, every other row of
    // the rest still gives about one and a half times MaxRemovalSpans separate spans.
    Fixture f(int(RecordModel::MaxRemovalSpans) * 3);
    // The first pass takes a few rows given out of order, the second a great many. The empty list
    // is a marker for the second pass: it selects the rows gathered in many, which depend on how
    // many records are left by then.
    for (const std::vector<int>& rows : {std::vector<int>{7, 1, 2}, std::vector<int>{}}) {
        std::vector<int> many;
        for (int r = 0; r < f.model.recordCount(); r += 2)
            many.push_back(r);
        const std::vector<int>& which = rows.empty() ? many : rows;
        std::vector<std::string> expected;
        // Records come back in ascending row order, not in the order asked for: rows 7, 1, 2 yield
        // the records of rows 1, 2, 7.
        std::vector<int> sorted = which;
        std::sort(sorted.begin(), sorted.end());
        // The keys are copied out before the take, since afterwards the rows have closed up and
        // the same numbers lead to other records.
        for (int r : sorted)
            expected.emplace_back(f.model.record(r).field(0));
        const std::vector<Record> taken = f.model.takeRows(which);
        QCOMPARE(taken.size(), expected.size());
        for (std::size_t i = 0; i < taken.size(); ++i)
            QCOMPARE(taken[i].field(0), expected[i]);
    }
}

void TestRecordModel::insertAtPosition_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("result");
    QTest::newRow("front") << 0 << "a b 0 1 2";
    QTest::newRow("middle") << 2 << "0 1 a b 2";
    QTest::newRow("end") << 3 << "0 1 2 a b";
    // A row beyond the last is not refused but treated as the end, so 99 gives the same result as
    // 3.
    QTest::newRow("past the end") << 99 << "0 1 2 a b";
}

void TestRecordModel::insertAtPosition()
{
    QFETCH(int, row);
    QFETCH(QString, result);
    Fixture f(3);
    QSignalSpy inserted(&f.model, &QAbstractItemModel::rowsInserted);
    std::vector<Record> two;
    two.push_back(rec("a"));
    two.push_back(rec("b"));
    f.model.insertRecords(row, std::move(two));
    QCOMPARE(listed(f.model), result);
    QCOMPARE(inserted.size(), 1);
    // The arguments of rowsInserted are parent, first row and last row. Last minus first is 1 for
    // two rows, so both records were announced together.
    QCOMPARE(inserted[0][2].toInt() - inserted[0][1].toInt(), 1);
}

void TestRecordModel::swapIsTwoRowChanges()
{
    Fixture f(5);
    QSignalSpy changed(&f.model, &QAbstractItemModel::dataChanged);
    f.model.swapRows(1, 3);
    QCOMPARE(listed(f.model), QStringLiteral("0 3 2 1 4"));
    QCOMPARE(changed.size(), 2);
    // The notifications come lower row first, each for a single row. One range from 1 to 3 would
    // wrongly include row 2, which did not change.
    QCOMPARE(changed[0][0].toModelIndex().row(), 1);
    QCOMPARE(changed[1][0].toModelIndex().row(), 3);
    f.model.swapRows(2, 2); // nothing to do
    // Row 9 does not exist in a table of five, so the swap is refused without a notification, just
    // like the swap of a row with itself above.
    f.model.swapRows(0, 9);
    QCOMPARE(changed.size(), 2);
}

void TestRecordModel::changesAreOneNotificationPerRun()
{
    Fixture f(6);
    QSignalSpy changed(&f.model, &QAbstractItemModel::dataChanged);
    // Writing through the record itself bypasses the model and tells nobody. That is why
    // recordsChanged must follow, and why the count below is 2 and not 4.
    f.model.record(1).setField(1, "y");
    f.model.record(4).setField(1, "y");
    // The rows are sorted and stripped of repeats first: 4, 1, 4 becomes 1 and 4, which do not
    // touch, so two notifications result.
    f.model.recordsChanged({4, 1, 4});
    QCOMPARE(changed.size(), 2);
    for (const QList<QVariant>& c : changed) {
        // Top left and bottom right are in the same row and span columns 0 to 1, so the
        // notification covers the full width of one record.
        QCOMPARE(c[0].toModelIndex().row(), c[1].toModelIndex().row());
        QCOMPARE(c[0].toModelIndex().column(), 0);
        QCOMPARE(c[1].toModelIndex().column(), 1);
    }
    // Neighbouring rows are one notification.
    f.model.recordsChanged({3, 2, 4});
    QCOMPARE(changed.size(), 3);
    QCOMPARE(changed[2][0].toModelIndex().row(), 2);
    QCOMPARE(changed[2][1].toModelIndex().row(), 4);
    // Unlike the direct writes above, the model's own setField and setRecord each send their
    // notification, taking the count from 3 to 5.
    f.model.setField(2, 0, "two");
    f.model.setRecord(3, rec("three"));
    QCOMPARE(changed.size(), 5);
    QCOMPARE(listed(f.model), QStringLiteral("0 1 two three 4 5"));
}

void TestRecordModel::permuteKeepsPersistentIndexesAndMarks()
{
    Fixture f(5);
    QPersistentModelIndex focus(f.model.index(1, 1));
    // The marks go on the records "3" and "4". Once the order is reversed these are in rows 1 and
    // 0, so the marks must be found there and not in the old rows.
    f.model.setMarked(3, 4, true);
    f.model.permute({4, 3, 2, 1, 0});
    QCOMPARE(listed(f.model), QStringLiteral("4 3 2 1 0"));
    // The index pointed at "1" in row 1. Reversing five rows sends row r to 4 - r, so it must now
    // say 3.
    QCOMPARE(focus.row(), 3);
    QCOMPARE(focus.column(), 1);
    QCOMPARE(f.model.markedRows(), (std::vector<int>{0, 1}));
    QCOMPARE(f.model.markedCount(), 2);
    // The search includes the row it starts from: from row 1 it finds row 1 itself, and from row 2
    // on nothing is marked, which gives -1.
    QCOMPARE(f.model.nextMarked(1), 1);
    QCOMPARE(f.model.nextMarked(2), -1);
    f.model.permute({0, 1}); // wrong length: refused
    QCOMPARE(listed(f.model), QStringLiteral("4 3 2 1 0"));
}

void TestRecordModel::subsetKeepsTableOrder()
{
    Fixture f(8);
    QPersistentModelIndex listedOne(f.model.index(5, 0));
    QPersistentModelIndex hiddenOne(f.model.index(2, 0));
    f.model.setMarked(2, 3, true);
    // The flags go by table position, one for each record of the table, listed or not.
    std::vector<bool> keep(8, false);
    for (int p : {1, 3, 5, 7})
        keep[std::size_t(p)] = true;
    f.model.listSubset(keep);
    QCOMPARE(listed(f.model), QStringLiteral("1 3 5 7"));
    QCOMPARE(f.model.unlistedCount(), 4);
    // Record "5" is the third of the listed 1, 3, 5, 7, so its index moves from row 5 to row 2.
    QCOMPARE(listedOne.row(), 2);
    QVERIFY(!hiddenOne.isValid());
    QCOMPARE(f.model.markedRows(), std::vector<int>{1}); // the hidden "2" lost its mark

    // Changes to the listed rows land at the matching places in table order.
    f.model.permute({3, 2, 1, 0});
    // The listed records share out the table positions they already hold, 1, 3, 5 and 7, while the
    // hidden 0, 2, 4 and 6 do not move. Reversing the listing therefore puts 7 at position 1 and 1
    // at position 7.
    QCOMPARE(listed(f.model), QStringLiteral("7 5 3 1"));
    QCOMPARE(table(f.model), QStringLiteral("0 7 2 5 4 3 6 1"));
    // Rows 0 and 3 of the listing are table positions 1 and 7, so this exchanges the records "7"
    // and "1" across the hidden ones between them.
    f.model.swapRows(0, 3);
    QCOMPARE(table(f.model), QStringLiteral("0 1 2 5 4 3 6 7"));
    std::vector<Record> one;
    one.push_back(rec("n"));
    f.model.insertRecords(1, std::move(one)); // right after its listed neighbour "1"
    QCOMPARE(listed(f.model), QStringLiteral("1 n 5 3 7"));
    QCOMPARE(table(f.model), QStringLiteral("0 1 n 2 5 4 3 6 7"));
    std::vector<Record> last;
    last.push_back(rec("z"));
    f.model.insertRecords(99, std::move(last)); // after the last listed one
    QCOMPARE(table(f.model), QStringLiteral("0 1 n 2 5 4 3 6 7 z"));
    // The listing is now 1 n 5 3 7 z, so rows 0 and 3 are the records "1" and "3". Taking the
    // numbers as table positions would remove "0" and "2" instead.
    f.model.removeRows({0, 3});
    QCOMPARE(listed(f.model), QStringLiteral("n 5 7 z"));
    QCOMPARE(table(f.model), QStringLiteral("0 n 2 5 4 6 7 z"));

    f.model.listAll();
    QVERIFY(!f.model.subsetListed());
    QCOMPARE(listed(f.model), QStringLiteral("0 n 2 5 4 6 7 z"));
    QCOMPARE(listedOne.row(), 3); // "5" followed its record throughout
    QCOMPARE(f.model.unlistedCount(), 0);
}

void TestRecordModel::removedIdentitiesStayUnused()
{
    Fixture f(4);
    f.model.setMarked(1, 1, true);
    // The identity is read while the record is still in the table; after the take, row 1 leads to
    // another record.
    const RecordModel::RecordId gone = f.model.idAt(1);
    std::vector<RecordModel::TakenRecord> taken = f.model.takeRecords({1});
    f.model.insertRecord(0, rec("new"));
    // A removed identity must not be given to a new record. Otherwise whoever still holds it would
    // reach the wrong record, and putting the old one back would leave two records with one
    // identity.
    QVERIFY(f.model.idAt(0) != gone);
    QCOMPARE(f.model.rowOf(gone), -1);
    QVERIFY(f.model.recordById(gone) == nullptr);
    QCOMPARE(listed(f.model), QStringLiteral("new 0 2 3"));
    // The mark left together with its record, so neither the new record nor the total may show it.
    QVERIFY(!f.model.isMarked(0));
    QCOMPARE(f.model.markedCount(), 0);
    // Put back, the record has its identity and its table place again.
    QCOMPARE(f.model.putRecordsBack(std::move(taken)), std::vector<int>{1});
    QCOMPARE(listed(f.model), QStringLiteral("new 1 0 2 3"));
    QCOMPARE(f.model.rowOf(gone), 1);
    QVERIFY(f.model.payloadBytes() > 0);
}

void TestRecordModel::arenaRecordsHoldAnyBytes()
{
    RecordArena arena;
    // A fixed seed gives the same bytes on each run, so a failure can be repeated.
    std::mt19937 rng(7);
    std::vector<std::vector<std::string>> kept;
    std::vector<Record> records;
    // Sizes across the offset widths, a record bigger than a chunk's quarter,
    // and every byte value, NUL included.
    for (std::size_t len : {std::size_t(0), std::size_t(1), std::size_t(60), std::size_t(300), std::size_t(70000),
                            RecordArena::ChunkBytes / 2, std::size_t(5)}) {
        std::vector<std::string> fields(3);
        for (std::string& f : fields) {
            f.resize(len);
            for (char& c : f)
                c = char(rng() & 0xFF);
        }
        // The views point into the strings of this pass, which are gone after it. The arena has to
        // copy the bytes, which the comparison after the loop would reveal if it did not.
        records.push_back(arena.build(std::vector<std::string_view>(fields.begin(), fields.end())));
        kept.push_back(fields);
        // The same from bounds into a line that has bytes to spare after it;
        // its 16-byte moves must not reach the records built before.
        const std::string line = fields[0] + fields[1] + fields[2] + std::string(16, 'z');
        // The fields lie end to end in the line. For len 60 the begins are 0, 60, 120 and the ends
        // 60, 120, 180, with the 16 spare bytes starting at 180.
        const std::size_t begin[] = {0, len, 2 * len}, end[] = {len, 2 * len, 3 * len};
        records.push_back(arena.buildPadded(line.data(), begin, end, 3, 3 * len));
        kept.push_back(fields);
    }
    // The check waits until everything is built, so a later record that wrote over an earlier one
    // is noticed.
    for (std::size_t i = 0; i < records.size(); ++i) {
        QVERIFY(records[i].inArena());
        QCOMPARE(records[i].fields(), kept[i]);
        // A copy leaves the arena; editing it leaves the original alone.
        Record copy = records[i];
        QVERIFY(!copy.inArena());
        copy.setField(0, "changed");
        QCOMPARE(records[i].fields(), kept[i]);
        QCOMPARE(arena.copy(records[i]).fields(), kept[i]);
    }
    QVERIFY(arena.bytesHeld() >= arena.bytesUsed());
}

void TestRecordModel::compactionKeepsEverything()
{
    Fixture f(300);
    f.model.setMarked(10, 19, true);
    for (int r = 0; r < 300; r += 3)
        f.model.setField(r, 1, "edited " + std::to_string(r)); // old bytes stay behind as waste
    f.model.removeRows({0, 1, 2, 150});
    QVERIFY(f.model.arenaWaste() > 0);
    std::vector<bool> keep(std::size_t(f.model.tableCount()), true);
    // Two hidden records take part in the compaction, which must carry along what the listing does
    // not show.
    keep[5] = keep[6] = false;
    f.model.listSubset(keep);
    // With "0", "1" and "2" gone, table position p holds key p + 3 here, and two hidden positions
    // lie before this row. Row 40 is thus position 42 with key 45, which is a multiple of three
    // and so one of the edited records.
    QPersistentModelIndex focus(f.model.index(40, 1));
    const QString before = listed(f.model);
    const QString wholeTable = table(f.model);
    const std::vector<int> marked = f.model.markedRows();
    // A string of its own is needed for the later comparison: field() gives a view of the record's
    // bytes, and compaction moves those.
    const std::string field = std::string(f.model.record(40).field(1));
    const RecordModel::RecordId id = f.model.idAt(40);

    QVERIFY(f.model.compact());
    QCOMPARE(f.model.arenaWaste(), std::size_t(0));
    QCOMPARE(listed(f.model), before);
    QCOMPARE(table(f.model), wholeTable);
    QCOMPARE(f.model.markedRows(), marked);
    QCOMPARE(focus.row(), 40);
    QCOMPARE(f.model.record(40).field(1), field);
    QCOMPARE(f.model.idAt(40), id);
    QCOMPARE(f.model.rowOf(id), 40);
    QCOMPARE(f.model.recordById(id)->field(1), field);
    // Slots now follow table order, so reading in table order walks memory forwards.
    for (int p = 1; p < f.model.tableCount(); ++p)
        QVERIFY(f.model.tableRecord(p - 1).field(0).data() < f.model.tableRecord(p).field(0).data());
    // Listing the hidden records again shows that they were kept in their places too.
    f.model.listAll();
    QCOMPARE(table(f.model), wholeTable);
}

void TestRecordModel::identitiesOutliveTheRelayout()
{
    // A relayout gives the records new slots in table order; whatever holds
    // identities from before (undo, a held column, the record being edited)
    // must still find its records, also after a second sort.
    Fixture f(8);
    for (int r = 0; r < 8; ++r)
        f.model.setField(r, 1, "v" + std::to_string(r));
    f.model.setMarked(2, 2, true);
    const RecordModel::RecordId two = f.model.idAt(2);
    // The record is held outside the table during both relayouts below, as an undo step would hold
    // it, and must come back under its old identity.
    std::vector<RecordModel::TakenRecord> taken = f.model.takeRecords({5});
    const RecordModel::RecordId five = taken.front().id;
    // The values are held by identity and not by row. The two sorts that follow change each
    // record's slot, so a row or slot number would lead them astray.
    const RecordModel::ColumnValues held = f.model.removeColumn(1);
    QCOMPARE(table(f.model), QStringLiteral("0 1 2 3 4 6 7"));

    f.model.permuteTable({6, 5, 4, 3, 2, 1, 0});
    QVERIFY(f.model.compact());
    // Entry i names the old position of the record that moves to position i. The table is 7 6 4 3
    // 2 1 0 at this point, so 1, 3, 5 picks 6, 3, 1 and so on.
    f.model.permuteTable({1, 3, 5, 0, 2, 4, 6}); // 6 3 1 7 4 2 0
    QVERIFY(f.model.compact());
    QCOMPARE(table(f.model), QStringLiteral("6 3 1 7 4 2 0"));

    // Each value was "v" and its own key, so a value returned to the wrong record shows at once in
    // the loop below.
    f.model.insertColumn(1, "B", held);
    for (int r = 0; r < f.model.recordCount(); ++r)
        QCOMPARE(f.model.record(r).field(1), "v" + std::string(f.model.record(r).field(0)));
    QCOMPARE(f.model.recordById(two)->field(0), std::string_view("2"));
    QCOMPARE(f.model.rowOf(two), 5);
    QVERIFY(f.model.isMarked(5));
    QCOMPARE(f.model.markedCount(), 1);
    // Record "5" is still out, so its identity must lead nowhere, even though the relayouts handed
    // out slots afresh.
    QVERIFY(f.model.recordById(five) == nullptr);

    f.model.putRecordsBack(std::move(taken));
    const int back = f.model.rowOf(five);
    QVERIFY(back >= 0);
    QCOMPARE(f.model.record(back).field(0), std::string_view("5"));
    f.model.insertRecord(0, rec("new"));
    std::vector<Record> appended;
    appended.push_back(rec("appended"));
    f.model.beginBulkInsert();
    f.model.appendRecords(appended);
    f.model.endBulkInsert();
    QCOMPARE(f.model.record(f.model.rowOf(f.model.idAt(f.model.recordCount() - 1))).field(0),
             std::string_view("appended"));
    // Sorting brings equal identities together, so one look at neighbours finds a duplicate among
    // the old, the returned, the inserted and the appended records.
    std::vector<RecordModel::RecordId> ids;
    for (int r = 0; r < f.model.recordCount(); ++r)
        ids.push_back(f.model.idAt(r));
    std::sort(ids.begin(), ids.end());
    QVERIFY(std::adjacent_find(ids.begin(), ids.end()) == ids.end());
    QCOMPARE(f.model.record(f.model.rowOf(two)).field(0), std::string_view("2"));
}

void TestRecordModel::renumberingSurvivesChangesMidway()
{
    // A large table renumbers its slots a slice at a time; between slices
    // the table changes (records taken out, moved, inserted), which makes
    // the places found for the renumbering stale. Nothing may get lost or
    // take another record's identity.
    const int n = int(RecordModel::RelayoutAtOnceBelow) + 1000;
    RecordModel model;
    model.setColumns({"A"});
    model.beginBulkInsert();
    for (int i = 0; i < n; ++i)
        model.insertRecord(i, model.buildRecord({std::to_string(i)}));
    model.endBulkInsert();
    std::vector<std::uint32_t> order(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        order[std::size_t(i)] = std::uint32_t(i);
    std::shuffle(order.begin(), order.end(), std::mt19937(5));
    model.permuteTable(order);
    model.setMarked(10, 10, true);
    const std::string marked(model.record(10).field(0));
    // Identities serve as indexes here, so they have to stay below n + 2. The table is filled
    // after the sort, when row and key no longer agree.
    std::vector<std::string> keyOf(std::size_t(n) + 2); // by identity
    for (int r = 0; r < n; ++r)
        keyOf[model.idAt(r)] = std::string(model.record(r).field(0));

    model.beginRelayout();
    // A step returns true once the work is finished. A third of the table is not enough, so the
    // relayout is still under way when the record is taken out next.
    QVERIFY(!model.relayoutStep(n / 3));
    std::vector<RecordModel::TakenRecord> taken = model.takeRecords({n / 2});
    model.swapRows(n - 1, n / 3 + 5);
    QVERIFY(!model.relayoutStep(n / 3));
    model.insertRecord(n / 2 + 7, model.buildRecord({"new"}));
    while (!model.relayoutStep(n / 3)) {
    }
    // This record was out when the renumbering ended, so its identity has to be settled on its
    // return.
    model.putRecordsBack(std::move(taken));

    // Of the n records one was taken and put back and one was added.
    QCOMPARE(model.recordCount(), n + 1);
    // Counts how often each original key turns up. Zero would mean a lost record and two a doubled
    // one; "new" has no number and is left out.
    std::vector<int> seen(std::size_t(n), 0);
    for (int r = 0; r < model.recordCount(); ++r) {
        const std::string key(model.record(r).field(0));
        if (key == "new")
            continue;
        QCOMPARE(keyOf[model.idAt(r)], key);
        QCOMPARE(model.rowOf(model.idAt(r)), r);
        ++seen[std::size_t(std::stoi(key))];
    }
    QVERIFY(std::all_of(seen.begin(), seen.end(), [](int k) { return k == 1; }));
    QCOMPARE(model.markedCount(), 1);
    QCOMPARE(std::string(model.record(model.nextMarked(0)).field(0)), marked);
}

void TestRecordModel::takenRecordsOutliveTheTable()
{
    // Declared outside the block so that the records outlive the model they came from.
    std::vector<Record> taken;
    {
        RecordModel model;
        model.setColumns({"A"});
        for (int i = 0; i < 5; ++i)
            model.insertRecord(i, model.buildRecord({std::to_string(i)}));
        // Makes sure the test proves something: the bytes start out in the model's arena, which
        // the taken records may no longer depend on once the model is cleared and destroyed.
        QVERIFY(model.record(0).inArena());
        taken = model.takeRows({1, 3});
        model.clearAll();
    }
    QCOMPARE(taken.size(), std::size_t(2));
    QCOMPARE(taken[0].field(0), std::string_view("1"));
    QCOMPARE(taken[1].field(0), std::string_view("3"));
}

void TestRecordModel::editedSortedSavedRoundTrip()
{
    ScriptedUi ui;
    CRowvexView v;
    v.createColumns({"Key", "Data"});
    // The length is given because the text begins with a NUL, at which a plain C string would end.
    // Field values have to be handled by length all the way to the saved file.
    const std::string odd("\0\xff\xfe\x80 ;-", 8);
    const int n = 400;
    // 37 and 400 have no common divisor, so the keys are 0 to 399, each once, in scattered order:
    // i = 2 gives 74 and i = 11 gives 407 - 400 = 7.
    for (int i = 0; i < n; ++i)
        v.insertRecord(i, std::vector<std::string>{std::to_string((i * 37) % n), odd + std::to_string(i)});
    // The edits leave waste in the arena, without which the check for none after the sort would
    // say little.
    for (int r = 0; r < n; r += 2)
        v.recordModel()->setField(r, 1, odd + "edited" + std::to_string(r));
    installViewCommands(v);
    v.commands<SortCommands>()->sortByColumn(SortCommands::SortChange::Single, 0, 3, 1); // numbers
    QCOMPARE(v.recordModel()->arenaWaste(), std::size_t(0)); // the sort laid the records out anew

    QBuffer out;
    out.open(QIODevice::WriteOnly);
    QCOMPARE(v.writeFile(out), 0);
    QByteArray expected = "Key;Data\r\n";
    // Rebuilds each line from its key by searching for the i that made it. Key 74 comes from i =
    // 2, which is even, so its data says "edited2"; key 7 comes from i = 11 and was not edited.
    for (int key = 0; key < n; ++key) {
        int i = 0;
        while ((i * 37) % n != key)
            ++i;
        const std::string data = odd + (i % 2 == 0 ? "edited" : "") + std::to_string(i);
        expected += QByteArray::fromStdString(std::to_string(key) + ";" + data + "\r\n");
    }
    QCOMPARE(out.data(), expected);
}

void TestRecordModel::largeTableLaidOutWhenIdle()
{
    // Large enough for idle slices; keys in reverse, so the sort reverses memory order.
    const int n = int(RecordModel::RelayoutAtOnceBelow) + 5000;
    RecordModel model;
    model.setColumns({"A", "B"});
    model.beginBulkInsert();
    for (int i = 0; i < n; ++i)
        model.insertRecord(i, model.buildRecord({std::to_string(n - i), "x"}));
    model.endBulkInsert();
    model.setField(7, 1, "edited"); // some waste, and a record in another place
    model.setMarked(100, 200, true);
    std::vector<std::uint32_t> order(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        order[std::size_t(i)] = std::uint32_t(n - 1 - i);
    // Taken before the sort, on the edited record in row 7. The reversal puts it in row n - 1 - 7,
    // and the identity must still lead to it there.
    const RecordModel::RecordId id = model.idAt(7);
    model.permuteTable(order);
    model.beginRelayout();
    QVERIFY(model.relayoutPending());

    // Nothing moves while a long operation shows its progress window.
    {
        CProgressDlg busy;
        busy.start(nullptr, 10);
        // The wait is three times the idle delay, long enough for a relayout that ignored the
        // progress window to have begun.
        QTest::qWait(3 * RecordModel::IdleStartMs);
        QVERIFY(model.relayoutPending());
        QVERIFY(model.record(0).field(0).data() > model.record(1).field(0).data());
        busy.finish();
    }
    // Records reordered and edited while the relayout runs are laid out too.
    QTRY_VERIFY(model.record(n / 2).field(0).data() < model.record(n / 2 + 1).field(0).data());
    // At this point the middle of the table is already in order. Exchanging the two ends makes row
    // 0 hold the key n and the last row "1", which the relayout must respect.
    model.swapRows(0, n - 1);
    model.setField(n - 1, 1, "late");
    QTRY_VERIFY_WITH_TIMEOUT(!model.relayoutPending(), 20000);
    QCOMPARE(model.record(0).field(0), std::string_view(std::to_string(n)));
    QCOMPARE(model.record(n - 1).field(0), std::string_view("1"));
    QCOMPARE(model.record(n - 1).field(1), std::string_view("late"));
    QCOMPARE(model.recordById(id)->field(1), std::string_view("edited"));
    QCOMPARE(model.rowOf(id), n - 1 - 7);
    // Both ends of the marked range count, so 100 to 200 are 101 records. Reversed they occupy
    // rows n - 201 to n - 101, which the next check probes at both ends and one row beyond.
    QCOMPARE(model.markedCount(), 101);
    QVERIFY(model.isMarked(n - 1 - 100) && model.isMarked(n - 1 - 200) && !model.isMarked(n - 1 - 201));
    // After the sort row r holds key r + 1. The late swap makes two exceptions: n in the first row
    // and 1 in the last.
    for (int r = 0; r < n; ++r)
        QCOMPARE(model.record(r).field(0), std::string_view(std::to_string(r + 1 == n ? 1 : r == 0 ? n : r + 1)));
    // Table order is memory order, but for the two records moved late.
    for (int r = 2; r < n - 1; ++r)
        QVERIFY(model.record(r - 1).field(0).data() < model.record(r).field(0).data());
    // The bound is small but not zero, as the table was still being edited while the relayout ran.
    QVERIFY(model.arenaWaste() < 64);
}

QTEST_MAIN(TestRecordModel)
#include "tst_recordmodel.moc"
