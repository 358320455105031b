// A save formatted on several threads, in small batches, writes the bytes
// one thread writes: records kept as read and rebuilt ones, in table order
// after a reordering (as a sort leaves it) and with the columns moved.

#include "support/ScriptedUi.h"
#include "support/TestFiles.h"

#include "table/CRowvexView.h"
#include "table/LoadResult.h"
#include "table/RecordModel.h"
#include "table/Workers.h"

#include <QBuffer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <random>

namespace {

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
};

QTEST_MAIN(TestParallelSave)
#include "tst_parallelsave.moc"
