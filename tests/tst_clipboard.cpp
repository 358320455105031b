/*
 * Checks that records survive a trip over the clipboard, both in our own record format and as tab
 * separated text for other programs. The tests build a table with its document and commands, put
 * something on the system clipboard by copying or directly, paste, and then look at the records,
 * sort keys, undo steps and messages. Clipboard and frame settings outlive a single test, so they
 * are reset before each one. Our format opens with a signature line holding version, data
 * delimiter, quote and encoding, and paste uses it to read records from a table with another
 * dialect or encoding.
 */
#include "base/FrameSettings.h"
#include "document/CRowvexDoc.h"
#include "document/ViewCommands.h"
#include "edit/CCellEdit.h"
#include "edit/ClipboardCommands.h"
#include "edit/FieldEditing.h"
#include "res/Commands.h"
#include "res/Strings.h"
#include "support/ScriptedUi.h"
#include "support/TableFixture.h"
#include "table/CRowvexHeader.h"
#include "table/CRowvexView.h"
#include "table/RecordModel.h"
#include "table/SortKeys.h"
#include "table/UndoStack.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QTest>
#include <memory>

namespace {
using Fields = std::vector<std::string>;

// A document with its view and every command object, as the document manager builds it.
struct Table {
    // Members are destroyed in reverse order, so the view goes before the document it was attached
    // to.
    std::unique_ptr<CRowvexDoc> doc = std::make_unique<CRowvexDoc>();
    std::unique_ptr<CRowvexView> view = std::make_unique<CRowvexView>();

    // The command objects must be installed here, because clip() and the cell editor test look
    // them up on the view and use the result at once.
    Table()
    {
        doc->attach(nullptr, view.get());
        installViewCommands(*view);
    }
    ClipboardCommands& clip() { return *view->commands<ClipboardCommands>(); }

    // The column count is passed apart from the records, so that a table of a given width can be
    // made with no records at all, as otherDialectAndWidth does.
    void fill(const std::vector<Fields>& records, std::size_t columns)
    {
        TableFixture::fill(*view, TableFixture::titles(int(columns)), records);
    }
    // Rows "r;f<r>1;f<r>2" of three columns.
    void fillNumbered(int rows) { fill(TableFixture::numbered(rows, 3), 3); }
    // Replaces the selection by exactly these rows. Each is added as a range of one row, so gaps
    // are possible and the order of the list has no effect on what is selected.
    void select(const std::vector<int>& rows)
    {
        view->clearSelection();
        for (int r : rows)
            view->setRowsSelected(r, r, true);
    }
    // Fields come by column index, not by the place where a column is shown: after a column move
    // the result is still in index order.
    Fields record(int row) const { return view->recordAt(row).fields(); }
};

// Gives empty bytes both when the clipboard holds nothing and when it holds data without our type,
// so an empty result does not tell the two apart.
QByteArray clipboardBytes()
{
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
    return mime ? mime->data(ClipboardCommands::MimeType) : QByteArray();
}

// Text as another program leaves it: no records of ours.
void putTextOnClipboard(const QString& text)
{
    // The clipboard takes ownership of the object in setMimeData, so it is allocated here and not
    // deleted.
    auto* mime = new QMimeData;
    mime->setText(text);
    QGuiApplication::clipboard()->setMimeData(mime);
}

// Sets our type alone, with no text beside it, so a paste that follows can take its records from
// these bytes and nowhere else.
void putOnClipboard(const QByteArray& bytes)
{
    auto* mime = new QMimeData;
    mime->setData(ClipboardCommands::MimeType, bytes);
    QGuiApplication::clipboard()->setMimeData(mime);
}

// Takes whatever it is given and hands back nothing: the data did not stick.
class LosingClipboard : public ClipboardAccess {
public:
    // Copy hands its items over and then asks for them again through data(). Dropping them here
    // and returning nothing there makes that second step fail.
    void setData(const std::vector<ClipboardItem>&) override { }
    std::optional<QByteArray> data(const QString&) const override { return std::nullopt; }
};
} // namespace

// Tests named with a _data partner run once per row of it, and init() and cleanup() run around
// every such row, not just around the whole test.
class TestClipboard : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void copyAndPasteIntoSameTable();
    void limitOf500();
    void roundTrip_data();
    void roundTrip();
    void reorderedColumns();
    void otherDialectAndWidth_data();
    void otherDialectAndWidth();
    void unencodableCharacterRefused();
    void foreignDataIgnored_data();
    void foreignDataIgnored();
    void readBackMismatch();
    void textForOtherPrograms_data();
    void textForOtherPrograms();
    void ourTypeBeforeText();
    void textFromOtherPrograms_data();
    void textFromOtherPrograms();
    void textIntoOtherEncoding();
    void emptySelection();
    void cellEditorOwnsCopyAndPaste();

private:
    // Stands in for message boxes and records their texts; it must exist before a command can
    // report anything.
    std::unique_ptr<ScriptedUi> ui;
};

void TestClipboard::init()
{
    // The settings are one object for the whole process. Assigning defaults keeps a change made
    // during one test from reaching the next.
    FrameSettings::current() = FrameSettings();
    ui = std::make_unique<ScriptedUi>();
    QGuiApplication::clipboard()->clear();
}

// Releases the old object before init() makes the next one. Without this, the new one would be
// constructed while the old one is still alive.
void TestClipboard::cleanup()
{
    ui.reset();
}

void TestClipboard::copyAndPasteIntoSameTable()
{
    Table t;
    t.fillNumbered(10);
    SortKeys keys;
    // Sorts by column 1 so that the test can see paste drop the key and undo bring it back. The
    // modified flag is cleared after the keys are set, so that later checks see the effect of the
    // paste alone.
    keys.column[0] = 1;
    t.view->setSortKeys(keys);
    t.view->setModified(false);
    // Selected out of order on purpose: the copied records must come out in table order, 2, 5, 9.
    t.select({9, 2, 5});

    t.view->runCommand(Commands::EditCopy);
    // In the signature 59 is the code of ";" and 34 that of the double quote. The signature and
    // each record end in CR LF.
    QCOMPARE(clipboardBytes(), QByteArray("TabrixRecords 1 59 34 UTF-8\r\n"
                                          "2;f21;f22\r\n5;f51;f52\r\n9;f91;f92\r\n"));
    // Ours first; beside it the same records as text for other programs.
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
    QCOMPARE(mime->formats().value(0), ClipboardCommands::MimeType);
    // The text form uses tabs and a plain line feed, whatever the dialect of the table.
    QCOMPARE(mime->text(), QStringLiteral("2\tf21\tf22\n5\tf51\tf52\n9\tf91\tf92\n"));

    t.view->runCommand(Commands::EditPaste);
    // Ten rows and three pasted ones make 13. The new records go to the end, as rows 10 to 12.
    QCOMPARE(t.view->rowCount(), 13);
    QCOMPARE(t.record(10), (Fields{"2", "f21", "f22"}));
    QCOMPARE(t.record(11), (Fields{"5", "f51", "f52"}));
    QCOMPARE(t.record(12), (Fields{"9", "f91", "f92"}));
    // Of the three pasted rows just the first is selected and focused, and the old selection is
    // gone.
    QCOMPARE(t.view->selectedRows(), std::vector<int>{10});
    QCOMPARE(t.view->focusedRow(), 10);
    // The value -1 means that no column is used as first key.
    QCOMPARE(t.view->sortKeys().column[0], -1);
    QVERIFY(t.doc->isModified());
    QVERIFY(ui->messages.isEmpty());

    // One step takes the paste back, sort keys and all.
    t.view->undoStack().undo();
    QCOMPARE(t.view->rowCount(), 10);
    QCOMPARE(t.view->sortKeys().column[0], 1);
    QVERIFY(!t.doc->isModified());
    t.view->undoStack().redo();
    QCOMPARE(t.view->rowCount(), 13);
    QCOMPARE(t.record(12), (Fields{"9", "f91", "f92"}));
    QCOMPARE(t.view->sortKeys().column[0], -1);
}

void TestClipboard::limitOf500()
{
    Table t;
    t.fillNumbered(501);
    // A marker that a successful copy replaces and a refused copy must leave alone.
    putOnClipboard("before");

    t.view->setRowsSelected(0, 499, true);
    QCOMPARE(t.clip().copy(), 0);
    QVERIFY(ui->messages.isEmpty());
    QCOMPARE(clipboardBytes().count("\r\n"), 501); // signature and 500 records

    putOnClipboard("before");
    // The range includes both ends, so 0 to 500 is 501 rows, one over the limit. Copy still
    // returns 0 in this case: the message and the untouched marker are what show the refusal.
    t.view->setRowsSelected(0, 500, true);
    QCOMPARE(t.clip().copy(), 0);
    QCOMPARE(ui->messageTexts(), QStringList{Strings::text(Strings::ClipboardTooMany)});
    QCOMPARE(clipboardBytes(), QByteArray("before"));
}

void TestClipboard::roundTrip_data()
{
    QTest::addColumn<char>("quote");
    QTest::addColumn<QByteArray>("field");
    const struct {
        const char* name;
        const char* bytes;
    } fields[] = {
        {"delimiter", "a;b"},
        {"quote", "say \"hi\""},
        {"starts with quote", "\"x"},
        {"cyrillic", "Съешь же ещё"},
        {"line break", "one\r\ntwo"},
        {"trailing blanks", "tail  "},
    };
    // Two quote settings times six fields give twelve rows. A quote of 0 turns quoting off, and
    // even then fields holding the delimiter or a line break have to come back whole.
    for (char q : {char(0), '"'})
        for (const auto& f : fields)
            QTest::newRow(QByteArray(q ? "quote on, " : "quote off, ").append(f.name).constData())
                << q << QByteArray(f.bytes);
}

void TestClipboard::roundTrip()
{
    QFETCH(char, quote);
    QFETCH(QByteArray, field);
    const std::string f = field.toStdString();
    Table from, to;
    // The field stands first and last in the record, so it is tested both before a delimiter and
    // before a line end.
    from.fill({{f, "mid", f}}, 3);
    to.fill({{"x", "y", "z"}}, 3);
    for (Table* t : {&from, &to})
        t->view->setDialect(csv::Dialect{';', ':', quote});
    from.select({0});
    QCOMPARE(from.clip().copy(), 0);
    to.clip().paste();
    // One record more, not two: a line break inside a field must not split the record.
    QCOMPARE(to.view->rowCount(), 2);
    QCOMPARE(to.record(1), (Fields{f, "mid", f}));
}

void TestClipboard::reorderedColumns()
{
    // Copy writes display order; paste fills the columns shown at each
    // position, so a table with the same order gets its fields back.
    Table t;
    t.fill({{"a", "b", "c"}}, 3);
    t.view->header()->moveSection(2, 0); // shown: c, a, b
    t.select({0});
    t.clip().copy();
    QVERIFY(clipboardBytes().endsWith("\r\nc;a;b\r\n"));
    t.clip().paste();
    QCOMPARE(t.record(1), (Fields{"a", "b", "c"}));

    // Into a table shown in index order the fields go by position.
    Table plain;
    plain.fill({{"1", "2", "3"}}, 3);
    plain.clip().paste();
    QCOMPARE(plain.record(1), (Fields{"c", "a", "b"}));
}

void TestClipboard::otherDialectAndWidth_data()
{
    QTest::addColumn<int>("columns");
    QTest::addColumn<QStringList>("expected");
    // The copied record: "Иван,Петров" | "x;y" | "z" under "," and '"', windows-1251.
    QTest::newRow("same width") << 3 << QStringList{"Иван,Петров", "x;y", "z"};
    // Three fields into two columns: the last column takes "x;y" and "z" joined by the comma of
    // the source table, not by the semicolon of the target.
    QTest::newRow("fewer columns: surplus in the last") << 2 << QStringList{"Иван,Петров", "x;y,z"};
    QTest::newRow("more columns: missing empty") << 4 << QStringList{"Иван,Петров", "x;y", "z", ""};
}

void TestClipboard::otherDialectAndWidth()
{
    QFETCH(int, columns);
    QFETCH(QStringList, expected);
    const text::Encoding cp1251 = text::Encoding::fromName("windows-1251");
    std::string name;
    // Encoded up front because a table keeps its fields as bytes in its own encoding, and the
    // source table is to be windows-1251.
    QVERIFY(cp1251.encode(QStringLiteral("Иван,Петров"), name));

    Table from;
    from.fill({{name, "x;y", "z"}}, 3);
    from.view->setEncoding(cp1251);
    from.view->setDialect(csv::Dialect{',', ':', '"'});
    from.select({0});
    from.clip().copy();
    // 44 is the code of the comma, so the signature carries the dialect of the source table.
    QVERIFY(clipboardBytes().startsWith("TabrixRecords 1 44 34 windows-1251\r\n"));

    Table to; // ";" without quoting, UTF-8
    to.fill({}, std::size_t(columns));
    // The table was filled without records, so this one takes row 0 and the pasted record is
    // expected in row 1.
    to.view->insertRecord(0, Fields(std::size_t(columns), "old"));
    to.clip().paste();
    QCOMPARE(to.view->rowCount(), 2);
    QStringList got;
    for (const std::string& f : to.record(1))
        got.append(QString::fromStdString(f));
    // Comparing whole lists checks the number of fields as well, which must equal the width of the
    // target and not that of the source.
    QCOMPARE(got, expected);
}

// Paste is all or nothing: the first record could be converted, yet it is not added when the
// second one cannot. The byte literal is split before the letter d because a hex escape would
// otherwise take that letter as one more digit.
void TestClipboard::unencodableCharacterRefused()
{
    // Copied from a UTF-8 table; the second record holds a letter windows-1251 lacks.
    putOnClipboard(QByteArray("TabrixRecords 1 59 0 UTF-8\r\n\xd0\x98\xd0\xb2\xd0\xb0\xd0\xbd;1\r\n"
                              "\xc5\x81\xc3\xb3" "d\xc5\xba;2\r\n"));
    Table t;
    t.fill({{"a", "b"}}, 2);
    t.view->setEncoding(text::Encoding::fromName("windows-1251"));
    t.view->runCommand(Commands::EditPaste);
    QCOMPARE(t.view->rowCount(), 1);
    QVERIFY(!t.doc->isModified());
    // A refused paste must not leave an empty step behind for undo.
    QVERIFY(!t.view->undoStack().canUndo());
    QCOMPARE(ui->messages.size(), 1);
    QCOMPARE(ui->messages.at(0).text, QStringLiteral("Символ «Ł» нельзя записать в кодировке windows-1251."));

    // Without that record the rest is pasted, converted.
    putOnClipboard(QByteArray("TabrixRecords 1 59 0 UTF-8\r\n\xd0\x98\xd0\xb2\xd0\xb0\xd0\xbd;1\r\n"));
    t.view->runCommand(Commands::EditPaste);
    QCOMPARE(t.view->rowCount(), 2);
    // The four windows-1251 bytes of the name, converted from eight bytes of UTF-8.
    QCOMPARE(t.record(1), (Fields{"\xc8\xe2\xe0\xed", "1"}));
}

void TestClipboard::foreignDataIgnored_data()
{
    // Rows with a signature differ from a valid one in a single respect each, so a failure points
    // to the check that let it through.
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("no signature") << QByteArray("a;b;c\r\n");
    QTest::newRow("other version") << QByteArray("TabrixRecords 2 59 0 UTF-8\r\na;b\r\n");
    QTest::newRow("line feed as delimiter") << QByteArray("TabrixRecords 1 10 0 UTF-8\r\na;b\r\n");
    QTest::newRow("non-ASCII delimiter") << QByteArray("TabrixRecords 1 208 0 UTF-8\r\na;b\r\n");
    QTest::newRow("quote equals delimiter") << QByteArray("TabrixRecords 1 59 59 UTF-8\r\na;b\r\n");
    QTest::newRow("unknown encoding") << QByteArray("TabrixRecords 1 59 0 EBCDIC\r\na;b\r\n");
    // The missing CR LF is what makes this invalid. The same kind of line with its end is a valid
    // copy of no records, as emptySelection shows.
    QTest::newRow("signature only, no line end") << QByteArray("TabrixRecords 1 59 0 UTF-8");
}

void TestClipboard::foreignDataIgnored()
{
    QFETCH(QByteArray, bytes);
    Table t;
    t.fillNumbered(3);
    // Even with text beside it: data of our type that is not ours is no
    // record, and the text is not taken instead.
    auto* mime = new QMimeData;
    mime->setData(ClipboardCommands::MimeType, bytes);
    mime->setText(QStringLiteral("a\tb\tc\n"));
    QGuiApplication::clipboard()->setMimeData(mime);
    t.view->runCommand(Commands::EditPaste);
    QCOMPARE(t.view->rowCount(), 3);
    QVERIFY(!t.doc->isModified());
    QVERIFY(ui->messages.isEmpty());
}

void TestClipboard::textForOtherPrograms_data()
{
    // The second column is how the field must stand between tabs. A field is quoted when it holds
    // a tab, a quote or a line break, and quotes inside it are doubled.
    QTest::addColumn<QByteArray>("field");
    QTest::addColumn<QString>("written");
    QTest::newRow("plain") << QByteArray("abc") << QStringLiteral("abc");
    QTest::newRow("the table's delimiter stays as it is") << QByteArray("a;b") << QStringLiteral("a;b");
    QTest::newRow("tab") << QByteArray("a\tb") << QStringLiteral("\"a\tb\"");
    QTest::newRow("quote") << QByteArray("say \"hi\"") << QStringLiteral("\"say \"\"hi\"\"\"");
    QTest::newRow("line break") << QByteArray("one\r\ntwo") << QStringLiteral("\"one\r\ntwo\"");
    QTest::newRow("cyrillic in windows-1251") << QByteArray("\xc8\xe2\xe0\xed") << QStringLiteral("Иван");
}

void TestClipboard::textForOtherPrograms()
{
    QFETCH(QByteArray, field);
    QFETCH(QString, written);
    Table t;
    t.fill({{"first", field.toStdString(), "last"}, {"x", "y", "z"}}, 3);
    if (QTest::currentDataTag() == QByteArray("cyrillic in windows-1251"))
        t.view->setEncoding(text::Encoding::fromName("windows-1251"));
    // The tested field is shown last, so it stands right before the line end in the text.
    t.view->header()->moveSection(2, 0); // shown: last, first, field
    t.select({0, 1});
    QCOMPARE(t.clip().copy(), 0);
    QCOMPARE(QGuiApplication::clipboard()->text(),
             QStringLiteral("last\tfirst\t") + written + QStringLiteral("\nz\tx\ty\n"));

    // What a spreadsheet writes back is read as the same records.
    Table other;
    other.fill({{"1", "2", "3"}}, 3);
    // Reads the text and puts it back alone. Otherwise our own type would still be there and paste
    // would take that instead.
    putTextOnClipboard(QGuiApplication::clipboard()->text());
    other.clip().paste();
    QCOMPARE(other.view->rowCount(), 3);
    // The source may be windows-1251 while the other table is UTF-8, so the field is decoded first
    // and the two are compared as text.
    const QString shown = t.view->format().encoding.decode(field.toStdString());
    QCOMPARE(QString::fromStdString(other.record(1).at(2)), shown);
}

void TestClipboard::ourTypeBeforeText()
{
    // The two forms hold different records, so the result shows which of them was taken.
    auto* mime = new QMimeData;
    mime->setData(ClipboardCommands::MimeType, "TabrixRecords 1 59 0 UTF-8\r\nours;1\r\n");
    mime->setText(QStringLiteral("theirs\t2\n"));
    QGuiApplication::clipboard()->setMimeData(mime);
    Table t;
    t.fill({{"a", "b"}}, 2);
    t.view->runCommand(Commands::EditPaste);
    QCOMPARE(t.view->rowCount(), 2);
    QCOMPARE(t.record(1), (Fields{"ours", "1"}));
}

void TestClipboard::textFromOtherPrograms_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<std::vector<Fields>>("records");
    QTest::newRow("tabs, last line ended")
        << QStringLiteral("a\tb\tc\nd\te\tf\n") << std::vector<Fields>{{"a", "b", "c"}, {"d", "e", "f"}};
    QTest::newRow("CR LF, last line not ended")
        << QStringLiteral("a\tb\tc\r\nd\te\tf") << std::vector<Fields>{{"a", "b", "c"}, {"d", "e", "f"}};
    QTest::newRow("quoted as spreadsheets write") << QStringLiteral("\"x\ty\"\t\"say \"\"hi\"\"\"\t\"two\nlines\"\n")
                                                  << std::vector<Fields>{{"x\ty", "say \"hi\"", "two\nlines"}};
    // A quote opens a quoted field just at its start; further in it is kept as it stands.
    QTest::newRow("a quote inside a field is a character")
        << QStringLiteral("5\"\tab\"c\t\n") << std::vector<Fields>{{"5\"", "ab\"c", ""}};
    // Without a tab in the text the line is split at ";", with quoting in force, so "d;e" stays
    // one field. The missing third field is filled with an empty one.
    QTest::newRow("no tab: the table's delimiter")
        << QStringLiteral("a;b;c\n\"d;e\";f\n") << std::vector<Fields>{{"a", "b", "c"}, {"d;e", "f", ""}};
    QTest::newRow("one column of values")
        << QStringLiteral("10\n20\n") << std::vector<Fields>{{"10", "", ""}, {"20", "", ""}};
    // The surplus is joined with tabs, the delimiter it was read with.
    QTest::newRow("surplus fields in the last")
        << QStringLiteral("a\tb\tc\td\te\n") << std::vector<Fields>{{"a", "b", "c\td\te"}};
    QTest::newRow("empty line inside") << QStringLiteral("a\tb\tc\n\nd\te\tf\n")
                                       << std::vector<Fields>{{"a", "b", "c"}, {"", "", ""}, {"d", "e", "f"}};
    QTest::newRow("nothing") << QString() << std::vector<Fields>{};
}

void TestClipboard::textFromOtherPrograms()
{
    QFETCH(QString, text);
    QFETCH(std::vector<Fields>, records);
    Table t;
    t.fill({{"1", "2", "3"}}, 3);
    SortKeys keys;
    keys.column[0] = 1;
    t.view->setSortKeys(keys);
    t.view->setModified(false);
    putTextOnClipboard(text);
    t.view->runCommand(Commands::EditPaste);
    QVERIFY(ui->messages.isEmpty());
    QCOMPARE(t.view->rowCount(), 1 + int(records.size()));
    for (std::size_t k = 0; k < records.size(); ++k)
        QCOMPARE(t.record(int(k) + 1), records[k]);
    // Empty text is no paste at all. The checks below expect a pasted row and a step to undo, so
    // this row ends here.
    if (records.empty()) {
        QVERIFY(!t.doc->isModified());
        return;
    }
    QCOMPARE(t.view->selectedRows(), std::vector<int>{1});
    QCOMPARE(t.view->sortKeys().column[0], -1);
    QVERIFY(t.doc->isModified());
    // One step takes the whole paste back.
    t.view->undoStack().undo();
    QCOMPARE(t.view->rowCount(), 1);
    QCOMPARE(t.view->sortKeys().column[0], 1);
    QVERIFY(!t.doc->isModified());
    // Nothing is left to undo, so records and sort keys were changed in a single step.
    QVERIFY(!t.view->undoStack().canUndo());
}

void TestClipboard::textIntoOtherEncoding()
{
    Table t;
    t.fill({{"a", "b"}}, 2);
    t.view->setEncoding(text::Encoding::fromName("windows-1251"));
    putTextOnClipboard(QStringLiteral("Иван\t1\nŁódź\t2\n"));
    t.view->runCommand(Commands::EditPaste);
    QCOMPARE(t.view->rowCount(), 1);
    QVERIFY(!t.doc->isModified());
    // The first record is fine and the second is not: the message names the first letter that
    // fails, and the row count above shows that neither was added.
    QCOMPARE(ui->messageTexts(), QStringList{QStringLiteral("Символ «Ł» нельзя записать в кодировке windows-1251.")});

    putTextOnClipboard(QStringLiteral("Иван\t1\n"));
    t.view->runCommand(Commands::EditPaste);
    QCOMPARE(t.view->rowCount(), 2);
    QCOMPARE(t.record(1), (Fields{"\xc8\xe2\xe0\xed", "1"}));
}

void TestClipboard::readBackMismatch()
{
    Table t;
    t.fillNumbered(3);
    LosingClipboard losing;
    t.clip().setAccess(&losing);
    t.select({1});
    // The value -6 is returned when the data read back is not what was written, and the message
    // carries the same number.
    QCOMPARE(t.clip().copy(), -6);
    QCOMPARE(ui->messageTexts(), QStringList{QStringLiteral("Ошибка буфера -6")});
}

void TestClipboard::emptySelection()
{
    Table t;
    t.fillNumbered(3);
    SortKeys keys;
    // Column 0 is a real sort key here; no key would be -1.
    keys.column[0] = 0;
    t.view->setSortKeys(keys);
    t.view->setModified(false);
    t.view->clearSelection();
    t.clip().copy();
    // Copying nothing still replaces the clipboard, with a signature and no records.
    QCOMPARE(clipboardBytes(), QByteArray("TabrixRecords 1 59 34 UTF-8\r\n"));
    t.clip().paste();
    QCOMPARE(t.view->rowCount(), 3);
    QCOMPARE(t.view->selectedCount(), 0);
    // Pasting no records of our type still drops the sort key and marks the document as modified,
    // unlike pasting empty text.
    QCOMPARE(t.view->sortKeys().column[0], -1);
    QVERIFY(t.doc->isModified());
}

// While a cell is being edited, the copy and paste commands act on the text in the editor and
// leave the records alone.
void TestClipboard::cellEditorOwnsCopyAndPaste()
{
    Table t;
    t.fillNumbered(3);
    t.view->resize(400, 200);
    t.view->show();
    // The editor needs a visible, active window to work as it does for a user, so the view is
    // shown and waited for before editing starts.
    QApplication::setActiveWindow(t.view.get());
    QVERIFY(QTest::qWaitForWindowExposed(t.view.get()));
    auto* fields = t.view->commands<FieldEditing>();
    fields->editCellInPlace(1, 1);
    CCellEdit* editor = fields->cellEditor();
    QVERIFY(editor);
    editor->selectAll();
    t.view->runCommand(Commands::EditCopy);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("f11"));
    // Moving the cursor to the end also drops the selection. With the text still selected, paste
    // would replace "f11" instead of adding to it.
    editor->setCursorPosition(int(editor->text().size()));
    QGuiApplication::clipboard()->setText(QStringLiteral("XY"));
    t.view->runCommand(Commands::EditPaste);
    QCOMPARE(editor->text(), QStringLiteral("f11XY"));
    QCOMPARE(t.view->rowCount(), 3);
    QCOMPARE(t.record(1)[1], "f11"); // stored only when the edit ends
}

// Supplies main() with a QApplication, which the views and the clipboard need. The moc file is
// included because the class with Q_OBJECT is defined in this source file.
QTEST_MAIN(TestClipboard)
#include "tst_clipboard.moc"
