// Loads that stop at a record the table cannot take: the records read stay
// shown, the document remembers that it holds only part of its file, and
// saving over that file asks first instead of cutting the file short.

#include "support/DocumentFixture.h"
#include "support/ScriptedUi.h"
#include "support/TestFiles.h"

#include "base/FrameSettings.h"
#include "base/Ui.h"
#include "document/CChildFrame.h"
#include "document/CDocManager.h"
#include "document/CRowvexDoc.h"
#include "table/CRowvexView.h"
#include "table/RecordArena.h"
#include "table/RecordModel.h"
#include "table/Workers.h"
#include "table/LoadResult.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#if defined(TABRIX_WRAPPED_MMAP)
#include <cerrno>
#include <sys/mman.h>

// The table's records live in the record arena's chunks, which with the
// room a load keeps free for the view (mapped without reserve) are the only
// memory maps this program's own code asks for; this test's link routes
// those calls here, so the arena can be refused memory after a number of
// chunks, as a system out of memory would refuse it.
namespace {
int chunksLeft = -1; // -1: no refusal
}

extern "C" void* __real_mmap(void* addr, size_t length, int prot, int flags, int fd, off_t offset);
extern "C" void* __wrap_mmap(void* addr, size_t length, int prot, int flags, int fd, off_t offset)
{
    if ((flags & MAP_ANONYMOUS) && !(flags & MAP_NORESERVE) && chunksLeft >= 0) {
        if (chunksLeft == 0) {
            errno = ENOMEM;
            return MAP_FAILED;
        }
        --chunksLeft;
    }
    return __real_mmap(addr, length, prot, flags, fd, offset);
}
#endif

namespace {

// While it lives, the record arena gets `chunks` more chunks and no more.
struct ArenaLimit {
    explicit ArenaLimit(int chunks)
    {
#if defined(TABRIX_WRAPPED_MMAP)
        chunksLeft = chunks;
#else
        (void)chunks;
#endif
    }
    ~ArenaLimit()
    {
#if defined(TABRIX_WRAPPED_MMAP)
        chunksLeft = -1;
#endif
    }
};

constexpr int RecordBytes = 200;

// A header and enough records of RecordBytes bytes (line end included) to
// fill about two and a half arena chunks: one chunk holds only part of them.
QByteArray bigTable(int* count)
{
    const int n = int(RecordArena::ChunkBytes * 5 / 2 / RecordBytes);
    QByteArray out("Key;Text\n");
    out.reserve(qsizetype(n) * RecordBytes + 16);
    for (int i = 0; i < n; ++i) {
        QByteArray line = "r" + QByteArray::number(i).rightJustified(7, '0') + ';';
        line += QByteArray(RecordBytes - 1 - line.size(), char('a' + i % 26));
        out += line + '\n';
    }
    *count = n;
    return out;
}

// The header and the first `records` lines of a table from bigTable.
QByteArray firstLines(const QByteArray& table, int records)
{
    qsizetype at = 0;
    for (int i = 0; i <= records; ++i)
        at = table.indexOf('\n', at) + 1;
    return table.left(at);
}

QString notAddedText(int record)
{
    return QStringLiteral("Ошибка памяти! Запись %1 не добавлена.").arg(record);
}

QString shortQuestion(const QString& path, int records)
{
    return QStringLiteral("Файл %1 прочитан не полностью (прочитано записей: %2). Если сохранить таблицу в этот "
                          "файл, остальные записи файла будут потеряны.\n\nВсё равно сохранить?")
        .arg(path)
        .arg(records);
}

} // namespace

class TestShortRead : public QObject, private DocumentFixture {
    Q_OBJECT

private:
    QByteArray table_;
    int total_ = 0;

    // Opens the table with the arena limited to one chunk: the load stops
    // early and its message is cleared from the script.
    CRowvexDoc* openShort(const QString& name, int* rows)
    {
        const QString path = write(name, table_);
        CRowvexDoc* doc = nullptr;
        {
            ArenaLimit limit(1);
            doc = manager->openDocumentFile(path);
        }
        if (!doc)
            return nullptr;
        *rows = doc->view()->rowCount();
        if (*rows <= 0 || *rows >= total_ || ui->messageTexts() != QStringList{notAddedText(*rows + 1)}) {
            qWarning() << "the load did not stop early as planned:" << *rows << "of" << total_ << "records,"
                       << ui->messageTexts();
            return nullptr;
        }
        ui->clear();
        return doc;
    }

private slots:
    void initTestCase()
    {
#if !defined(TABRIX_WRAPPED_MMAP)
        QSKIP("needs the link to route memory maps through the test (Linux)");
#endif
        testfiles::isolateSettings();
        table_ = bigTable(&total_);
        // One thread reads, so the one chunk the arena is granted goes to
        // the file's first records (several threads may grant it to a
        // later chunk: tst_chunkedload covers that).
        work::setThreads(1);
    }

    void init() { setUp(); }
    void cleanup() { tearDown(); }

    void loadStopsAndKeepsTheRecordsRead_data()
    {
        QTest::addColumn<char>("quote");
        QTest::newRow("runs without quoting") << char(0);
        QTest::newRow("runs with quoting") << '"';
        // A line-end byte as the quote character: the lines come one by one.
        QTest::newRow("line by line") << '\r';
    }

    void loadStopsAndKeepsTheRecordsRead()
    {
        QFETCH(char, quote);
        const QString path = write(QStringLiteral("big.csv"), table_);
        CRowvexView view;
        view.setLoadOptions(LoadOptions{std::nullopt, csv::Dialect{';', ':', quote}});
        int r = 0;
        {
            ArenaLimit limit(1);
            r = view.loadFile(path);
        }
        QCOMPARE(r, 1);
        QVERIFY(view.isTableLoaded());
        const int rows = view.rowCount();
        QVERIFY2(rows > 0 && rows < total_, qPrintable(QString::number(rows)));
        QVERIFY(view.loadStoppedEarly());
        QCOMPARE(ui->messageTexts(), QStringList{notAddedText(rows + 1)});
        // The records read are the file's first ones, in order.
        const std::string_view last = view.recordAt(rows - 1).field(0);
        QCOMPARE(QByteArray(last.data(), qsizetype(last.size())),
                 "r" + QByteArray::number(rows - 1).rightJustified(7, '0'));

        // With memory enough the same file loads whole.
        ui->clear();
        view.clearTable();
        view.setLoadOptions(LoadOptions{std::nullopt, csv::Dialect{';', ':', quote}});
        QCOMPARE(view.loadFile(path), LoadResult::Loaded);
        QCOMPARE(view.rowCount(), total_);
        QVERIFY(!view.loadStoppedEarly());
        QVERIFY(ui->messages.isEmpty());
    }

    void saveOverTheFileAsks_data()
    {
        QTest::addColumn<bool>("modified");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("gone");
        QTest::newRow("not modified, No") << false << int(Ui::AnswerNo) << false;
        QTest::newRow("modified, No") << true << int(Ui::AnswerNo) << false;
        QTest::newRow("modified, Yes") << true << int(Ui::AnswerYes) << false;
        // Nothing left to lose: written without a question.
        QTest::newRow("file removed meanwhile") << true << int(Ui::AnswerNo) << true;
    }

    void saveOverTheFileAsks()
    {
        QFETCH(bool, modified);
        QFETCH(int, answer);
        QFETCH(bool, gone);
        int rows = 0;
        CRowvexDoc* doc = openShort(QStringLiteral("s.csv"), &rows);
        QVERIFY(doc);
        QVERIFY(doc->isReadShort());
        QVERIFY(!doc->isModified());
        doc->view()->setModified(modified);
        if (gone)
            QVERIFY(QFile::remove(doc->path()));

        ui->queueAnswer(Ui::Answer(answer));
        const bool yes = answer == Ui::AnswerYes || gone;
        QCOMPARE(doc->save(), yes);
        if (gone) {
            QVERIFY(ui->messages.isEmpty());
        } else {
            QCOMPARE(ui->messages.size(), 1);
            QCOMPARE(ui->messages[0].text, shortQuestion(doc->path(), rows));
            QCOMPARE(ui->messages[0].buttons, Ui::YesNo);
            QCOMPARE(ui->messages[0].defaultButton, Ui::AnswerNo);
        }
        if (!yes) {
            // Nothing written, nothing forgotten.
            QCOMPARE(testfiles::readBytes(doc->path()), table_);
            QCOMPARE(doc->isModified(), modified);
            QVERIFY(doc->isReadShort());
            return;
        }
        // Yes: the file now is the table, and saving it again asks nothing.
        QCOMPARE(testfiles::readBytes(doc->path()), firstLines(table_, rows));
        QVERIFY(!doc->isModified());
        QVERIFY(!doc->isReadShort());
        ui->clear();
        ui->queueAnswer(Ui::AnswerNo);
        QVERIFY(doc->save());
        QVERIFY(ui->messages.isEmpty());
    }

    void closeAndExitStopAtNo()
    {
        // "Save changes?" Yes, then No to writing the file short: the window
        // stays open and closing every document (as the exit does) stops.
        int rows = 0;
        CRowvexDoc* doc = openShort(QStringLiteral("c.csv"), &rows);
        QVERIFY(doc);
        doc->view()->setModified(true);

        ui->queueAnswer(Ui::AnswerYes);
        ui->queueAnswer(Ui::AnswerNo);
        QVERIFY(!doc->frame()->close());
        QCOMPARE(ui->messageTexts(), QStringList({"Сохранить изменения c.csv?", shortQuestion(doc->path(), rows)}));
        QCOMPARE(manager->documentCount(), 1);

        ui->queueAnswer(Ui::AnswerYes);
        ui->queueAnswer(Ui::AnswerNo);
        QVERIFY(!manager->closeAll());
        QCOMPARE(manager->documentCount(), 1);
        QVERIFY(doc->isModified());
        QCOMPARE(testfiles::readBytes(doc->path()), table_);

        // Not saving the changes closes it, the file untouched.
        ui->queueAnswer(Ui::AnswerNo);
        QVERIFY(manager->closeAll());
        QCOMPARE(manager->documentCount(), 0);
        QCOMPARE(testfiles::readBytes(dir->filePath(QStringLiteral("c.csv"))), table_);
    }

    void saveAs_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("asked");
        QTest::newRow("another file") << QStringLiteral("other.csv") << false;
        QTest::newRow("the same file") << QStringLiteral("a.csv") << true;
        QTest::newRow("a link to the same file") << QStringLiteral("link.csv") << true;
    }

    void saveAs()
    {
        QFETCH(QString, target);
        QFETCH(bool, asked);
        int rows = 0;
        CRowvexDoc* doc = openShort(QStringLiteral("a.csv"), &rows);
        QVERIFY(doc);
        const QString own = doc->path();
        QVERIFY(QFile::link(own, dir->filePath(QStringLiteral("link.csv"))));
        const QString name = dir->filePath(target);

        ui->queueFileName(name);
        ui->queueAnswer(Ui::AnswerNo);
        const bool saved = doc->saveAs();
        QCOMPARE(saved, !asked);
        if (asked) {
            QCOMPARE(ui->messageTexts(), QStringList{shortQuestion(own, rows)});
            QCOMPARE(testfiles::readBytes(own), table_);
            QCOMPARE(doc->path(), own);
            QVERIFY(doc->isReadShort());
            return;
        }
        // A new file holds the whole table, and it is the document's file now.
        QVERIFY(ui->messages.isEmpty());
        QCOMPARE(testfiles::readBytes(name), firstLines(table_, rows));
        QCOMPARE(testfiles::readBytes(own), table_);
        QCOMPARE(doc->path(), QDir::cleanPath(name));
        QVERIFY(!doc->isReadShort());
        QVERIFY(doc->save());
        QVERIFY(ui->messages.isEmpty());
    }

    void fullLoadClearsAndShortLoadSets()
    {
        // Read whole, then again when memory runs short (the file changed
        // on disk, read again), then whole once more.
        const QString path = write(QStringLiteral("r.csv"), table_);
        CRowvexDoc* doc = manager->openDocumentFile(path);
        QVERIFY(doc);
        QCOMPARE(doc->view()->rowCount(), total_);
        QVERIFY(!doc->isReadShort());
        {
            ArenaLimit limit(1);
            QVERIFY(doc->reload());
        }
        const int rows = doc->view()->rowCount();
        QVERIFY(rows > 0 && rows < total_);
        QVERIFY(doc->isReadShort());

        ui->clear();
        QVERIFY(doc->reload());
        QCOMPARE(doc->view()->rowCount(), total_);
        QVERIFY(!doc->isReadShort());
        QVERIFY(doc->save());
        QVERIFY(ui->messages.isEmpty());
        QCOMPARE(testfiles::readBytes(path), table_);
    }
};

QTEST_MAIN(TestShortRead)
#include "tst_shortread.moc"
