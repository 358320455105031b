// The preferences and delimiters dialogs run from the main window: what they
// show, what they refuse, what they store, what the frame takes at once, and
// the question before separators that would spoil an open table.

#include "support/ScriptedUi.h"
#include "support/TestFiles.h"

#include "app/CMainFrame.h"
#include "document/CDocManager.h"
#include "document/CRowvexDoc.h"
#include "res/Commands.h"
#include "table/CRowvexView.h"

#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace {

// The QSettings object is built in the return statement and handed over without a copy, since
// QSettings cannot be copied. Each call opens its own short-lived object. Objects with the same
// two names share their values within the process, so a value written through one call is visible
// to the next and to the code under test.
QSettings store()
{
    return QSettings(QStringLiteral("Vandrel"), QStringLiteral("Tabrix"));
}

// An absent key gives an invalid QVariant, whose toInt() is 0. A test that must tell "not stored"
// from "stored as 0" therefore has to ask isValid(), as newDefaultReachesNoOpenDocument() does.
QVariant stored(const char* key)
{
    return store().value(QStringLiteral("Settings/") + QLatin1String(key));
}

// Writes past the frame, straight to the store, so a test can make the store differ from what the
// frame read or holds.
void put(const char* key, int value)
{
    store().setValue(QStringLiteral("Settings/") + QLatin1String(key), value);
}

// Looks through the dialog's children at every depth for a matching object name and type. A name
// that is not found, or that belongs to another widget class, ends the whole test program through
// qFatal(), so callers use the result without a null check.
template <class T>
T* control(QDialog& d, const QString& name)
{
    T* w = d.findChild<T*>(name);
    if (!w)
        qFatal("no control %s", qPrintable(name));
    return w;
}

// Gives the bytes in the order data, header, quote, as hex with spaces between them. The explicit
// length 3 keeps a zero quote visible: ',', '|' and no quote give "2c 7c 00", where a
// zero-terminated text would stop after two bytes.
QString delimiterTexts(const csv::Dialect& d)
{
    const char bytes[] = {d.data, d.header, d.quote};
    return QString::fromLatin1(QByteArray(bytes, 3).toHex(' '));
}

} // namespace

// Each test queues a script for the dialog first and then routes the command that opens it; the
// script runs inside routeCommand(), so its results can be checked on the next line. Three places
// hold settings and are checked apart: the store on disk, the frame's settings(), and the dialect
// of an open view.
class TestPreferences : public QObject {
    Q_OBJECT

private:
    // The three are created in the order directory, scripted UI, frame, and released in the
    // reverse order, so the frame goes while its UI and its files still exist.
    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<ScriptedUi> ui;
    std::unique_ptr<CMainFrame> frame;

    // Writes the bytes under the test's temporary directory and opens them as a document of the
    // frame. The caller gets a plain pointer and does not delete it.
    CRowvexDoc* openBytes(const QString& name, const QByteArray& bytes)
    {
        return frame->docManager()->openDocumentFile(testfiles::writeBytes(dir->filePath(name), bytes));
    }

    // Runs the delimiters dialog with the three texts typed and OK pressed;
    // whether OK closed it.
    bool runDelimiters(const QString& data, const QString& header, const QString& quote, bool alsoDefault = false)
    {
        // Stays false if the script never runs, so a command that opens no dialog counts as not
        // closed.
        bool closed = false;
        ui->queueDialog([&](QDialog& d) {
            control<QLineEdit>(d, QStringLiteral("edit1000"))->setText(data);
            control<QLineEdit>(d, QStringLiteral("edit1001"))->setText(header);
            control<QLineEdit>(d, QStringLiteral("edit1002"))->setText(quote);
            // Looked up without control() because the dialog may come without this box;
            // alsoDefault then has no effect.
            if (auto* box = d.findChild<QCheckBox*>(QStringLiteral("alsoAsDefault")))
                box->setChecked(alsoDefault);
            // A refused accept() returns with result() still at Rejected, which is how a dialog
            // that stays open is recognised. Returning that result then ends the scripted run in
            // both cases.
            d.accept();
            closed = d.result() == QDialog::Accepted;
            return d.result();
        });
        frame->routeCommand(Commands::Delimiters);
        return closed;
    }

    // Reads the frame's settings in memory, not the store: a new default appears here before
    // saveSettings() writes it.
    csv::Dialect defaults() const
    {
        const DelimiterSettings& s = frame->settings().delimiters;
        return csv::Dialect{s.data, s.header, s.quote};
    }

private slots:
    // Qt Test runs this once before the first init(), so the settings are isolated before init()
    // clears them.
    void initTestCase() { testfiles::isolateSettings(); }

    // Runs before every test and every data row. The store is emptied before the frame is built,
    // so a new frame cannot pick up values from the row before it.
    void init()
    {
        store().clear();
        dir = std::make_unique<QTemporaryDir>();
        ui = std::make_unique<ScriptedUi>();
        frame = std::make_unique<CMainFrame>();
    }

    void cleanup()
    {
        frame.reset();
        ui.reset();
        dir.reset();
    }

    // ---- preferences ----

    void preferencesShowTheStore()
    {
        put("MaxMRU", 7);
        put("SavePos", 1);
        put("DocButBar", 0);
        put("Singleton", 1);
        put("SaveWidth", 1);
        put("SubEdit", 2);
        // Not the frame's member: the dialog reads the store.
        frame->settings().subEdit = 0;
        QStringList seen;
        // The values are read into a list in a fixed order: the number, four boxes, three radio
        // buttons. The single 0 among the boxes is check1055, from DocButBar; SubEdit 2 selects
        // the last of the radios, giving 0, 0, 1.
        ui->queueDialog([&](QDialog& d) {
            seen << control<QLineEdit>(d, "edit1000")->text();
            for (const char* box : {"check1052", "check1055", "check1056", "check1054"})
                seen << QString::number(control<QCheckBox>(d, box)->isChecked());
            for (const char* radio : {"radio1040", "radio1041", "radio1042"})
                seen << QString::number(control<QRadioButton>(d, radio)->isChecked());
            return int(QDialog::Rejected);
        });
        QVERIFY(frame->routeCommand(Commands::Preferences));
        QCOMPARE(ui->dialogTitles, QStringList{"Предпочтения"});
        QCOMPARE(seen, QStringList({"7", "1", "0", "1", "1", "0", "0", "1"}));

        // An action outside the three shows the record edit dialog's.
        put("SubEdit", 5);
        ui->queueDialog([&](QDialog& d) {
            // Assigns instead of appending, so the eight values of the first run are gone and the
            // comparison below sees one.
            seen = {QString::number(control<QRadioButton>(d, "radio1040")->isChecked())};
            return int(QDialog::Rejected);
        });
        frame->routeCommand(Commands::Preferences);
        QCOMPARE(seen, QStringList{"1"});
    }

    // The limits are tried from both sides: 0 and 16 are accepted, -1 and 17 refused. The message
    // column also decides which branch the test takes.
    void recentFilesRange_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message"); // empty: accepted
        const QString range = QStringLiteral("Введите целое число от 0 до 16.");
        const QString integer = QStringLiteral("Введите целое число.");
        QTest::newRow("20") << "20" << range;
        QTest::newRow("17") << "17" << range;
        QTest::newRow("-1") << "-1" << range;
        // Twenty digits do not fit a 64-bit integer, yet the text is still a whole number, so the
        // range message is expected and not the one about integers.
        QTest::newRow("many digits") << "99999999999999999999" << range;
        QTest::newRow("empty") << "" << integer;
        QTest::newRow("letters") << "abc" << integer;
        QTest::newRow("decimal") << "1.5" << integer;
        QTest::newRow("16") << "16" << QString();
        QTest::newRow("0") << "0" << QString();
        // Read as decimal 8: QString::toInt() uses base 10 unless told otherwise, so the leading
        // zero does not make it octal.
        QTest::newRow("leading zero") << "08" << QString();
    }

    void recentFilesRange()
    {
        QFETCH(QString, typed);
        QFETCH(QString, message);
        bool closed = false;
        bool focused = false;
        ui->queueDialog([&](QDialog& d) {
            auto* edit = control<QLineEdit>(d, "edit1000");
            edit->setText(typed);
            // Other controls are changed too, so that a refused number also shows that none of
            // them was stored.
            control<QCheckBox>(d, "check1052")->setChecked(true);
            control<QRadioButton>(d, "radio1041")->setChecked(true);
            // Focus is moved away from the number first; finding it there after accept() proves
            // that the refusal put it back.
            control<QCheckBox>(d, "check1055")->setFocus();
            d.accept();
            closed = d.result() == QDialog::Accepted;
            // focusWidget() of the dialog names the child that would have the focus even when the
            // window is not active, so this does not depend on the desktop.
            focused = d.focusWidget() == edit;
            return d.result();
        });
        QVERIFY(frame->routeCommand(Commands::Preferences));
        if (message.isEmpty()) {
            QVERIFY(closed);
            QVERIFY(ui->messages.isEmpty());
            QCOMPARE(stored("MaxMRU").toInt(), typed.toInt());
            QCOMPARE(stored("SavePos").toInt(), 1);
            QCOMPARE(stored("SubEdit").toInt(), 1);
            // These three were not touched by the script: starting from an empty store, the
            // document bar is on and the other two are off.
            QCOMPARE(stored("DocButBar").toInt(), 1);
            QCOMPARE(stored("Singleton").toInt(), 0);
            QCOMPARE(stored("SaveWidth").toInt(), 0);
        } else {
            // Stays open on the number, with nothing stored.
            QVERIFY(!closed);
            QVERIFY(focused);
            QCOMPARE(ui->messageTexts(), QStringList{message});
            QCOMPARE(ui->messages.first().caption, QStringLiteral("Tabrix"));
            // The store was empty at the start, so this covers all keys at once, including the
            // boxes the script had changed.
            QVERIFY(store().allKeys().isEmpty());
            QCOMPARE(int(frame->settings().subEdit), 0);
        }
    }

    // One frame goes through four runs of the dialog: accepted without a document, accepted with
    // the bar switched off, cancelled, and accepted with the bar on again. Each run starts from
    // what the one before left.
    void frameTakesPreferencesAtOnce()
    {
        // Without a document the bar stays hidden whatever the setting.
        ui->queueDialog([](QDialog& d) { d.accept(); return d.result(); });
        frame->routeCommand(Commands::Preferences);
        QVERIFY(frame->documentBar()->isHidden());

        openBytes(QStringLiteral("t.csv"), "A;B\r\n1;2\r\n");
        // The store is empty here, so the bar appears with the document because its setting is on
        // by default.
        QVERIFY(!frame->documentBar()->isHidden());
        bool widthByDataShown = false;
        ui->queueDialog([&](QDialog& d) {
            control<QCheckBox>(d, "check1055")->setChecked(false);
            control<QCheckBox>(d, "check1054")->setChecked(true);
            widthByDataShown = control<QCheckBox>(d, "checkWidthByData")->isChecked(); // on by default
            control<QCheckBox>(d, "checkWidthByData")->setChecked(false);
            control<QRadioButton>(d, "radio1042")->setChecked(true);
            d.accept();
            return d.result();
        });
        frame->routeCommand(Commands::Preferences);
        QVERIFY(frame->documentBar()->isHidden());
        QCOMPARE(stored("DocButBar").toInt(), 0);
        // What the views read at the moment of use.
        QCOMPARE(&FrameSettings::current(), &frame->settings());
        QCOMPARE(frame->settings().docButBar, 0);
        QCOMPARE(frame->settings().saveWidth, 1);
        QVERIFY(widthByDataShown);
        QCOMPARE(frame->settings().widthByData, 0);
        QCOMPARE(stored("WidthByData").toInt(), 0);
        // The radio buttons count from 0, so radio1042, the third, is stored as 2.
        QCOMPARE(int(frame->settings().subEdit), 2);

        // Cancel changes nothing; switching the bar on shows it at once.
        ui->queueDialog([](QDialog& d) {
            control<QCheckBox>(d, "check1055")->setChecked(true);
            return int(QDialog::Rejected);
        });
        frame->routeCommand(Commands::Preferences);
        QVERIFY(frame->documentBar()->isHidden());
        QCOMPARE(stored("DocButBar").toInt(), 0);
        ui->queueDialog([](QDialog& d) {
            control<QCheckBox>(d, "check1055")->setChecked(true);
            d.accept();
            return d.result();
        });
        frame->routeCommand(Commands::Preferences);
        QVERIFY(!frame->documentBar()->isHidden());
        QCOMPARE(stored("DocButBar").toInt(), 1);
    }

    // ---- delimiters ----

    void delimiterInputs_data()
    {
        QTest::addColumn<QString>("data");
        QTest::addColumn<QString>("header");
        QTest::addColumn<QString>("quote");
        QTest::addColumn<QString>("taken"); // hex of the three bytes; empty: stays open
        QTest::newRow("accepted") << "," << "|" << "\"" << "2c 7c 22";
        QTest::newRow("no quote") << "," << "|" << "" << "2c 7c 00";
        // Text after the first character is ignored, so ",," is "," and "||x" is "|". The
        // two-character text in the next row is the exception: a backslash followed by t gives the
        // tab, 09, and not the backslash.
        QTest::newRow("only the first character counts") << ",," << "||x" << "'\"" << "2c 7c 27";
        QTest::newRow("tab written as \\t") << "\\t" << ":" << "" << "09 3a 00";
        // An empty quote means no quoting and is accepted above, as byte 00. The two delimiters
        // have no such meaning for empty text and are refused.
        QTest::newRow("empty data delimiter") << "" << ":" << "" << "";
        QTest::newRow("empty header delimiter") << ";" << "" << "" << "";
        QTest::newRow("data equals header") << ";" << ";" << "" << "";
        QTest::newRow("quote equals data") << ";" << ":" << ";" << "";
        QTest::newRow("quote equals header") << ";" << ":" << ":" << "";
        QTest::newRow("Cyrillic data delimiter") << "ж" << ":" << "" << "";
        QTest::newRow("Cyrillic header delimiter") << ";" << "ж" << "" << "";
        QTest::newRow("Cyrillic quote") << ";" << ":" << "ж" << "";
        // This letter would fit in one Latin-1 byte, so the row shows that fitting a byte is not
        // enough.
        QTest::newRow("Latin-1 letter") << "\u00e9" << ":" << "" << "";
        // Line breaks end records, so they are refused for any of the three, whether entered as
        // the character itself or, in the last row, as an escape.
        QTest::newRow("line feed") << "\n" << ":" << "" << "";
        QTest::newRow("carriage return quote") << ";" << ":" << "\r" << "";
        QTest::newRow("line feed written as \\n") << ";" << "\\n" << "" << "";
    }

    void delimiterInputs()
    {
        QFETCH(QString, data);
        QFETCH(QString, header);
        QFETCH(QString, quote);
        QFETCH(QString, taken);
        // No document is open in this test, so an accepted input goes to the defaults even though
        // the "also as default" box is not asked for. With a document open, as in
        // delimiterChangeAsks(), the defaults stay.
        const csv::Dialect before = defaults();
        const bool closed = runDelimiters(data, header, quote);
        QCOMPARE(ui->dialogTitles, QStringList{"Разделители"});
        QVERIFY(ui->messages.isEmpty()); // refused without a word
        QCOMPARE(closed, !taken.isEmpty());
        QCOMPARE(delimiterTexts(defaults()), taken.isEmpty() ? delimiterTexts(before) : taken);
        // The expected pane text fits one row, the first, which is the one with a double quote as
        // its quote character.
        if (closed && defaults().quote == '"')
            QCOMPARE(frame->delimiterPaneText(), QStringLiteral(" , | \""));
    }

    void delimiterChangeAsks()
    {
        // A field "a,b" that is whole under ";" would become two under ",".
        CRowvexDoc* doc = openBytes(QStringLiteral("t.csv"), "A;B\r\n1;a,b\r\n2;c\r\n");
        CRowvexView* view = doc->view();
        // The extra parentheses keep the commas inside the braces from being taken as separators
        // of macro arguments.
        QCOMPARE(view->format().dialect, (csv::Dialect{';', ':', 0}));

        // No: the dialog stays open and nothing changes.
        ui->queueAnswer(Ui::AnswerNo);
        QVERIFY(!runDelimiters(",", ":", ""));
        QCOMPARE(ui->messages.size(), 1);
        const ScriptedUi::Message asked = ui->messages.first();
        QCOMPARE(asked.buttons, Ui::YesNo);
        // No is the default button, so confirming without reading leaves the table as it was.
        QCOMPARE(asked.defaultButton, Ui::AnswerNo);
        QVERIFY2(asked.text.contains(QStringLiteral("t.csv: в записи 1 поле содержит «,»")), qPrintable(asked.text));
        QCOMPARE(view->format().dialect, (csv::Dialect{';', ':', 0}));
        QVERIFY(!doc->isModified());

        // With a quote character the field is written quoted: nothing to ask.
        ui->clear();
        QVERIFY(runDelimiters(",", ":", "\""));
        QVERIFY(ui->messages.isEmpty());
        QCOMPARE(view->format().dialect, (csv::Dialect{',', ':', '"'}));
        // The table is not split again; saving writes the new separators.
        QCOMPARE(view->columnCount(), 2);
        // Saving shows how the new dialect is applied: the title row uses the data delimiter too,
        // and quotes go round the one field that contains a comma.
        QVERIFY(doc->save());
        QCOMPARE(testfiles::readBytes(dir->filePath("t.csv")), QByteArray("A,B\r\n1,\"a,b\"\r\n2,c\r\n"));

        // Taking the quote away again asks; Yes applies.
        ui->queueAnswer(Ui::AnswerYes);
        // The data delimiter stays "," here. Dropping the quote alone is enough to ask, because
        // "a,b" was protected by nothing else.
        QVERIFY(runDelimiters(",", ":", ""));
        QCOMPARE(ui->messages.size(), 1);
        QCOMPARE(view->format().dialect, (csv::Dialect{',', ':', 0}));
        // The program's default was not asked for.
        QCOMPARE(defaults(), (csv::Dialect{';', ':', 0}));
    }

    void delimiterChangeLooksAtWhatChanges_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("data");
        QTest::addColumn<QString>("header");
        QTest::addColumn<QString>("quote");
        QTest::addColumn<QString>("named"); // part of the question; empty: none asked
        // The quoted field holds a line break; without quotes it would end the record.
        QTest::newRow("line break without quotes")
            << QByteArray("A;B\r\n1;\"x\r\ny\"\r\n") << ";" << ":" << "" << "в записи 1 поле содержит перевод строки";
        // A quote character is given, yet the question comes: quoting saves a field, as
        // delimiterChangeAsks() shows, but not a title.
        QTest::newRow("title holds the new data delimiter")
            << QByteArray("A,x;B\r\n1;2\r\n") << "," << ":" << "\"" << "заголовок колонки 1 содержит «,»";
        QTest::newRow("title holds the new header delimiter")
            << QByteArray("A;B|y\r\n1;2\r\n") << ";" << "|" << "" << "заголовок колонки 2 содержит «|»";
        QTest::newRow("tab named by its name")
            << QByteArray("A;B\r\n1;a\tb\r\n") << "\\t" << ":" << "" << "поле содержит «Tab»";
        // Records are counted from 1 and the title row is not one of them, so "5;x|y" is record 3.
        QTest::newRow("a later record")
            << QByteArray("A;B\r\n1;2\r\n3;4\r\n5;x|y\r\n") << "|" << ":" << "" << "в записи 3 поле";
        // A new header delimiter says nothing about the fields.
        QTest::newRow("only the header delimiter changes")
            << QByteArray("A;B\r\n1;a|b\r\n") << ";" << "|" << "" << "";
        QTest::newRow("nothing spoiled") << QByteArray("A;B\r\n1;2\r\n") << "," << "|" << "" << "";
    }

    void delimiterChangeLooksAtWhatChanges()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, data);
        QFETCH(QString, header);
        QFETCH(QString, quote);
        QFETCH(QString, named);
        CRowvexDoc* doc = openBytes(QStringLiteral("doc.csv"), file);
        // Opening may find out a quote character; the case sets what it needs.
        doc->view()->setDialect(csv::Dialect{';', ':', named.contains("перевод") ? '"' : '\0'});
        ui->clear();
        // Queued for the rows without a question as well, where it stays unused. Since No keeps
        // the dialog open, closing is the same as not having been asked.
        ui->queueAnswer(Ui::AnswerNo);
        const bool closed = runDelimiters(data, header, quote);
        QCOMPARE(closed, named.isEmpty());
        if (named.isEmpty()) {
            QVERIFY(ui->messages.isEmpty());
        } else {
            QCOMPARE(ui->messages.size(), 1);
            QVERIFY2(ui->messages.first().text.contains(QStringLiteral("doc.csv: ") ) &&
                         ui->messages.first().text.contains(named),
                     qPrintable(ui->messages.first().text));
        }
    }

    void newDefaultReachesNoOpenDocument()
    {
        // Each open document keeps its own separators: a new default spoils
        // none of them, so only the active one is looked at.
        CRowvexDoc* other = openBytes(QStringLiteral("other.csv"), "A;B\r\n1;a,b\r\n");
        CRowvexDoc* active = openBytes(QStringLiteral("active.csv"), "A;B\r\n1;2\r\n");
        frame->docManager()->activate(active);
        QCOMPARE(frame->activeDocument(), active);
        // With the box ticked, one OK changes two things: the active document's dialect and the
        // frame's default.
        QVERIFY(runDelimiters(",", ":", "", true));
        QVERIFY(ui->messages.isEmpty());
        QCOMPARE(defaults(), (csv::Dialect{',', ':', 0}));
        QCOMPARE(active->view()->format().dialect, (csv::Dialect{',', ':', 0}));
        QCOMPARE(other->view()->format().dialect, (csv::Dialect{';', ':', 0}));

        // The default's change is stored at the next save of the settings.
        QVERIFY(!stored("Delim").isValid());
        frame->saveSettings();
        QCOMPARE(stored("Delim").toInt(), int(','));
    }
};

// Supplies main() with a QApplication, which the widgets need. The .moc file is included below
// because a class with Q_OBJECT is declared in this .cpp file.
QTEST_MAIN(TestPreferences)
#include "tst_preferences.moc"
