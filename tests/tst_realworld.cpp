// Files as people have them: encodings, separators found out on open, quoted
// line breaks, line ends kept, files changed on disk by another program.

#include "support/DocumentFixture.h"
#include "support/FakeHost.h"
#include "support/ScriptedUi.h"
#include "support/TestFiles.h"

#include "base/FrameSettings.h"
#include "base/SettingsStore.h"
#include "base/Ui.h"
#include "document/CChildFrame.h"
#include "document/CDocManager.h"
#include "document/CFileFormatDlg.h"
#include "document/CRowvexDoc.h"
#include "res/Commands.h"
#include "res/Strings.h"
#include "table/CRowvexView.h"
#include "table/RecordModel.h"
#include "table/TextCodec.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QMdiArea>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace {

// Turns text into the bytes a file in that encoding would hold. QStringEncoder writes no byte
// order mark unless told to, so a test that wants one must put it in front itself. Names outside
// Qt's built-in set, such as KOI8-R, need a Qt that has ICU behind it.
QByteArray encoded(const QString& text, const char* encoding)
{
    QStringEncoder enc(encoding);
    return enc.encode(text);
}

// Each character here exists in windows-1251, KOI8-R and IBM866 as well as in UTF-8. Keep it so
// when editing, or the encoded samples lose text before the program sees them. The text holds no
// quotes, and one note contains a comma that must stay inside its field.
const QString russian = QStringLiteral(
    "Фамилия;Город;Примечание\r\n"
    "Иванов;Москва;Постоянный клиент, оплата по счёту\r\n"
    "Петрова;Санкт-Петербург;Заказ доставлен вовремя\r\n"
    "Сидоров;Новосибирск;Просил перезвонить после обеда\r\n"
    "Кузнецова;Екатеринбург;Новый адрес склада на улице Ленина\r\n");

// The accented letters all exist in windows-1252. Commas appear inside two of the notes, while the
// semicolon splits each line into three fields.
const QString western = QStringLiteral(
    "Name;Stadt;Bemerkung\r\n"
    "Müller;Köln;Größere Bestellung für die Bäckerei\r\n"
    "Lefèvre;Besançon;Livraison prévue à la fin du mois, très urgent\r\n"
    "Schäfer;Düsseldorf;Überweisung erhalten, Rückfrage wegen Gebühren\r\n");

} // namespace

// QObject has to stay the first base, because moc requires it. Qt Test runs the private slots in
// the order they are declared and feeds each function from the slot of the same name ending in
// _data.
class TestRealWorld : public QObject, private DocumentFixture {
    Q_OBJECT

private:

    static QByteArray read(const QString& path) { return testfiles::readBytes(path); }

    // Reads through the model's data(), so it gives the text as shown and not the stored bytes: a
    // line break inside a field comes back as a visible sign. Row 0 is the second line of the
    // file, since the first supplies the titles.
    static QString cell(CRowvexDoc* doc, int row, int column)
    {
        RecordModel* m = doc->view()->recordModel();
        return m->data(m->index(row, column)).toString();
    }
    static QString title(CRowvexDoc* doc, int column)
    {
        return doc->view()->recordModel()->headerData(column, Qt::Horizontal).toString();
    }
    // Saves over the document's own file and gives its bytes.
    QByteArray saved(CRowvexDoc* doc)
    {
        // Several callers have only loaded the file and edited nothing, so the flag is set by hand
        // before saving.
        doc->setModified(true);
        // A refused save returns a marker that equals no expected content, so the caller's
        // comparison fails and shows the reason.
        if (!doc->save())
            return QByteArray("<not saved>");
        return read(doc->path());
    }

private slots:
    void initTestCase() { testfiles::isolateSettings(); }

    // Qt Test calls init and cleanup around each data row too, not once for the whole class, so no
    // document carries over from one row to the next through this pair.
    void init() { setUp(); }
    void cleanup() { tearDown(); }

    void encodings_data()
    {
        // The values streamed into each row below must follow this order and these types, since Qt
        // Test checks both when the row is built.
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("encoding");
        QTest::addColumn<bool>("mark");
        QTest::addColumn<QString>("firstTitle");
        QTest::addColumn<QString>("field"); // row 0, column 1
        // The mark is expected as a separate flag: both UTF-8 rows name the same encoding and
        // differ in this flag and in their first three bytes.
        const QByteArray bom("\xEF\xBB\xBF");
        QTest::newRow("UTF-8") << encoded(russian, "UTF-8") << "UTF-8" << false << "Фамилия" << "Москва";
        QTest::newRow("UTF-8 with BOM") << bom + encoded(russian, "UTF-8") << "UTF-8" << true << "Фамилия"
                                        << "Москва";
        QTest::newRow("windows-1251") << encoded(russian, "windows-1251") << "windows-1251" << false << "Фамилия"
                                      << "Москва";
        QTest::newRow("KOI8-R") << encoded(russian, "KOI8-R") << "KOI8-R" << false << "Фамилия" << "Москва";
        QTest::newRow("IBM866") << encoded(russian, "IBM866") << "IBM866" << false << "Фамилия" << "Москва";
        QTest::newRow("windows-1252") << encoded(western, "windows-1252") << "windows-1252" << false << "Name"
                                      << "Köln";
    }

    void encodings()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, encoding);
        QFETCH(bool, mark);
        QFETCH(QString, firstTitle);
        QFETCH(QString, field);
        const QString path = write(QStringLiteral("sample.csv"), bytes);
        CRowvexDoc* doc = manager->openDocumentFile(path);
        QVERIFY(doc);
        const DocumentFormat& f = doc->view()->format();
        QCOMPARE(QString::fromLatin1(f.encoding.name()), encoding);
        QCOMPARE(f.byteOrderMark, mark);
        QCOMPARE(doc->view()->columnCount(), 3);
        QCOMPARE(title(doc, 0), firstTitle); // the mark is no part of it
        QCOMPARE(cell(doc, 0, 1), field);
        // An unedited document must come back byte for byte, which covers encoding, mark,
        // separators and line ends in one comparison.
        QCOMPARE(saved(doc), bytes);
        QVERIFY(ui->messages.isEmpty());
    }

    void typedCharacterOutsideTheEncoding()
    {
        CRowvexDoc* doc = manager->openDocumentFile(
            write(QStringLiteral("cp1251.csv"), encoded(russian, "windows-1251")));
        QVERIFY(doc);
        QCOMPARE(doc->view()->format().encoding.name(), QByteArray("windows-1251"));
        // Filled beforehand to prove that a refused conversion leaves the caller's string as it
        // was.
        std::string out = "kept";
        QVERIFY(!doc->view()->bytesFromTyped(QStringLiteral("Łódź"), out));
        QCOMPARE(out, std::string("kept"));
        // The word has three letters that windows-1251 lacks, Ł, ó and ź, but one message is
        // expected and it names the first of them.
        QCOMPARE(ui->messageTexts(), QStringList{"Символ «Ł» нельзя записать в кодировке windows-1251."});
        ui->clear();
        out.clear();
        QVERIFY(doc->view()->bytesFromTyped(QStringLiteral("Тверь"), out));
        QCOMPARE(QByteArray::fromStdString(out), encoded(QStringLiteral("Тверь"), "windows-1251"));
        QVERIFY(ui->messages.isEmpty());
    }

    void separatorsFound_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("columns");
        // A column of type char needs char values, hence char(0) in the rows below; a plain 0
        // would be an int and be rejected. Zero stands for no quote character.
        QTest::addColumn<char>("delimiter");
        QTest::addColumn<char>("quote");
        QTest::addColumn<QString>("field"); // row 0, column 1
        QTest::newRow("comma") << QByteArray("a,b,c\n1,2,3\n") << 3 << ',' << char(0) << "2";
        QTest::newRow("tab") << QByteArray("a\tb\n1\t2\n") << 2 << '\t' << char(0) << "2";
        QTest::newRow("pipe") << QByteArray("a|b\r\n1|2\r\n") << 2 << '|' << char(0) << "2";
        // The data line has two commas and one semicolon, yet the semicolon must win: the title
        // line has no comma, and the fields are the decimals 1,5 and 2,5.
        QTest::newRow("semicolon kept") << QByteArray("x;y\r\n1,5;2,5\r\n") << 2 << ';' << char(0) << "2,5";
        // The data line has three commas against two in the title line. The one inside the quotes
        // does not split, so three columns remain and the quotes are gone from the field.
        QTest::newRow("quoted comma")
            << QByteArray("id,name,city\r\n1,\"Smith, John\",Rome\r\n") << 3 << ',' << '"' << "Smith, John";
    }

    void separatorsFound()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, columns);
        QFETCH(char, delimiter);
        QFETCH(char, quote);
        QFETCH(QString, field);
        CRowvexDoc* doc = manager->openDocumentFile(write(QStringLiteral("d.csv"), bytes));
        QVERIFY(doc);
        QCOMPARE(doc->view()->columnCount(), columns);
        QCOMPARE(doc->view()->delimiter(DelimiterKind::Data), delimiter);
        QCOMPARE(doc->view()->delimiter(DelimiterKind::Quote), quote);
        // The flag is expected for comma, tab and pipe, but not for the semicolon, which counts as
        // kept and not as found.
        QCOMPARE(doc->view()->format().delimiterDetected, delimiter != ';');
        QCOMPARE(cell(doc, 0, 1), field);
        QCOMPARE(saved(doc), bytes);
    }

    void detectionOff()
    {
        // Has to be set before the file is opened, because the format is worked out during
        // loading.
        FrameSettings::current().detectFormat = 0;
        CRowvexDoc* doc = manager->openDocumentFile(write(QStringLiteral("c.csv"), QByteArray("a,b\n1,2\n")));
        QVERIFY(doc);
        // With detection off the comma is ordinary text, so "a,b" stays one title.
        QCOMPARE(doc->view()->columnCount(), 1);
        QCOMPARE(doc->view()->format().encoding.name(), QByteArray("windows-1251"));
    }

    void twoDialectsAtOnce()
    {
        CRowvexDoc* comma = manager->openDocumentFile(
            write(QStringLiteral("comma.csv"), QByteArray("a,b\r\n\"x,1\",2\r\n")));
        CRowvexDoc* semi = manager->openDocumentFile(write(QStringLiteral("semi.csv"), QByteArray("a;b\r\nx;2\r\n")));
        QVERIFY(comma && semi);
        // The program's separators change; open documents keep their own.
        FrameSettings::current().delimiters = {'|', ':', '\''};
        // The same value goes into both tables, so that any difference in the saved files comes
        // from each document's own separators.
        comma->view()->recordModel()->setField(0, 1, "3,4");
        semi->view()->recordModel()->setField(0, 1, "3,4");
        // The comma document has to quote the new value, because it contains that document's
        // separator; the semicolon document writes it bare. Neither file may show the pipe or the
        // apostrophe set above.
        QCOMPARE(saved(comma), QByteArray("a,b\r\n\"x,1\",\"3,4\"\r\n"));
        QCOMPARE(saved(semi), QByteArray("a;b\r\nx;3,4\r\n"));
    }

    void quotedLineBreaks()
    {
        // Six physical lines make one title line and three records. The quoted breaks differ on
        // purpose, CR LF in the first record and a lone LF in the second, while records end in CR
        // LF.
        const QByteArray bytes("id;text;city\r\n1;\"first line\r\nsecond line\";Moscow\r\n2;\"a\nb\";Rome\r\n3;x;y\r\n");
        CRowvexDoc* doc = manager->openDocumentFile(write(QStringLiteral("q.csv"), bytes));
        QVERIFY(doc);
        QCOMPARE(doc->view()->delimiter(DelimiterKind::Quote), '"');
        QCOMPARE(doc->view()->rowCount(), 3);
        // The stored field keeps the break exactly as it was in the file, without the quotes
        // around it.
        QVERIFY(doc->view()->recordAt(0).field(1) == "first line\r\nsecond line");
        QVERIFY(doc->view()->recordAt(1).field(1) == "a\nb");
        // For display the pair CR LF becomes one sign, not two.
        QCOMPARE(cell(doc, 0, 1), QStringLiteral("first line\u21B5second line"));
        QCOMPARE(cell(doc, 0, 2), QStringLiteral("Moscow"));
        // The lone LF inside the quotes must not be turned into the file's CR LF on the way out.
        QCOMPARE(saved(doc), bytes);
        QVERIFY(ui->messages.isEmpty());
    }

    void quoteNeverClosed()
    {
        const QByteArray bytes("a;b\r\n1;\"open\r\n2;x\r\n");
        // The quote character is given in the settings before opening, so the test does not depend
        // on detection accepting an unbalanced quote.
        FrameSettings::current().delimiters.quote = '"';
        CRowvexDoc* doc = manager->openDocumentFile(write(QStringLiteral("open.csv"), bytes));
        QVERIFY(doc);
        // The open quote must not swallow the rest of the file: both lines after the titles remain
        // rows of their own.
        QCOMPARE(doc->view()->rowCount(), 2);
        QCOMPARE(ui->messages.size(), 1);
        // Lines are counted from 1 with the title line included, so the line holding the open
        // quote is number 2.
        QVERIFY(ui->messages[0].text.startsWith(QStringLiteral("Строка 2:")));
    }

    void lineEnds_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("rows");
        // The enumeration travels as an int, which spares it a registration with Qt's type system.
        QTest::addColumn<int>("lineEnd");
        QTest::newRow("LF") << QByteArray("a;b\n1;2\n3;4\n") << 2 << int(LineEnd::Lf);
        QTest::newRow("CR LF") << QByteArray("a;b\r\n1;2\r\n") << 1 << int(LineEnd::CrLf);
        QTest::newRow("CR only") << QByteArray("a;b\r1;2\r3;4\r") << 2 << int(LineEnd::Cr);
        // The last record counts although nothing ends it, and saving must not add a line end that
        // the file did not have.
        QTest::newRow("no final line end") << QByteArray("a;b\n1;2\n3;4") << 2 << int(LineEnd::Lf);
    }

    void lineEnds()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, rows);
        QFETCH(int, lineEnd);
        CRowvexDoc* doc = manager->openDocumentFile(write(QStringLiteral("e.csv"), bytes));
        QVERIFY(doc);
        QCOMPARE(title(doc, 0), QStringLiteral("a"));
        QCOMPARE(title(doc, 1), QStringLiteral("b"));
        QCOMPARE(doc->view()->rowCount(), rows);
        QCOMPARE(cell(doc, 0, 1), QStringLiteral("2"));
        QCOMPARE(int(doc->view()->format().lineEnd), lineEnd);
        QCOMPARE(saved(doc), bytes);
    }

    void newDocumentWritesCrLf()
    {
        CRowvexDoc* doc = manager->newDocument();
        QVERIFY(doc);
        doc->view()->insertRecord(0, std::vector<std::string>{"x"});
        QVERIFY(doc->doSave(dir->filePath(QStringLiteral("n.csv"))));
        // The first line is the title of the new document's single column. The expected Cyrillic
        // is the literal's UTF-8 bytes, with no mark in front.
        QCOMPARE(read(dir->filePath(QStringLiteral("n.csv"))), QByteArray("Новый\r\nx\r\n"));
    }

    void changedOnDiskBeforeSave()
    {
        const QString path = write(QStringLiteral("c.csv"), QByteArray("a;b\r\n1;2\r\n"));
        CRowvexDoc* doc = manager->openDocumentFile(path);
        QVERIFY(doc);
        // Another program rewrites the file between load and save.
        write(QStringLiteral("c.csv"), QByteArray("a;b\r\n1;2\r\nfrom another program\r\n"));
        // The event loop is not run between the foreign write and the save, so the save itself has
        // to find the change.
        doc->setModified(true);
        QVERIFY(!doc->save()); // the default answer is No
        QCOMPARE(ui->messages.size(), 1);
        QCOMPARE(ui->messages[0].buttons, Ui::YesNo);
        QCOMPARE(ui->messages[0].defaultButton, Ui::AnswerNo);
        QVERIFY(ui->messages[0].text.contains(path));
        QCOMPARE(read(path), QByteArray("a;b\r\n1;2\r\nfrom another program\r\n"));
        // The refused save must leave the document marked as modified, or its content could be
        // dropped later without a question.
        QVERIFY(doc->isModified());

        ui->clear();
        ui->queueAnswer(Ui::AnswerYes);
        QVERIFY(doc->save());
        // The other program's extra line is gone, because the document was not read again and Yes
        // writes the table as loaded.
        QCOMPARE(read(path), QByteArray("a;b\r\n1;2\r\n"));
        // Our own save is no change: the next one asks nothing.
        ui->clear();
        doc->setModified(true);
        QVERIFY(doc->save());
        QVERIFY(ui->messages.isEmpty());
        // A file that vanished is written anew.
        QVERIFY(QFile::remove(path));
        doc->setModified(true);
        // A missing file is not treated as a foreign change, since there is nothing left to
        // overwrite.
        QVERIFY(doc->save());
        QVERIFY(ui->messages.isEmpty());
        QCOMPARE(read(path), QByteArray("a;b\r\n1;2\r\n"));
    }

    void changedOnDiskWhileOpen()
    {
        const QString path = write(QStringLiteral("w.csv"), QByteArray("a;b\r\n1;2\r\n"));
        CRowvexDoc* doc = manager->openDocumentFile(path);
        QVERIFY(doc);
        // Unmodified: offered to read again; the watcher brings the question.
        ui->queueAnswer(Ui::AnswerYes);
        // The answer is queued before this write because the question arrives from inside the
        // event loop, where the test cannot step in.
        write(QStringLiteral("w.csv"), QByteArray("a;b\r\n1;2\r\n5;6\r\n"));
        // Runs the event loop until the message appears or five seconds pass; without it the
        // watcher could not report anything.
        QTRY_COMPARE_WITH_TIMEOUT(ui->messages.size(), 1, 5000);
        QCOMPARE(ui->messages[0].buttons, Ui::YesNo);
        QCOMPARE(doc->view()->rowCount(), 2);
        QVERIFY(!doc->isModified());
        // The same change is told once.
        doc->checkDiskChange();
        QCOMPARE(ui->messages.size(), 1);

        // Modified: a warning, nothing read.
        ui->clear();
        doc->setModified(true);
        write(QStringLiteral("w.csv"), QByteArray("a;b\r\n7;8\r\n"));
        // Called directly instead of waiting for the watcher, so the count that follows does not
        // depend on timing.
        doc->checkDiskChange();
        QCOMPARE(ui->messages.size(), 1);
        QCOMPARE(ui->messages[0].buttons, Ui::Ok);
        // The file now has one record, so two rows show that the table was left alone.
        QCOMPARE(doc->view()->rowCount(), 2);
        QVERIFY(doc->isModified());
    }

    void saveAsInAnotherForm()
    {
        const QByteArray bytes = encoded(russian, "windows-1251");
        CRowvexDoc* doc = manager->openDocumentFile(write(QStringLiteral("r.csv"), bytes));
        QVERIFY(doc);
        const QString copy = dir->filePath(QStringLiteral("copy.csv"));
        // Both answers must be queued before saveAs, which asks for them while it runs: the file
        // name here, then the format dialog.
        ui->queueFileName(copy);
        ui->queueDialog([](QDialog& d) {
            // The cast is unchecked, so the queued function relies on the format dialog being the
            // next one shown.
            auto& dialog = static_cast<CFileFormatDlg&>(d);
            // The mark is part of the choice in this list, whereas the document later reports
            // plain UTF-8 as its encoding. An entry that findData does not know gives -1, which
            // clears the selection.
            dialog.encodingBox()->setCurrentIndex(dialog.encodingBox()->findData(QByteArray("UTF-8+BOM")));
            dialog.lineEndBox()->setCurrentIndex(dialog.lineEndBox()->findData(int(LineEnd::Lf)));
            return int(QDialog::Accepted);
        });
        QVERIFY(doc->saveAs());
        QString expected = russian;
        // A plain replacement is enough, because each CR LF in the sample ends a line and none
        // lies inside quotes.
        expected.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        QCOMPARE(read(copy), QByteArray("\xEF\xBB\xBF") + expected.toUtf8());
        // The document now is what it wrote.
        QCOMPARE(doc->view()->format().encoding.name(), QByteArray("UTF-8"));
        QCOMPARE(cell(doc, 0, 1), QStringLiteral("Москва"));

        // A character the chosen encoding lacks: refused before writing, naming the record.
        doc->view()->recordModel()->setField(2, 0, QStringLiteral("Łukasz").toUtf8().toStdString());
        const QString bad = dir->filePath(QStringLiteral("bad.csv"));
        ui->clear();
        ui->queueFileName(bad);
        ui->queueDialog([](QDialog& d) {
            auto& dialog = static_cast<CFileFormatDlg&>(d);
            dialog.encodingBox()->setCurrentIndex(dialog.encodingBox()->findData(QByteArray("KOI8-R")));
            return int(QDialog::Accepted);
        });
        QVERIFY(!doc->saveAs());
        // Row 2 is reported as record 3, since messages count from 1.
        QCOMPARE(ui->messageTexts(),
                 QStringList{"Запись 3: символ «Ł» нельзя записать в кодировке KOI8-R. Файл не сохранён."});
        QVERIFY(!QFile::exists(bad));
        // The refused attempt must not move the document to the new name; it stays with the last
        // file written.
        QCOMPARE(doc->path(), copy);
    }

    void reopenInEncoding()
    {
        const QByteArray bytes = encoded(russian, "KOI8-R");
        CRowvexDoc* doc = manager->openDocumentFile(write(QStringLiteral("k.csv"), bytes));
        QVERIFY(doc);
        // Encoding commands are numbered from EncodingFirst in the order of this list. A name
        // missing from it would give -1 and so the command before the range, which the next check
        // is there to catch.
        const int cp1251 = int(text::Encoding::choices().indexOf("windows-1251"));
        QVERIFY(doc->hasCommand(Commands::EncodingFirst + cp1251));
        // Modified: asked first; No keeps everything.
        doc->setModified(true);
        // No answer is queued, so the question falls back to its default, which leaves the table
        // in KOI8-R.
        doc->runCommand(Commands::EncodingFirst + cp1251);
        QCOMPARE(ui->messages.size(), 1);
        QCOMPARE(doc->view()->format().encoding.name(), QByteArray("KOI8-R"));
        ui->clear();
        ui->queueAnswer(Ui::AnswerYes);
        doc->runCommand(Commands::EncodingFirst + cp1251);
        QCOMPARE(doc->view()->format().encoding.name(), QByteArray("windows-1251"));
        QVERIFY(!doc->isModified());
        QStringDecoder asCp1251("windows-1251");
        // The expected title is built by misreading on purpose: the KOI8-R byte E6 for Ф, for
        // example, is ж in windows-1251.
        const QString shown = asCp1251.decode(encoded(QStringLiteral("Фамилия"), "KOI8-R"));
        QCOMPARE(title(doc, 0), shown);
        // The bytes did not change.
        QCOMPARE(saved(doc), bytes);
    }

    void reopenWithNewSeparators()
    {
        // Either separator splits these lines into two columns, so the column count alone cannot
        // tell which is in use; the title "b;c" further down can.
        const QByteArray bytes("a,b;c\r\n1,2;3\r\n");
        CRowvexDoc* doc = manager->openDocumentFile(write(QStringLiteral("s.csv"), bytes));
        QVERIFY(doc);
        QCOMPARE(doc->view()->columnCount(), 2);
        doc->view()->setDialect(csv::Dialect{',', ':', 0});
        // The table is not split again until it is read again.
        QCOMPARE(doc->view()->columnCount(), 2);
        // Reading it again offers its first lines split with the separators
        // set now; taken as they stand, the file is read with them.
        doc->runCommand(Commands::Reopen);
        // Exactly one dialog is expected, and the changed separators alone must not raise a
        // question about unsaved work.
        QCOMPARE(ui->dialogTitles, QStringList{Strings::text(Strings::OpenOptionsCaption)});
        QVERIFY(ui->messages.isEmpty());
        QCOMPARE(doc->view()->columnCount(), 2);
        QCOMPARE(title(doc, 1), QStringLiteral("b;c"));
        QCOMPARE(doc->view()->delimiter(DelimiterKind::Data), ',');
    }
};

// Supplies main with a QApplication. The moc output has to be included below the class because
// Q_OBJECT is used in a source file and not in a header.
QTEST_MAIN(TestRealWorld)
#include "tst_realworld.moc"
