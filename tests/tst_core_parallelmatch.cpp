// The chunked passes that matching runs on: every record is looked at once
// whatever the split, the first stop in order wins, and memory running out
// on a worker is thrown on the caller once every worker has stopped.

#include "search/ParallelMatch.h"

#include <QtTest>

#include <atomic>
#include <new>
#include <thread>
#include <vector>

class TestParallelMatch : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { setMatchSplit({}); }
    void everyRecordOnce_data();
    void everyRecordOnce();
    void firstStopInOrder();
    void failureAfterEveryWorkerStopped();
    void smallTablesStayOnOneThread();
};

void TestParallelMatch::everyRecordOnce_data()
{
    QTest::addColumn<unsigned>("threads");
    QTest::addColumn<int>("chunk");
    QTest::addColumn<int>("count");
    QTest::newRow("one thread") << 1u << 0 << 1000;
    QTest::newRow("2 threads, chunk 7") << 2u << 7 << 1000;
    QTest::newRow("3 threads, chunk 1") << 3u << 1 << 100;
    QTest::newRow("8 threads, chunk 5, fewer records than threads") << 8u << 5 << 3;
    QTest::newRow("8 threads, no records") << 8u << 5 << 0;
}

void TestParallelMatch::everyRecordOnce()
{
    QFETCH(unsigned, threads);
    QFETCH(int, chunk);
    QFETCH(int, count);
    setMatchSplit({threads, std::size_t(chunk)});
    const ChunkedPass pass{std::size_t(count)};
    std::vector<std::atomic<int>> seen(static_cast<std::size_t>(count));
    std::atomic<bool> threadInRange{true};
    pass.run([&](std::size_t k, unsigned t) {
        if (t >= pass.threads())
            threadInRange = false;
        for (std::size_t i = pass.begin(k); i < pass.end(k); ++i)
            seen[i].fetch_add(1);
    });
    QVERIFY(threadInRange);
    for (int i = 0; i < count; ++i)
        QCOMPARE(seen[std::size_t(i)].load(), 1);
    if (count > 0)
        QCOMPARE(pass.end(pass.chunks() - 1), std::size_t(count));
}

void TestParallelMatch::firstStopInOrder()
{
    // Stops at 40, 41 and 977: whichever thread meets which first, 40 wins;
    // with nothing to stop at, -1.
    for (const MatchSplit split : {MatchSplit{1, 1000}, MatchSplit{2, 7}, MatchSplit{8, 1}, MatchSplit{8, 3}}) {
        setMatchSplit(split);
        const ChunkedPass pass(1000);
        const auto stops = [](std::size_t i, unsigned, std::size_t) {
            if (i > 40)
                std::this_thread::yield(); // later records found first now and then
            return i == 977 || i == 41 || i == 40;
        };
        QCOMPARE(firstStop(pass, stops), std::ptrdiff_t(40));
        QCOMPARE(firstStop(pass, [](std::size_t, unsigned, std::size_t) { return false; }), std::ptrdiff_t(-1));
    }
}

void TestParallelMatch::failureAfterEveryWorkerStopped()
{
    setMatchSplit({4, 10});
    const ChunkedPass pass(1000);
    std::atomic<int> running{0};
    std::atomic<int> doneChunks{0};
    bool thrown = false;
    try {
        pass.run([&](std::size_t k, unsigned) {
            running.fetch_add(1);
            if (k == 3) {
                running.fetch_sub(1);
                throw std::bad_alloc();
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            doneChunks.fetch_add(1);
            running.fetch_sub(1);
        });
    } catch (const std::bad_alloc&) {
        thrown = true;
    }
    QVERIFY(thrown);
    // Every worker had ended its chunk before the caller heard of it, and
    // the chunks after the failure were left.
    QCOMPARE(running.load(), 0);
    QVERIFY(doneChunks.load() < 99);
}

void TestParallelMatch::smallTablesStayOnOneThread()
{
    QCOMPARE(ChunkedPass(50000).threads(), 1u);
    QCOMPARE(ChunkedPass(0).threads(), 1u);
    QVERIFY(ChunkedPass(2000000).threads() <= std::max(1u, std::thread::hardware_concurrency()));
}

QTEST_MAIN(TestParallelMatch)
#include "tst_core_parallelmatch.moc"
