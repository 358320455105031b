// Loading on several threads in small chunks gives what one thread gives:
// the same records in the same order, the same messages with the same
// record and line numbers, the same format and the same saved bytes; and a
// worker that runs out of memory stops the load where one thread would.

#include "support/ScriptedUi.h"
#include "support/TestFiles.h"

#include "table/CRowvexView.h"
#include "table/LoadResult.h"
#include "table/RecordArena.h"
#include "table/RecordModel.h"

#include <QBuffer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>

#include "support/RefusedChunks.h"

namespace {

// Everything a load leaves that a user or a save could see.
struct Loaded {
    int result = 0;
    QStringList messages;
    bool stoppedEarly = false;
    QList<QByteArrayList> records;
    QByteArray saved;
    QString form;

    bool operator==(const Loaded&) const = default;
};

Loaded load(const QString& path, unsigned threads, std::size_t chunk)
{
    Loaded out;
    ScriptedUi ui;
    ui.queueAnswer(Ui::AnswerYes); // a rough table may look binary: read it anyway
    CRowvexView view;
    LoadOptions options;
    options.threads = threads;
    options.chunkBytes = chunk;
    view.setLoadOptions(options);
    out.result = view.loadFile(path);
    out.messages = ui.messageTexts();
    out.stoppedEarly = view.loadStoppedEarly();
    const RecordModel& model = *view.recordModel();
    for (int r = 0; r < model.tableCount(); ++r) {
        const Record& record = model.tableRecord(r);
        QByteArrayList fields;
        for (std::size_t i = 0; i < record.size(); ++i)
            fields << QByteArray(record.field(i).data(), qsizetype(record.field(i).size()));
        out.records << fields;
    }
    const DocumentFormat& f = view.format();
    out.form = QStringLiteral("%1 %2 %3 %4 %5")
                   .arg(QString::fromLatin1(f.encoding.name()))
                   .arg(int(f.lineEnd))
                   .arg(f.lastLineEnded)
                   .arg(int(f.dialect.data))
                   .arg(int(f.dialect.quote));
    if (out.result == LoadResult::Loaded) {
        QBuffer buffer(&out.saved);
        buffer.open(QIODevice::WriteOnly);
        view.writeFile(buffer);
    }
    return out;
}

// Says where two loads differ first.
QString firstDifference(const Loaded& a, const Loaded& b)
{
    if (a.result != b.result)
        return QStringLiteral("result %1 / %2").arg(a.result).arg(b.result);
    if (a.messages != b.messages)
        return QStringLiteral("messages: %1 / %2").arg(a.messages.join(u'|'), b.messages.join(u'|'));
    if (a.records.size() != b.records.size())
        return QStringLiteral("records %1 / %2").arg(a.records.size()).arg(b.records.size());
    for (qsizetype i = 0; i < a.records.size(); ++i)
        if (a.records[i] != b.records[i])
            return QStringLiteral("record %1: %2 / %3")
                .arg(i + 1)
                .arg(QString::fromLatin1(a.records[i].join('|').toPercentEncoding()),
                     QString::fromLatin1(b.records[i].join('|').toPercentEncoding()));
    if (a.stoppedEarly != b.stoppedEarly)
        return QStringLiteral("stopped early");
    if (a.form != b.form)
        return QStringLiteral("format %1 / %2").arg(a.form, b.form);
    if (a.saved != b.saved)
        return QStringLiteral("saved bytes");
    return QString();
}

// Records whose quoted fields hold line breaks (all three kinds), doubled
// quotes and delimiters, among plain ones, so that many chunk cuts fall
// inside quotes; a quote that never closes in the middle; long fields.
QByteArray quotedBreaks()
{
    QByteArray out("id;text;note\r\n");
    for (int i = 0; i < 400; ++i) {
        out += QByteArray::number(i) + ';';
        switch (i % 5) {
        case 0: out += "\"line\r\nbreak; \"\"here\"\"\n and\rthere\""; break;
        case 1: out += "plain"; break;
        case 2: out += "\"" + QByteArray(i % 3 ? 7 : 300, 'x') + "\n\n\""; break;
        case 3: out += "\"\""; break;
        default: out += "\xd0\x96\xd0\xb8\"q\""; break;
        }
        out += ';' + QByteArray::number(i * 7) + (i % 7 ? "\r\n" : "\n");
        // A quote that stays open past the lines a record may join: its
        // line stands alone, the lines after it as they are.
        if (i == 250) {
            out += "251;\"opens and;never\r\n";
            for (int k = 0; k < 10050; ++k)
                out += "a;b;c\n";
        }
    }
    return out;
}

// Many short lines ending in CRLF, LF and CR, now and then a quoted field
// holding line breaks: long enough that a chunk is split into several runs
// where it is read, and that runs end right after a CR or inside a quote.
QByteArray shortLines()
{
    QByteArray out("k;v\r\n");
    for (int i = 0; i < 220000; ++i) {
        out += QByteArray::number(i % 97) + ';' + QByteArray::number(i % 13);
        if (i % 20 == 0)
            out += ";\"q\r\nq\rq\nq\"";
        out += i % 11 == 0 ? "\n" : i % 17 == 0 ? "\r" : "\r\n";
    }
    return out;
}

} // namespace

class TestChunkedLoad : public QObject {
    Q_OBJECT

private:
    QTemporaryDir dir;

    QString randomTable(int seed, const QString& kind)
    {
        const QString path = dir.filePath(QStringLiteral("%1-%2.csv").arg(kind).arg(seed));
        QProcess python;
        python.start(QStringLiteral("python3"), {QStringLiteral(TABRIX_SCRIPTS "/random_tables.py"),
                                                 QString::number(seed), path, kind});
        if (!python.waitForFinished(60000) || python.exitCode() != 0)
            return QString();
        return path;
    }

    void compareThreads(const QString& path, std::initializer_list<std::size_t> chunks = {
                                                 std::size_t(1), std::size_t(61), std::size_t(4000)})
    {
        const Loaded one = load(path, 1, 0);
        for (const unsigned threads : {2u, 3u, 8u})
            for (const std::size_t chunk : chunks) {
                const Loaded many = load(path, threads, chunk);
                const QString diff = firstDifference(one, many);
                QVERIFY2(diff.isEmpty(), qPrintable(QStringLiteral("%1 threads, chunks of %2: %3")
                                                        .arg(threads)
                                                        .arg(chunk)
                                                        .arg(diff)));
            }
    }

private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        testfiles::isolateSettings();
    }

    void randomTablesLoadAsWithOneThread_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("seed");
        for (int seed = 1; seed <= 12; ++seed) {
            QTest::addRow("clean %d", seed) << QStringLiteral("clean") << seed;
            QTest::addRow("rough %d", seed) << QStringLiteral("rough") << seed;
        }
    }

    void randomTablesLoadAsWithOneThread()
    {
        QFETCH(QString, kind);
        QFETCH(int, seed);
        const QString path = randomTable(seed, kind);
        if (path.isEmpty())
            QSKIP("python3 is needed for the random tables");
        compareThreads(path);
    }

    void quotedLineBreaksAcrossCutsLoadAsWithOneThread()
    {
        const QString path = testfiles::writeBytes(dir.filePath(QStringLiteral("breaks.csv")), quotedBreaks());
        const Loaded one = load(path, 1, 0);
        QCOMPARE(one.result, int(LoadResult::Loaded));
        QVERIFY(one.records.size() > 300);
        // The long field and the quote that never closes are reported.
        QCOMPARE(one.messages.size(), 2);
        compareThreads(path);
    }

    // Chunks many times a run's size (the size one thread reads at a time)
    // are cut into runs where they lie, as one thread cuts its buffer.
    void chunksOfManyRunsLoadAsWithOneThread()
    {
        const QString path = testfiles::writeBytes(dir.filePath(QStringLiteral("short.csv")), shortLines());
        const Loaded one = load(path, 1, 0);
        QCOMPARE(one.result, int(LoadResult::Loaded));
        QCOMPARE(one.records.size(), 220000);
        compareThreads(path, {std::size_t(300000), std::size_t(1) << 20});
    }

    // A worker refused memory: the load stops at the first record, in file
    // order, that could not be kept, with the records before it shown.
    void workerOutOfMemoryStopsTheLoadInOrder()
    {
#if !defined(TABRIX_WRAPPED_MMAP)
        QSKIP("needs the link to route memory maps through the test (Linux)");
#else
        QByteArray table("key;text\n");
        for (int i = 0; i < 60000; ++i)
            table += "r" + QByteArray::number(i).rightJustified(6, '0') + ';' + QByteArray(60, char('a' + i % 26))
                + '\n';
        const QString path = testfiles::writeBytes(dir.filePath(QStringLiteral("big.csv")), table);
        for (const int chunks : {0, 1, 2}) {
            chunksLeft.store(chunks);
            const Loaded many = load(path, 4, 64 << 10);
            chunksLeft.store(-1);
            QCOMPARE(many.result, int(LoadResult::Loaded));
            QVERIFY(many.stoppedEarly);
            const qsizetype rows = many.records.size();
            QVERIFY2(rows < 60000, qPrintable(QString::number(rows)));
            QCOMPARE(many.messages,
                     QStringList{QStringLiteral("Ошибка памяти! Запись %1 не добавлена.").arg(rows + 1)});
            for (qsizetype i = 0; i < rows; ++i)
                QCOMPARE(many.records[i][0], "r" + QByteArray::number(i).rightJustified(6, '0'));
        }
        const Loaded whole = load(path, 4, 64 << 10);
        QCOMPARE(whole.records.size(), 60000);
        QVERIFY(whole.messages.isEmpty());
#endif
    }
};

QTEST_MAIN(TestChunkedLoad)
#include "tst_chunkedload.moc"
