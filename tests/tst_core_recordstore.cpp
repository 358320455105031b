// The record store on its own: what it keeps (table order, the listed
// subset, identities, marks), what it reports to its owner, its relayout in
// slices between edits, and memory that runs out at any allocation.

#include "table/RecordStore.h"
#include "table/Workers.h"

#include <QTest>
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <functional>
#include <map>
#include <new>
#include <numeric>
#include <random>
#include <string>
#include <utility>

namespace {
std::atomic<bool> armed{false};
std::atomic<long> allocationsLeft{0};
std::atomic<bool> injected{false};
} // namespace

void* operator new(std::size_t size)
{
    if (armed.load(std::memory_order_relaxed) && allocationsLeft.fetch_sub(1) <= 1) {
        armed = false;
        injected = true;
        throw std::bad_alloc();
    }
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
#include "support/ReplacedNew.h"

namespace {

using Fields = std::vector<std::string>;

// The owner's part of a notification (the view's turn): its allocations are
// not the store's and are spared.
class Spared {
public:
    Spared() : was_(armed.exchange(false)) {}
    ~Spared() { armed = was_.load(); }

private:
    std::atomic<bool> was_;
};

// Keeps the listing the notifications describe, as a view would, and checks
// that they come in whole pairs.
class Listener : public RecordStore::Observer {
public:
    void rowsWillMove() override {}
    void rowsInserting(int first, int last) override
    {
        Spared spared;
        QVERIFY(!open_);
        open_ = true;
        pending_ = {first, last};
    }
    void rowsInserted() override
    {
        Spared spared;
        QVERIFY(open_);
        open_ = false;
        rows += pending_.second - pending_.first + 1;
        ++events;
    }
    void rowsRemoving(int first, int last) override
    {
        Spared spared;
        QVERIFY(!open_);
        open_ = true;
        pending_ = {first, last};
    }
    void rowsRemoved() override
    {
        Spared spared;
        QVERIFY(open_);
        open_ = false;
        rows -= pending_.second - pending_.first + 1;
        ++events;
    }
    void layoutChanging() override
    {
        Spared spared;
        QVERIFY(!open_);
        open_ = true;
    }
    void layoutChanged(const std::vector<int>& newRowOf) override
    {
        Spared spared;
        QVERIFY(open_);
        open_ = false;
        QCOMPARE(int(newRowOf.size()), rows);
        lastMap = newRowOf;
        rows = store ? store->recordCount() : rows;
        ++events;
    }
    void rowsChanged(int, int) override
    {
        Spared spared;
        ++events;
    }
    void relayoutWanted(int) noexcept override { ++relayoutAsked; }

    const RecordStore* store = nullptr;
    int rows = 0;
    int events = 0;
    int relayoutAsked = 0;
    std::vector<int> lastMap;

private:
    bool open_ = false;
    std::pair<int, int> pending_;
};

struct Fixture {
    Listener listener;
    RecordStore store{listener};

    explicit Fixture(int n, int fields = 2)
    {
        listener.store = &store;
        std::vector<Record> records;
        for (int i = 0; i < n; ++i) {
            Fields f;
            for (int c = 0; c < fields; ++c)
                f.push_back(std::to_string(i) + char('a' + c));
            std::vector<std::string_view> views(f.begin(), f.end());
            records.push_back(store.buildRecord(views));
        }
        store.insertRecords(0, std::move(records));
        listener.events = 0;
    }
    // The first field of every record in table order, and of the listed rows.
    QString table() const
    {
        QStringList out;
        for (int p = 0; p < store.tableCount(); ++p)
            out << QString::fromStdString(std::string(store.tableRecord(p).field(0)));
        return out.join(u' ');
    }
    QString listed() const
    {
        QStringList out;
        for (int r = 0; r < store.recordCount(); ++r)
            out << QString::fromStdString(std::string(store.record(r).field(0)));
        return out.join(u' ');
    }
    std::vector<int> every(int step) const
    {
        std::vector<int> rows;
        for (int r = 0; r < store.recordCount(); r += step)
            rows.push_back(r);
        return rows;
    }
};

// Everything the store holds, for comparing before and after a failure.
struct State {
    std::vector<Fields> table;
    std::vector<RecordStore::RecordId> listed;
    std::vector<bool> marks;
    // For every identity given so far: the row listing it, and whether the
    // store still has it at all.
    std::vector<int> rowOfId;
    std::vector<bool> present;
    bool operator==(const State&) const = default;
};

State stateOf(RecordStore& s)
{
    State st;
    for (RecordStore::RecordId id = 1; id <= 210; ++id) {
        st.rowOfId.push_back(s.rowOf(id));
        st.present.push_back(s.recordById(id) != nullptr);
    }
    for (int p = 0; p < s.tableCount(); ++p)
        st.table.push_back(s.tableRecord(p).fields());
    for (int r = 0; r < s.recordCount(); ++r) {
        st.listed.push_back(s.idAt(r));
        st.marks.push_back(s.isMarked(r));
    }
    return st;
}

} // namespace

class TestRecordStore : public QObject {
    Q_OBJECT
private slots:
    void bulkRemovals_data();
    void bulkRemovals();
    void movesKeepUnlistedPlaces();
    void subsetListing();
    void listingChangesAfterSort();
    void changeCountMovesWithRecordsOnly();
    void identitiesAcrossSortsAndRelayout();
    void relayoutSlicesBetweenEdits_data();
    void relayoutSlicesBetweenEdits();
    void firstTableWhere_data();
    void firstTableWhere();
    void failingAllocations_data();
    void failingAllocations();
};

void TestRecordStore::bulkRemovals_data()
{
    QTest::addColumn<int>("step");
    QTest::addColumn<bool>("layout");
    QTest::newRow("few spans: one removal each") << 30 << false;
    QTest::newRow("many spans: one layout change") << 2 << true;
}

void TestRecordStore::bulkRemovals()
{
    QFETCH(int, step);
    QFETCH(bool, layout);
    Fixture f(100);
    f.listener.rows = 100;
    const std::vector<int> gone = f.every(step);
    const RecordStore::RecordId kept = f.store.idAt(1);
    std::vector<Record> taken = f.store.removeRows(gone, true);
    QCOMPARE(int(taken.size()), int(gone.size()));
    QCOMPARE(std::string(taken.back().field(0)), std::to_string(gone.back()) + "a");
    // Taken for keeps: heap copies, valid after the arena goes.
    QVERIFY(!taken.front().inArena());
    QCOMPARE(f.store.recordCount(), 100 - int(gone.size()));
    QCOMPARE(f.listener.rows, f.store.recordCount());
    QCOMPARE(f.listener.events, layout ? 1 : int(gone.size()));
    if (layout) {
        QCOMPARE(f.listener.lastMap[0], -1);
        QCOMPARE(f.listener.lastMap[1], 0);
        QCOMPARE(f.listener.lastMap[3], 1);
    }
    QCOMPARE(f.store.rowOf(kept), 0);
    QCOMPARE(f.store.tableCount(), f.store.recordCount());
}

void TestRecordStore::movesKeepUnlistedPlaces()
{
    Fixture f(6);
    // Listed: 0a 2a 4a; a reordering of the listed rows leaves 1a 3a 5a in place.
    f.store.listSubset({true, false, true, false, true, false});
    f.listener.rows = 3;
    f.store.permute({2, 0, 1});
    QCOMPARE(f.listed(), QStringLiteral("4a 0a 2a"));
    QCOMPARE(f.table(), QStringLiteral("4a 1a 0a 3a 2a 5a"));
    QCOMPARE(f.listener.lastMap, std::vector<int>({1, 2, 0}));
    // The whole table reordered: the listing follows table order.
    f.store.permuteTable({5, 4, 3, 2, 1, 0});
    QCOMPARE(f.table(), QStringLiteral("5a 2a 3a 0a 1a 4a"));
    QCOMPARE(f.listed(), QStringLiteral("2a 0a 4a"));
    QVERIFY(f.store.swapRows(0, 2));
    QCOMPARE(f.listed(), QStringLiteral("4a 0a 2a"));
    QCOMPARE(f.table(), QStringLiteral("5a 4a 3a 0a 1a 2a"));
    QVERIFY(!f.store.swapRows(1, 1));
}

void TestRecordStore::subsetListing()
{
    Fixture f(6);
    f.store.setMarked(0, 5, true);
    f.store.listSubset({false, true, false, true, false, true});
    // Hidden records lose their marks.
    QCOMPARE(f.store.markedCount(), 3);
    QCOMPARE(f.store.unlistedCount(), 3);
    // A record inserted at row 1 goes right after the listed record before it.
    std::vector<std::string_view> x{"x", "y"};
    std::vector<Record> one;
    one.push_back(f.store.buildRecord(x));
    f.store.insertRecords(1, std::move(one));
    QCOMPARE(f.table(), QStringLiteral("0a 1a x 2a 3a 4a 5a"));
    QCOMPARE(f.listed(), QStringLiteral("1a x 3a 5a"));
    // Taking a listed record (3a) and a hidden one (0a, the first to go in),
    // then putting them back.
    const std::vector<RecordStore::RecordId> ids{f.store.idAt(2), RecordStore::RecordId(1)};
    int first = -2;
    std::vector<RecordStore::TakenRecord> taken = f.store.takeRecordsById(ids, &first);
    QCOMPARE(first, 2);
    QCOMPARE(f.table(), QStringLiteral("1a x 2a 4a 5a"));
    QCOMPARE(f.listed(), QStringLiteral("1a x 5a"));
    const std::vector<int> rows = f.store.putRecordsBack(std::move(taken));
    QCOMPARE(f.table(), QStringLiteral("0a 1a x 2a 3a 4a 5a"));
    // Put back, both are listed.
    QCOMPARE(f.listed(), QStringLiteral("0a 1a x 3a 5a"));
    QCOMPARE(rows, std::vector<int>({0, 3}));
    f.store.listAll();
    QCOMPARE(f.store.recordCount(), 7);
    QVERIFY(!f.store.subsetListed());
}

void TestRecordStore::listingChangesAfterSort()
{
    // After a reordering, slot numbers no longer follow table order: every
    // change of listing still tells each old row's new row (-1: hidden) and
    // takes the marks off exactly the records it hides.
    Fixture f(300);
    std::mt19937 g(5);
    std::vector<std::uint32_t> order(300);
    std::iota(order.begin(), order.end(), 0u);
    std::shuffle(order.begin(), order.end(), g);
    f.store.permuteTable(order);
    for (int round = 0; round < 6; ++round) {
        const bool all = round % 3 == 2;
        std::vector<bool> keep(300);
        for (std::size_t p = 0; p < keep.size(); ++p)
            keep[p] = g() % 3 != 0;
        std::vector<std::string> before;
        for (int r = 0; r < f.store.recordCount(); ++r) {
            before.emplace_back(f.store.record(r).field(0));
            f.store.setMarked(r, r, r % 4 == 0);
        }
        f.listener.rows = f.store.recordCount();
        if (all)
            f.store.listAll();
        else
            f.store.listSubset(keep);
        std::map<std::string, int> rowOfName;
        int marked = 0;
        for (int r = 0; r < f.store.recordCount(); ++r) {
            rowOfName[std::string(f.store.record(r).field(0))] = r;
            marked += f.store.isMarked(r);
        }
        QCOMPARE(int(f.listener.lastMap.size()), int(before.size()));
        int markedBefore = 0;
        for (std::size_t r = 0; r < before.size(); ++r) {
            const auto at = rowOfName.find(before[r]);
            const int expected = at == rowOfName.end() ? -1 : at->second;
            QCOMPARE(f.listener.lastMap[r], expected);
            if (r % 4 == 0 && expected >= 0) {
                ++markedBefore;
                QVERIFY(f.store.isMarked(expected));
            }
        }
        QCOMPARE(marked, markedBefore);
        QCOMPARE(f.store.markedCount(), markedBefore);
    }
}

void TestRecordStore::changeCountMovesWithRecordsOnly()
{
    // Listing and marks leave the count; every change of a record or of
    // the table order, and a writable access, move it; two stores never
    // share one.
    Fixture f(20);
    Fixture other(20);
    QVERIFY(f.store.changeCount() != other.store.changeCount());
    auto count = f.store.changeCount();
    std::vector<bool> keep(20, true);
    keep[3] = false;
    f.store.listSubset(keep);
    f.store.setMarked(0, 4, true);
    f.store.toggleMarked(1, 1);
    f.store.clearMarks();
    f.store.listAll();
    (void)std::as_const(f.store).tableRecord(2);
    QCOMPARE(f.store.changeCount(), count);
    const std::vector<std::function<void()>> changes{
        [&] { QVERIFY(f.store.setField(1, 0, "x")); },
        [&] { QVERIFY(f.store.swapRows(0, 1)); },
        [&] {
            std::vector<std::uint32_t> order(20);
            std::iota(order.rbegin(), order.rend(), 0u);
            f.store.permuteTable(order);
        },
        [&] { f.store.removeRows({0}, false); },
        [&] { (void)f.store.tableRecord(0); },
        [&] { (void)f.store.record(0); },
    };
    for (const auto& change : changes) {
        change();
        QVERIFY(f.store.changeCount() != count);
        count = f.store.changeCount();
    }
}

void TestRecordStore::identitiesAcrossSortsAndRelayout()
{
    Fixture f(1000);
    std::map<RecordStore::RecordId, std::string> byId;
    for (int r = 0; r < f.store.recordCount(); ++r)
        byId[f.store.idAt(r)] = std::string(f.store.record(r).field(0));
    std::vector<std::uint32_t> order(1000);
    std::iota(order.begin(), order.end(), 0u);
    std::shuffle(order.begin(), order.end(), std::mt19937(7));
    f.store.permute(order);
    // Laid out again at once (a small table), slots renumbered in table order.
    QVERIFY(f.store.compact());
    QVERIFY(!f.store.relayoutPending());
    for (int r = 0; r < f.store.recordCount(); ++r) {
        const RecordStore::RecordId id = f.store.idAt(r);
        QCOMPARE(std::string(f.store.record(r).field(0)), byId.at(id));
        QCOMPARE(f.store.rowOf(id), r);
        QCOMPARE(f.store.recordById(id), &f.store.record(r));
    }
    QCOMPARE(f.store.arenaWaste(), std::size_t(0));
}

void TestRecordStore::relayoutSlicesBetweenEdits_data()
{
    QTest::addColumn<int>("slice");
    QTest::newRow("slices of 4000 records") << 4000;
    // So small that the edits fall into the making of the renumbering's
    // tables and the finding of the places too, not only into the moves.
    QTest::newRow("slices of 60 records") << 60;
}

void TestRecordStore::relayoutSlicesBetweenEdits()
{
    QFETCH(int, slice);
    // Large enough to be laid out in slices; a model of the table checks it.
    const int n = int(RecordStore::RelayoutAtOnceBelow) + 5000;
    Fixture f(n, 1);
    std::vector<std::uint32_t> order(static_cast<std::size_t>(n));
    std::iota(order.begin(), order.end(), 0u);
    std::shuffle(order.begin(), order.end(), std::mt19937(3));
    f.store.permute(order);
    std::vector<std::string> model;
    for (int p = 0; p < n; ++p)
        model.emplace_back(f.store.tableRecord(p).field(0));
    f.store.beginRelayout();
    QVERIFY(f.store.relayoutPending());
    std::mt19937 random(11);
    int steps = 0;
    std::vector<RecordStore::TakenRecord> held;
    while (!f.store.relayoutStep(std::size_t(slice))) {
        QVERIFY(++steps < 1000 * 4000 / slice);
        const int row = int(random() % unsigned(f.store.recordCount()));
        switch (steps % 4) {
        case 0: {
            QVERIFY(f.store.setField(row, 0, "edited" + std::to_string(steps)));
            model[std::size_t(row)] = "edited" + std::to_string(steps);
            break;
        }
        case 1:
            held = f.store.takeRecordsById({f.store.idAt(row)});
            model.erase(model.begin() + row);
            break;
        case 2: {
            const std::string back(held.front().record.field(0));
            const int position = held.front().position;
            f.store.putRecordsBack(std::move(held));
            model.insert(model.begin() + position, back);
            break;
        }
        default:
            QVERIFY(f.store.swapRows(row, (row + 1) % f.store.recordCount()) || row + 1 == f.store.recordCount());
            std::swap(model[std::size_t(row)], model[std::size_t((row + 1) % model.size())]);
            break;
        }
    }
    QVERIFY(steps > 4);
    for (int p = 0; p < f.store.tableCount(); ++p)
        QCOMPARE(std::string(f.store.tableRecord(p).field(0)), model[std::size_t(p)]);
    QVERIFY(!f.store.relayoutPending());
    // Every record keeps an identity of its own through the renumbering.
    for (int r = 0; r < f.store.recordCount(); ++r) {
        const RecordStore::RecordId id = f.store.idAt(r);
        QCOMPARE(f.store.rowOf(id), r);
        QCOMPARE(f.store.recordById(id), &f.store.record(r));
    }
}

void TestRecordStore::firstTableWhere_data()
{
    QTest::addColumn<unsigned>("threads");
    QTest::newRow("one thread") << 1u;
    QTest::newRow("eight threads") << 8u;
}

// Records are looked at where they lie in memory; the answer is still the
// first in table order, among the records still in the table, listed or not.
void TestRecordStore::firstTableWhere()
{
    QFETCH(unsigned, threads);
    work::setThreads(threads);
    const int n = int(RecordStore::SlotsPerThread) * 2 + 100;
    Fixture f(n, 1);
    std::vector<std::uint32_t> order(static_cast<std::size_t>(n));
    std::iota(order.begin(), order.end(), 0u);
    std::shuffle(order.begin(), order.end(), std::mt19937(5));
    f.store.permute(order);
    std::vector<std::string> holding = {"17a", std::to_string(n - 3) + "a", std::to_string(n / 2) + "a"};
    const auto holds = [&](const Record& r) {
        return std::find(holding.begin(), holding.end(), r.field(0)) != holding.end();
    };
    const auto walked = [&] {
        for (int p = 0; p < f.store.tableCount(); ++p)
            if (holds(f.store.tableRecord(p)))
                return p;
        return -1;
    };
    const int first = walked();
    QVERIFY(first >= 0);
    QCOMPARE(f.store.firstTableWhere(holds), first);
    // Not listed: still in the table.
    std::vector<bool> keep(static_cast<std::size_t>(n), true);
    keep[std::size_t(first)] = false;
    f.store.listSubset(keep);
    QCOMPARE(f.store.firstTableWhere(holds), first);
    f.store.listAll();
    // Gone from the table: the next one.
    f.store.removeRows({first}, false);
    QCOMPARE(f.store.firstTableWhere(holds), walked());
    QVERIFY(walked() >= 0);
    holding.clear();
    QCOMPARE(f.store.firstTableWhere(holds), -1);
    work::setThreads(0);
}

void TestRecordStore::failingAllocations_data()
{
    QTest::addColumn<int>("operation");
    QTest::newRow("take many") << 0;
    QTest::newRow("put back") << 1;
    QTest::newRow("insert") << 2;
    QTest::newRow("permute under a subset") << 3;
    QTest::newRow("list a subset") << 4;
    QTest::newRow("add a column") << 5;
    QTest::newRow("rewrite") << 6;
    QTest::newRow("remove spans") << 7;
}

void TestRecordStore::failingAllocations()
{
    QFETCH(int, operation);
    for (long n = 1;; ++n) {
        Fixture f(200);
        f.listener.rows = 200;
        f.store.setMarked(10, 20, true);
        if (operation == 3)
            f.store.listSubset(std::vector<bool>(200, true));
        std::vector<RecordStore::TakenRecord> taken;
        if (operation == 1)
            taken = f.store.takeRecordsById({3, 50, 51, 52, 150});
        f.listener.rows = f.store.recordCount();
        const State before = stateOf(f.store);
        const int eventsBefore = f.listener.events;
        std::vector<Record> fresh;
        fresh.push_back(Record(Fields{"new", "one"}));
        RecordStore::Rebuilt rebuilt;
        injected = false;
        allocationsLeft = n;
        armed = true;
        bool threw = false;
        try {
            switch (operation) {
            case 0: f.store.takeRecordsById({1, 2, 3, 100, 101, 199}); break;
            case 1: f.store.putRecordsBack(std::move(taken)); break;
            case 2: f.store.insertRecords(5, std::move(fresh)); break;
            case 3: {
                std::vector<std::uint32_t> reversed(200);
                std::iota(reversed.rbegin(), reversed.rend(), 0u);
                f.store.permute(reversed);
                break;
            }
            case 4: f.store.listSubset(std::vector<bool>(200, false)); break;
            case 5:
                rebuilt = f.store.withColumn(1, 0);
                f.store.takeRebuilt(rebuilt);
                break;
            case 6: {
                RecordStore::Rewrite rewrite(f.store);
                for (int r = 0; r < 50; ++r)
                    rewrite.put(f.store.idAt(r), Record(Fields{"x", std::to_string(r)}));
                rewrite.commit();
                break;
            }
            default: f.store.removeRows(f.every(3), false); break;
            }
        } catch (const std::bad_alloc&) {
            threw = true;
        }
        armed = false;
        if (!injected) {
            QVERIFY(!threw);
            QVERIFY(stateOf(f.store) != before);
            QVERIFY(n > 1);
            return;
        }
        if (threw) {
            QVERIFY2(stateOf(f.store) == before, qPrintable(QStringLiteral("allocation %1").arg(n)));
            // A rewrite that goes back tells of every row once; nothing else was told.
            QVERIFY(f.listener.events - eventsBefore <= (operation == 6 ? 1 : 0));
        }
    }
}

QTEST_MAIN(TestRecordStore)
#include "tst_core_recordstore.moc"
