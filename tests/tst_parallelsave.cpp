// A save formatted on several threads, in small slices, writes the bytes
// one thread writes: records kept as read and rebuilt ones, in table order
// after a reordering (as a sort leaves it) and with the columns moved. A
// write that fails or memory that runs out on a worker ends the save (no
// thread left waiting) with the table as it was.

#include "support/ScriptedUi.h"
#include "support/TestFiles.h"

#include "table/CRowvexView.h"
#include "table/LoadResult.h"
#include "table/RecordModel.h"
#include "table/Workers.h"

#include <QBuffer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <new>
#include <random>
#include <thread>

namespace {
// Set: every allocation off the test's own thread fails (the save's workers).
std::atomic<bool> workersStarve{false};
const std::thread::id testThread = std::this_thread::get_id();
} // namespace

void* operator new(std::size_t size)
{
    if (workersStarve.load(std::memory_order_relaxed) && std::this_thread::get_id() != testThread)
        throw std::bad_alloc();
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
#include "support/ReplacedNew.h"

namespace {

// A device that takes `room` bytes and then refuses more, as a full disk does.
class FullDevice : public QIODevice {
public:
    explicit FullDevice(qint64 room) : room_(room) { open(QIODevice::WriteOnly); }
    const QByteArray& taken() const { return taken_; }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 size) override
    {
        const qint64 n = std::min(size, room_ - qint64(taken_.size()));
        if (n <= 0)
            return -1;
        taken_.append(data, n);
        return n;
    }

private:
    qint64 room_;
    QByteArray taken_;
};

QByteArray saved(CRowvexView& view, unsigned threads, int rowsPerThread)
{
    work::setThreads(threads);
    CRowvexView::setSaveRowsPerThread(rowsPerThread);
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    const int r = view.writeFile(buffer);
    work::setThreads(0);
    CRowvexView::setSaveRowsPerThread(0);
    return r == 0 ? out : QByteArray("failed");
}

} // namespace

class TestParallelSave : public QObject {
    Q_OBJECT

private:
    QTemporaryDir dir;

private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        testfiles::isolateSettings();
    }

    void savesAsOneThread_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("seed");
        for (int seed = 1; seed <= 6; ++seed) {
            QTest::addRow("clean %d", seed) << QStringLiteral("clean") << seed;
            QTest::addRow("rough %d", seed) << QStringLiteral("rough") << seed;
        }
    }

    void savesAsOneThread()
    {
        QFETCH(QString, kind);
        QFETCH(int, seed);
        const QString path = dir.filePath(QStringLiteral("%1-%2.csv").arg(kind).arg(seed));
        QProcess python;
        python.start(QStringLiteral("python3"), {QStringLiteral(TABRIX_SCRIPTS "/random_tables.py"),
                                                 QString::number(seed), path, kind});
        if (!python.waitForFinished(60000) || python.exitCode() != 0)
            QSKIP("python3 is needed for the random tables");
        ScriptedUi ui;
        ui.queueAnswer(Ui::AnswerYes); // a rough table may look binary: read it anyway
        CRowvexView view;
        if (view.loadFile(path) != LoadResult::Loaded || view.rowCount() < 3)
            QSKIP("the table holds too few records");
        const int rows = view.rowCount();
        const QByteArray one = saved(view, 1, 0);
        QCOMPARE(saved(view, 3, 1), one);
        QCOMPARE(saved(view, 8, 7), one);

        // A reordering, as a sort leaves the table before the records are
        // laid out again.
        std::vector<std::uint32_t> order(std::size_t(view.recordModel()->tableCount()));
        for (std::size_t i = 0; i < order.size(); ++i)
            order[i] = std::uint32_t(i);
        std::shuffle(order.begin(), order.end(), std::mt19937(unsigned(seed)));
        view.recordModel()->permuteTable(order);
        const QByteArray shuffled = saved(view, 1, 0);
        QCOMPARE(saved(view, 2, 1), shuffled);
        QCOMPARE(saved(view, 3, 5), shuffled);
        QCOMPARE(view.rowCount(), rows);
    }

    void savesToAFile()
    {
        // A few megabytes to a file (its handle, not a buffer's): the written
        // ranges are handed to the disk while the workers format on.
        QByteArray text = "id;name;text\r\n";
        for (int i = 0; i < 90000; ++i)
            text += QByteArray::number(i) + ";n" + QByteArray::number(i * 7 % 13) + ";some words of text\r\n";
        const QString path = dir.filePath(QStringLiteral("big.csv"));
        testfiles::writeBytes(path, text);
        ScriptedUi ui;
        CRowvexView view;
        QCOMPARE(view.loadFile(path), LoadResult::Loaded);
        std::vector<std::uint32_t> order(std::size_t(view.recordModel()->tableCount()));
        for (std::size_t i = 0; i < order.size(); ++i)
            order[i] = std::uint32_t((i * 7919) % order.size());
        view.recordModel()->permuteTable(order);
        const QByteArray whole = saved(view, 1, 0);

        const QString out = dir.filePath(QStringLiteral("big-saved.csv"));
        QFile file(out);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        work::setThreads(4);
        CRowvexView::setSaveRowsPerThread(64);
        const int r = view.writeFile(file);
        work::setThreads(0);
        CRowvexView::setSaveRowsPerThread(0);
        file.close();
        QCOMPARE(r, 0);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), whole);
    }

    void failureEndsTheSave_data()
    {
        QTest::addColumn<int>("threads");
        QTest::addColumn<int>("rowsPerThread");
        QTest::addColumn<double>("share"); // of the file written before the failure
        QTest::addColumn<bool>("starve");  // the workers' memory runs out instead
        QTest::newRow("disk full in the first slice") << 3 << 4 << 0.001 << false;
        QTest::newRow("disk full halfway") << 3 << 4 << 0.5 << false;
        QTest::newRow("disk full at the last line") << 8 << 1 << 0.999 << false;
        QTest::newRow("memory out on the workers") << 3 << 4 << 1.0 << true;
        QTest::newRow("memory out, one row a slice") << 8 << 1 << 1.0 << true;
    }

    void failureEndsTheSave()
    {
        QFETCH(int, threads);
        QFETCH(int, rowsPerThread);
        QFETCH(double, share);
        QFETCH(bool, starve);
        QByteArray text = "id;name\r\n";
        for (int i = 0; i < 2000; ++i)
            text += QByteArray::number(i) + ";n" + QByteArray::number(i * 7 % 13) + "\r\n";
        const QString path = dir.filePath(QStringLiteral("fail.csv"));
        testfiles::writeBytes(path, text);
        ScriptedUi ui;
        CRowvexView view;
        QCOMPARE(view.loadFile(path), LoadResult::Loaded);
        std::vector<std::uint32_t> order(std::size_t(view.recordModel()->tableCount()));
        for (std::size_t i = 0; i < order.size(); ++i)
            order[i] = std::uint32_t(order.size() - 1 - i);
        view.recordModel()->permuteTable(order);
        const QByteArray whole = saved(view, 1, 0);

        work::setThreads(unsigned(threads));
        CRowvexView::setSaveRowsPerThread(rowsPerThread);
        FullDevice device(qint64(share * whole.size()));
        bool threw = false;
        int result = 0;
        workersStarve = starve;
        try {
            result = view.writeFile(device);
        } catch (const std::bad_alloc&) {
            threw = true;
        }
        workersStarve = false;
        work::setThreads(0);
        CRowvexView::setSaveRowsPerThread(0);
        if (starve) {
            QVERIFY(threw);
        } else {
            QVERIFY(!threw);
            QCOMPARE(result, -1);
            QCOMPARE(device.taken(), whole.left(device.taken().size()));
        }
        // Nothing of the table changed: the next save writes it all.
        QCOMPARE(saved(view, unsigned(threads), rowsPerThread), whole);
    }
};

QTEST_MAIN(TestParallelSave)
#include "tst_parallelsave.moc"
