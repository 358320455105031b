// Export through the view (the command, its dialog, the overwrite question,
// the format table, the worksheet's limit, failed writes) and import.

#include "support/ScriptedUi.h"
#include "support/TestFiles.h"

#include "document/ViewCommands.h"

#include "output/CColumnCheckList.h"
#include "output/CExportDlg.h"
#include "output/ExportCommands.h"
#include "output/ExportDriver.h"
#include "output/ImportCommands.h"
#include "res/Commands.h"
#include "res/Strings.h"
#include "sort/SortCommands.h"
#include "table/CRowvexHeader.h"
#include "table/CRowvexView.h"
#include "table/RecordModel.h"
#include "table/TableCopy.h"
#include "table/UndoStack.h"
#include "table/TextCodec.h"
#include "table/LoadResult.h"

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/resource.h>

using output::ExportFormat;

namespace {

// A file whose reads fail once `limit` bytes were read (a network share
// that went away part-way).
class FailingReadDevice : public QIODevice {
public:
    // The limit is a byte offset into the data. The device opens itself for reading, so it can be
    // handed to an import as it is.
    FailingReadDevice(QByteArray data, qint64 limit) : data_(std::move(data)), limit_(limit)
    {
        open(QIODevice::ReadOnly);
    }
    // Reports the full length although the bytes after the limit cannot be read, as a file does
    // whose medium fails in the middle.
    qint64 size() const override { return data_.size(); }

protected:
    // Delivers everything before the limit and fails on the next call, so a reader has already
    // taken in good data when the error comes. The position is QIODevice's own, which the base
    // class moves on after a read.
    qint64 readData(char* out, qint64 max) override
    {
        const qint64 at = pos();
        if (at >= limit_) {
            // The import is expected to show this text to the user, so importReadErrorRollsBack
            // compares it word for word.
            setErrorString(QStringLiteral("Input/output error"));
            return -1;
        }
        // The smallest of the request, the bytes before the limit and the bytes left. With 100
        // bytes, a limit of 50 and position 40, a request for 4096 gives 10; the next call, at 50,
        // fails.
        const qint64 n = std::min({max, limit_ - at, qint64(data_.size()) - at});
        if (n <= 0)
            return 0;
        memcpy(out, data_.constData() + at, size_t(n));
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray data_;
    qint64 limit_;
};

// Looks a button up by its object name. The result is null for an unknown name, and the callers
// use it unchecked, so the names must match those the dialog gives its buttons.
QPushButton* button(QDialog& d, const char* name)
{
    return d.findChild<QPushButton*>(QString::fromLatin1(name));
}

} // namespace

// Each test gets a new view with the sample table and a new scripted Ui. A test queues file names,
// answers and dialog handlers first, runs a command or calls the exporter, then checks the file
// written, the messages recorded and the state of the view.
class TestOutput : public QObject {
    Q_OBJECT

    ScriptedUi* ui = nullptr;
    CRowvexView* view = nullptr;
    // One folder for the whole run: files written by one test are still there for the next, so a
    // test that needs a file to be absent uses a name of its own.
    QTemporaryDir dir;

    QString path(const QString& name) const { return dir.filePath(name); }
    // A reference to the options the export command itself uses, so a change made here reaches the
    // next export. It needs the commands that init() installs and ends with the view.
    ExportOptions& exportOptions() const { return view->commands<ExportCommands>()->options; }

    // Sorts by the column as the sort commands do.
    void sortBy(int column)
    {
        SortKeys keys;
        // The first key's column. The import tests read -1 in this place as a table that is no
        // longer sorted.
        keys.column[0] = short(column);
        view->commands<SortCommands>()->setSortState(&keys, 1);
    }

    // Replaces the whole table. The strings are taken as bytes in the view's encoding, so a test
    // with another encoding must set it before the call.
    void fill(const std::vector<std::string>& titles, const std::vector<std::vector<std::string>>& rows)
    {
        view->clearTable();
        view->createColumns(titles);
        for (const auto& r : rows)
            view->insertRecord(view->rowCount(), r);
    }
    // Records of ASCII and of Cyrillic text alternate, with fields of different lengths, so that a
    // width counted in bytes instead of characters shows up in the text export.
    void fillSample()
    {
        fill({"Имя", "Город", "Код"},
             {{"Иван", "Москва", "1"}, {"Bob", "Oslo", "22"}, {"Ян", "Тверь", "333"}, {"Ли", "Пекин", "4"}});
    }

private slots:
    void initTestCase() { testfiles::isolateSettings(); }
    void init()
    {
        ui = new ScriptedUi;
        view = new CRowvexView;
        // Gives the view the command objects that exportOptions() and sortBy() fetch from it.
        installViewCommands(*view);
        fillSample();
    }
    void cleanup()
    {
        // The view goes first, so the Ui outlives it and is still there for anything the view does
        // while it is destroyed.
        delete view;
        delete ui;
    }

    void extensionTable_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("format");
        QTest::newRow("csv") << "a.csv" << int(ExportFormat::Csv);
        QTest::newRow("HTML") << "a.HTML" << int(ExportFormat::Html);
        QTest::newRow("Html") << "/x/a.Html" << int(ExportFormat::Html);
        QTest::newRow("html") << "a.html" << int(ExportFormat::Html);
        // Only the full "html" selects the HTML format; a suffix that is not in the table falls
        // back to CSV, as a missing one does.
        QTest::newRow("htm is csv") << "a.htm" << int(ExportFormat::Csv);
        QTest::newRow("xlsx") << "a.xlsx" << int(ExportFormat::Xlsx);
        QTest::newRow("xls") << "a.XLS" << int(ExportFormat::Xls);
        QTest::newRow("xml") << "a.xml" << int(ExportFormat::Xml);
        // The text after the last dot decides, in either case of letters.
        QTest::newRow("txt") << "a.b.TXT" << int(ExportFormat::Txt);
        QTest::newRow("none") << "report" << int(ExportFormat::Csv);
        // The dot belongs to a folder, so the file name itself has no suffix and the format is
        // CSV, not XML.
        QTest::newRow("dot in folder only") << "/data/x.xml/report" << int(ExportFormat::Csv);
        QTest::newRow("trailing dot") << "report." << int(ExportFormat::Csv);
    }
    void extensionTable()
    {
        QFETCH(QString, name);
        QFETCH(int, format);
        QCOMPARE(int(output::exportFormatFor(name)), format);
    }

    // The dialog opens with the flags and the preset scope, stores its
    // choices when a file was chosen, and the export follows display order.
    void exportCommand()
    {
        ExportCommands& commands = *view->commands<ExportCommands>();
        view->header()->moveSection(2, 0);           // Код, Имя, Город
        // Position 1 holds Имя after the move. Were the flag taken by column number, Город would
        // be missing from the file instead.
        commands.options.exportColumns.set(1, false); // the position, not the column
        // Two selected records make the dialog preset the selected scope; with a single one,
        // further down, it presets all records.
        view->selectRow(1);
        view->selectRow(3);
        const QString out = path("cmd.csv");
        // The name has to be queued before the command, because button1 opens the file dialog from
        // inside the export dialog's handler.
        ui->queueFileName(out);
        bool presetSelected = false;
        QStringList listed;
        QList<bool> checked;
        ui->queueDialog([&](QDialog& d) {
            auto* list = d.findChild<CColumnCheckList*>();
            for (int i = 0; i < list->count(); ++i) {
                listed << list->item(i)->text();
                checked << list->isChecked(i);
            }
            presetSelected = d.findChild<QRadioButton*>("radio1041")->isChecked();
            button(d, "button1")->click();
            return d.result();
        });
        QVERIFY(commands.hasCommand(Commands::Export));
        QCOMPARE(commands.exportCommand(), 0);
        QCOMPARE(listed, QStringList({"Код", "Имя", "Город"}));
        QCOMPARE(checked, QList<bool>({true, false, true}));
        QVERIFY(presetSelected);
        QCOMPARE(ui->saveOptions.size(), 1);
        QCOMPARE(ui->saveOptions[0].defaultSuffix, QString("CSV"));
        // The file dialog must not ask about overwriting, since the command puts that question
        // itself and the user would be asked twice.
        QVERIFY(!ui->saveOptions[0].confirmOverwrite);
        QVERIFY(ui->saveFilters[0].startsWith("CSV File (*.CSV"));
        // Records 1 and 3 in display order without Имя: 22 and Oslo, then 4 and Пекин, below a
        // title line that is cut in the same way.
        QCOMPARE(testfiles::readBytes(out), QByteArray("Код;Город\r\n22;Oslo\r\n4;Пекин\r\n"));
        QVERIFY(ui->messages.isEmpty());

        // One selected record presets "all"; "Ни одного" then exports lines without fields.
        view->clearSelection();
        view->selectRow(0);
        ui->queueFileName(out);
        // The file from the first run exists by now, so the command asks before it overwrites.
        ui->queueAnswer(Ui::AnswerNo);
        ui->queueDialog([&](QDialog& d) {
            presetSelected = d.findChild<QRadioButton*>("radio1041")->isChecked();
            // button4 unticks all the columns and button1 then goes on to the file dialog and the
            // export.
            button(d, "button4")->click();
            button(d, "button1")->click();
            return d.result();
        });
        QCOMPARE(commands.exportCommand(), 0);
        QVERIFY(!presetSelected);
        QCOMPARE(ui->messages.size(), 1);
        const ScriptedUi::Message& m = ui->messages[0];
        QCOMPARE(m.text, Strings::format(Strings::text(Strings::FileExists), {out}));
        QCOMPARE(m.caption, QString("Экспорт"));
        QCOMPARE(m.buttons, Ui::YesNo);
        QCOMPARE(m.defaultButton, Ui::AnswerNo);
        QCOMPARE(testfiles::readBytes(out), QByteArray("Код;Город\r\n22;Oslo\r\n4;Пекин\r\n")); // declined
        // Position 0 was ticked in the first run, so the false value comes from this one: the
        // choices are kept once a file is named, before the overwrite question is answered.
        QVERIFY(!commands.options.exportColumns.at(0));                                                     // stored anyway

        ui->clear();
        ui->queueFileName(out);
        ui->queueAnswer(Ui::AnswerYes);
        ui->queueDialog([&](QDialog& d) { button(d, "button1")->click(); return d.result(); });
        QCOMPARE(commands.exportCommand(), 0);
        // Five line ends: the title line and all four records, each without a field. The one
        // selected record does not narrow the export.
        QCOMPARE(testfiles::readBytes(out), QByteArray("\r\n\r\n\r\n\r\n\r\n"));

        // A cancelled file dialog keeps the export dialog open and stores nothing.
        ui->clear();
        ui->queueDialog([&](QDialog& d) {
            button(d, "button3")->click();
            button(d, "button1")->click(); // no file name queued: cancelled
            // The result is read before button2 closes the dialog, because afterwards it would no
            // longer tell whether button1 had accepted it.
            const bool open = d.result() != QDialog::Accepted;
            button(d, "button2")->click();
            return open ? d.result() : -1;
        });
        QCOMPARE(commands.exportCommand(), 0);
        // Still the value stored by the run before; what was clicked in the cancelled dialog has
        // not reached the options.
        QVERIFY(!commands.options.exportColumns.at(0));
    }

    // Without a quote character a field holding the delimiter would come back
    // as two columns: the command asks first (naming the record and the
    // column); No writes nothing and leaves an existing file alone.
    void delimiterInExportedField_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<char>("quote");
        QTest::addColumn<bool>("firstColumn");
        QTest::addColumn<QString>("question"); // empty: none asked
        QTest::addColumn<QByteArray>("written");
        // The record is counted from 1, so the field in row 1 is reported as record 2, with its
        // column title and the delimiter.
        const QString field = Strings::format(Strings::text(Strings::ExportDelimiterInField), {"2", "A", ";"});
        QTest::newRow("asked") << "x.csv" << '\0' << true << field << QByteArray("A;B\r\nk;l\r\nx;y;z\r\n");
        // The field with the delimiter is in column A, which is left out, so there is nothing to
        // ask about.
        QTest::newRow("column not exported") << "x.csv" << '\0' << false << QString() << QByteArray("B\r\nl\r\nz\r\n");
        // With a quote character the field is wrapped and reads back as one, so no question is
        // needed. The fields without a delimiter stay bare.
        QTest::newRow("quoted") << "x.csv" << '"' << true << QString() << QByteArray("A;B\r\nk;l\r\n\"x;y\";z\r\n");
        // XML does not separate fields by a delimiter. The empty last value means that the
        // contents are not compared.
        QTest::newRow("other format") << "x.xml" << '\0' << true << QString() << QByteArray();
        // The table still holds "x;y" in record 2, yet a single question is expected: the title is
        // reported and the field is not asked about as well.
        QTest::newRow("title") << "t.csv" << '\0' << true
                               << Strings::format(Strings::text(Strings::ExportDelimiterInTitle), {"A;1", ";"})
                               << QByteArray("A;1;B\r\nk;l\r\nx;y;z\r\n");
    }
    void delimiterInExportedField()
    {
        QFETCH(QString, name);
        QFETCH(char, quote);
        QFETCH(bool, firstColumn);
        QFETCH(QString, question);
        QFETCH(QByteArray, written);
        fill({name == "t.csv" ? "A;1" : "A", "B"}, {{"k", "l"}, {"x;y", "z"}});
        view->setDialect({';', ':', quote});
        ExportCommands& commands = *view->commands<ExportCommands>();
        commands.options.exportColumns.set(0, firstColumn);
        // The file exists before each row, so the overwrite question is sure to come, and its old
        // contents show whether a refusal left it alone.
        const QString out = testfiles::writeBytes(path(name), "old\r\n");
        // Clears the Ui first, so the messages counted afterwards belong to this run. Answers are
        // used in the order queued, hence the one for the delimiter goes in before the one for
        // overwriting.
        auto run = [&](Ui::Answer answer) {
            ui->clear();
            ui->queueFileName(out);
            if (!question.isEmpty())
                ui->queueAnswer(answer);
            ui->queueAnswer(Ui::AnswerYes); // overwrite
            ui->queueDialog([&](QDialog& d) { button(d, "button1")->click(); return d.result(); });
            QCOMPARE(commands.exportCommand(), 0);
        };
        // The refusal is tried first, while the file still has its old contents; the accepted run
        // below replaces them.
        if (!question.isEmpty()) {
            run(Ui::AnswerNo);
            QCOMPARE(ui->messages.size(), 1);
            const ScriptedUi::Message& m = ui->messages[0];
            QCOMPARE(m.text, question);
            QCOMPARE(m.caption, Strings::text(Strings::Export));
            QCOMPARE(m.buttons, Ui::YesNo);
            QCOMPARE(m.defaultButton, Ui::AnswerNo);
            QCOMPARE(testfiles::readBytes(out), QByteArray("old\r\n"));
        }
        run(Ui::AnswerYes);
        QCOMPARE(ui->messages.size(), question.isEmpty() ? 1 : 2); // and the overwrite question
        // The overwrite question is the last one, so the user settles the delimiter before being
        // asked about the file.
        QCOMPARE(ui->messages.last().text, Strings::format(Strings::text(Strings::FileExists), {out}));
        if (!written.isEmpty())
            QCOMPARE(testfiles::readBytes(out), written);
    }

    void textWidthsAndHtmlTitle()
    {
        exportOptions().exportSelectedOnly = true;
        view->selectRow(0); // Иван, Москва, 1
        view->selectRow(2); // Ян, Тверь, 333
        const QString txt = path("t.txt");
        QCOMPARE(output::exportTable(*view, exportOptions(), txt, ExportFormat::Txt), 0);
        // Columns are as wide as their longest title or field, counted in characters: Иван makes
        // 4, Москва 6 and 333 makes 3. One space separates the columns, and the last one is padded
        // too, so "1" is followed by two spaces.
        QCOMPARE(QString::fromUtf8(testfiles::readBytes(txt)),
                 QString("Имя  Город  Код\r\nИван Москва 1  \r\nЯн   Тверь  333\r\n"));
        // ASCII and Cyrillic records in turn: the counts the width pass kept
        // for the Cyrillic ones must reach the right records.
        exportOptions().exportSelectedOnly = false;
        QCOMPARE(output::exportTable(*view, exportOptions(), txt, ExportFormat::Txt), 0);
        QCOMPARE(QString::fromUtf8(testfiles::readBytes(txt)),
                 QString("Имя  Город  Код\r\nИван Москва 1  \r\nBob  Oslo   22 \r\nЯн   Тверь  333\r\n"
                         "Ли   Пекин  4  \r\n"));

        const QString html = path("report.final.html");
        QCOMPARE(output::exportTable(*view, exportOptions(), html, ExportFormat::Html), 0);
        const QByteArray page = testfiles::readBytes(html);
        // The title is the file name without its folder and its last suffix; the dot inside the
        // name stays.
        QVERIFY(page.contains("<TITLE>\"report.final\"</TITLE>"));
        QVERIFY(page.endsWith("</HTML>"));
    }

    // A table held in windows-1251 is exported in it: declared so, bytes kept.
    void singleByteTable()
    {
        // Set before the table is filled, because the bytes below are valid text in this encoding
        // and not in UTF-8.
        view->setEncoding(text::Encoding::fromCodePage(1251));
        fill({"\xc8\xec\xff"}, {{"\xc8\xe2\xe0\xed"}});
        exportOptions().exportSelectedOnly = false;
        QCOMPARE(output::exportTable(*view, exportOptions(), path("w.xml"), ExportFormat::Xml), 0);
        QVERIFY(testfiles::readBytes(path("w.xml"))
                    .startsWith("<?xml version=\"1.0\" encoding=\"windows-1251\"?>\r\n<XML>\r\n    <record>\r\n"
                                "    <\xc8\xec\xff>\xc8\xe2\xe0\xed</\xc8\xec\xff>"));
        QCOMPARE(output::exportTable(*view, exportOptions(), path("w.html"), ExportFormat::Html), 0);
        QVERIFY(testfiles::readBytes(path("w.html")).contains("charset=windows-1251\">"));
        QCOMPARE(output::exportTable(*view, exportOptions(), path("w.xls"), ExportFormat::Xls), 0);
        const QByteArray xls = testfiles::readBytes(path("w.xls"));
        // The last two bytes are the code page with the low byte first: e3 04 is 0x04E3, which is
        // 1251.
        QCOMPARE(xls.mid(8, 6), QByteArray::fromHex("42000200e304"));
        // The byte 04 is the length of the field, one per character in this encoding, and the
        // field's own bytes follow unchanged.
        QVERIFY(xls.contains(QByteArray("\x04\xc8\xe2\xe0\xed")));
        QCOMPARE(output::exportTable(*view, exportOptions(), path("w.txt"), ExportFormat::Txt), 0);
        // The title has three characters and the field four, so the title gets one space of
        // padding.
        QCOMPARE(testfiles::readBytes(path("w.txt")), QByteArray("\xc8\xec\xff \r\n\xc8\xe2\xe0\xed\r\n"));
    }

    void worksheetLimit()
    {
        // One record too many: a worksheet has 65536 rows and the titles take the first, which
        // leaves 65535 for records.
        std::vector<std::vector<std::string>> rows(65536, std::vector<std::string> {"x"});
        view->beginBulkInsert();
        fill({"A"}, rows);
        view->endBulkInsert();
        exportOptions().exportSelectedOnly = false;
        const QString xls = path("big.xls");
        // Refused before anything is created: there is no file afterwards, and the message gives
        // both the limit and the number of records.
        QCOMPARE(output::exportTable(*view, exportOptions(), xls, ExportFormat::Xls), -1);
        QVERIFY(!QFile::exists(xls));
        QCOMPARE(ui->messages.size(), 1);
        QVERIFY(ui->messages[0].text.contains("65535"));
        QVERIFY(ui->messages[0].text.contains("65536"));

        // Now 65535 records and the title line fill the sheet to its last row, the largest export
        // that must succeed.
        view->recordModel()->removeRecords(0, 1);
        ui->clear();
        QCOMPARE(output::exportTable(*view, exportOptions(), xls, ExportFormat::Xls), 0);
        // One cell in each of 65536 rows, the title included, at 13 bytes for a text of one
        // character. With the 36 bytes before the cells and 4 after them the file has 852008
        // bytes.
        QCOMPARE(QFileInfo(xls).size(), 8 + 6 + 14 + 8 + 65536 * 13 + 4);
        QVERIFY(ui->messages.isEmpty());
    }

    void worksheetReportsChangedText()
    {
        // Neither text can go into the sheet as it is: a length of 300 does not fit the single
        // length byte of a cell, and the second field holds a character outside the sheet's code
        // page. Each happens once, so both counts in the message are 1.
        fill({"A"}, {{std::string(300, 'a')}, {"中"}});
        exportOptions().exportSelectedOnly = false;
        // Changed text is not a failure: the file is written, 0 is returned and the user is told
        // by an information box.
        QCOMPARE(output::exportTable(*view, exportOptions(), path("c.xls"), ExportFormat::Xls), 0);
        QCOMPARE(ui->messages.size(), 1);
        QCOMPARE(ui->messages[0].text,
                 Strings::format(Strings::text(Strings::XlsCellsChanged), {"1", "1"}));
        QCOMPARE(ui->messages[0].icon, Ui::Information);
    }

    // A write that fails part-way (here: the file size limit, as a full disk
    // would) leaves the old file as it was and reports the failure.
    void failedWriteKeepsOldFile_data()
    {
        QTest::addColumn<int>("format");
        QTest::newRow("csv") << int(ExportFormat::Csv);
        QTest::newRow("xml") << int(ExportFormat::Xml);
        QTest::newRow("xls") << int(ExportFormat::Xls);
    }
    void failedWriteKeepsOldFile()
    {
        QFETCH(int, format);
        // Far more than the limit set below: as CSV a record takes 29 bytes, so the file would
        // need about 580000 bytes where 65536 are allowed. The write therefore breaks off
        // part-way, not at the start.
        std::vector<std::vector<std::string>> rows(20000, std::vector<std::string> {"field", "другое поле"});
        view->beginBulkInsert();
        fill({"A", "B"}, rows);
        view->endBulkInsert();
        exportOptions().exportSelectedOnly = false;
        // A folder of its own, so that the listing at the end shows whatever the failed export may
        // have left behind.
        QTemporaryDir own;
        const QString target = testfiles::writeBytes(own.filePath("keep.out"), "old contents\r\n");

        rlimit saved {};
        getrlimit(RLIMIT_FSIZE, &saved);
        // By default this signal ends the process when a write passes the limit. Ignored, it lets
        // the write fail with an error, which is what the exporter has to handle.
        auto previous = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = saved;
        // Only the soft limit is lowered. The hard one stays, so the process may raise the soft
        // limit back without special rights.
        small.rlim_cur = 64 * 1024;
        setrlimit(RLIMIT_FSIZE, &small);
        const int r = output::exportTable(*view, exportOptions(), target, ExportFormat(format));
        // Both settings hold for the whole process and are put back before the first check,
        // because a failed QCOMPARE leaves the function and later tests would run under the limit.
        // The limit goes first, while the signal is still ignored.
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, previous);

        QCOMPARE(r, -1);
        QCOMPARE(testfiles::readBytes(target), QByteArray("old contents\r\n"));
        QCOMPARE(ui->messages.size(), 1);
        QVERIFY(ui->messages[0].text.startsWith(target + "\n\n"));
        // The reason after the blank line comes from the system, so the test asks that there is
        // one without fixing its words.
        QVERIFY(ui->messages[0].text.size() > target.size() + 2);
        QCOMPARE(ui->messages[0].caption, QString("Ошибка"));
        QCOMPARE(QDir(own.path()).entryList(QDir::Files), QStringList({"keep.out"})); // no temporary left
    }

    void exportCannotCreate()
    {
        // The parent folders do not exist and the exporter does not make them, so the file cannot
        // be created.
        const QString bad = path("missing/dir/x.csv");
        QCOMPARE(output::exportTable(*view, exportOptions(), bad, ExportFormat::Csv), -1);
        QCOMPARE(ui->messages.size(), 1);
        QVERIFY(ui->messages[0].text.startsWith(bad + "\n\n"));
    }

    void importAppends()
    {
        sortBy(1);
        view->selectRow(0);  // the import's selection replaces it
        // Three titles, as many as the table has. They are named differently, which raises no
        // question: the number of columns is what counts.
        const QString file = testfiles::writeBytes(path("in.csv"), "a;b;c\r\nx;y;z\r\nu;v\r\n");
        ImportCommands commands(*view);
        QCOMPARE(commands.importFile(file), LoadResult::Loaded);
        QCOMPARE(view->rowCount(), 6);
        QCOMPARE(view->recordAt(4).fields(), std::vector<std::string>({"x", "y", "z"}));
        // The second record has two fields and is filled up with an empty one to the table's three
        // columns.
        QCOMPARE(view->recordAt(5).fields(), std::vector<std::string>({"u", "v", ""}));
        // The records are added at the end, not in sorted place, so the table no longer counts as
        // sorted.
        QCOMPARE(view->sortKeys().column[0], -1);
        QCOMPARE(ui->messageTexts(), QStringList({"2 Запись(и) добавлена"}));
        QCOMPARE(ui->messages[0].caption, QString("Импорт"));
        QCOMPARE(ui->messages[0].icon, Ui::Information);
        // The first added record, row 4 after the four of the sample, is selected and focused in
        // place of row 0.
        QCOMPARE(view->selectedRows(), std::vector<int>({4}));
        QCOMPARE(view->focusedRow(), 4);
    }

    // The imported file's own separators and encoding are found out; its text
    // comes into the table in the table's encoding, as one undoable step.
    void importDetectsAndConverts()
    {
        // The file differs from the table twice: it is separated by commas and written in
        // windows-1251, while the sample table holds UTF-8.
        QByteArray data = "a,b,c\r\n";
        for (int i = 0; i < 40; ++i)
            data += "\xc8\xe2\xe0\xed \xcf\xe5\xf2\xf0\xee\xe2,\xcc\xee\xf1\xea\xe2\xe0," + QByteArray::number(i) + "\r\n";
        const QString file = testfiles::writeBytes(path("cp1251.csv"), data);
        ImportCommands commands(*view);
        QCOMPARE(commands.importFile(file), LoadResult::Loaded);
        // Four records of the sample and forty imported ones, so the last, numbered 39, is in row
        // 43.
        QCOMPARE(view->rowCount(), 44);
        QCOMPARE(view->recordAt(4).fields(), std::vector<std::string>({"Иван Петров", "Москва", "0"}));
        QCOMPARE(view->recordAt(43).fields(), std::vector<std::string>({"Иван Петров", "Москва", "39"}));
        // A single undo takes back all forty records.
        view->undoStack().undo();
        QCOMPARE(view->rowCount(), 4);
        QCOMPARE(view->recordAt(3).fields(), std::vector<std::string>({"Ли", "Пекин", "4"}));
    }

    // A file in another encoding is imported only when the table's encoding
    // holds every character of its records; else it is refused before
    // anything changes, as typing and paste are.
    void importRefusesCharactersTheTableCannotHold_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QString>("refused"); // the character named, or empty: imported
        QTest::addColumn<int>("record");      // the first record refused, in the imported file
        QTest::newRow("encodable") << QByteArray("a;b;c\r\nИван;\"Тверь; \"\"центр\"\"\";5\r\n") << QString() << 0;
        // Record 3 has characters that windows-1251 lacks as well. The first one met, the Ł in
        // record 2, is the one reported.
        QTest::newRow("lacking") << QByteArray("a;b;c\r\nИван;Тверь;5\r\nJan;Łódź;6\r\nLi;北京;7\r\n")
                                 << QString("Ł") << 2;
        // The fourth field lies beyond the table's three columns and is checked all the same. The
        // euro sign exists in windows-1251, so Ł is the character named, and the line break inside
        // the quotes does not start a new record, so the number is 1.
        QTest::newRow("lacking in a quoted surplus field")
            << QByteArray("a;b;c\r\nИван;Тверь;5;\"x\r\n€ ok, Ł not\"\r\n") << QString("Ł") << 1;
    }
    void importRefusesCharactersTheTableCannotHold()
    {
        QFETCH(QByteArray, data);
        QFETCH(QString, refused);
        QFETCH(int, record);
        view->setEncoding(text::Encoding::fromCodePage(1251));
        fill({"a", "b", "c"}, {{"\xc8\xec\xff", "1", "2"}});
        // A known sort state, so that the end of the test can tell a refused import, which keeps
        // it, from one that dropped it.
        sortBy(1);
        const QString file = testfiles::writeBytes(path("utf8.csv"), data);
        ImportCommands commands(*view);
        const int r = commands.importFile(file);
        if (refused.isEmpty()) {
            QCOMPARE(r, 1);
            QCOMPARE(view->rowCount(), 2);
            // The text has become windows-1251 bytes. The semicolon inside the quotes stays part
            // of the field, and the doubled quotes are single ones.
            QCOMPARE(view->recordAt(1).fields(),
                     std::vector<std::string>({"\xc8\xe2\xe0\xed", "\xd2\xe2\xe5\xf0\xfc; \"\xf6\xe5\xed\xf2\xf0\"", "5"}));
            return;
        }
        QCOMPARE(r, -5);
        QCOMPARE(ui->messageTexts(), QStringList({"Запись " + QString::number(record) + ": символ «" + refused
                                                  + "» нельзя записать в кодировке windows-1251. Записи не добавлены."}));
        QCOMPARE(view->rowCount(), 1);
        QCOMPARE(view->recordAt(0).fields(), std::vector<std::string>({"\xc8\xec\xff", "1", "2"}));
        QCOMPARE(view->sortKeys().column[0], 1);
        // A refused import leaves no undo step, not even an empty one.
        QVERIFY(!view->undoStack().canUndo());
    }

    // A table made from another's records (new document from the selection,
    // the report) keeps their bytes, so it takes their encoding and separators.
    void copiedTableKeepsTheSourceForm()
    {
        view->setEncoding(text::Encoding::fromCodePage(1251));
        view->setDialect(csv::Dialect {',', ':', '"'});
        fill({"\xc8\xec\xff"}, {{"\xc8\xe2\xe0\xed"}});
        // The target starts as a plain view with its default form, so the encoding and the
        // separators checked below can only have come with the copied rows.
        CRowvexView target;
        copyRows(*view, {0}, target);
        QCOMPARE(target.format().encoding.codePage(), 1251);
        QCOMPARE(target.format().dialect, (csv::Dialect {',', ':', '"'}));
        // The text is decoded with the target's own encoding, so it reads correctly only if that
        // was taken over together with the bytes.
        QCOMPARE(target.displayText(target.recordAt(0).field(0)), QString("Иван"));
    }

    void importAsksWhenHeaderDiffers_data()
    {
        QTest::addColumn<int>("answer");
        QTest::newRow("no") << int(Ui::AnswerNo);
        QTest::newRow("yes") << int(Ui::AnswerYes);
    }
    void importAsksWhenHeaderDiffers()
    {
        // Column 0 is used because a kept sort state then reads 0 and a dropped one -1.
        sortBy(0);
        QFETCH(int, answer);
        const QString file = testfiles::writeBytes(path("two.csv"), "a;b\r\n1;2\r\n");
        ui->queueAnswer(Ui::Answer(answer));
        ImportCommands commands(*view);
        const int r = commands.importFile(file);
        QVERIFY(ui->messages.size() >= 1);
        // The message names the file, then the file's number of columns and the table's.
        QCOMPARE(ui->messages[0].text, Strings::format(Strings::text(Strings::ImportColumnsDiffer), {file, "2", "3"}));
        QCOMPARE(ui->messages[0].buttons, Ui::YesNo);
        QCOMPARE(ui->messages[0].defaultButton, Ui::AnswerNo);
        // After No the question is the only message: no count is reported, no record added and the
        // sort state kept.
        if (answer == Ui::AnswerNo) {
            QCOMPARE(r, 0);
            QCOMPARE(ui->messages.size(), 1);
            QCOMPARE(view->rowCount(), 4);
            QCOMPARE(view->sortKeys().column[0], 0);
        } else {
            QCOMPARE(r, 1);
            QCOMPARE(view->rowCount(), 5);
            // After Yes the fields fill the table's columns from the left, and the missing third
            // one is empty.
            QCOMPARE(view->recordAt(4).fields(), std::vector<std::string>({"1", "2", ""}));
        }
    }

    void importHeaderOnlyAndEmpty()
    {
        ImportCommands commands(*view);
        sortBy(1);
        view->setModified(false);
        view->selectRow(1);
        // A header without records still counts as loaded. There is no added record to select, so
        // the old selection is just dropped, while the sort state is cleared and the document
        // counts as changed.
        QCOMPARE(commands.importFile(testfiles::writeBytes(path("h.csv"), "a;b;c\r\n")), LoadResult::Loaded);
        QCOMPARE(ui->messageTexts(), QStringList({"0 Запись(и) добавлена"}));
        QVERIFY(view->selectedRows().empty());
        QCOMPARE(view->sortKeys().column[0], -1);
        QVERIFY(!view->undoStack().isClean());
        // A refused file changes neither the selection nor the flag.
        view->setModified(false);
        view->selectRow(2);
        ui->clear();
        QCOMPARE(commands.importFile(testfiles::writeBytes(path("e.csv"), "")), LoadResult::EmptyFile);
        // An empty file gives two messages, the refusal and then the count of 0. A file that
        // cannot be read gives one, without a count.
        QCOMPARE(ui->messageTexts().size(), 2);
        QCOMPARE(ui->messageTexts().last(), QString("0 Запись(и) добавлена"));
        QCOMPARE(view->selectedRows(), std::vector<int>({2}));
        QVERIFY(view->undoStack().isClean());
        ui->clear();
        QCOMPARE(commands.importFile(path("nowhere.csv")), LoadResult::CannotRead);
        QCOMPARE(ui->messages.size(), 1);
        QVERIFY(ui->messages[0].text.startsWith(path("nowhere.csv") + "\n\n"));
        QCOMPARE(view->rowCount(), 4);
    }

    // The import dialog starts beside the document's file, then where the
    // user last chose a file; a table without a file starts where the
    // program's last such dialog did.
    void importDialogFolder()
    {
        QVERIFY(QDir(dir.path()).mkpath("docs") && QDir(dir.path()).mkpath("other"));
        const QString in = testfiles::writeBytes(path("other/in.csv"), "a;b;c\r\n1;2;3\r\n");
        // Only the path is set; the file itself is not created, and its folder is all that the
        // dialog's start needs.
        view->setWindowFilePath(path("docs/table.csv"));
        ui->queueFileName(in);
        view->runCommand(Commands::Import);
        QCOMPARE(view->rowCount(), 5);
        // An empty name stands for a cancelled file dialog. The folder it was opened in is
        // recorded all the same.
        ui->queueFileName(QString());
        view->runCommand(Commands::Import);
        QCOMPARE(ui->fileDialogFolders, QStringList({path("docs"), path("other")}));

        // Another document: its own folder first; a new table: the last one used.
        CRowvexView second, untitled;
        installViewCommands(second);
        installViewCommands(untitled);
        second.setWindowFilePath(path("docs/second.csv"));
        ui->clear();
        // The folder remembered by the program is "other" by now, but this table has a file and so
        // starts beside it. The untitled one has none and takes the remembered folder, which the
        // cancelled dialog before it did not change.
        second.runCommand(Commands::Import);
        untitled.runCommand(Commands::Import);
        QCOMPARE(ui->fileDialogFolders, QStringList({path("docs"), path("other")}));
    }

    // The export's save dialog starts beside the document's file, then where
    // the user last chose a file.
    void exportDialogFolder()
    {
        QVERIFY(QDir(dir.path()).mkpath("docs") && QDir(dir.path()).mkpath("out"));
        view->setWindowFilePath(path("docs/table.csv"));
        // Serves both runs. When the file dialog is cancelled the export dialog stays open, so
        // button2 has to close it.
        auto chooseFile = [&](QDialog& d) {
            button(d, "button1")->click();
            if (d.result() != QDialog::Accepted)
                button(d, "button2")->click(); // the file dialog was cancelled
            return d.result();
        };
        ui->queueFileName(path("out/e.csv"));
        ui->queueDialog(chooseFile);
        view->runCommand(Commands::Export);
        QVERIFY(QFile::exists(path("out/e.csv")));
        ui->queueFileName(QString());
        ui->queueDialog(chooseFile);
        view->runCommand(Commands::Export);
        QCOMPARE(ui->fileDialogFolders, QStringList({path("docs"), path("out")}));
    }

    // A read error part-way shows the failure and takes back what this
    // import added; the document is as before, its sort state and its
    // modified flag included.
    void importReadErrorRollsBack_data()
    {
        QTest::addColumn<bool>("wide");
        QTest::addColumn<unsigned>("threads"); // chunks of 4 kB on more than one
        QTest::newRow("bytes") << false << 1u;
        QTest::newRow("bytes in chunks on two threads") << false << 2u;
        QTest::newRow("UTF-16, read whole first") << true << 1u;
    }
    void importReadErrorRollsBack()
    {
        QFETCH(bool, wide);
        QFETCH(unsigned, threads);
        sortBy(2);
        view->commands<SortCommands>()->setResortAfterEdit(true);
        view->setModified(false);
        // A copy of the sort state before the import, compared as a whole at the end, as the first
        // column alone would not show a change in the other keys.
        const SortKeys keys = view->sortKeys();
        QByteArray data = "a;b;c\r\n";
        // With its header the data comes to 123897 bytes. Half of that is some fifteen chunks of
        // 4096 bytes, so records have been read well before the error.
        for (int i = 0; i < 5000; ++i)
            data += "field;другое;" + QByteArray::number(i) + "\r\n";
        if (wide) {
            QByteArray little("\xFF\xFE");
            // Each UTF-16 unit goes out with its low byte first: д, U+0434, becomes 34 04.
            for (const QChar c : QString::fromUtf8(data))
                little.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
            data = little;
        }
        FailingReadDevice device(data, data.size() / 2);
        ImportCommands commands(*view);
        commands.setReadSplit(threads, threads > 1 ? 4096 : 0);
        // The path serves for the message; the bytes come from the device, and no such file is
        // opened.
        QCOMPARE(commands.importFrom(device, "/share/in.csv"), LoadResult::CannotRead);
        QCOMPARE(view->rowCount(), 4);
        QCOMPARE(view->recordAt(3).fields(), std::vector<std::string>({"Ли", "Пекин", "4"}));
        QCOMPARE(view->sortKeys().column[0], 2);
        QVERIFY(view->undoStack().isClean());
        QVERIFY(view->sortKeys() == keys);
        QVERIFY(view->commands<SortCommands>()->resortAfterEdit());
        // The records are taken back without a trace in the undo stack, so the user cannot undo or
        // bring back a part of the failed import.
        QVERIFY(!view->undoStack().canUndo());
        QCOMPARE(ui->messageTexts(), QStringList({"/share/in.csv\n\nInput/output error"}));
    }
};

QTEST_MAIN(TestOutput)
#include "tst_output.moc"
