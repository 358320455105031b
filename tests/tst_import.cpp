// Import through loading's reading loops: on several threads in small chunks
// it gives what one thread gives (records, messages, the saved bytes, the
// undo step), its records are written in the table's form, UTF-16 files are
// read and converted into the table's encoding, and a worker that runs out
// of memory takes the whole import back.

#include "support/ScriptedUi.h"
#include "support/TestFiles.h"

#include "document/ViewCommands.h"
#include "output/ImportCommands.h"
#include "res/Strings.h"
#include "table/CRowvexView.h"
#include "table/LoadResult.h"
#include "table/RecordModel.h"
#include "table/TextCodec.h"
#include "table/UndoStack.h"

#include <QBuffer>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>

#include "support/RefusedChunks.h"

namespace {

QList<QByteArrayList> recordsOf(const CRowvexView& view)
{
    QList<QByteArrayList> out;
    const RecordModel& model = *view.recordModel();
    for (int r = 0; r < model.tableCount(); ++r) {
        const Record& record = model.tableRecord(r);
        QByteArrayList fields;
        for (std::size_t i = 0; i < record.size(); ++i)
            fields << QByteArray(record.field(i).data(), qsizetype(record.field(i).size()));
        out << fields;
    }
    return out;
}

QByteArray saved(CRowvexView& view)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    view.writeFile(buffer);
    return bytes;
}

// Everything an import leaves that a user or a save could see.
struct Imported {
    int result = 0;
    QStringList messages;
    QList<QByteArrayList> records;
    QByteArray saved;
    QList<QByteArrayList> undone; // the records after undo
    bool operator==(const Imported&) const = default;
};

// The UTF-16 form of text with its byte-order mark.
QByteArray utf16Bytes(const QString& text, bool bigEndian)
{
    QByteArray out = bigEndian ? QByteArray("\xFE\xFF") : QByteArray("\xFF\xFE");
    for (const QChar c : text) {
        const char high = char(c.unicode() >> 8), low = char(c.unicode() & 0xFF);
        out += bigEndian ? high : low;
        out += bigEndian ? low : high;
    }
    return out;
}

} // namespace

class TestImport : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    QString tablePath;

    QString path(const QString& name) const { return dir.filePath(name); }

    // A table opened from a semicolon file, then the import of `file`.
    Imported import(const QString& file, unsigned threads, std::size_t chunk)
    {
        Imported out;
        ScriptedUi ui;
        ui.queueAnswer(Ui::AnswerYes); // another column count: import anyway
        CRowvexView view;
        installViewCommands(view);
        if (view.loadFile(tablePath) != LoadResult::Loaded)
            return out;
        ui.clear();
        ImportCommands commands(view);
        commands.setReadSplit(threads, chunk);
        out.result = commands.importFile(file);
        out.messages = ui.messageTexts();
        out.records = recordsOf(view);
        out.saved = saved(view);
        view.undoStack().undo();
        out.undone = recordsOf(view);
        return out;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        testfiles::isolateSettings();
        tablePath = testfiles::writeBytes(path("table.csv"), "id;name;code\r\n0;\"kept as; read\";x\r\n");
    }

    void threadsImportAsOne_data()
    {
        QTest::addColumn<QByteArray>("data");
        QByteArray plain("id;name;code\r\n");
        for (int i = 0; i < 3000; ++i) {
            plain += QByteArray::number(i) + ";name " + QByteArray::number(i % 97);
            if (i % 11 == 0)
                plain += ";surplus;fields";
            else if (i % 13 != 0)
                plain += ";c" + QByteArray::number(i); // else a field short
            if (i == 1700 || i == 2500)
                plain += QByteArray(300, 'L'); // the first of them is reported
            plain += i % 5 ? "\r\n" : "\n";
        }
        QTest::newRow("plain") << plain;

        // Quoted fields with every line break, doubled quotes and
        // delimiters, so that chunk cuts fall inside quotes; fully quoted
        // records, which the table writes in its own form.
        QByteArray quoted("id,text,note\r\n");
        for (int i = 0; i < 1500; ++i) {
            quoted += QByteArray::number(i) + ',';
            switch (i % 5) {
            case 0: quoted += "\"line\r\nbreak, \"\"here\"\"\n and\rthere\""; break;
            case 1: quoted += "plain;semicolon"; break;
            case 2: quoted += "\"" + QByteArray(i % 3 ? 7 : 300, 'x') + "\n\n\""; break;
            case 3: quoted += "\"\""; break;
            default: quoted += "\"\xd0\x96\xd0\xb8\",\"q\""; break;
            }
            quoted += ',' + QByteArray::number(i * 7) + (i % 7 ? "\r\n" : "\n");
        }
        QTest::newRow("quoted, comma separated") << quoted;

        // Converted into the table's UTF-8 on the window's thread.
        QByteArray cp1251("a;b;c\r\n");
        for (int i = 0; i < 2000; ++i)
            cp1251 += "\xc8\xe2\xe0\xed \xcf\xe5\xf2\xf0\xee\xe2;\"\xcc\xee\xf1\xea\xe2\xe0;\r\n\xd6\xe5\xed\xf2\xf0\";"
                      + QByteArray::number(i) + (i == 1234 ? QByteArray(200, '\xe0') : QByteArray()) + "\r\n";
        QTest::newRow("windows-1251") << cp1251;
    }
    void threadsImportAsOne()
    {
        QFETCH(QByteArray, data);
        const QString file = testfiles::writeBytes(path("in.csv"), data);
        const Imported one = import(file, 1, 0);
        QCOMPARE(one.result, int(LoadResult::Loaded));
        QVERIFY(one.records.size() > 1000);
        QCOMPARE(one.undone, QList<QByteArrayList>({{"0", "kept as; read", "x"}}));
        for (const unsigned threads : {2u, 3u, 8u})
            for (const std::size_t chunk : {std::size_t(1), std::size_t(61), std::size_t(4000)}) {
                const Imported many = import(file, threads, chunk);
                const QString where = QStringLiteral("%1 threads, chunks of %2").arg(threads).arg(chunk);
                QVERIFY2(many.result == one.result, qPrintable(where));
                QVERIFY2(many.messages == one.messages,
                         qPrintable(where + ": " + many.messages.join(u'|') + " / " + one.messages.join(u'|')));
                for (qsizetype i = 0; i < std::min(one.records.size(), many.records.size()); ++i)
                    QVERIFY2(many.records[i] == one.records[i], qPrintable(where + ": record " + QString::number(i)));
                QVERIFY2(many.records.size() == one.records.size(), qPrintable(where));
                QVERIFY2(many.saved == one.saved, qPrintable(where + ": saved bytes"));
                QVERIFY2(many.undone == one.undone, qPrintable(where + ": undone"));
            }
    }

    // Imported records are new to the table: a save writes them in its
    // dialect, whatever form their lines had, while the table's own
    // records keep theirs.
    void importedRecordsAreWrittenInTheTablesForm_data()
    {
        QTest::addColumn<unsigned>("threads");
        QTest::newRow("one thread") << 1u;
        QTest::newRow("chunks on two threads") << 2u;
    }
    void importedRecordsAreWrittenInTheTablesForm()
    {
        QFETCH(unsigned, threads);
        QByteArray data("h1;h2;h3\r\n");
        for (int i = 0; i < 40; ++i)
            data += "\"x\";\"y\";\"" + QByteArray::number(i) + "\"\r\n\"p;q\"; r ;\"s\"\"t\"\n";
        const Imported got = import(testfiles::writeBytes(path("quoted.csv"), data), threads, 16);
        QCOMPARE(got.result, int(LoadResult::Loaded));
        QByteArray expected("id;name;code\r\n0;\"kept as; read\";x\r\n");
        for (int i = 0; i < 40; ++i)
            expected += "x;y;" + QByteArray::number(i) + "\r\n\"p;q\"; r ;\"s\"\"t\"\r\n";
        QCOMPARE(got.saved, expected);
    }

    void utf16_data()
    {
        QTest::addColumn<bool>("bigEndian");
        QTest::addColumn<QByteArray>("table");    // the table's encoding
        QTest::addColumn<QString>("text");        // the file's text
        QTest::addColumn<QByteArrayList>("last"); // the last record's bytes; empty: refused
        QTest::addColumn<QString>("message");
        const QString russian = QStringLiteral("a;b;c\r\nИван;\"Тверь;\r\nцентр\";5\r\nЯн;Омск;6\r\nЛи;Пекин;7\r\n");
        const QByteArrayList utf8Fields({"Ли", "Пекин", "7"});
        const QByteArrayList cp1251Fields({"\xcb\xe8", "\xcf\xe5\xea\xe8\xed", "7"});
        QTest::newRow("little endian into UTF-8") << false << QByteArray("UTF-8") << russian << utf8Fields << "3";
        QTest::newRow("big endian into UTF-8") << true << QByteArray("UTF-8") << russian << utf8Fields << "3";
        QTest::newRow("little endian into windows-1251")
            << false << QByteArray("windows-1251") << russian << cp1251Fields << "3";
        QTest::newRow("big endian into windows-1251")
            << true << QByteArray("windows-1251") << russian << cp1251Fields << "3";
        QTest::newRow("into a UTF-16 table") << true << QByteArray("UTF-16LE") << russian << utf8Fields << "3";
        QTest::newRow("a character windows-1251 cannot hold")
            << false << QByteArray("windows-1251") << russian + QStringLiteral("Jan;Łódź;6\r\n") << QByteArrayList()
            << QStringLiteral("Запись 4: символ «Ł» нельзя записать в кодировке windows-1251. Записи не добавлены.");
    }
    void utf16()
    {
        QFETCH(bool, bigEndian);
        QFETCH(QByteArray, table);
        QFETCH(QString, text);
        QFETCH(QByteArrayList, last);
        QFETCH(QString, message);
        ScriptedUi ui;
        CRowvexView view;
        installViewCommands(view);
        view.setEncoding(text::Encoding::fromName(table));
        view.createColumns({"a", "b", "c"});
        view.insertRecord(0, std::vector<std::string>({"1", "2", "3"}));
        const QString file = testfiles::writeBytes(path("wide.csv"), utf16Bytes(text, bigEndian));
        ImportCommands commands(view);
        const int r = commands.importFile(file);
        if (last.isEmpty()) {
            QCOMPARE(r, int(LoadResult::Refused));
            QCOMPARE(ui.messageTexts(), QStringList({message}));
            QCOMPARE(view.rowCount(), 1);
            return;
        }
        QCOMPARE(r, int(LoadResult::Loaded));
        QCOMPARE(ui.messageTexts(), QStringList({message + " Запись(и) добавлена"}));
        QCOMPARE(view.rowCount(), 4);
        QCOMPARE(recordsOf(view).last(), last);
        // The quoted line break came through the conversion whole.
        QCOMPARE(view.recordAt(1).field(1),
                 std::string_view(table == "windows-1251" ? "\xd2\xe2\xe5\xf0\xfc;\r\n\xf6\xe5\xed\xf2\xf0"
                                                          : "Тверь;\r\nцентр"));
    }

    // A worker refused memory: nothing of the import stays, the memory
    // message is shown and the table is as before, with no step to undo.
    void workerOutOfMemoryTakesTheImportBack()
    {
#if !defined(TABRIX_WRAPPED_MMAP)
        QSKIP("needs the link to route memory maps through the test (Linux)");
#else
        QByteArray data("id;name;code\n");
        for (int i = 0; i < 60000; ++i)
            data += "r" + QByteArray::number(i) + ';' + QByteArray(60, char('a' + i % 26)) + ";c\n";
        const QString file = testfiles::writeBytes(path("big.csv"), data);
        for (const int chunks : {0, 1, 2}) {
            ScriptedUi ui;
            CRowvexView view;
            installViewCommands(view);
            QCOMPARE(view.loadFile(tablePath), int(LoadResult::Loaded));
            const QByteArray before = saved(view);
            ImportCommands commands(view);
            commands.setReadSplit(4, 64 << 10);
            chunksLeft.store(chunks);
            const int r = commands.importFile(file);
            chunksLeft.store(-1);
            QCOMPARE(r, int(LoadResult::OutOfMemory));
            QCOMPARE(ui.messageTexts().size(), 1);
            QVERIFY2(ui.messageTexts()[0].startsWith(Strings::text(Strings::MemoryError)),
                     qPrintable(ui.messageTexts()[0]));
            QCOMPARE(view.rowCount(), 1);
            QCOMPARE(saved(view), before);
            QVERIFY(!view.undoStack().canUndo());
        }
#endif
    }
};

QTEST_MAIN(TestImport)
#include "tst_import.moc"
