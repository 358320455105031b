// Batch runs of the real program (tabrix --batch) as a user's script would
// start them: each step and output format, standard input and output, the
// answers to the program's questions, and the exit codes and messages of
// failures, with no display at all.

#include "support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Judges a separately started process by its exit code, its streams and the files it leaves. Most
// slots pass literal or table-driven arguments to run(), which fixes the environment, feeds
// standard input and gives back a Result; the slot then compares bytes. initTestCase writes one
// input table that later slots share, so no slot may save over it; those that overwrite their
// input make a copy first. All files lie in one temporary folder and some names are used again,
// which is why such an output is removed before the run.
struct Result {
    // Stays -1 when run() gives up, so a check for 0, 1 or 2 fails then too.
    int exitCode = -1;
    // Kept as raw bytes, because the tests compare encodings and line ends exactly.
    QByteArray out;
    QString err;
};

// The expected results below depend on these cells. Omsk and omsk differ only in case, and 100,
// 12.50 and 7 stand in another order as text than as numbers.
const QByteArray Table = "Name;City;Amount\r\n"
                         "Anna;Omsk;12.50\r\n"
                         "boris;Ufa;7\r\n"
                         "Clara;omsk;100\r\n"
                         "Dmitri;Perm;-3\r\n";

} // namespace

class TestBatch : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    // Path of the shared input, empty until initTestCase has written the file.
    QString in;

    // Only builds the name: neither the file nor a subfolder is created.
    QString path(const QString& name) const { return dir.filePath(name); }

    // Runs tabrix --batch ARGS without a display: no DISPLAY, no
    // WAYLAND_DISPLAY and no QT_QPA_PLATFORM (the run picks its platform).
    Result run(const QStringList& arguments, const QByteArray& input = QByteArray())
    {
        QProcess p;
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        // The inherited values have to go first: LC_ALL and LC_MESSAGES outrank LANG, and LANGUAGE
        // can choose other translations, so one left in place could undo the locale set below.
        for (const char* name :
             {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "LANG", "LANGUAGE", "LC_ALL", "LC_MESSAGES"})
            e.remove(QString::fromLatin1(name));
        // Several tests look for Russian message text, so the locale must not depend on the
        // machine.
        e.insert("LANG", "ru_RU.UTF-8");
        e.insert("XDG_CONFIG_HOME", dir.filePath("config"));
        e.insert("XDG_STATE_HOME", dir.filePath("state")); // recovery journals stay in the test's folder
        p.setProcessEnvironment(e);
        // The arguments go as a list with no shell between, so blanks, quotes, ^ and ; reach the
        // program as they stand.
        p.start(QStringLiteral(TABRIX_EXE), QStringList{"--batch"} + arguments);
        if (!p.waitForStarted(30000))
            return {};
        if (!input.isEmpty())
            p.write(input);
        // Gives the child its end of input once the buffered bytes are written; a run that reads
        // "-" would otherwise wait until the timeout.
        p.closeWriteChannel();
        // A crash is treated like a timeout, since the exit code means something only after a
        // normal exit. After a timeout the destructor of QProcess kills the child.
        if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit)
            return {};
        return {p.exitCode(), p.readAllStandardOutput(), QString::fromUtf8(p.readAllStandardError())};
    }

private slots:
    // Qt Test calls this once, before the first slot and its data function.
    void initTestCase()
    {
        testfiles::isolateSettings();
        in = testfiles::writeBytes(path("in.csv"), Table);
    }

    // Each step on its own, the result as a save writes it.
    void steps_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QByteArray>("expected");
        // As numbers the amounts fall 100, 12.50, 7, -3. The column is found although its title is
        // given in lower case.
        QTest::newRow("sort by number, reversed")
            << QStringList{"--sort", "amount:number:desc"}
            << QByteArray("Name;City;Amount\r\nClara;omsk;100\r\nAnna;Omsk;12.50\r\nboris;Ufa;7\r\nDmitri;Perm;-3\r\n");
        // Without case Omsk and omsk are equal, so the second key decides and Anna comes before
        // Clara. Column numbers start at 1, so #1 is Name.
        QTest::newRow("sort by two keys, the first caseless")
            << QStringList{"--sort", "City,#1:case"}
            << QByteArray("Name;City;Amount\r\nAnna;Omsk;12.50\r\nClara;omsk;100\r\nDmitri;Perm;-3\r\nboris;Ufa;7\r\n");
        // "om" finds both Omsk and omsk, because case counts only with --case. The header line is
        // written whatever the filter says.
        QTest::newRow("filter: what it lists is written")
            << QStringList{"--filter", "City=om"}
            << QByteArray("Name;City;Amount\r\nAnna;Omsk;12.50\r\nClara;omsk;100\r\n");
        QTest::newRow("filter, case and anywhere") << QStringList{"--filter", "City=Om", "--anywhere", "--case"}
                                                   << QByteArray("Name;City;Amount\r\nAnna;Omsk;12.50\r\n");
        // The class has lower-case letters only, yet Anna and Clara pass too, as case is ignored
        // here as well.
        QTest::newRow("filter by a regular expression")
            << QStringList{"--filter", "Name=^[a-c]", "--regex"}
            << QByteArray("Name;City;Amount\r\nAnna;Omsk;12.50\r\nboris;Ufa;7\r\nClara;omsk;100\r\n");
        // The m in Dmitri stays, because only City is searched. Perm becomes PerM without
        // --anywhere: a replacement works inside the field.
        QTest::newRow("replace in one column")
            << QStringList{"--replace", "m", "M", "--column", "City"}
            << QByteArray("Name;City;Amount\r\nAnna;OMsk;12.50\r\nboris;Ufa;7\r\nClara;oMsk;100\r\nDmitri;PerM;-3\r\n");
        // Group 1 is the first letter and group 2 the rest, so boris becomes orisb.
        QTest::newRow("replace with groups")
            << QStringList{"--replace", "^(.)(.*)$", "\\2\\1", "--column", "#1", "--regex"}
            << QByteArray("Name;City;Amount\r\nnnaA;Omsk;12.50\r\norisb;Ufa;7\r\nlaraC;omsk;100\r\nmitriD;Perm;-3\r\n");
        // 12.50 and 100 pass the first condition. 7 does not, but its record passes by the name
        // boris, and Dmitri fails both.
        QTest::newRow("report: its matches")
            << QStringList{"--report", "Amount > 10 number or Name = \"boris\" case"}
            << QByteArray("Name;City;Amount\r\nAnna;Omsk;12.50\r\nboris;Ufa;7\r\nClara;omsk;100\r\n");
        // No match is not a failure: the header is written and the exit code is 0.
        QTest::newRow("report by a regular expression, no match")
            << QStringList{"--report", "City ~ ^x"} << QByteArray("Name;City;Amount\r\n");
        QTest::newRow("columns chosen and ordered")
            << QStringList{"--columns", "Amount,name"}
            << QByteArray("Amount;Name\r\n12.50;Anna\r\n7;boris\r\n100;Clara\r\n-3;Dmitri\r\n");
        // The sort needs Amount, which --columns then drops, so running the steps in another order
        // would break this row.
        QTest::newRow("steps in order") << QStringList{"--filter",      "City=om",   "--sort",
                                                       "Amount:number", "--columns", "Name"}
                                        << QByteArray("Name\r\nAnna\r\nClara\r\n");
        // The fields hold neither a comma nor a quote, so they are written bare although a quote
        // character is set.
        QTest::newRow("out separators") << QStringList{"--out-delimiter", ",", "--out-quote", "\"", "--columns", "City"}
                                        << QByteArray("City\r\nOmsk\r\nUfa\r\nomsk\r\nPerm\r\n");
    }
    void steps()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, expected);
        const QString out = path("out.csv");
        // The rows share one output name; a file left by an earlier row must not pass for this
        // one's result.
        QFile::remove(out);
        const Result r = run(QStringList{in} + arguments + QStringList{"-o", out});
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        QCOMPARE(testfiles::readBytes(out), expected);
        QCOMPARE(testfiles::readBytes(in), Table); // the input stays as it was
    }

    // The format follows OUT's extension or --format.
    void formats_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("extra");
        QTest::addColumn<QByteArray>("begins");
        // Columns are padded with blanks: Name takes seven places, the six letters of Dmitri and
        // one more.
        QTest::newRow("txt") << "o.txt" << QStringList() << QByteArray("Name   City Amount\r\nAnna   Omsk 12.50 ");
        QTest::newRow("html") << "o.html" << QStringList() << QByteArray("<HTML>");
        QTest::newRow("xml") << "o.xml" << QStringList() << QByteArray("<?xml version=\"1.0\"");
        QTest::newRow("xls") << "o.xls" << QStringList() << QByteArray::fromHex("09000400");
        QTest::newRow("xlsx") << "o.xlsx" << QStringList() << QByteArray("PK\x03\x04");
        // The next row shows that .dat alone gives CSV, so the XML here comes from --format.
        QTest::newRow("--format over the extension")
            << "o.dat" << QStringList{"--format", "xml"} << QByteArray("<?xml");
        QTest::newRow("unknown extension: csv") << "o.dat" << QStringList() << QByteArray("Name;City;Amount\r\n");
    }
    void formats()
    {
        QFETCH(QString, name);
        QFETCH(QStringList, extra);
        QFETCH(QByteArray, begins);
        const Result r = run(QStringList{in, "-o", path(name)} + extra);
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        const QByteArray bytes = testfiles::readBytes(path(name));
        // The message shows at most 40 bytes, and binary output is cut at its first zero byte.
        QVERIFY2(bytes.startsWith(begins), bytes.left(40).constData());
    }

    // "-" stands for standard input in the input's place and for standard output after -o. The
    // first run compares that stream whole, so a stray line of progress text there would fail it.
    void standardInputAndOutput()
    {
        // Ignoring case, the names are already in order, so the output equals the input. A sort by
        // case would put boris last.
        Result r = run({"-", "--sort", "Name", "-o", "-"}, Table);
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        QCOMPARE(r.out, QByteArray("Name;City;Amount\r\nAnna;Omsk;12.50\r\nboris;Ufa;7\r\nClara;omsk;100\r\n"
                                   "Dmitri;Perm;-3\r\n"));
        // Standard output has no extension to go by, so the format has to be named.
        r = run({"-", "--columns", "Name", "-o", "-", "--format", "xml"}, Table);
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        QVERIFY(r.out.startsWith("<?xml"));
        QVERIFY(r.out.contains("<Name>Dmitri</Name>"));
    }

    // A windows-1251 file read as one and written in UTF-8.
    void encodings()
    {
        const QString cp = testfiles::writeBytes(path("cp.csv"), "\xc8\xec\xff;\xc3\xee\xf0\xee\xe4\r\n"
                                                                 "\xc0\xed\xed\xe0;\xce\xec\xf1\xea\r\n");
        // The filter is typed in lower case while the field begins with a capital, so the letters
        // must also be folded in the single-byte encoding.
        const Result r =
            run({cp, "--encoding", "WINDOWS-1251", "--filter", "Город=омск", "--out-encoding", "UTF-8", "-o", "-"});
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        QCOMPARE(QString::fromUtf8(r.out), QString("Имя;Город\r\nАнна;Омск\r\n"));
    }

    // A delimiter given, the quote found out (and the other way round).
    void separatorsGivenAndFound()
    {
        const QString comma = testfiles::writeBytes(path("comma-in.csv"), "A,B\r\n\"x,y\",z\r\n\"p\",q\r\n");
        Result r = run({comma, "--delimiter", ",", "--columns", "B,A", "-o", "-"});
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        // Quotes are written only where needed: x,y holds the delimiter and keeps them, p loses
        // them.
        QCOMPARE(r.out, QByteArray("B,A\r\nz,\"x,y\"\r\nq,p\r\n"));
        // Read without quotes, the first record splits at both commas into "x, then y", then z. B
        // is therefore y" and the z follows it.
        r = run({comma, "--quote", "none", "--delimiter", ",", "--columns", "B", "-o", "-", "--yes"});
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        // Unquoted, the first record has a field more, kept after its last column.
        QCOMPARE(r.out, QByteArray("B\r\ny\",z\r\nq\r\n"));
    }

    // The program's questions: No stops the job (exit 1, the question on
    // standard error, nothing written); --yes answers them Yes.
    void questions()
    {
        // The filtered save over the input asks first (and then saves every record).
        const QString own = testfiles::writeBytes(path("own.csv"), Table);
        Result r = run({own, "--filter", "City=Omsk", "--replace", "Anna", "Ann", "-o", own});
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.err.contains("ВНИМАНИЕ! Фильтр активирован."), qPrintable(r.err));
        QCOMPARE(testfiles::readBytes(own), Table);
        r = run({own, "--filter", "City=Omsk", "--replace", "Anna", "Ann", "-o", own, "--yes"});
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        // All four records are there, also those the filter hid. The copy is needed because
        // replace() changes the array it is called on and Table is const.
        QCOMPARE(testfiles::readBytes(own), QByteArray(Table).replace("Anna", "Ann"));

        // A field holding the delimiter when no quote character is set.
        const QString out = path("comma.csv");
        // The check after the refused run is that no file exists, so an old one must go first.
        QFile::remove(out);
        r = run({in, "--replace", "Omsk", "Om,sk", "--out-delimiter", ",", "-o", out});
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.err.contains("разделитель данных «,»"), qPrintable(r.err));
        QVERIFY(!QFile::exists(out));
        r = run({in, "--replace", "Omsk", "Om,sk", "--out-delimiter", ",", "-o", out, "--yes"});
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        // The field goes out bare, so this record now reads as four fields instead of three.
        QVERIFY(testfiles::readBytes(out).contains("Anna,Om,sk,12.50"));
    }

    // A run without a window leaves the user's settings as they were (a
    // save notes whether the window was maximized), and keeps no recovery
    // journal even while it runs: a killed run leaves nothing to offer.
    void leavesNoTrace()
    {
        // The folder must exist before the file is written. run() points XDG_CONFIG_HOME at
        // "config".
        QDir().mkpath(path("config/Vandrel"));
        const QString conf = testfiles::writeBytes(path("config/Vandrel/Tabrix.conf"), "[Settings]\nMaximized=1\n");
        const QString own = testfiles::writeBytes(path("kept.csv"), Table);
        // One pass saves to another file and the next over the input itself.
        for (const QString& out : {path("other.csv"), own}) {
            const Result r = run({own, "--sort", "City", "-o", out});
            QVERIFY2(r.exitCode == 0, qPrintable(r.err));
            QVERIFY2(testfiles::readBytes(conf).contains("Maximized=1"), testfiles::readBytes(conf).constData());
        }
        QVERIFY(run({own, "--replace", "Anna", "Ann", "-o", path("replaced.csv")}).exitCode == 0);
        // All runs share this state folder, so a journal left by an earlier slot fails the check
        // too.
        QVERIFY(!QDir(path("state/tabrix")).exists());
    }

    // IN and OUT are placeholders that failures() replaces with real paths. Exit code 1 means that
    // the job failed, 2 that the arguments were wrong.
    void failures_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("says");
        QTest::newRow("missing file") << QStringList{"/nonexistent/in.csv", "-o", "x.csv"} << 1
                                      << "/nonexistent/in.csv";
        QTest::newRow("unknown column") << QStringList{"IN", "--sort", "Zip", "-o", "OUT"} << 1
                                        << "Колонка «Zip» не найдена.";
        // The table has three columns, so #4 is the first number out of range.
        QTest::newRow("unknown column number")
            << QStringList{"IN", "--columns", "#4", "-o", "OUT"} << 1 << "Колонка «#4» не найдена.";
        QTest::newRow("bad pattern") << QStringList{"IN", "--filter", "Name=a(", "--regex", "-o", "OUT"} << 1
                                     << "регулярном выражении";
        // The ~ operator takes a regular expression by itself, without --regex.
        QTest::newRow("bad pattern in the report")
            << QStringList{"IN", "--report", "Name ~ [", "-o", "OUT"} << 1 << "регулярном выражении";
        QTest::newRow("usage") << QStringList{"IN", "--sort"} << 2 << "Параметру --sort нужно значение.";
    }
    void failures()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QString, says);
        const QString out = path("failed.csv");
        QFile::remove(out);
        // The anchors limit the change to an argument that is exactly IN; a longer text with these
        // letters stays.
        arguments.replaceInStrings(QRegularExpression("^IN$"), in);
        arguments.replaceInStrings(QRegularExpression("^OUT$"), out);
        const Result r = run(arguments);
        QCOMPARE(r.exitCode, exitCode);
        QVERIFY2(r.err.contains(says), qPrintable(r.err));
        QVERIFY(!QFile::exists(out));
    }

    // The usage text tells of the batch run.
    void helpNamesBatch()
    {
        QProcess p;
        // Started directly, because run() would put --batch in front. waitForFinished also returns
        // false when the program could not start.
        p.start(QStringLiteral(TABRIX_EXE), {"--help"});
        QVERIFY(p.waitForFinished(30000));
        QVERIFY(QString::fromUtf8(p.readAllStandardOutput()).contains("--batch"));
    }
};

// The class is declared in a .cpp file, so the .moc below must be included to bring in its
// meta-object code.
QTEST_MAIN(TestBatch)
#include "tst_batch.moc"
