// Loading CSV files into a view: header cells, records, result codes and
// messages, hostile input, and the progress window loading shows.

#include "support/ScriptedUi.h"
#include "support/TestFiles.h"

#include "base/CProgressDlg.h"
#include "base/FrameSettings.h"
#include "document/CRowvexDoc.h"
#include "res/Strings.h"
#include "table/CRowvexHeader.h"
#include "table/CRowvexView.h"
#include "table/CsvCodec.h"
#include "table/EncodingDetect.h"
#include "table/LineReader.h"
#include "table/LoadResult.h"
#include "table/RecordModel.h"

#include <QBuffer>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QTest>
#include <QAbstractButton>
#include <cerrno>
#include <cstring>
#include <random>
#ifdef Q_OS_UNIX
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

QByteArray repeat(char c, int n)
{
    return QByteArray(n, c);
}

// The length is passed along so that a NUL byte inside the array stays in the string; built from
// the pointer alone, the string would end at the first NUL.
std::string str(const QByteArray& b)
{
    return std::string(b.constData(), std::size_t(b.size()));
}

} // namespace

// Qt Test calls init() before each test function, and again for each row of its data, with
// cleanup() after it. The scripted answers and the program's settings therefore start afresh,
// while the directory is shared by the whole run and keeps the files of earlier tests.
class TestLoading : public QObject {
    Q_OBJECT

private:
    QTemporaryDir dir;
    // The views are not handed this object, yet their messages and questions turn up in it, so it
    // has to exist before a test's first load. init() creates it and cleanup() deletes it.
    ScriptedUi* ui = nullptr;

    // Tests that don't pass a name share t.csv, so a second call in the same test writes over the
    // file of the first. The returned path is also what the tests expect to find in messages.
    QString write(const QByteArray& bytes, const QString& name = QStringLiteral("t.csv"))
    {
        const QString path = dir.filePath(name);
        return testfiles::writeBytes(path, bytes);
    }

    // Latin-1 turns each byte into one character and the size is passed along, so NUL bytes and
    // broken UTF-8 come through unchanged. A Cyrillic letter would show here as two characters.
    QString field(const CRowvexView& v, int row, int column)
    {
        const std::string_view f = v.recordAt(row).field(std::size_t(column));
        return QString::fromLatin1(f.data(), qsizetype(f.size()));
    }

    // Runs the view's own writer into memory, which lets a test compare the result byte for byte
    // with the file it loaded.
    QByteArray saved(CRowvexView& v)
    {
        QBuffer b;
        b.open(QIODevice::WriteOnly);
        v.writeFile(b);
        return b.data();
    }

private slots:
    void init()
    {
        ui = new ScriptedUi;
        // The settings are shared by the whole process. Without this reset a quote character or a
        // switched-off format detection set by one test would carry over into the next.
        FrameSettings::current() = FrameSettings();
    }
    // The checks leave a test function at the first failure, so the deletion stands here, where it
    // runs after a failed test as well.
    void cleanup()
    {
        delete ui;
        ui = nullptr;
    }

    // A header cell reads title:width:key:type. "Name:120:1:-3" gives width 120 and makes the
    // column the first sort key with type 3, the minus sign meaning reversed; "Date:80:2:4" is the
    // second key with type 4. City names no key, so the third one stays at -1.
    void workedExample()
    {
        const QString path = write("Name:120:1:-3;City:95;Date:80:2:4\r\nSmith;Rome;01-02-2003\r\nBrown;Milan\r\n");
        CRowvexView view;
        CRowvexDoc doc;
        doc.attach(nullptr, &view);
        // Set before the load so that the last check of the test means something: the load itself
        // has to clear the flag.
        doc.setModified(true);

        QCOMPARE(view.loadFile(path), LoadResult::Loaded);
        QVERIFY(ui->messages.isEmpty());
        QCOMPARE(view.columnCount(), 3);
        QCOMPARE(view.columnTitle(0), std::string("Name"));
        QCOMPARE(view.columnTitle(1), std::string("City"));
        QCOMPARE(view.columnTitle(2), std::string("Date"));
        QCOMPARE(view.columnWidthAt(0), 120);
        QCOMPARE(view.columnWidthAt(1), 95);
        QCOMPARE(view.columnWidthAt(2), 80);
        QCOMPARE(view.sortKeys().column[0], 0);
        QCOMPARE(int(view.sortKeys().type[0]), 3);
        QVERIFY(view.sortKeys().reversed);
        QCOMPARE(view.sortKeys().column[1], 2);
        QCOMPARE(int(view.sortKeys().type[1]), 4);
        QCOMPARE(view.sortKeys().column[2], -1);
        // The file's order, not sorted by the keys.
        QCOMPARE(view.rowCount(), 2);
        QCOMPARE(field(view, 0, 0), QStringLiteral("Smith"));
        QCOMPARE(field(view, 0, 1), QStringLiteral("Rome"));
        QCOMPARE(field(view, 0, 2), QStringLiteral("01-02-2003"));
        QCOMPARE(field(view, 1, 0), QStringLiteral("Brown"));
        QCOMPARE(field(view, 1, 1), QStringLiteral("Milan"));
        // "Brown;Milan" has two fields for three columns; the missing one reads as empty.
        QCOMPARE(field(view, 1, 2), QString());
        QCOMPARE(view.selectedRows(), std::vector<int>{0});
        QCOMPARE(view.focusedRow(), 0);
        QVERIFY(view.isTableLoaded());
        QVERIFY(!doc.isModified());
    }

    // A file without stored widths opens with its columns as wide as their
    // data on the first 1,000 records, at most half the window; the title's
    // width when that is wider or the preference is off; stored widths win.
    void widthsOnOpening_data()
    {
        QTest::addColumn<int>("widthByData");
        QTest::newRow("by data") << 1;
        QTest::newRow("preference off") << 0;
    }

    void widthsOnOpening()
    {
        QFETCH(int, widthByData);
        FrameSettings::current().widthByData = widthByData;
        // Column 0: its 1,000th record is the widest it measures, the 1,001st is not looked at.
        QByteArray bytes = "A;Long title of a short column;C\r\n";
        // Record 1,000 holds a ten-character date and record 1,001 a longer text, one on each side
        // of the measuring limit. Record 2 puts 300 wide letters in the third column, enough to
        // run into the cap of half the window.
        for (int i = 1; i <= 1001; ++i) {
            const QByteArray first = i == 1000 ? "01.01.2024" : i == 1001 ? "01.01.2024 12:00:00 and more" : "7";
            bytes += first + ";x;" + (i == 2 ? repeat('W', 300) : QByteArray("c")) + "\r\n";
        }
        const QString path = write(bytes);
        CRowvexView view;
        // The size has to be set before the load, because the widths are worked out in it: half of
        // 600 gives the 300 expected for the third column.
        view.resize(600, 400);
        QCOMPARE(view.loadFile(path), LoadResult::Loaded);
        const QFontMetrics metrics(view.font());
        const int titleA = view.titleWidth(QStringLiteral("A"));
        const int titleB = view.titleWidth(QStringLiteral("Long title of a short column"));
        const int titleC = view.titleWidth(QStringLiteral("C"));
        if (widthByData == 0) {
            QCOMPARE(view.columnWidthAt(0), titleA);
            QCOMPARE(view.columnWidthAt(1), titleB);
            QCOMPARE(view.columnWidthAt(2), titleC);
            return;
        }
        const int shown = view.columnWidthAt(0);
        // The view adds some space of its own around the text, so the width is held between two
        // bounds: above the bare text of record 1,000 and below that of record 1,001.
        QVERIFY2(shown > metrics.horizontalAdvance(QStringLiteral("01.01.2024")), qPrintable(QString::number(shown)));
        QVERIFY(shown < metrics.horizontalAdvance(QStringLiteral("01.01.2024 12:00:00 and more")));
        QVERIFY(shown > titleA);
        QCOMPARE(view.columnWidthAt(1), titleB);
        QCOMPARE(view.columnWidthAt(2), 300); // half the window
    }

    void storedWidthsWin()
    {
        // Two hundred wide letters ask for far more than 50 or 60 pixels, so these widths can only
        // come from the header.
        const QString path = write("A:50;B:60\r\n" + repeat('W', 200) + ";" + repeat('W', 200) + "\r\n");
        CRowvexView view;
        view.resize(600, 400);
        QCOMPARE(view.loadFile(path), LoadResult::Loaded);
        QCOMPARE(view.columnWidthAt(0), 50);
        QCOMPARE(view.columnWidthAt(1), 60);
    }

    void resultCodes_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("result");
        QTest::addColumn<int>("columns");
        QTest::addColumn<int>("rows");
        QTest::addColumn<QString>("message"); // %1 is the path

        // The titles run from C0 to C16383, which makes 16,384 columns, the most that loads. The
        // row after it appends C16384 and so goes one over.
        QByteArray widest = "C0";
        for (int i = 1; i < 16384; ++i)
            widest += ";C" + QByteArray::number(i);
        QTest::newRow("empty file") << QByteArray() << int(LoadResult::EmptyFile) << 0 << 0 << QStringLiteral("Файл %1 : Пустой файл!");
        // A blank line before the header is passed over: A;B becomes the header and one record is
        // left. A blank line after the header is a record instead, as recordFields() shows.
        QTest::newRow("empty first line") << QByteArray("\r\nA;B\r\n1;2\r\n") << int(LoadResult::Loaded) << 2 << 1 << QString();
        QTest::newRow("only blank lines") << QByteArray("\r\n\n") << int(LoadResult::EmptyFile) << 0 << 0
                                          << QStringLiteral("Файл %1 : Пустой файл!");
        QTest::newRow("header only") << QByteArray("A;B\r\n") << int(LoadResult::Loaded) << 2 << 0 << QString();
        QTest::newRow("16384 columns") << widest + "\r\nx\r\n" << int(LoadResult::Loaded) << 16384 << 1 << QString();
        QTest::newRow("16385 columns") << widest + ";C16384\r\nx\r\n" << int(LoadResult::TooManyColumns) << 0 << 0
                                       << QStringLiteral("%1  :  Слишком много колонок! (16385, max. 16384)");
        // 1 << 20 is 1,048,576 delimiters, hence 1,048,577 columns. The message has to name that
        // number, so the counting goes on past the limit of 16,384.
        QTest::newRow("many delimiters") << repeat(';', 1 << 20) + "x" << int(LoadResult::TooManyColumns) << 0 << 0
                                         << QStringLiteral("%1  :  Слишком много колонок! (1048577, max. 16384)");
        QTest::newRow("no line end at all") << QByteArray("A;B") << int(LoadResult::Loaded) << 2 << 0 << QString();
    }

    void resultCodes()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, result);
        QFETCH(int, columns);
        QFETCH(int, rows);
        QFETCH(QString, message);
        const QString path = write(bytes);
        CRowvexView view;

        QCOMPARE(view.loadFile(path), result);
        QCOMPARE(view.columnCount(), columns);
        QCOMPARE(view.rowCount(), rows);
        // Result codes above 0 mean that a table is there; the expected flag is derived from that
        // sign instead of being listed for each row.
        QCOMPARE(view.isTableLoaded(), result > 0);
        // Without records there is no focused row, and that holds for a file with just a header
        // too, although it counts as loaded.
        if (rows == 0)
            QCOMPARE(view.focusedRow(), -1);
        if (message.isEmpty()) {
            QVERIFY2(ui->messages.isEmpty(), qPrintable(ui->messageTexts().join(u'|')));
        } else {
            QCOMPARE(ui->messages.size(), 1);
            QCOMPARE(ui->messages[0].text, message.arg(path));
            QCOMPARE(ui->messages[0].caption, QStringLiteral("Tabrix"));
            QCOMPARE(ui->messages[0].buttons, Ui::Ok);
        }
    }

    void headerCells()
    {
        // Empty title, width 5 (too small, ignored) and 11, two first keys
        // (the later wins), a type whose magnitude is out of range.
        const QString path = write("A:5:1:3;:30;C:11;D:0:1:-4;E:0:2:9\r\n");
        CRowvexView view;
        QCOMPARE(view.loadFile(path), LoadResult::Loaded);
        QCOMPARE(view.columnCount(), 5);
        QCOMPARE(view.columnTitle(1), std::string());
        QCOMPARE(view.columnWidthAt(1), 30);
        // Width 5 is refused and there is no record to measure, so the column falls back to the
        // width of its title.
        QCOMPARE(view.columnWidthAt(0), view.titleWidth(std::string_view("A")));
        QCOMPARE(view.columnWidthAt(2), 11);
        // Cell A asks for the first key with type 3, then D asks for it with "1:-4". D is read
        // later and replaces it: column 3, type 4, reversed by the minus sign.
        QCOMPARE(view.sortKeys().column[0], 3);
        QCOMPARE(int(view.sortKeys().type[0]), 4);
        QVERIFY(view.sortKeys().reversed);
        QCOMPARE(view.sortKeys().column[1], 4);
        QCOMPARE(int(view.sortKeys().type[1]), 1); // reset to General, 9 ignored
    }

    void headerResetsKeyTypes()
    {
        // Types left by an earlier table do not survive the next header.
        CRowvexView view;
        SortKeys earlier;
        // The header loaded next names just the first key, with type 0. Key one shows that a type
        // of 0 becomes 1, the other two that keys the header doesn't mention are reset to 1 as
        // well.
        earlier.type[0] = earlier.type[1] = earlier.type[2] = 5;
        view.setSortKeys(earlier);
        QCOMPARE(view.loadFile(write("A:0:1:0;B:0\r\n")), LoadResult::Loaded);
        QCOMPARE(view.sortKeys().column[0], 0);
        QCOMPARE(int(view.sortKeys().type[0]), 1);
        QCOMPARE(int(view.sortKeys().type[1]), 1);
        QCOMPARE(int(view.sortKeys().type[2]), 1);
    }

    void longTitles()
    {
        // Kept whole and without a word; the view shows at most 254 bytes
        // of a title, never half a character.
        const QByteArray t300 = repeat('c', 300);
        const QByteArray letters = QString(200, QChar(u'ж')).toUtf8(); // 400 bytes
        CRowvexView view;
        // The third title is an x followed by 127 two-byte letters, 255 bytes in all. That is one
        // byte over what the view shows, and the odd start moves the cut into the middle of a
        // letter.
        const QByteArray file = t300 + ";" + letters + ";x" + letters.left(254) + "\r\n";
        QCOMPARE(view.loadFile(write(file)), LoadResult::Loaded);
        QVERIFY2(ui->messages.isEmpty(), qPrintable(ui->messageTexts().join(u'|')));
        QCOMPARE(view.recordModel()->title(0), str(t300));
        QCOMPARE(view.recordModel()->title(1), str(letters));
        QCOMPARE(view.recordModel()->title(2).size(), std::size_t(255));
        // 254 is even, so with two-byte letters the cut falls between two of them and 127 letters
        // remain.
        QCOMPARE(view.columnTitle(1), letters.left(254).toStdString());
        // After the x a cut at 254 bytes would leave half of the last letter. The whole letter is
        // dropped instead, which leaves 1 + 252 = 253 bytes.
        QCOMPARE(view.columnTitle(2), "x" + letters.left(252).toStdString());
        QCOMPARE(view.recordModel()->headerData(0, Qt::Horizontal).toString(), QString::fromLatin1(t300.left(254)));
        // Saving writes the stored titles, not the shortened ones the view displays, and adds no
        // widths to a header that came without them.
        QCOMPARE(saved(view), file);
        // With widths every cell has one, and the titles stay whole.
        CRowvexView widths;
        QCOMPARE(widths.loadFile(write(t300 + ":120;" + letters + ":90\r\n")), LoadResult::Loaded);
        QCOMPARE(widths.recordModel()->title(0), str(t300));
        QCOMPARE(widths.recordModel()->title(1), str(letters));
        QCOMPARE(widths.columnWidthAt(0), 120);
    }

    void recordFields_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<char>("quote");
        QTest::addColumn<QStringList>("rows"); // fields joined by '|'

        // With two columns the splitting stops at the last one, which takes the rest of the line:
        // "1;2;3" becomes "1" and "2;3". A surplus field is thus kept and not dropped.
        QTest::newRow("surplus and missing") << QByteArray("A;B\r\n1;2;3\r\n1\r\n") << char(0)
                                             << QStringList{"1|2;3", "1|"};
        // Between the quotes a delimiter is plain text and a doubled quote stands for one, so
        // 'x;y''' reads as x;y'.
        QTest::newRow("quoted") << QByteArray("A;B\r\n'x;y''';z\r\n") << '\''
                                << QStringList{"x;y'|z"};
        QTest::newRow("LF ends") << QByteArray("A;B\n1;2\n3;4") << char(0) << QStringList{"1|2", "3|4"};
        QTest::newRow("lone CR ends a line") << QByteArray("A;B\r\n1\r2;3\r\n") << char(0) << QStringList{"1|", "2|3"};
        QTest::newRow("empty record line") << QByteArray("A;B\r\n\r\n5;6\r\n") << char(0)
                                           << QStringList{"|", "5|6"};
        // The lengths 12 and 5 are given because both literals hold NUL bytes, at which a length
        // worked out from the text would stop.
        QTest::newRow("NUL bytes") << QByteArray("A;B\r\nx\0y;\0\r\n", 12) << char(0)
                                   << QStringList{QString::fromLatin1("x\0y|\0", 5)};
    }

    void recordFields()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(char, quote);
        QFETCH(QStringList, rows);
        FrameSettings::current().delimiters.quote = quote;
        CRowvexView view;
        // A NUL byte makes the file look binary: the question comes first.
        const bool binary = bytes.contains('\0');
        // Queued for each row, though just the one with NUL bytes is asked the question; the count
        // of messages below checks that the others are not.
        ui->queueAnswer(Ui::AnswerYes);
        QCOMPARE(view.loadFile(write(bytes)), LoadResult::Loaded);
        QCOMPARE(ui->messages.size(), binary ? 1 : 0);
        // Drops the question already counted, so that the last check sees only what reading the
        // fields back might report.
        ui->clear();
        QStringList got;
        for (int r = 0; r < view.rowCount(); ++r) {
            QStringList fs;
            for (int c = 0; c < view.columnCount(); ++c)
                fs << field(view, r, c);
            got << fs.join(u'|');
        }
        QCOMPARE(got, rows);
        QVERIFY(ui->messages.isEmpty());
    }

    // With quoting on, records come from runs of lines split in one scan,
    // quoted line breaks joined in it; a record whose quote runs past a run
    // or the joining bounds is read line by line. Whatever the path, the
    // records are those the line reader and the record splitter give.
    void quotedRecordsMatchTheLineReader()
    {
        // A fixed seed and plain remainders of the generator's output give the same file on each
        // run and platform, so a record number in a failure can be found again.
        std::mt19937 rng(140);
        const char* const pieces[] = {"a", "bcd", ";", "\"", "\"\"", "\r\n", "\n", "\r", " ", "x\"y", "\xd0\x96"};
        const auto piece = [&] { return std::string(pieces[rng() % std::size(pieces)]); };
        std::string file = "A;B;C\r\n";
        for (int r = 0; r < 30000; ++r) {
            std::string line;
            // One to five fields meet a table of three columns, so short records and records with
            // surplus fields both occur.
            const std::size_t fields = 1 + rng() % 5;
            for (std::size_t f = 0; f < fields; ++f) {
                std::string text;
                // One record in 500 gets up to 3,999 pieces per field, the others up to 5. The
                // long ones spread over many lines and make it likely that a quoted field crosses
                // the end of a run.
                for (std::size_t k = rng() % (r % 500 == 0 ? 4000 : 6); k > 0; --k)
                    text += piece();
                if (f > 0)
                    line += ';';
                if (rng() % 3 == 0) {
                    line += text; // as it comes, stray quotes and line ends too
                } else {
                    // A quoted field has its inner quotes doubled, so its text survives whole; the
                    // unquoted branch above writes the same kind of text raw and leaves the
                    // meaning to the parser.
                    line += '"';
                    for (char c : text)
                        line += c == '"' ? std::string("\"\"") : std::string(1, c);
                    line += '"';
                }
            }
            file += line + (rng() % 4 == 0 ? "\n" : "\r\n");
            if (r == 20000) {
                // Open past the joining bounds (10,000 lines, 1 MB): the lines are taken one by one.
                file += "1;\"never closed\n" + std::string(10005, '\n');
                // A closing line that opens no quote when it stands alone.
                file += "2;\"closes on line 10000" + std::string(9999, '\n') + "x\";y\n";
                file += "3;\"closes on line 10001" + std::string(10000, '\n') + "x\";y\n";
                // This one goes past the bound on size with three lines: its first line alone has
                // 1,100,000 bytes of text.
                file += "4;\"" + std::string(1100000, 'a') + "\nb\nx\";y\n";
            }
        }
        file += "last;\"open at the end";

        std::vector<std::vector<std::string>> expected;
        {
            // The expected records are made the slow way, one line at a time from memory with the
            // same delimiter and quote. The first line is the header and is read off before the
            // collecting starts.
            csv::MemorySource source(file);
            csv::LineReader reader(source);
            reader.setQuoting(';', '"');
            std::string_view line;
            QVERIFY(reader.nextLine(line));
            while (reader.nextLine(line))
                expected.push_back(csv::splitRecord(line, 3, ';', '"'));
        }
        // Guards the test itself: with a file of less than three runs of 256 KB, a change to the
        // generator could leave the run boundaries untested without a failure.
        QVERIFY(file.size() > 3 * (std::size_t(256) << 10)); // several runs

        FrameSettings::current().delimiters.quote = '"';
        // With detection on, the load might pick other separators from this random text than the
        // ones the expected records were split with.
        FrameSettings::current().detectFormat = 0;
        CRowvexView view;
        QCOMPARE(view.loadFile(write(QByteArray::fromStdString(file))), LoadResult::Loaded);
        QCOMPARE(view.rowCount(), int(expected.size()));
        for (int r = 0; r < view.rowCount(); ++r)
            if (view.recordAt(r).fields() != expected[std::size_t(r)])
                QFAIL(qPrintable(QStringLiteral("record %1").arg(r + 1)));
    }

    void headerQuoteNeverClosed_data()
    {
        QTest::addColumn<char>("quote");
        QTest::newRow("double quote") << '"';
        QTest::newRow("single quote") << '\'';
    }
    // A header line whose quote never closes is taken alone, with the
    // message; every line after it is a record, as the line reader gives it.
    void headerQuoteNeverClosed()
    {
        QFETCH(char, quote);
        FrameSettings::current().delimiters.quote = quote;
        FrameSettings::current().detectFormat = 0;
        CRowvexView view;
        const QByteArray q(1, quote);
        QCOMPARE(view.loadFile(write(q + "h1;h2\r\na;b\r\nc;d\r\ne\r\n")), LoadResult::Loaded);
        // The open quote swallows the semicolon, so "h1;h2" is one title and the table has one
        // column. That is also why the record "a;b" comes back below as a single field.
        QCOMPARE(view.columnCount(), 1);
        QCOMPARE(view.rowCount(), 3);
        QCOMPARE(field(view, 0, 0), QStringLiteral("a;b"));
        QCOMPARE(field(view, 2, 0), QStringLiteral("e"));
        QCOMPARE(ui->messages.size(), 1);
        QCOMPARE(ui->messages[0].text, Strings::format(Strings::text(Strings::QuoteNotClosed), {QStringLiteral("1")}));
    }

    void longFields()
    {
        // Every long field of the first such line is reported, later lines
        // are not; nothing is cut, and saving writes the fields whole.
        const QByteArray f300 = repeat('x', 300);
        const QByteArray g300 = repeat('y', 300);
        const QByteArray h256 = repeat('z', 256);
        // The first record has a field of 255 bytes, which passes without a message. The second
        // has 300 and 256, both reported, and the third has 300 again, which is no longer
        // reported.
        const QByteArray file = "A;B\r\nshort;" + repeat('s', 255) + "\r\n" + f300 + ";" + h256 + "\r\n" + g300
            + ";b\r\n";
        CRowvexView view;
        QCOMPARE(view.loadFile(write(file)), LoadResult::Loaded);
        const QString pattern = QStringLiteral("Строка %1 - Слишком много символов. Обрезать!\n\n%2");
        QCOMPARE(ui->messageTexts(), QStringList({pattern.arg(2).arg(QString::fromLatin1(f300)),
                                                  pattern.arg(2).arg(QString::fromLatin1(h256))}));
        QCOMPARE(view.recordAt(1).field(0).size(), std::size_t(300));
        QCOMPARE(view.recordAt(2).field(0).size(), std::size_t(300));
        QCOMPARE(saved(view), file);
    }

    void hugeLines()
    {
        // A 50 MB line as a title and as a field: loaded, the message shows
        // only the start of it.
        const int big = 50 << 20;
        {
            // The braces end this view's life before the second load, so that two tables of 50 MB
            // are not in memory together.
            CRowvexView view;
            QCOMPARE(view.loadFile(write(repeat('t', big))), LoadResult::Loaded);
            QVERIFY(ui->messages.isEmpty());
            QCOMPARE(view.recordModel()->title(0).size(), std::size_t(big));
            QCOMPARE(view.recordModel()->headerData(0, Qt::Horizontal).toString().size(), 254);
        }
        ui->clear();
        {
            CRowvexView view;
            QCOMPARE(view.loadFile(write("A\r\n" + repeat('f', big) + "\r\n")), LoadResult::Loaded);
            QCOMPARE(ui->messages.size(), 1);
            QVERIFY(ui->messages[0].text.size() < 1100);
            QCOMPARE(view.rowCount(), 1);
            QCOMPARE(view.recordAt(0).field(0).size(), std::size_t(big));
        }
    }

    void binaryFile()
    {
        // Random bytes load as whatever lines and fields they make; the rows
        // hold every byte of the lines they came from.
        std::mt19937 gen(1234);
        QByteArray bytes(1 << 18, '\0');
        for (char& c : bytes)
            c = char(gen() & 0xFF);
        // A readable header fixes the number of columns at three, whatever the random bytes behind
        // it contain.
        bytes.prepend("A;B;C\n");
        const QString path = write(bytes);
        {
            // Not loaded unless the user says so; No is the default.
            CRowvexView view;
            // No answer is queued here, so the load ends as if the question had been declined.
            QCOMPARE(view.loadFile(path), LoadResult::Refused);
            QCOMPARE(ui->messages.size(), 1);
            QCOMPARE(ui->messages[0].buttons, Ui::YesNo);
            QCOMPARE(ui->messages[0].defaultButton, Ui::AnswerNo);
            QVERIFY(ui->messages[0].text.contains(path));
            QCOMPARE(view.columnCount(), 0);
        }
        ui->clear();
        CRowvexView view;
        ui->queueAnswer(Ui::AnswerYes);
        QCOMPARE(view.loadFile(path), LoadResult::Loaded);
        QCOMPARE(view.columnCount(), 3);
        // CR and LF each turn up about once in 256 random bytes, some 2,000 line ends in 262,144
        // bytes, so 100 rows is a wide margin.
        QVERIFY(view.rowCount() > 100);
        // Four leaves room for the question and for one long-field message per column of the first
        // line that has any.
        QVERIFY(ui->messages.size() <= 4);
    }

    void openFailures_data()
    {
        QTest::addColumn<QString>("what");
        QTest::newRow("missing") << QStringLiteral("missing");
        QTest::newRow("directory") << QStringLiteral("directory");
        QTest::newRow("unreadable") << QStringLiteral("unreadable");
        QTest::newRow("read error") << QStringLiteral("read error");
        QTest::newRow("endless device") << QStringLiteral("device");
        QTest::newRow("pipe") << QStringLiteral("pipe");
    }

    void openFailures()
    {
        QFETCH(QString, what);
        QString path;
        if (what == u"missing") {
            path = dir.filePath(QStringLiteral("gone.csv"));
        } else if (what == u"directory") {
            path = dir.filePath(QStringLiteral("folder.csv"));
            QVERIFY(QDir().mkpath(path));
        } else if (what == u"unreadable") {
            path = write("A\r\n1\r\n", QStringLiteral("locked.csv"));
            QFile::setPermissions(path, QFileDevice::WriteOwner);
            // Root can read a file whatever its permissions say. Trying it first tells whether
            // this case can be produced at all.
            QFile probe(path);
            if (probe.open(QIODevice::ReadOnly))
                QSKIP("running as root: file permissions do not stop reading");
        } else if (what == u"device") {
            path = QStringLiteral("/dev/zero");
            if (!QFile::exists(path))
                QSKIP("no /dev/zero on this system");
        } else if (what == u"pipe") {
#ifdef Q_OS_UNIX
            // Opening a pipe without a writer would wait forever.
            path = dir.filePath(QStringLiteral("pipe.csv"));
            // mkfifo() fails when the name is taken, so a leftover from an earlier row or run has
            // to go first.
            QFile::remove(path);
            if (::mkfifo(QFile::encodeName(path).constData(), 0600) != 0)
                QSKIP("cannot make a named pipe here");
#else
            QSKIP("no named pipes on this system");
#endif
        } else {
            // Opens, then fails at the first read.
            path = QStringLiteral("/proc/self/mem");
            if (!QFile::exists(path))
                QSKIP("no /proc/self/mem on this system");
        }
        CRowvexView view;
        view.createColumns({"keep"});
        QCOMPARE(view.loadFile(path), LoadResult::CannotRead);
        QCOMPARE(ui->messages.size(), 1);
        const auto& m = ui->messages[0];
        QVERIFY2(m.text.startsWith(path + QStringLiteral("\n\n")), qPrintable(m.text));
        // The reason after the blank line differs with the cause and the system, so the test asks
        // for some text there and doesn't compare it.
        QVERIFY(m.text.size() > path.size() + 2);
        QCOMPARE(m.caption, QStringLiteral("Ошибка"));
        QCOMPARE(m.icon, Ui::Warning);
        QCOMPARE(m.buttons, Ui::Ok);
        QVERIFY(!view.isTableLoaded());
    }

    void endlessFileOfSizeZero()
    {
        // An information file of the system: an ordinary file of size 0 that
        // gives data without end (here some 256 GB). Its reading stops at a
        // bound and fails like a device.
        const QString path = QStringLiteral("/proc/self/pagemap");
        QFile probe(path);
        if (!probe.open(QIODevice::ReadOnly) || probe.size() != 0)
            QSKIP("no endless information file here");
        probe.close();
        CRowvexView view;
        ui->queueAnswer(Ui::AnswerYes); // "not a text file: open anyway?"
        QCOMPARE(view.loadFile(path), LoadResult::CannotRead);
        QVERIFY(!ui->messages.isEmpty());
        // The question about a binary file may come before the error, so the last message is the
        // one to look at.
        QCOMPARE(ui->messages.last().text, path + QStringLiteral("\n\n") + QString::fromLocal8Bit(std::strerror(EOPNOTSUPP)));
        // Records read before the bound was reached are dropped again; a load that fails leaves no
        // half-filled table.
        QCOMPARE(view.rowCount(), 0);
        QVERIFY(!view.isTableLoaded());
    }

    void lineLongerThanMemory()
    {
        // A line that does not fit in memory ends the load with the memory
        // message and an empty table, not with the program: memory is capped
        // a little above what the process uses and the file holds one line
        // of 3 GB (sparse past its start: it takes no disk).
#if defined(__SANITIZE_ADDRESS__)
        QSKIP("the address sanitizer reserves more address space than the cap allows");
#elif !defined(Q_OS_LINUX)
        QSKIP("needs the address-space limit and /proc/self/statm");
#else
        // Text at the start, so the file is taken for a table.
        const QString path = write("A;B\r\n1;2\r\n" + QByteArray(100'000, 'x'), QStringLiteral("long.csv"));
        {
            // ReadWrite keeps the text just written, whereas WriteOnly would empty the file.
            // Growing it to 3 GB adds zero bytes and no line end, so the third line runs to the
            // end of the file.
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadWrite));
            QVERIFY(f.resize(3'000'000'000LL));
        }
        QFile statm(QStringLiteral("/proc/self/statm"));
        QVERIFY(statm.open(QIODevice::ReadOnly));
        const qint64 pages = statm.readAll().split(' ').value(0).toLongLong();
        QVERIFY(pages > 0);
        rlimit old {};
        QVERIFY(::getrlimit(RLIMIT_AS, &old) == 0);
        rlimit capped = old;
        // The cap is the present size plus 400 MB. With 50,000 pages of 4,096 bytes that is 204.8
        // + 400 = 604.8 million bytes, far less than the line needs. Only the soft limit is
        // lowered, which a process may raise again up to the hard one.
        capped.rlim_cur = rlim_t(pages * ::sysconf(_SC_PAGESIZE) + 400'000'000LL);
        if (old.rlim_max != RLIM_INFINITY && capped.rlim_cur > old.rlim_max)
            QSKIP("the hard address-space limit is lower than the test needs");

        CRowvexView view;
        QVERIFY(::setrlimit(RLIMIT_AS, &capped) == 0);
        // The result is kept and the old limit put back before anything is checked. A failed check
        // returns at once and would leave the cap in place for the tests that follow.
        const int r = view.loadFile(path);
        ::setrlimit(RLIMIT_AS, &old);

        QCOMPARE(r, LoadResult::OutOfMemory);
        // "1;2" is record 1, so the endless line is the second. The checks after this one show
        // that record 1 is discarded together with the columns.
        QCOMPARE(ui->messageTexts(), QStringList{"Ошибка памяти! Запись 2 не добавлена."});
        QCOMPARE(view.rowCount(), 0);
        QCOMPARE(view.columnCount(), 0);
        QVERIFY(!view.isTableLoaded());
#endif
    }

    void countOnlyHeaderAndAppend()
    {
        // The import path: the header only counted (sort cleared, columns
        // kept), records appended after the rows there, numbered on from them.
        CRowvexView view;
        QCOMPARE(view.loadFile(write("X:60:1:3;Y:40\r\na;b\r\nc;d\r\n")), LoadResult::Loaded);
        QCOMPARE(view.sortKeys().column[0], 0);

        const std::string more = "P:99:1:-5;Q;R\r\ne;f\r\n" + std::string(300, 'L') + ";g\r\n";
        csv::MemorySource source(more, 7);
        csv::LineReader reader(source);
        // The count returned is that of the source, 3, while the view stays at its own 2 columns.
        // The key in "P:99:1:-5" is not taken over either: the sort is merely cleared.
        QCOMPARE(view.readHeader(reader, false), 3);
        QCOMPARE(view.columnCount(), 2);
        QCOMPARE(view.columnTitle(0), std::string("X"));
        QCOMPARE(view.sortKeys().column[0], -1);
        QCOMPARE(int(view.sortKeys().type[0]), 1);
        QVERIFY(!view.sortKeys().reversed);
        // Goes on with the same reader, whose position is now behind the header. Without the
        // readHeader() call before it the header line would be appended as a record.
        QCOMPARE(view.readRecords(reader), LoadResult::Loaded);
        QCOMPARE(view.rowCount(), 4);
        QCOMPARE(field(view, 2, 0), QStringLiteral("e"));
        QCOMPARE(ui->messages.size(), 1);
        // The view held two records, e;f became the third and the long one the fourth, so the
        // number runs on from the rows already there.
        QVERIFY(ui->messages[0].text.startsWith(QStringLiteral("Строка 4 - ")));
    }

    void progressTenths_data()
    {
        QTest::addColumn<int>("total");
        QTest::addColumn<QList<int>>("advances");
        QTest::addColumn<QList<int>>("positions"); // after each advance
        // The bar moves in steps of a tenth of the total, here 95 / 10 = 9. The sums 10, 15, 19
        // and 28 contain 1, 1, 2 and 3 whole steps, which gives 9, 9, 18 and 27.
        QTest::newRow("95") << 95 << QList<int>{10, 5, 4, 9} << QList<int>{9, 9, 18, 27};
        // A tenth of 7 is 0 in whole numbers. The bar then stays at 0, even when the advances add
        // up to 8, until finish() sets the position to the total.
        QTest::newRow("below ten") << 7 << QList<int>{3, 5} << QList<int>{0, 0};
        QTest::newRow("zero") << 0 << QList<int>{1} << QList<int>{0};
    }

    void progressTenths()
    {
        QFETCH(int, total);
        QFETCH(QList<int>, advances);
        QFETCH(QList<int>, positions);
        QWidget owner;
        owner.setGeometry(100, 100, 600, 400);
        owner.show();
        CProgressDlg progress;
        progress.start(&owner, total);
        QDialog* w = progress.window();
        QVERIFY(w);
        QVERIFY(w->isVisible());
        QVERIFY(!w->isModal());
        QVERIFY(w->findChildren<QAbstractButton*>().isEmpty());
        // Half-pixel rounding and the window frame can shift the centre a little, hence the
        // tolerance of 2.
        const QPoint off = w->frameGeometry().center() - owner.frameGeometry().center();
        QVERIFY2(off.manhattanLength() <= 2, qPrintable(QStringLiteral("%1,%2").arg(off.x()).arg(off.y())));
        QCOMPARE(progress.bar()->maximum(), total);
        for (int i = 0; i < advances.size(); ++i) {
            progress.advance(advances[i]);
            QCOMPARE(progress.bar()->value(), positions[i]);
        }
        // The pointer turns null when the dialog is deleted, which is how the test sees that
        // finish() destroys the window and does not just hide it.
        QPointer<QDialog> gone(w);
        progress.finish();
        QCOMPARE(progress.position(), qint64(total));
        QVERIFY(gone.isNull());
    }
};

// The class with Q_OBJECT is defined in this source file, so its generated code has to be included
// after it; without that include the test would not link.
QTEST_MAIN(TestLoading)
#include "tst_loading.moc"
