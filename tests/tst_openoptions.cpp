// The open-with-options dialog: the first lines of a file split live with
// the encoding, delimiter and quote chosen, what detection found named, and
// the file opened (or read again) with the choice.

#include "support/DocumentFixture.h"

#include "base/FrameSettings.h"
#include "document/CDocManager.h"
#include "document/COpenOptionsDlg.h"
#include "document/CRowvexDoc.h"
#include "res/Commands.h"
#include "res/Strings.h"
#include "table/CRowvexView.h"
#include "table/RecordModel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMdiArea>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

namespace {

// The preview as lines of cells joined with '|', the header line first.
QStringList shown(const COpenOptionsDlg& d)
{
    // The header line comes out even when the preview has no columns: joining no titles gives one
    // empty string, so the result is never an empty list.
    const QTableWidget* t = d.preview();
    QStringList lines;
    QStringList titles;
    for (int c = 0; c < t->columnCount(); ++c)
        titles << t->horizontalHeaderItem(c)->text();
    lines << titles.join(u'|');
    for (int r = 0; r < t->rowCount(); ++r) {
        QStringList cells;
        // item() returns null for a cell that was never filled. Such a cell is written as empty
        // text, so a short line still shows its place between the bars.
        for (int c = 0; c < t->columnCount(); ++c)
            cells << (t->item(r, c) ? t->item(r, c)->text() : QString());
        lines << cells.join(u'|');
    }
    return lines;
}

// ASCII text as UTF-16LE with its byte-order mark.
QByteArray utf16le(const char* ascii)
{
    // The mark comes first, then each character as its low byte and a zero high byte: "a;" becomes
    // ff fe 61 00 3b 00. This holds for ASCII input alone, and the loop stops at the terminating
    // NUL.
    QByteArray out("\xff\xfe");
    for (const char* p = ascii; *p; ++p)
        out.append(*p).append('\0');
    return out;
}

// Gives the text of one stored field. The record holds raw bytes, so they are decoded with the
// encoding in the view's own format and can be compared with a QString whatever the file was
// written in.
QString fieldOf(CRowvexDoc* doc, int row, int column)
{
    const std::string_view f = doc->view()->recordAt(row).field(std::size_t(column));
    return doc->view()->format().encoding.decode(f);
}

} // namespace

// Drives the dialog without showing it: its boxes are set from code and the preview and options()
// are read back. Tests that load a file pass those options to the fixture's manager, or run the
// document's Reopen command with the dialog and the answers queued beforehand.
class TestOpenOptions : public QObject {
    Q_OBJECT

private:
    // Supplies the file writer, the document manager and the scripted answers. It is set up before
    // and torn down after every data row as well, so no document stays open from one row to the
    // next.
    DocumentFixture fx;

private slots:
    void init() { fx.setUp(); }
    void cleanup() { fx.tearDown(); }

    // Each row gives the file's bytes, the sentence the dialog shows about its findings, the
    // entries its boxes must hold and the preview lines. A quote of 0 means that no quote
    // character was found.
    void preview_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("detected");
        QTest::addColumn<QString>("encoding");
        QTest::addColumn<QString>("delimiter");
        QTest::addColumn<int>("quote");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("comma") << QByteArray("Name,City,Amount\r\nSmith,Rome,12.50\r\nBrown,Milan,3\r\n")
                               << "Распознано: кодировка UTF-8, разделитель «,»"
                               << "UTF-8"
                               << "," << 0 << QStringList{"Name|City|Amount", "Smith|Rome|12.50", "Brown|Milan|3"};
        QTest::newRow("tab") << QByteArray("a\tb\tc\n1\t2\t3\n4\t5\t6\n")
                             << "Распознано: кодировка UTF-8, разделитель «Tab»"
                             << "UTF-8"
                             << "Tab" << 0 << QStringList{"a|b|c", "1|2|3", "4|5|6"};
        QTest::newRow("semicolon") << QByteArray("x;y\r\n1;2\r\n3;4\r\n")
                                   << "Распознано: кодировка UTF-8, разделитель «;»"
                                   << "UTF-8"
                                   << ";" << 0 << QStringList{"x|y", "1|2", "3|4"};
        // A comma inside quotes stays in its field, and a doubled quote stands for one: the last
        // field, "say ""hi""", is shown as say "hi".
        QTest::newRow("quoted") << QByteArray("id,text\r\n1,\"a, b\"\r\n2,\"say \"\"hi\"\"\"\r\n")
                                << "Распознано: кодировка UTF-8, разделитель «,», кавычки «\"»"
                                << "UTF-8"
                                << "," << int('"') << QStringList{"id|text", "1|a, b", "2|say \"hi\""};
        QTest::newRow("UTF-16 by its mark")
            << utf16le("a;b\r\n1;2\r\n") << "Распознано: кодировка UTF-16LE, разделитель «;»"
            << "UTF-16LE"
            << ";" << 0 << QStringList{"a|b", "1|2"};
        // These bytes have no mark and are not valid UTF-8: d4 would open a two-byte sequence,
        // which e0 cannot continue. The encoding therefore has to be found from the bytes
        // themselves.
        QTest::newRow("windows-1251") << QByteArray(
            "\xd4\xe0\xec\xe8\xeb\xe8\xff;\xc3\xee\xf0\xee\xe4\r\n\xc8\xe2\xe0\xed\xee\xe2;\xcc\xee\xf1"
            "\xea\xe2\xe0\r\n\xcf\xe5\xf2\xf0\xee\xe2;\xd2\xe2\xe5\xf0\xfc\r\n\xd1\xe8\xe4\xee\xf0\xee\xe2;"
            "\xca\xe0\xe7\xe0\xed\xfc\r\n")
                                      << "Распознано: кодировка windows-1251, разделитель «;»"
                                      << "windows-1251"
                                      << ";" << 0
                                      << QStringList{"Фамилия|Город", "Иванов|Москва", "Петров|Тверь",
                                                     "Сидоров|Казань"};
    }

    void preview()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, detected);
        QFETCH(QString, encoding);
        QFETCH(QString, delimiter);
        QFETCH(int, quote);
        QFETCH(QStringList, lines);
        // Building the dialog is enough: the checks below run with no event loop, so reading,
        // detection and the first preview must be done by the time the constructor returns.
        COpenOptionsDlg d(fx.write(QStringLiteral("p.csv"), bytes));
        QCOMPARE(d.detectedLabel()->text(), detected);
        QVERIFY(d.detectBox()->isChecked());
        QCOMPARE(d.encodingBox()->currentText(), encoding);
        QCOMPARE(d.delimiterBox()->currentText(), delimiter);
        // The quote box keeps the character code as item data, so the comparison does not depend
        // on how the entry is worded.
        QCOMPARE(d.quoteBox()->currentData().toInt(), quote);
        QCOMPARE(shown(d), lines);
        // Detection applies: the load finds the same out itself.
        QVERIFY(!d.options().dialect && !d.options().encoding);
    }

    void previewFollowsTheChoice()
    {
        // Both lines hold one semicolon and one comma, so either delimiter gives two columns and
        // just the cell texts tell which one was used.
        const QByteArray bytes = "a;b,c\r\n1;2,3\r\n";
        COpenOptionsDlg d(fx.write(QStringLiteral("c.csv"), bytes));
        QCOMPARE(shown(d), (QStringList{"a|b,c", "1|2,3"}));
        d.delimiterBox()->setCurrentText(QStringLiteral(","));
        QCOMPARE(shown(d), (QStringList{"a;b|c", "1;2|3"}));
        // A choice by hand is no detection any more.
        QVERIFY(!d.detectBox()->isChecked());
        // Choosing the delimiter alone fixes the whole form: the dialect now has a value, with 0
        // for no quote, and the encoding is passed on too, as it was found.
        QCOMPARE(*d.options().dialect, (csv::Dialect{',', ':', 0}));
        QCOMPARE(*d.options().encoding, QByteArray("UTF-8"));
        // The wrong encoding shows the letters as they would be read.
        d.encodingBox()->setCurrentText(QStringLiteral("windows-1251"));
        QCOMPARE(*d.options().encoding, QByteArray("windows-1251"));
        // No separator, no OK.
        d.delimiterBox()->setCurrentText(QStringLiteral("ab"));
        // A delimiter of two characters cannot split anything, so the dialog may not be accepted,
        // and the preview is emptied rather than left with the former split.
        QVERIFY(!d.okButton()->isEnabled());
        QCOMPARE(d.preview()->columnCount(), 0);
        // Detection ticked again brings its findings back.
        d.detectBox()->setChecked(true);
        // The tick replaces the unusable "ab" with the delimiter found at first, and the preview
        // is split again to match.
        QCOMPARE(d.delimiterBox()->currentText(), QStringLiteral(";"));
        QCOMPARE(shown(d), (QStringList{"a|b,c", "1|2,3"}));
    }

    void opensWithTheChangedDelimiter()
    {
        const QString path = fx.write(QStringLiteral("o.csv"), "a;b,c\r\n1;2,3\r\n");
        COpenOptionsDlg d(path);
        d.delimiterBox()->setCurrentText(QStringLiteral(","));
        // The options carry the comma, which overrides what detection would find here, the
        // semicolon.
        CRowvexDoc* doc = fx.manager->openDocumentFile(path, d.options());
        QVERIFY(doc);
        // Two columns would come out with the semicolon as well. The title "a;b" below is what
        // proves that the comma was used.
        QCOMPARE(doc->view()->columnCount(), 2);
        QCOMPARE(doc->view()->columnTitle(0), std::string("a;b"));
        // The first record is "1;2,3". Split at the comma it gives "1;2" and "3".
        QCOMPARE(fieldOf(doc, 0, 1), QStringLiteral("3"));
        QCOMPARE(doc->view()->delimiter(DelimiterKind::Data), ',');
        QVERIFY(!doc->isModified());

        // Opened so again while open: read again in the same window.
        COpenOptionsDlg again(path);
        again.delimiterBox()->setCurrentText(QStringLiteral(";"));
        // The manager hands back the same document pointer and the count stays at 1, so the file
        // was read into the open window. With the semicolon the second title is "b,c" again.
        QCOMPARE(fx.manager->openDocumentFile(path, again.options()), doc);
        QCOMPARE(fx.manager->documentCount(), 1);
        QCOMPARE(doc->view()->columnTitle(1), std::string("b,c"));
    }

    void reopenOffersTheDialog()
    {
        const QString path = fx.write(QStringLiteral("r.csv"), "a;b,c\r\n1;2,3\r\n");
        CRowvexDoc* doc = fx.manager->openDocumentFile(path);
        QVERIFY(doc);
        QCOMPARE(doc->view()->columnCount(), 2);
        // Set by hand so that reading the file again has changes to lose and must ask about them.
        doc->view()->setModified(true);
        QStringList preselected;
        // The handler runs in place of the shown dialog. It only collects what it sees and the
        // checks come after the command, because QCOMPARE returns without a value and cannot be
        // used in a function returning int.
        fx.ui->queueDialog([&](QDialog& dialog) {
            auto& d = static_cast<COpenOptionsDlg&>(dialog);
            // The document's own form, the file split with it.
            preselected << d.delimiterBox()->currentText() << QString::number(d.detectBox()->isChecked());
            preselected << shown(d);
            d.delimiterBox()->setCurrentText(QStringLiteral(","));
            return int(QDialog::Accepted);
        });
        // Queued before the command runs, since runCommand goes through the dialog and the
        // question in one call.
        fx.ui->queueAnswer(Ui::AnswerNo); // discard the changes
        doc->runCommand(Commands::Reopen);
        QCOMPARE(fx.ui->dialogTitles, QStringList{Strings::text(Strings::OpenOptionsCaption)});
        // The "0" is the detection box, unticked: the dialog starts from the form the open
        // document has, not from a new detection.
        QCOMPARE(preselected, (QStringList{";", "0", "a|b,c", "1|2,3"}));
        QCOMPARE(fx.ui->messageTexts(), QStringList{"Сохранить изменения r.csv?"});
        QCOMPARE(fx.manager->documentCount(), 1);
        // The document object survives the reopening; its contents are replaced and its modified
        // flag is cleared.
        QCOMPARE(fx.manager->activeDocument(), doc);
        QCOMPARE(doc->view()->columnTitle(0), std::string("a;b"));
        QVERIFY(!doc->isModified());

        // Cancelled: nothing is read and nothing asked.
        fx.ui->clear();
        // No answer is queued along with the rejected dialog, as the question about changes must
        // not come up. The document is marked modified again so that a question would have had a
        // cause.
        fx.ui->queueDialog([](QDialog&) { return int(QDialog::Rejected); });
        doc->view()->setModified(true);
        doc->runCommand(Commands::Reopen);
        QVERIFY(fx.ui->messages.isEmpty());
        QVERIFY(doc->isModified());
        QCOMPARE(doc->view()->columnTitle(0), std::string("a;b"));
    }
};

// Supplies main() with the QApplication that the widgets need. The moc output is included below it
// because the Q_OBJECT class is declared in a source file, not in a header.
QTEST_MAIN(TestOpenOptions)
#include "tst_openoptions.moc"
