// Printing a view's table: the grid and one-record-per-page layouts printed
// to PDF and read back with the poppler tools, the page range, the layout's
// guards, the options dialog and the commands around the print job.

#include "support/ScriptedUi.h"
#include "support/TestFiles.h"

#include "output/CColumnCheckList.h"
#include "output/CPrintOptionsDlg.h"
#include "output/OutputHost.h"
#include "output/PrintCommands.h"
#include "output/TablePrinter.h"
#include "res/Strings.h"
#include "table/CRowvexView.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Installs itself for its own lifetime and leaves no host behind when destroyed, so it has to be a
// local that outlives the print call. Two at once would not work: the later one replaces the
// first, and either destructor clears the host.
class RecordingHost : public OutputHost {
public:
    RecordingHost() { OutputHost::install(this); }
    ~RecordingHost() override { OutputHost::install(nullptr); }
    void hideBarsForPrinting() override { calls << "hide"; }
    void restoreBarsAfterPrinting() override { calls << "restore"; }
    QStringList calls;
};

// Gives what the program wrote to standard output, waiting up to 60 seconds for it to end. If the
// program is not installed the result is a readable sentence instead, which no expected text
// matches and which QVERIFY2 then prints as the reason.
QString tool(const QString& name, const QStringList& args)
{
    const QString program = QStandardPaths::findExecutable(name);
    if (program.isEmpty())
        return QStringLiteral("<%1 missing: poppler-utils, installed by scripts/tabrix.sh>").arg(name);
    QProcess p;
    p.start(program, args);
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Reads the count from the "Pages:" line of pdfinfo. -1 means that no such line was found, which
// differs from any real page count and so fails the comparison.
int pdfPages(const QString& pdf)
{
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(tool("pdfinfo", {pdf}));
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

// Pages count from 1, and the same number as first and last page limits the output to one. The
// -layout option keeps the cells of a record on one text line, which the patterns in the tests
// rely on; the final "-" sends the text to standard output.
QString pdfText(const QString& pdf, int page)
{
    return tool("pdftotext", {"-f", QString::number(page), "-l", QString::number(page), "-layout", pdf, "-"});
}

// A word of a PDF page as pdftotext places it, in points from the page's
// top left.
struct Word {
    QString text;
    double xMin = 0;
    double xMax = 0;
    double yMin = 0;
};

QList<Word> pdfWords(const QString& pdf, int page)
{
    const QString html =
        tool("pdftotext", {"-f", QString::number(page), "-l", QString::number(page), "-bbox", pdf, "-"});
    // Compiled once and kept between calls. The text group stops at "<", which works because a "<"
    // inside a word arrives escaped as &lt;.
    static const QRegularExpression word(
        QStringLiteral("<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" yMax=\"[\\d.]+\">([^<]*)</word>"));
    QList<Word> out;
    for (auto it = word.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        // The groups are numbered as pdftotext writes them: xMin, yMin, xMax, text. Word keeps
        // both x values together, hence the order 4, 1, 3, 2.
        out.append({m.captured(4).replace("&amp;", "&").replace("&lt;", "<").replace("&gt;", ">"),
                    m.captured(1).toDouble(), m.captured(3).toDouble(), m.captured(2).toDouble()});
    }
    return out;
}

// The words on the same line as the first word `text`, left to right.
QList<Word> lineOf(const QList<Word>& words, const QString& text)
{
    // Negative means not found, and the result is then an empty list. Otherwise words whose top
    // lies within one point of the found word's top count as the same line, which allows for small
    // differences in placement.
    double y = -1;
    for (const Word& w : words)
        if (w.text == text) {
            y = w.yMin;
            break;
        }
    QList<Word> line;
    for (const Word& w : words)
        if (y >= 0 && std::abs(w.yMin - y) < 1)
            line.append(w);
    // Sorted by position because the tests index into the line by column, and the order of words
    // in the file need not follow it.
    std::sort(line.begin(), line.end(), [](const Word& a, const Word& b) { return a.xMin < b.xMin; });
    return line;
}

QStringList texts(const QList<Word>& words)
{
    QStringList out;
    for (const Word& w : words)
        out << w.text;
    return out;
}

} // namespace

// Every test gets its own view with 120 records, while the temporary directory is shared by all of
// them and removed at the end. PDFs are therefore named per test.
class TestPrinting : public QObject {
    Q_OBJECT

    ScriptedUi* ui = nullptr;
    CRowvexView* view = nullptr;
    QTemporaryDir dir;

    // Replaces the whole table. The first record is "Иван" and the others carry their number, so
    // record 5 is "Имя5" and a page can be recognised by the names on it. The middle column holds
    // markup that has to be printed literally.
    void fill(int records)
    {
        view->clearTable();
        view->createColumns({"Имя", "Поле", "Номер"});
        view->beginBulkInsert();
        for (int i = 0; i < records; ++i)
            view->insertRecord(view->rowCount(),
                               std::vector<std::string> {i == 0 ? "Иван" : "Имя" + std::to_string(i + 1), "<b>x</b>",
                                                         std::to_string(i + 1)});
        view->endBulkInsert();
        view->setColumnWidthAt(1, 120);
    }

    // A printer writing a PDF file.
    static void toPdf(QPrinter& printer, const QString& file)
    {
        // Also puts the range back to all pages. That matters for a printer used more than once,
        // and it means that a test wanting a range must set it after this call.
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(file);
        printer.setPageSize(QPageSize(QPageSize::A4));
        printer.setPrintRange(QPrinter::AllPages);
    }

    // Options whose grid pages hold exactly `lines` records on the printer.
    static PrintOptions linesPerPage(const CRowvexView& v, QPrinter& printer, int lines)
    {
        // Margins are counted in lines, so the page is first measured with none and the surplus
        // becomes the top margin. If 70 lines fit and 50 are wanted, the top margin is 20. It
        // needs the printer of the real job, set up already, since the capacity depends on it.
        PrintOptions o;
        o.printBottomMargin = 0;
        o.printTopMargin = 0;
        TablePrinter probe(v, o, QString());
        probe.begin(printer);
        o.printTopMargin = probe.linesPerPage() - lines;
        return o;
    }

private slots:
    void initTestCase() { testfiles::isolateSettings(); }
    void init()
    {
        ui = new ScriptedUi;
        view = new CRowvexView;
        view->resize(800, 600);
        fill(120);
    }
    void cleanup()
    {
        delete view;
        delete ui;
    }

    void gridToPdf()
    {
        // Declared before the job runs, so that both bar calls are recorded.
        RecordingHost host;
        const QString pdf = dir.filePath("grid.pdf");
        QPrinter printer(QPrinter::HighResolution);
        toPdf(printer, pdf);
        SortKeys keys;
        keys.column[0] = 0;
        view->setSortKeys(keys);
        PrintOptions o = linesPerPage(*view, printer, 50);
        o.printLineNumbers = true;
        TablePrinter job(*view, o, "Список.csv");
        QVERIFY(job.run(printer));
        // 120 records at 50 a page fill two pages and leave 20 for the third, which is why the
        // last heading reads 101-120.
        QCOMPARE(job.pageCount(), 3);
        QCOMPARE(host.calls, QStringList({"hide", "restore"}));
        QCOMPARE(pdfPages(pdf), 3);
        const QString first = pdfText(pdf, 1);
        QVERIFY2(first.contains("Список - Страница 1 / 3 - Запись 1-50 / 120"), qPrintable(first));
        // The superscript one follows the title of the first sort column, set through the sort
        // keys above.
        QVERIFY2(first.contains(QString("Имя ") + QChar(0x00B9)), qPrintable(first));
        QVERIFY(first.contains("<b>x</b>"));
        // The leading 1 is the printed line number and the last 1 the third column's value, so the
        // pattern covers the number, all three cells and their order.
        QVERIFY2(QRegularExpression("\\b1\\s+Иван\\s+<b>x</b>\\s+1\\b").match(first).hasMatch(), qPrintable(first));
        const QString last = pdfText(pdf, 3);
        QVERIFY2(last.contains("Страница 3 / 3"), qPrintable(last));
        QVERIFY(last.contains("Запись 101-120 / 120"));
        QVERIFY(last.contains("Имя120"));
        // Record 100 is the last of page 2 and must not be repeated on page 3.
        QVERIFY(!last.contains("Имя100 "));
    }

    // Cells never run into each other: a gap stays between columns, a text
    // that does not fit ends in "…"; columns narrower than the page are
    // widened in proportion to fill it, wider ones are cut at the right
    // margin, the last one shown with "…".
    void gridCellsKeepApart()
    {
        const QString pdf = dir.filePath("cells.pdf");
        QPrinter printer(QPrinter::HighResolution);
        toPdf(printer, pdf);
        // The closing words occur once, at the very end, so their absence from the page proves
        // that the text was cut.
        const QString longText = QString("длинный текст, который не помещается на странице ").repeated(4) + "до правого поля";
        view->clearTable();
        view->createColumns({"Дата", "N", "Примечание", "Статус", "Текст"});
        view->insertRecord(0, std::vector<std::string> {"08-11-2002", "136", "примечание ёжик", "закрыт",
                                                        longText.toStdString()});
        // Four columns of 50 and one of 2000 are far wider than the page, which forces the cut at
        // the right margin.
        for (int c = 0; c < 5; ++c)
            view->setColumnWidthAt(c, c == 4 ? 2000 : 50);
        PrintOptions o;
        o.printGrid = PrintOptions::NoGrid;
        TablePrinter wide(*view, o, "t.csv");
        QVERIFY(wide.run(printer));
        // Device units to points on the page.
        const double left = printer.pageLayout().paintRect(QPageLayout::Point).left();
        // A point is 1/72 inch, so at 600 dots per inch one device unit is 0.12 point.
        const double toPoints = 72.0 / printer.resolution();
        // The right margin is counted in widths of the digit 0, measured in the printer's own
        // metrics for the grid font. Measured for the screen it would have another size.
        const double xr = left + (printer.pageLayout().paintRectPixels(printer.resolution()).width()
                                  - o.printRightMargin * QFontMetricsF(QFont("Arial", 9), &printer).horizontalAdvance('0'))
                                     * toPoints;
        QCOMPARE(wide.gridColumns().size(), std::size_t(5));
        const TablePrinter::GridColumn cut = wide.gridColumns().back();
        QVERIFY(std::abs(left + (cut.left + cut.width) * toPoints - xr) < 1);

        const QList<Word> words = pdfWords(pdf, 1);
        // "136" is short enough to stay whole in its narrow column, so it serves to find the
        // record's line in both halves of the test.
        const QList<Word> line = lineOf(words, "136");
        QVERIFY2(line.size() >= 5, qPrintable(texts(line).join('|')));
        // The fixed indexes hold because a cut cell here leaves one word: the date, the number,
        // the shortened note and the status are words 0 to 3, and the long text follows.
        const QStringList t = texts(line);
        QVERIFY2(t[0].startsWith("08-") && t[0].endsWith(QChar(0x2026)), qPrintable(t.join('|')));
        QCOMPARE(t[1], QString("136"));
        QVERIFY2(t[2].startsWith("пр") && t[2].endsWith(QChar(0x2026)), qPrintable(t.join('|')));
        QCOMPARE(t[3], QString("закрыт"));
        QVERIFY2(t.last().endsWith(QChar(0x2026)) && !t.join(' ').contains("правого поля"), qPrintable(t.join('|')));
        // Checks neighbouring words, not cells, so gaps inside the long text have to pass as well.
        for (int i = 0; i + 1 < line.size(); ++i)
            QVERIFY2(line[i + 1].xMin - line[i].xMax > 2, qPrintable(t.join('|')));
        QVERIFY(line.last().xMax <= xr + 0.5);
        // The titles get the same treatment.
        QVERIFY2(texts(lineOf(words, "N")).contains("Статус"), qPrintable(texts(lineOf(words, "N")).join('|')));

        // Narrower than the page: widened by one factor, so the columns keep
        // their proportions and end at the right margin; nothing is cut.
        for (int col : {0, 2, 4})
            view->setColumnWidthAt(col, 100);
        toPdf(printer, pdf);
        TablePrinter narrow(*view, o, "t.csv");
        QVERIFY(narrow.run(printer));
        const std::vector<TablePrinter::GridColumn>& c = narrow.gridColumns();
        QCOMPARE(c.size(), std::size_t(5));
        // 100 screen pixels at 96 per inch are about 1.04 inch. The column has to be more than one
        // and a half times that, so merely converting the units does not pass.
        QVERIFY(c[0].width > 100 * printer.resolution() / 96.0 * 1.5);
        QVERIFY(std::abs(c[0].width / c[1].width - 2) < 0.01);
        QVERIFY(std::abs(c[4].width / c[3].width - 2) < 0.01);
        QVERIFY(std::abs(left + (c[4].left + c[4].width) * toPoints - xr) < 1);
        const QList<Word> whole = lineOf(pdfWords(pdf, 1), "136");
        QVERIFY2(texts(whole).join(' ').startsWith("08-11-2002 136 примечание ёжик закрыт длинный текст"),
                 qPrintable(texts(whole).join('|')));
        // Each text starts where its widened column does.
        QVERIFY(std::abs(whole[1].xMin - (left + c[1].left * toPoints)) < 6);
        // Word 4 belongs to column 3 because the note before it is two words. The tolerance of 6
        // points leaves room for the space between a cell's edge and its text.
        QVERIFY(std::abs(whole[4].xMin - (left + c[3].left * toPoints)) < 6);
    }

    void pageRangeIsHonoured()
    {
        const QString pdf = dir.filePath("range.pdf");
        QPrinter printer(QPrinter::HighResolution);
        toPdf(printer, pdf);
        const PrintOptions o = linesPerPage(*view, printer, 50);
        // Set after toPdf() and after the layout was measured, because toPdf() selects all pages.
        printer.setPrintRange(QPrinter::PageRange);
        printer.setFromTo(2, 2);
        TablePrinter job(*view, o, "t.csv");
        QVERIFY(job.run(printer));
        QCOMPARE(pdfPages(pdf), 1);
        // The heading keeps the numbering of the whole job: the file has one page, but it is page
        // 2 of 3 with records 51 to 100.
        QVERIFY(pdfText(pdf, 1).contains("Страница 2 / 3 - Запись 51-100 / 120"));
    }

    void onePerPage()
    {
        const QString pdf = dir.filePath("one.pdf");
        QPrinter printer(QPrinter::HighResolution);
        toPdf(printer, pdf);
        fill(3);
        PrintOptions o;
        o.printOnePerPage = true;
        // Columns are chosen by index, so 2 is "Номер", whose title and value both have to be
        // absent from the page.
        o.printColumns.set(2, false);
        TablePrinter job(*view, o, "t.csv");
        QVERIFY(job.run(printer));
        QCOMPARE(pdfPages(pdf), 3);
        const QString first = pdfText(pdf, 1);
        QVERIFY2(first.contains("t - Запись n. 1 - Страница 1 / 3"), qPrintable(first));
        // On these pages each column is a line of its own, with the title padded so that the
        // colons stand under each other.
        QVERIFY2(QRegularExpression("Имя\\s+: Иван").match(first).hasMatch(), qPrintable(first));
        QVERIFY(QRegularExpression("Поле\\s+: <b>x</b>").match(first).hasMatch());
        QVERIFY(!first.contains("Номер"));
    }

    // No division by zero and at least one record per page; a printer
    // coarser than the screen still prints every column.
    void layoutGuards()
    {
        const QString pdf = dir.filePath("guards.pdf");
        QPrinter printer(QPrinter::HighResolution);
        toPdf(printer, pdf);
        fill(3);
        PrintOptions o;
        // Both margins together ask for 198 lines, more than the page has. The space for records
        // is then held at one line, so three records need three pages.
        o.printTopMargin = 99;
        o.printBottomMargin = 99;
        TablePrinter tall(*view, o, "t.csv");
        QCOMPARE(tall.begin(printer), 3);
        QCOMPARE(tall.linesPerPage(), 1);

        QPrinter coarse(QPrinter::ScreenResolution);
        toPdf(coarse, pdf);
        // 72 dots per inch on paper against 200 on screen is a factor of 0.36. A whole-number
        // division would make it 0 and leave the columns without width.
        coarse.setResolution(72);
        view->setScreenResolution(200, 200);
        TablePrinter small(*view, PrintOptions(), "t.csv");
        QVERIFY(small.run(coarse));
        const QString text = pdfText(pdf, 1);
        QVERIFY2(QRegularExpression("Иван\\s+<b>x</b>\\s+1").match(text).hasMatch(), qPrintable(text));

        // A table with a column but no records still prints one page, and its heading counts from
        // 0 to 0.
        view->clearTable();
        view->createColumns({"A"});
        QPrinter empty(QPrinter::HighResolution);
        toPdf(empty, pdf);
        TablePrinter none(*view, PrintOptions(), "t.csv");
        QVERIFY(none.run(empty));
        QCOMPARE(none.pageCount(), 1);
        QVERIFY(pdfText(pdf, 1).contains("Запись 0-0 / 0"));
    }

    // A name without a dot comes back whole.
    void titleWithoutExtension()
    {
        QCOMPARE(TablePrinter::titleWithoutExtension("data.csv"), QString("data"));
        QCOMPARE(TablePrinter::titleWithoutExtension("Новый1"), QString("Новый1"));
    }

    void optionsDialog()
    {
        PrintCommands commands(*view);
        // With rows selected, the dialog has to open with radio1058, the selected records, already
        // chosen.
        view->selectRow(1);
        view->selectRow(2);
        ui->queueDialog([&](QDialog& d) {
            auto* one = d.findChild<QCheckBox*>("check1059");
            auto* numbers = d.findChild<QCheckBox*>("check1060");
            // The script has to return a number, so QVERIFY with its bare return cannot be used
            // here. -1 is neither Accepted nor Rejected and marks an expectation that failed.
            if (!numbers->isEnabled() || !d.findChild<QRadioButton*>("radio1058")->isChecked())
                return -1;
            // Line numbers belong to the grid, so choosing one record per page disables their box
            // at once, without OK.
            one->setChecked(true);
            if (numbers->isEnabled())
                return -1;
            one->setChecked(false);
            numbers->setChecked(true);
            d.findChild<QRadioButton*>("radio1057")->setChecked(true);
            d.findChild<CColumnCheckList*>()->setChecked(1, false);
            auto* top = d.findChild<QLineEdit*>("edit1000");
            top->setText("100");
            // Clicks the button instead of calling accept(), so the check runs the way a user
            // would start it.
            d.findChild<QPushButton*>("button1")->click();
            if (d.result() == QDialog::Accepted)
                return -1; // a margin of 100 must keep it open
            // The same open dialog is corrected and confirmed again. The single message expected
            // below shows that 7 and 0 passed without a further one.
            top->setText("7");
            d.findChild<QLineEdit*>("edit1003")->setText("0");
            d.findChild<QPushButton*>("button1")->click();
            return d.result();
        });
        commands.runCommand(PrintCommands::PrintOptionsId);
        QCOMPARE(ui->dialogTitles, QStringList({"Параметры печати"}));
        QCOMPARE(ui->messageTexts(), QStringList({Strings::text(Strings::PrintMarginsInvalid)}));
        QVERIFY(commands.options.printSelectedOnly);
        QVERIFY(commands.options.printLineNumbers);
        QCOMPARE(commands.options.printGrid, int(PrintOptions::Lines));
        QCOMPARE(commands.options.printTopMargin, 7);
        QCOMPARE(commands.options.printRightMargin, 0);
        QVERIFY(!commands.options.printColumns.at(1));
        QVERIFY(commands.options.printColumns.at(0));

        // Cancelled: the scope preset stays, nothing else changes.
        view->clearSelection();
        ui->queueDialog([](QDialog&) { return int(QDialog::Rejected); });
        // Opening the dialog sets the scope from the current selection, here an empty one, and
        // Cancel does not undo that. printCommandPrintsSelectedRows() depends on it.
        commands.runCommand(PrintCommands::PrintOptionsId);
        QVERIFY(!commands.options.printSelectedOnly);
        QCOMPARE(commands.options.printTopMargin, 7);
    }

    void printCommandPrintsSelectedRows()
    {
        const QString pdf = dir.filePath("cmd.pdf");
        PrintCommands commands(*view);
        // The commands share one printer across all instances, so it is directed to a file before
        // print() uses it.
        toPdf(PrintCommands::printer(), pdf);
        // "[*]" is Qt's place for the modified mark in a window title. Both it and the extension
        // have to be gone from the printed heading, which reads "Заказы".
        view->setWindowTitle("Заказы.csv[*]");
        // Rows count from 0, so rows 4 and 9 are the records "Имя5" and "Имя10".
        view->selectRow(4);
        view->selectRow(9);
        ui->queueDialog([](QDialog&) { return int(QDialog::Rejected); });
        commands.runCommand(PrintCommands::PrintOptionsId); // presets "selected", then cancelled
        ui->queueDialog([](QDialog& d) { return qobject_cast<QPrintDialog*>(&d) ? int(QDialog::Accepted) : -1; });
        QVERIFY(commands.print());
        QCOMPARE(pdfPages(pdf), 1);
        const QString text = pdfText(pdf, 1);
        QVERIFY2(text.contains("Заказы - Страница 1 / 1 - Запись 1-2 / 2"), qPrintable(text));
        QVERIFY(text.contains("Имя5") && text.contains("Имя10") && !text.contains("Имя6"));

        // Cancelling the print dialog makes print() return false.
        ui->queueDialog([](QDialog&) { return int(QDialog::Rejected); });
        QVERIFY(!commands.print());
    }

    void previewOfManyPagesAsks()
    {
        // One record more than the limit, each on its own page, makes 2001 pages, the first count
        // that brings the question.
        fill(PrintCommands::PreviewPagesWithoutQuestion + 1);
        PrintCommands commands(*view);
        commands.options.printOnePerPage = true;
        ui->queueAnswer(Ui::AnswerNo);
        QVERIFY(!commands.preview());
        QCOMPARE(ui->messages.size(), 1);
        QCOMPARE(ui->messages[0].defaultButton, Ui::AnswerNo);
        QVERIFY(ui->messages[0].text.contains("2001"));
        // After No the preview must not have been opened at all.
        QVERIFY(ui->dialogTitles.isEmpty());
    }

    // A preview hides the bars from opening to closing, its page rendering
    // inside that included, and shows them once at the end.
    void previewHidesBarsUntilClosed()
    {
        RecordingHost host;
        fill(3);
        PrintCommands commands(*view);
        QStringList seenWhileOpen;
        ui->queueDialog([&](QDialog& d) {
            // A copy taken before the rendering starts, so that it shows the state at opening and
            // not what the rendering adds.
            seenWhileOpen = host.calls;
            // Sent by hand to make the preview render its pages while it is still open. The cast
            // relies on preview() opening a QPrintPreviewDialog.
            emit static_cast<QPrintPreviewDialog&>(d).paintRequested(&PrintCommands::printer());
            return int(QDialog::Accepted);
        });
        toPdf(PrintCommands::printer(), dir.filePath("preview.pdf"));
        QVERIFY(commands.preview());
        QCOMPARE(seenWhileOpen, QStringList({"hide"}));
        // The rendering adds no second pair: the bars stay hidden under the preview's own call
        // until it closes.
        QCOMPARE(host.calls, QStringList({"hide", "restore"}));
    }
};

QTEST_MAIN(TestPrinting)
#include "tst_printing.moc"
