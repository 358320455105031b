// Workbook export (.xlsx): the files are read back with Python's openpyxl
// cell by cell (numbers as numbers with their format, text as text, the
// title row bold, the sheet's name), from UTF-8 and windows-1251 tables, and
// the sheet's limits and a failed write.

#include "support/ScriptedUi.h"
#include "support/TestFiles.h"

#include "document/ViewCommands.h"

#include "output/CXlsxWriter.h"
#include "output/ExportCommands.h"
#include "output/ExportDriver.h"
#include "res/Strings.h"
#include "table/CRowvexView.h"
#include "table/RecordModel.h"
#include "table/TextCodec.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/resource.h>

using output::ExportFormat;

namespace {

// The system's interpreter: python3-openpyxl installs there, not into
// whatever other python3 comes first on the path.
QString python()
{
    // Falls back to a search of PATH where that file does not exist; the result is an empty string
    // if the search finds nothing either.
    return QFile::exists("/usr/bin/python3") ? QString("/usr/bin/python3") : QStandardPaths::findExecutable("python3");
}

// Every cell of the active sheet as [type, value, number format, bold], the
// sheet's title and the widths of its first columns.
const char* const dumpScript = R"(
import sys, json, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
ws = wb.active
rows = []
for row in ws.iter_rows():
    rows.append([[c.data_type, c.value, c.number_format, bool(c.font.b)] for c in row])
widths = [ws.column_dimensions[openpyxl.utils.get_column_letter(i)].width for i in range(1, ws.max_column + 1)]
print(json.dumps({"title": ws.title, "sheets": len(wb.sheetnames), "rows": rows, "widths": widths}))
)";

// With -c, Python puts the arguments after the script from sys.argv[1] on, which is where the
// script looks for the path. A failed run gives an empty object, so the caller's comparison of
// titles or row counts fails instead of the test crashing.
QJsonObject readBack(const QString& path)
{
    QProcess p;
    p.start(python(), {"-c", dumpScript, path});
    // The exit code means something only after a normal exit, so the three conditions are tested
    // in this order. The warning carries Python's own traceback into the test log.
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        qWarning("openpyxl: %s", p.readAllStandardError().constData());
        return {};
    }
    return QJsonDocument::fromJson(p.readAllStandardOutput()).object();
}

} // namespace

// The usual path through a test is fill(), exportTo() and readBack(), with the scripted UI
// collecting the messages shown on the way. The view and the UI are new for each test function,
// while the directory is shared.
class TestXlsx : public QObject {
    Q_OBJECT

    ScriptedUi* ui = nullptr;
    CRowvexView* view = nullptr;
    // Lives as long as the test object. Qt Test runs the slots in their order of declaration, and
    // cellsReadBack() expects its own file to be the only one here, so a test that writes here has
    // to come after it or use its own directory.
    QTemporaryDir dir;

    // Fetched from the view's commands each time, because the view is replaced for each test
    // function; usable only once init() has installed the commands.
    ExportOptions& exportOptions() const { return view->commands<ExportCommands>()->options; }

    // Strings are bytes in the table's encoding, so a test that needs another encoding or dialect
    // sets it on the view first. Records are appended in order under the titles: rows[0] ends up
    // in the sheet's second row.
    void fill(const std::vector<std::string>& titles, const std::vector<std::vector<std::string>>& rows)
    {
        view->clearTable();
        view->createColumns(titles);
        view->beginBulkInsert();
        for (const auto& r : rows)
            view->insertRecord(view->rowCount(), r);
        view->endBulkInsert();
        // The whole table is to be written, whatever is selected in the view.
        exportOptions().exportSelectedOnly = false;
    }
    // The tests below expect 0 for a written file and -1 for a refused or failed export.
    int exportTo(const QString& path) { return output::exportTable(*view, exportOptions(), path, ExportFormat::Xlsx); }

private slots:
    void initTestCase()
    {
        testfiles::isolateSettings();
        QProcess check;
        check.start(python(), {"-c", "import openpyxl"});
        // A failure here makes Qt Test skip the test functions, so a missing module shows up as
        // one clear message and not as a series of empty read-backs.
        QVERIFY2(check.waitForFinished(30000) && check.exitCode() == 0,
                 "python3-openpyxl is needed (scripts/tabrix.sh installs it)");
    }
    void init()
    {
        ui = new ScriptedUi;
        view = new CRowvexView;
        installViewCommands(*view);
    }
    // Qt Test calls this after a failed check too, so nothing carries over to the next function.
    // The view goes first, in reverse order of creation.
    void cleanup()
    {
        delete view;
        delete ui;
    }

    void extension()
    {
        // Upper case must match as well, and "xls" must stay a format of its own and not pass as a
        // shortened "xlsx". The casts let QCOMPARE print the values.
        QCOMPARE(int(output::exportFormatFor("a.xlsx")), int(ExportFormat::Xlsx));
        QCOMPARE(int(output::exportFormatFor("/x/Report.XLSX")), int(ExportFormat::Xlsx));
        QCOMPARE(int(output::exportFormatFor("a.xls")), int(ExportFormat::Xls));
    }

    // Which fields are numbers, and with how many decimals.
    void numberRule_data()
    {
        // For rows with isNumber false the value and decimals are placeholders; numberRule() does
        // not compare them.
        QTest::addColumn<QString>("field");
        QTest::addColumn<char>("delimiter");
        QTest::addColumn<bool>("isNumber");
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("decimals");
        QTest::newRow("zero") << "0" << ';' << true << 0.0 << 0;
        QTest::newRow("integer") << "4821" << ';' << true << 4821.0 << 0;
        QTest::newRow("negative decimals") << "-1234.50" << ';' << true << -1234.5 << 2;
        QTest::newRow("negative fraction") << "-0.25" << ';' << true << -0.25 << 2;
        QTest::newRow("comma") << "3,75" << ';' << true << 3.75 << 2;
        QTest::newRow("comma is the delimiter") << "3,75" << ',' << false << 0.0 << 0;
        QTest::newRow("point with comma delimiter") << "3.75" << ',' << true << 3.75 << 2;
        // A double holds any 15 significant decimal digits without loss, but not any 16; a longer
        // number stays text so that no digit changes.
        QTest::newRow("15 digits") << "123456789012345" << ';' << true << 123456789012345.0 << 0;
        QTest::newRow("16 digits") << "1234567890123456" << ';' << false << 0.0 << 0;
        QTest::newRow("15 digits with decimals") << "1234567890.12345" << ';' << true << 1234567890.12345 << 5;
        // Zeros before the first significant digit do not count towards the 15: this field has 18
        // decimals but only three significant digits.
        QTest::newRow("leading zeros of a fraction") << "0.000000000000000123" << ';' << true << 1.23e-16 << 18;
        // Zeros at the end do count: 1 + 14 digits make 15 and pass, and the next row has one zero
        // more and is refused.
        QTest::newRow("trailing zeros count") << "1.00000000000000" << ';' << true << 1.0 << 14;
        QTest::newRow("16 digits by trailing zeros") << "1.000000000000000" << ';' << false << 0.0 << 0;
        // As a number this would come back as 7, so codes with leading zeros stay text.
        QTest::newRow("leading zero") << "007" << ';' << false << 0.0 << 0;
        QTest::newRow("exponent") << "1e5" << ';' << false << 0.0 << 0;
        QTest::newRow("plus") << "+3" << ';' << false << 0.0 << 0;
        QTest::newRow("space") << "1 000" << ';' << false << 0.0 << 0;
        QTest::newRow("minus zero") << "-0" << ';' << false << 0.0 << 0;
        QTest::newRow("minus zero decimals") << "-0.0" << ';' << false << 0.0 << 0;
        QTest::newRow("no digits after point") << "1." << ';' << false << 0.0 << 0;
        QTest::newRow("no digits before point") << ".5" << ';' << false << 0.0 << 0;
        QTest::newRow("minus only") << "-" << ';' << false << 0.0 << 0;
        QTest::newRow("empty") << "" << ';' << false << 0.0 << 0;
        QTest::newRow("two points") << "1.2.3" << ';' << false << 0.0 << 0;
        QTest::newRow("trailing space") << "12 " << ';' << false << 0.0 << 0;
    }
    void numberRule()
    {
        QFETCH(QString, field);
        QFETCH(char, delimiter);
        QFETCH(bool, isNumber);
        QFETCH(double, value);
        QFETCH(int, decimals);
        CXlsxWriter::Number n;
        const std::string bytes = field.toStdString();
        QCOMPARE(CXlsxWriter::number(bytes, delimiter, n), isNumber);
        if (isNumber) {
            // QCOMPARE compares doubles with a relative tolerance, about one part in 10^12, so
            // even 1.23e-16 is told apart from zero.
            QCOMPARE(n.value, value);
            QCOMPARE(n.decimals, decimals);
        }
    }

    void sheetNameRule_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("sheet");
        QTest::newRow("plain") << "report"
                               << "report";
        // Each of the seven refused characters becomes one underscore, so the length does not
        // change.
        QTest::newRow("every refused character") << "a[b]c:d*e?f/g\\h"
                                                 << "a_b_c_d_e_f_g_h";
        // The limit counts characters and not bytes: the 31 letters that remain take 62 bytes in
        // UTF-8.
        QTest::newRow("cut to 31 characters, Cyrillic") << QString(40, QChar(0x0416)) << QString(31, QChar(0x0416));
        QTest::newRow("apostrophes at the ends") << "'quoted'"
                                                 << "_quoted_";
        QTest::newRow("apostrophe inside") << "it's"
                                           << "it's";
        // The name has 32 characters, and the cut to 31 leaves the apostrophe last. It must still
        // be replaced, so the rule for the ends has to hold after the cut.
        QTest::newRow("apostrophe at the cut") << QString(30, 'a') + "'b" << QString(30, 'a') + "_";
    }
    void sheetNameRule()
    {
        QFETCH(QString, name);
        QFETCH(QString, sheet);
        QCOMPARE(QString::fromStdString(CXlsxWriter::sheetName(name.toStdString())), sheet);
    }

    // Cell by cell: numbers as numbers with a format showing their decimals,
    // everything else as text, titles bold and always text, empty fields
    // empty; the sheet named after the file; widths from the view.
    void cellsReadBack()
    {
        // The view keeps its default dialect here, under which "1,5" is expected as the number
        // 1.5; singleByteTable() covers the comma as delimiter.
        fill({"Код", "Сумма", "42"}, {{"007", "12.50", "-3"},
                                      {"1e5", "1,5", "+3"},
                                      {"1 000", "-0", "-0.0"},
                                      {"Привет, мир", "", "0"},
                                      {"_x0041_", "1234567890123456", "99.125"}});
        view->setColumnWidthAt(0, 300);
        view->setColumnWidthAt(1, 40);
        // The sheet's name comes from this one without the extension: "]:" and "*?" turn into two
        // underscores each.
        const QString out = dir.filePath("Отчёт [март]: итог*?.xlsx");
        QCOMPARE(exportTo(out), 0);
        QVERIFY(ui->messages.isEmpty());

        const QJsonObject book = readBack(out);
        QCOMPARE(book["title"].toString(), QString("Отчёт _март__ итог__"));
        QCOMPARE(book["sheets"].toInt(), 1);
        // The titles' row and five records, so record i of the table is rows[i + 1].
        const QJsonArray rows = book["rows"].toArray();
        QCOMPARE(rows.size(), 6);

        // Gives the script's four values for a cell: 0 is the type, 1 the value, 2 the number
        // format, 3 bold.
        auto cell = [&](int r, int c) { return rows[r].toArray()[c].toArray(); };
        auto isText = [&](int r, int c, const QString& text) {
            const QJsonArray a = cell(r, c);
            return a[0].toString() == "s" && a[1].toString() == text;
        };
        // Exact comparison is fine here, because the expected values, such as 12.5 and 99.125, are
        // exact in binary.
        auto isNumber = [&](int r, int c, double value, const QString& format) {
            const QJsonArray a = cell(r, c);
            return a[0].toString() == "n" && a[1].toDouble() == value && a[2].toString() == format;
        };
        for (int c = 0; c < 3; ++c)
            QVERIFY2(cell(0, c)[3].toBool(), "titles are bold");
        QVERIFY(isText(0, 0, "Код"));
        QVERIFY(isText(0, 2, "42")); // a title is never a number
        QVERIFY(!cell(1, 0)[3].toBool());
        QVERIFY(isText(1, 0, "007"));
        QVERIFY(isNumber(1, 1, 12.5, "0.00"));
        QVERIFY(isNumber(1, 2, -3, "0"));
        QVERIFY(isText(2, 0, "1e5"));
        QVERIFY(isNumber(2, 1, 1.5, "0.0"));
        QVERIFY(isText(2, 2, "+3"));
        QVERIFY(isText(3, 0, "1 000"));
        QVERIFY(isText(3, 1, "-0"));
        QVERIFY(isText(3, 2, "-0.0"));
        QVERIFY(isText(4, 0, "Привет, мир"));
        // openpyxl reports type "n" for an empty cell as well, so the test looks for a null value
        // instead of a type.
        QVERIFY(cell(4, 1)[1].isNull());
        QVERIFY(isNumber(4, 2, 0, "0"));
        // Written as "_x005F_x0041_": spreadsheets read the field back as it
        // is (openpyxl does not decode the escape and shows what was stored).
        QVERIFY(isText(5, 0, "_x005F_x0041_"));
        QVERIFY(isText(5, 1, "1234567890123456"));
        QVERIFY(isNumber(5, 2, 99.125, "0.000"));

        const QJsonArray widths = book["widths"].toArray();
        // The widths were set to 300 and 40, a ratio of 7.5; asking for more than 4 leaves room
        // for rounding and padding in the conversion to sheet units.
        QVERIFY2(widths[0].toDouble() > 4 * widths[1].toDouble(), qPrintable(QJsonDocument(widths).toJson()));

        // The work files went away with the export.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList({QFileInfo(out).fileName()}));
    }

    // A windows-1251 table: its text arrives as Unicode; with a comma as the
    // data delimiter a decimal comma is not a number.
    void singleByteTable()
    {
        view->setEncoding(text::Encoding::fromCodePage(1251));
        csv::Dialect comma;
        comma.data = ',';
        view->setDialect(comma);
        // The bytes are windows-1251, so the encoding had to be set before. 0xB8 is the letter
        // "ё", which lies outside the code page's main run of Cyrillic letters.
        fill({"\xc8\xec\xff"}, {{"\xc8\xe2\xe0\xed \xb8\xe6"}, {"2,5"}, {"2.5"}});
        const QString out = dir.filePath("w.xlsx");
        QCOMPARE(exportTo(out), 0);
        const QJsonArray rows = readBack(out)["rows"].toArray();
        QCOMPARE(rows.size(), 4);
        QCOMPARE(rows[0].toArray()[0].toArray()[1].toString(), QString("Имя"));
        QCOMPARE(rows[1].toArray()[0].toArray()[1].toString(), QString("Иван ёж"));
        QCOMPARE(rows[2].toArray()[0].toArray()[0].toString(), QString("s"));
        QCOMPARE(rows[3].toArray()[0].toArray()[0].toString(), QString("n"));
    }

    // A field longer than a cell holds is cut, never inside a character, and
    // the user is told; bytes that are not UTF-8 arrive as U+FFFD.
    void longAndBrokenText()
    {
        // The first field has 32768 characters, one too many, so one "ж" must survive whole; a cut
        // at 32767 bytes would split it. In the second field the literal is broken after \xff
        // because "b" would otherwise be read as another hex digit.
        fill({"A"}, {{std::string(32766, 'a') + "жж"},
                     {"a\xff"
                      "b"}});
        const QString out = dir.filePath("long.xlsx");
        QCOMPARE(exportTo(out), 0);
        QCOMPARE(ui->messages.size(), 1);
        // One cell was shortened; the field with the broken byte does not count as such.
        QCOMPARE(ui->messages[0].text, Strings::format(Strings::text(Strings::XlsxCellsShortened), {"1", "32767"}));
        const QJsonArray rows = readBack(out)["rows"].toArray();
        QCOMPARE(rows[1].toArray()[0].toArray()[1].toString(), QString(32766, 'a') + QString("ж"));
        QCOMPARE(rows[2].toArray()[0].toArray()[1].toString(), QString("a\uFFFDb"));
    }

    // 1,048,576 rows, the titles' row among them: one record more is refused
    // before any file is made.
    void rowLimit()
    {
        // MaxRows records and the titles' row make 1,048,577 rows, one above the limit.
        std::vector<std::vector<std::string>> rows(CXlsxWriter::MaxRows, std::vector<std::string>{"x"});
        fill({"A"}, rows);
        // A directory of its own, so that an empty listing proves that no work file was left
        // either.
        QTemporaryDir own;
        const QString out = own.filePath("big.xlsx");
        QCOMPARE(exportTo(out), -1);
        QVERIFY(!QFile::exists(out));
        QCOMPARE(ui->messages.size(), 1);
        QCOMPARE(ui->messages[0].text,
                 Strings::format(Strings::text(Strings::XlsxTooManyRecords), {"1048575", "1048576"}));
        QCOMPARE(QDir(own.path()).entryList(QDir::Files | QDir::Hidden), QStringList());

        // One record less fills the sheet exactly, which must succeed without a message.
        view->recordModel()->removeRecords(0, 1);
        ui->clear();
        QCOMPARE(exportTo(out), 0);
        QVERIFY(ui->messages.isEmpty());
        QProcess p;
        // Looks into the sheet's XML directly, without building a Python object for each of a
        // million cells. Both the declared range and the number of row elements must match the
        // limit.
        p.start(python(), {"-c",
                           "import sys, zipfile, re\n"
                           "x = zipfile.ZipFile(sys.argv[1]).read('xl/worksheets/sheet1.xml')\n"
                           "print(re.search(rb'<dimension ref=\"([^\"]*)\"', x).group(1).decode(), x.count(b'<row '))",
                           out});
        QVERIFY(p.waitForFinished(60000));
        QCOMPARE(p.readAllStandardOutput().trimmed(), QByteArray("A1:A1048576 1048576"));
    }

    // A write that fails part-way (the file size limit, as a full disk
    // would) leaves the old file as it was and reports the failure.
    void failedWriteKeepsOldFile()
    {
        std::vector<std::vector<std::string>> rows;
        for (int i = 0; i < 20000; ++i)
            rows.push_back({"запись " + std::to_string(i * 7919), std::to_string(i) + "x"});
        // 20,000 differing records give the export more to write than the 64 KiB allowed below.
        fill({"A", "B"}, rows);
        QTemporaryDir own;
        const QString target = testfiles::writeBytes(own.filePath("keep.xlsx"), "old contents\r\n");

        rlimit saved{};
        getrlimit(RLIMIT_FSIZE, &saved);
        // By default SIGXFSZ ends the process. Ignored, it lets the write past the limit fail with
        // an error that the export can report, so this comes before the limit is lowered.
        auto previous = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = saved;
        // Only the soft limit changes; with the hard limit untouched the process may raise it
        // again afterwards.
        small.rlim_cur = 64 * 1024;
        setrlimit(RLIMIT_FSIZE, &small);
        // The result is kept and checked later: a failing QCOMPARE returns at once and would leave
        // the limit in force for the rest of the run.
        const int r = exportTo(target);
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, previous);

        QCOMPARE(r, -1);
        QCOMPARE(testfiles::readBytes(target), QByteArray("old contents\r\n"));
        QCOMPARE(ui->messages.size(), 1);
        // The message is the path, an empty line and then the reason; the next check makes sure
        // that the reason is not empty.
        QVERIFY(ui->messages[0].text.startsWith(target + "\n\n"));
        QVERIFY(ui->messages[0].text.size() > target.size() + 2);
        QCOMPARE(QDir(own.path()).entryList(QDir::Files | QDir::Hidden), QStringList({"keep.xlsx"}));
    }
};

// Supplies main() and creates the application object before any slot runs. The moc output is
// included below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestXlsx)
#include "tst_xlsx.moc"
