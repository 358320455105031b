// The recovery journal over real documents: random runs of every kind of
// change (with sorts and filters between) written to the journal and applied
// again to the file read anew give the same saved bytes, undo goes back to
// the file; a new document's content; a journal that cannot be written.

#include "support/DocumentFixture.h"
#include "support/ScriptedUi.h"
#include "support/TestFiles.h"

#include "base/FrameSettings.h"
#include "base/PlatformFiles.h"
#include "base/Ui.h"
#include "document/CDocManager.h"
#include "document/CRowvexDoc.h"
#include "document/DocumentJournal.h"
#include "document/JournalReplay.h"
#include "document/Recovery.h"
#include "edit/CHeaderEditDlg.h"
#include "edit/ClipboardCommands.h"
#include "edit/ColumnCommands.h"
#include "edit/RecordCommands.h"
#include "output/ImportCommands.h"
#include "res/Strings.h"
#include "search/CFilterBar.h"
#include "search/FilterCommands.h"
#include "search/ReplaceCommands.h"
#include "search/ReplaceSettings.h"
#include "sort/SortCommands.h"
#include "table/CRowvexView.h"
#include "table/JournalFormat.h"
#include "table/LoadResult.h"
#include "table/RecordModel.h"
#include "table/TableEdits.h"
#include "table/TextCodec.h"
#include "table/UndoStack.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>

namespace {

// A file that cannot be opened reads as empty, just like an empty one. The tests therefore check
// that a save succeeded before they compare its bytes.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Full paths of the journal files in the folder. A copy that a test puts there under the same
// ending is counted too.
QStringList journals()
{
    QDir d(PlatformFiles::journalFolder());
    QStringList out;
    for (const QString& n : d.entryList({QStringLiteral("*.tbxj")}, QDir::Files))
        out << d.filePath(n);
    return out;
}

// Values in the document's encoding: Cyrillic, the separator's neighbours, empty.
std::string value(QRandomGenerator& rng, const text::Encoding& encoding)
{
    // The empty QString gives an empty field, and "12,5" holds a comma, which is the separator in
    // one of the dialects that randomRun() sets.
    static const QStringList words{QStringLiteral("мир"), QStringLiteral("Ёж"), QStringLiteral("x y"),
                                   QString(), QStringLiteral("12,5"), QStringLiteral("щука"),
                                   QStringLiteral("abc")};
    std::string out;
    encoding.encode(words.at(int(rng.bounded(words.size()))), out);
    return out;
}

} // namespace

// Checks that the recovery journal can rebuild a document's changes. Documents opened through the
// fixture's manager are edited, either by randomRun() or step by step; flush() brings the journal
// file up to date, and its bytes are decoded and replayed onto a table read anew, whose saved
// bytes must equal those of the edited one. The recovery tests instead leave a copy of the journal
// in the folder, close the document and let offerRecovery() find it. The journal folder, the frame
// settings and the write seam are shared by the tests, so init() and cleanup() put them back.
class TestJournal : public QObject, private DocumentFixture {
    Q_OBJECT
private slots:
    void initTestCase() { testfiles::isolateSettings(); }
    void init()
    {
        setUp();
        // Journals from an earlier test would be counted by journals() and offered by recovery.
        for (const QString& j : journals())
            QFile::remove(j);
    }
    void cleanup()
    {
        // The seam is static and applies to later tests too, and the function it holds refers to
        // local variables of a test that has ended.
        DocumentJournal::setWriteSeam(nullptr);
        // A test may have switched this on; left on, it would change the header line that later
        // tests save.
        FrameSettings::current().saveWidth = 0;
        tearDown();
    }

    void replayGivesTheSameBytes_data();
    void replayGivesTheSameBytes();
    void newDocumentJournalsItsContent();
    void largeInsertionReadsBack();
    void savingAndClosingEndTheJournal();
    void fullDiskIsToldOnce();
    void stoppedJournalSaysSoOnRecovery_data();
    void stoppedJournalSaysSoOnRecovery();
    void recoveryReplaysOntoTheFile_data();
    void recoveryReplaysOntoTheFile();
    void anotherProgramsJournalIsLeftAlone();
    void discardDeletesTheJournal();
    void changedFileKeepsItsOwnColumns();
    void keysDroppedWithoutASort_data();
    void keysDroppedWithoutASort();

private:
    // Edits a document of the file, keeps a copy of its journal as a crash
    // would leave it, saves what the unkilled run would have saved to
    // `expected` and closes the document.
    QString crashedRun(const QString& path, const QString& expected);
    // Gives recovery its two ways to get a document: opening a path, or starting a new one.
    RecoveryHost host();
    // Runs `steps` random changes on the view; returns nothing, the view's table is the result.
    void randomRun(CRowvexView& view, quint32 seed, int steps);
};

void TestJournal::randomRun(CRowvexView& view, quint32 seed, int steps)
{
    // The seed fixes the whole run. Adding, removing or reordering draws below changes what each
    // seed does, and replayGivesTheSameBytes() relies on each run reaching the kinds of change it
    // lists.
    QRandomGenerator rng(seed);
    RecordModel& m = *view.recordModel();
    const text::Encoding& enc = view.format().encoding;
    auto* columns = view.commands<ColumnCommands>();
    auto* records = view.commands<RecordCommands>();
    auto* sort = view.commands<SortCommands>();
    auto* filter = view.commands<FilterCommands>();
    QVERIFY(columns && records && sort && filter);
    std::string imported;
    // Written in the document's own encoding, with three columns.
    enc.encode(QStringLiteral("Имя;Город;Число\r\nЖеня;Псков;7\r\nЗоя;Тверь;12\r\n"), imported);
    const QString importFile = write(QStringLiteral("import.csv"), QByteArray::fromStdString(imported));
    for (int i = 0; i < steps; ++i) {
        // Read again at each step, since steps add and remove rows and columns. Under a filter
        // this counts the listed rows only.
        const int rows = view.rowCount();
        const int cols = view.columnCount();
        // Eighteen numbers for seventeen changes: 0 and 1 both edit fields, so field edits come up
        // twice as often as each of the others.
        switch (rng.bounded(18)) {
        case 0:
        case 1:
            if (rows > 0) {
                std::vector<edits::FieldValue> values;
                // The limit is drawn again at each pass: the first value is certain, the second
                // and third depend on the draw, and a fourth is impossible because the limit is at
                // most 3.
                for (int k = 0; k < 1 + int(rng.bounded(3)); ++k)
                    values.push_back({m.idAt(int(rng.bounded(rows))), int(rng.bounded(cols)), value(rng, enc)});
                edits::setFields(view, values);
            }
            break;
        case 2: {
            std::vector<std::string> fields;
            for (int c = 0; c < cols; ++c)
                fields.push_back(value(rng, enc));
            // With rows + 1 as the bound, the position may also be the end, and an empty listing
            // can still take a record.
            edits::insertRecord(view, int(rng.bounded(rows + 1)), fields);
            break;
        }
        case 3:
            if (rows > 1)
                edits::removeRows(view, {int(rng.bounded(rows)), int(rng.bounded(rows))});
            break;
        case 4:
            if (rows > 1) {
                // Leaves the drawn row as the one selected record for moveRecord().
                view.clearSelection();
                view.selectRow(int(rng.bounded(rows)));
                records->moveRecord(rng.bounded(2) ? 1 : -1);
            }
            break;
        case 5: {
            // Add, duplicate, rename or delete. A delete is made only with more than two columns,
            // so at least two remain to draw from; otherwise this step does nothing.
            const int op = int(rng.bounded(4));
            const int c = int(rng.bounded(cols));
            if (op == 0)
                columns->addColumn(QStringLiteral("новая"));
            else if (op == 1)
                columns->duplicateColumn(c, QStringLiteral("копия"));
            else if (op == 2)
                columns->renameColumn(c, QStringLiteral("имя%1").arg(i));
            else if (cols > 2)
                columns->deleteColumn(c);
            break;
        }
        case 6: {
            ReplaceSettings& s = ReplaceSettings::shared();
            // The settings are shared, so they go back to their defaults first and nothing from an
            // earlier replace carries over.
            s = ReplaceSettings();
            s.searchText = "и";
            s.replacementText = "ИИ";
            s.fieldEntry = 3;
            // Must be queued before replaceRun(), which opens the dialog and takes its result.
            ui->queueDialog([](QDialog&) { return 5; }); // all
            ReplaceCommands(view).replaceRun(-1);
            break;
        }
        case 7:
            sort->sortByColumn(SortCommands::SortChange::Single, int(rng.bounded(cols)), 1 + int(rng.bounded(2)),
                               rng.bounded(2) ? 1 : -1);
            break;
        case 8:
            // Switches the filter on if it is off. Later passes change one box: in two draws of
            // three to a letter, in the third to an empty text.
            if (!filter->filterOn())
                filter->toggleFilter();
            filter->bar()->edit(int(rng.bounded(cols)))->setText(rng.bounded(3) ? QStringLiteral("а") : QString());
            filter->applyFilter();
            break;
        case 9: view.undoStack().undo(); break;
        case 10:
            // Half the time the redo follows at once, so the journal also gets an undo that is
            // taken back.
            view.undoStack().undo();
            if (rng.bounded(2))
                view.undoStack().redo();
            break;
        case 11: view.undoStack().redo(); break;
        case 12: {
            // Another program's text: one or two records, tab-separated UTF-8.
            QString text;
            for (int r = 0; r < 1 + int(rng.bounded(2)); ++r) {
                QStringList fields;
                // Taken through the document's encoding and back, so the text holds only
                // characters the table can store.
                for (int c = 0; c < cols; ++c)
                    fields << enc.decode(value(rng, enc));
                text += fields.join(u'\t') + QStringLiteral("\r\n");
            }
            // toStdString() gives UTF-8 whatever the document's encoding is.
            ClipboardCommands::insertPlainText(view, text.toStdString());
            break;
        }
        case 13: {
            // Columns moved in the header edit dialog (not undo steps).
            const int from = int(rng.bounded(cols));
            const bool down = rng.bounded(2) != 0;
            // Runs later, inside editHeader(), so both values are captured by copy.
            ui->queueDialog([from, down](QDialog& d) {
                if (auto* dlg = qobject_cast<CHeaderEditDlg*>(&d)) {
                    dlg->setPosition(from);
                    down ? dlg->moveDown() : dlg->moveUp();
                }
                return int(QDialog::Accepted);
            });
            columns->editHeader();
            break;
        }
        case 14:
            // A column's width dragged (saved in the header line when asked).
            view.setColumnWidthAt(int(rng.bounded(cols)), 30 + int(rng.bounded(200)));
            break;
        case 15: {
            // Other separators from the delimiters dialog, for saving.
            static const csv::Dialect dialects[] = {{';', ':', 0}, {',', ':', '"'}, {'\t', '=', 0}, {';', ':', '"'}};
            // The bound is the number of dialects in the table above; the two have to change
            // together.
            const csv::Dialect& d = dialects[rng.bounded(4)];
            // A draw of the dialect already in use changes nothing and does not mark the document
            // modified.
            if (!(view.format().dialect == d)) {
                view.setDialect(d);
                view.setModified(true);
            }
            break;
        }
        case 16:
            // "No sort": the keys go without a sort.
            sort->noSort();
            break;
        case 17:
            // An import appends records and drops the sort keys after its step.
            view.commands<ImportCommands>()->importFile(importFile);
            break;
        }
    }
}

void TestJournal::replayGivesTheSameBytes_data()
{
    QTest::addColumn<QByteArray>("encoding");
    QTest::addColumn<quint32>("seed");
    QTest::addColumn<bool>("saveWidth");
    // Six seeds in two encodings make twelve runs. Even seeds save widths with UTF-8 and odd ones
    // with windows-1251, so each encoding is tried both ways.
    for (quint32 seed : {1u, 2u, 3u, 4u, 5u, 6u}) {
        // Widths and sort keys go into the header line with every other seed.
        const bool saveWidth = seed % 2 == 0;
        QTest::addRow("utf-8 %u", seed) << QByteArray("UTF-8") << seed << saveWidth;
        QTest::addRow("windows-1251 %u", seed) << QByteArray("windows-1251") << seed << !saveWidth;
    }
}

void TestJournal::replayGivesTheSameBytes()
{
    QFETCH(QByteArray, encoding);
    QFETCH(quint32, seed);
    QFETCH(bool, saveWidth);
    // Set before the documents are opened and saved, so that the edited and the replayed one write
    // their header lines by the same rule.
    FrameSettings::current().saveWidth = saveWidth ? 1 : 0;
    const text::Encoding enc = text::Encoding::fromName(encoding);
    std::string body;
    enc.encode(QStringLiteral("Имя;Город;Число\r\nАнна;Москва;1\r\nБорис;Тула;22\r\nвика;Омск;3\r\n"
                              "Гриша;Уфа;4\r\nДаша;Сочи;15\r\n"),
               body);
    const QByteArray original(body.data(), qsizetype(body.size()));
    const QString path = write(QStringLiteral("a.csv"), original);
    // The same bytes under a second name: the replay needs the file as it was before the run.
    const QString copy = write(QStringLiteral("b.csv"), original);

    CRowvexDoc* doc = manager->openDocumentFile(path);
    QVERIFY(doc && doc->view());
    CRowvexView& view = *doc->view();
    QCOMPARE(view.format().encoding.name(), encoding);
    randomRun(view, seed, 250);
    QVERIFY(doc->journal());
    // Brings the journal file up to the last change before its bytes are read.
    doc->journal()->flush();
    const QString journalFile = doc->journal()->fileName();
    QVERIFY(!journalFile.isEmpty());
    // Neither the group nor others may read the journal, as it holds the document's data.
    QCOMPARE(QFileInfo(journalFile).permissions() & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
    const QByteArray journalBytes = readAll(journalFile);
    const QString expected = dir->filePath(QStringLiteral("expected.csv"));
    QVERIFY(doc->doSave(expected));

    const journal::Decoded d = journal::decode(std::string_view(journalBytes.constData(), journalBytes.size()));
    QVERIFY(d.validStart);
    QCOMPARE(d.damagedBytes, std::size_t(0));
    // The run made every kind of change (moves, columns, replace, sorts,
    // filters, pastes, column order and widths, separators, undo and redo).
    QSet<int> kinds;
    // Kept as numbers, which QSet can hash without a hash function for the enumeration.
    for (const journal::Step& s : d.steps)
        kinds.insert(int(s.kind));
    for (journal::Kind k : {journal::Kind::Fields, journal::Kind::Inserted, journal::Kind::Removed, journal::Kind::Swap,
                            journal::Kind::Column, journal::Kind::Sort, journal::Kind::Filter, journal::Kind::Undo,
                            journal::Kind::Redo, journal::Kind::Pasted, journal::Kind::Layout, journal::Kind::Dialect})
        QVERIFY2(kinds.contains(int(k)), qPrintable(QString::number(int(k))));
    // The header ties the journal to the file as it was read: its path, size, checksum and
    // encoding. `body` holds the same bytes as the file.
    QCOMPARE(QString::fromStdString(d.header.path), path);
    QCOMPARE(d.header.size, std::uint64_t(original.size()));
    QCOMPARE(d.header.checksum, journal::checksum(body));
    QCOMPARE(QByteArray::fromStdString(d.header.encoding), encoding);

    CRowvexDoc* again = manager->openDocumentFile(copy);
    QVERIFY(again && again->view());
    const ReplayResult r = replayJournal(*again->view(), d);
    QVERIFY(!r.stopped);
    // Each step was applied; a replay that skipped one could otherwise still end in the same bytes
    // by chance.
    QCOMPARE(r.applied, int(d.steps.size()));
    const QString replayed = dir->filePath(QStringLiteral("replayed.csv"));
    QVERIFY(again->doSave(replayed));
    QCOMPARE(readAll(replayed), readAll(expected));
    // Undo goes all the way back to the file as read.
    while (again->view()->undoStack().undo()) {
    }
    const QString undone = dir->filePath(QStringLiteral("undone.csv"));
    QVERIFY(again->doSave(undone));
    // Column order, widths and separators are no steps: compared only
    // where none of them shows.
    if (view.sortKeys() == SortKeys() && again->view()->sortKeys() == SortKeys() && !saveWidth
        && again->view()->format().dialect == csv::Dialect{';', ':', 0})
        QCOMPARE(readAll(undone).size(), original.size());
}

void TestJournal::newDocumentJournalsItsContent()
{
    CRowvexDoc* doc = manager->newDocument();
    QVERIFY(doc && doc->view());
    CRowvexView& view = *doc->view();
    QVERIFY(doc->journal());
    QCOMPARE(doc->journal()->fileName(), QString()); // nothing written before a change
    randomRun(view, 7, 40);
    doc->journal()->flush();
    const QByteArray bytes = readAll(doc->journal()->fileName());
    const journal::Decoded d = journal::decode(std::string_view(bytes.constData(), bytes.size()));
    QVERIFY(d.validStart);
    // An empty path marks a document that was not read from a file.
    QVERIFY(d.header.path.empty());
    QVERIFY(!d.steps.empty());
    // With no file to start from, the first step carries the table's content, and the changes
    // follow it.
    QCOMPARE(d.steps.front().kind, journal::Kind::Content);
    const QString expected = dir->filePath(QStringLiteral("expected.csv"));
    QVERIFY(doc->doSave(expected));

    CRowvexDoc* again = manager->newDocument();
    // Has to come before the replay: the later steps refer to records and columns that this puts
    // into the empty document.
    QVERIFY(fillFromContent(*again->view(), d.steps));
    const ReplayResult r = replayJournal(*again->view(), d);
    QVERIFY(!r.stopped);
    const QString replayed = dir->filePath(QStringLiteral("replayed.csv"));
    QVERIFY(again->doSave(replayed));
    QCOMPARE(readAll(replayed), readAll(expected));
}

// Records of more than a megabyte go to the writer in memory mapped for
// them, small ones through the heap: either way the frame holds their fields.
void TestJournal::largeInsertionReadsBack()
{
    const QString path = write(QStringLiteral("a.csv"), "a;b\r\n1;2\r\n");
    CRowvexDoc* doc = manager->openDocumentFile(path);
    QVERIFY(doc);
    CRowvexView& view = *doc->view();
    RecordModel& m = *view.recordModel();
    std::vector<std::vector<std::string>> fields;
    // The texts are 4000 to 4299 bytes long, 1,244,850 bytes together, which takes the step past a
    // megabyte.
    for (int k = 0; k < 300; ++k)
        fields.push_back({std::string(4000 + k, char('a' + k % 26)), std::to_string(k)});
    fields.push_back({"", ""}); // the smallest record after the largest
    std::vector<Record> records;
    // The views point into `fields`, which stays unchanged and is compared with the decoded
    // records below.
    for (const std::vector<std::string>& f : fields)
        records.push_back(m.buildRecord(std::vector<std::string_view>(f.begin(), f.end())));
    QVERIFY(edits::insertRecords(view, 1, std::move(records)));
    // A second step, small this time, written right after the large one: it reads back only if the
    // large frame ended where it should.
    QVERIFY(edits::insertRecord(view, 0, std::vector<std::string>{"small", "one"}) == 0);
    doc->journal()->flush();
    const QByteArray bytes = readAll(doc->journal()->fileName());
    const journal::Decoded d = journal::decode(std::string_view(bytes.constData(), std::size_t(bytes.size())));
    // One step for the 301 records inserted together and one for the single record.
    QCOMPARE(d.steps.size(), std::size_t(2));
    QCOMPARE(d.steps[0].records.size(), fields.size());
    for (std::size_t k = 0; k < fields.size(); ++k) {
        // The insertion began at position 1, behind the file's one record, so the positions run
        // from 1 to 301.
        QCOMPARE(d.steps[0].records[k].position, std::uint32_t(1 + k));
        QCOMPARE(d.steps[0].records[k].fields, fields[k]);
    }
    QCOMPARE(d.steps[1].records.at(0).fields, (std::vector<std::string>{"small", "one"}));
    doc->setModified(false);
}

void TestJournal::savingAndClosingEndTheJournal()
{
    const QString path = write(QStringLiteral("a.csv"), "a;b\r\n1;2\r\n");
    CRowvexDoc* doc = manager->openDocumentFile(path);
    QVERIFY(doc);
    RecordModel& m = *doc->view()->recordModel();
    QVERIFY(edits::setFields(*doc->view(), {{m.idAt(0), 0, "x"}}));
    // The journal file appears with the first change, and flush() makes sure it is there to be
    // counted.
    doc->journal()->flush();
    QCOMPARE(journals().size(), 1);
    const QString folder = PlatformFiles::journalFolder();
    struct stat st {};
    QCOMPARE(::stat(QFile::encodeName(folder).constData(), &st), 0);
    // The folder is open to its owner alone, and so is the journal in it: 0700 and 0600, with the
    // bits for group and others clear.
    QCOMPARE(st.st_mode & 0777, mode_t(0700));
    QCOMPARE(::stat(QFile::encodeName(journals().front()).constData(), &st), 0);
    QCOMPARE(st.st_mode & 0777, mode_t(0600));
    QVERIFY(doc->save());
    QCOMPARE(journals().size(), 0);
    // The save removed the journal; the next change starts another one for the file as it now is.
    QVERIFY(edits::setFields(*doc->view(), {{m.idAt(0), 1, "y"}}));
    doc->journal()->flush();
    QCOMPARE(journals().size(), 1);
    // The journal is the running program's: no other may take it.
    QCOMPARE(PlatformFiles::takeJournal(journals().front()), -1);
    // Reloading drops the changes, and their journal goes with them.
    QVERIFY(doc->reload());
    QCOMPARE(journals().size(), 0);
    QVERIFY(edits::setFields(*doc->view(), {{m.idAt(0), 1, "z"}}));
    doc->journal()->flush();
    QCOMPARE(journals().size(), 1);
    // Saved under another name: the journal stands on the file written.
    const QString other = dir->filePath(QStringLiteral("b.csv"));
    // saveAs() asks for a name, so the answer has to be queued first.
    ui->queueFileName(other);
    QVERIFY(doc->saveAs());
    QCOMPARE(journals().size(), 0);
    QVERIFY(edits::setFields(*doc->view(), {{m.idAt(0), 1, "w"}}));
    doc->journal()->flush();
    QCOMPARE(journals().size(), 1);
    const QByteArray bytes = readAll(journals().front());
    const journal::Decoded d = journal::decode(std::string_view(bytes.constData(), std::size_t(bytes.size())));
    // A header that still named a.csv would make recovery apply the changes to the wrong file.
    QCOMPARE(QString::fromStdString(d.header.path), other);
    QCOMPARE(d.header.size, std::uint64_t(QFileInfo(other).size()));
    // The last change was not saved, yet closing the document in the ordinary way removes the
    // journal: it is kept for crashes only.
    doc->onCloseDocument();
    QCOMPARE(journals().size(), 0);
}

void TestJournal::fullDiskIsToldOnce()
{
    int writes = 0;
    // The seam gets the size of a write and returns how much of it was taken. The first two writes
    // go through whole; from the third on nothing is taken.
    DocumentJournal::setWriteSeam([&writes](std::size_t n) { return ++writes < 3 ? n : 0; });
    const QString path = write(QStringLiteral("a.csv"), "a;b\r\n1;2\r\n");
    CRowvexDoc* doc = manager->openDocumentFile(path);
    QVERIFY(doc);
    RecordModel& m = *doc->view()->recordModel();
    for (int i = 0; i < 10; ++i) {
        QVERIFY(edits::setFields(*doc->view(), {{m.idAt(0), 0, std::to_string(i)}}));
        doc->journal()->flush();
        // Lets a message that waits in the event loop appear before the next change, so that
        // repeated messages would be counted.
        QCoreApplication::processEvents();
    }
    // Editing went on; the failure was told once.
    QCOMPARE(m.tableRecord(0).field(0), std::string_view("9"));
    // Several of the ten changes meet the full disk, but the user is told once.
    QCOMPARE(ui->messageTexts().count(Strings::format(Strings::text(Strings::JournalWriteFailed),
                                            {doc->title(), doc->journal()->fileName()})),
             1);
}

namespace {
// A step that cannot say what it did for the journal.
class Unjournaled : public EditCommand {
public:
    void undo() override {}
    void redo() override {}
    std::size_t memoryBytes() const override { return 0; }
};

// Ways for a journal to end early. The first three are made by the write seam, and the last by a
// step on the undo stack that gives the journal nothing to write.
enum class Stop { WriteCut, NothingWritten, NoRoomForTheMark, Undescribed };

// Notes whether a file is still there when each message is shown.
class FileWatchingUi : public ScriptedUi {
public:
    explicit FileWatchingUi(QString file) : file_(std::move(file)) {}
    Answer messageBox(const QString& text, const QString& caption, Buttons buttons, Icon icon,
                      Answer defaultButton) override
    {
        // Noted before the message is passed on, so it is the file's state at the moment the user
        // would see the text.
        existed << QFile::exists(file_);
        return ScriptedUi::messageBox(text, caption, buttons, icon, defaultButton);
    }
    // One entry for each message, in the order shown.
    QList<bool> existed;

private:
    QString file_;
};
} // namespace

void TestJournal::stoppedJournalSaysSoOnRecovery_data()
{
    QTest::addColumn<Stop>("stop");
    QTest::newRow("write cut short") << Stop::WriteCut;
    QTest::newRow("write took nothing") << Stop::NothingWritten;
    QTest::newRow("no room even for the mark") << Stop::NoRoomForTheMark;
    QTest::newRow("a step that cannot be described") << Stop::Undescribed;
}

// A journal that ends while the program goes on stays for a crash: recovery
// gives back the changes before the end and says that later ones are not in
// it; where not even that could be written, the damaged end says so.
void TestJournal::stoppedJournalSaysSoOnRecovery()
{
    QFETCH(Stop, stop);
    // The header, then one write per change: the fourth change's write fails.
    int writes = 0;
    if (stop != Stop::Undescribed) {
        DocumentJournal::setWriteSeam([&writes, stop](std::size_t n) -> std::size_t {
            ++writes;
            // Writes 1 to 4 are the header and the first three changes, and they succeed.
            if (writes < 5)
                return n;
            // Write 5 is the fourth change: nothing of it is taken, or only half, which leaves a
            // broken piece at the end of the file.
            if (writes == 5)
                return stop == Stop::NothingWritten ? 0 : n / 2;
            // Later writes succeed, so the mark that the journal stopped can still be added,
            // except where there is no room even for that.
            return stop == Stop::NoRoomForTheMark ? 0 : n;
        });
    }
    const QString path = write(QStringLiteral("a.csv"), "a;b\r\nx;2\r\n");
    CRowvexDoc* doc = manager->openDocumentFile(path);
    QVERIFY(doc);
    RecordModel& m = *doc->view()->recordModel();
    for (int i = 1; i <= 6; ++i) {
        // Pushed before the fourth change, so this journal too holds the first three changes.
        if (stop == Stop::Undescribed && i == 4)
            doc->view()->undoStack().push(std::make_unique<Unjournaled>());
        // The values run from 1 to 6, so the value that recovery gives back tells how many changes
        // were kept.
        QVERIFY(edits::setFields(*doc->view(), {{m.idAt(0), 0, std::to_string(i)}}));
        doc->journal()->flush();
        QCoreApplication::processEvents();
    }
    QCOMPARE(ui->messageTexts().count(Strings::format(Strings::text(Strings::JournalWriteFailed),
                                                      {doc->title(), doc->journal()->fileName()})),
             1);
    // What a crash now leaves.
    const QString left = PlatformFiles::journalFolder() + QStringLiteral("/left-by-crash.tbxj");
    // Copied while the document is open, because closing it deletes its journal. The ending makes
    // recovery find the copy.
    QVERIFY(QFile::copy(doc->journal()->fileName(), left));
    doc->onCloseDocument();
    manager->closeAllDocuments();
    // The recovered document writes a journal of its own, which must not fail as well.
    DocumentJournal::setWriteSeam(nullptr);
    // The old Ui is destroyed before the next one is built, so the two never exist together.
    ui.reset();
    auto watching = std::make_unique<FileWatchingUi>(left);
    // Ownership moves to `ui` below, but the object stays where it is, so this reference remains
    // valid for reading `existed`.
    FileWatchingUi& watch = *watching;
    ui = std::move(watching);

    const bool marked = stop != Stop::NoRoomForTheMark;
    QStringList listed;
    // If the dialog is of another class the cast gives null, the list stays empty and the size
    // check below fails.
    ui->queueDialog([&listed](QDialog& d) {
        auto* dlg = qobject_cast<CRecoveryDlg*>(&d);
        for (int i = 0; dlg && i < dlg->list()->count(); ++i)
            listed << dlg->list()->item(i)->text();
        return int(QDialog::Accepted);
    });
    // Returns the number of documents recovered.
    QCOMPARE(offerRecovery(host()), 1);
    QCOMPARE(listed.size(), 1);
    // The entry, its time aside.
    const QStringList entry =
        Strings::format(Strings::text(marked ? Strings::RecoveryEntryStopped : Strings::RecoveryEntry),
                        {path, QStringLiteral("3"), QStringLiteral("\x01")})
            .split(QChar(1));
    // The time is not known here, so the expected entry is made with character 1 in its place and
    // split there; the listed text must begin with the first part and end with the second.
    QVERIFY2(listed.front().startsWith(entry.at(0)) && listed.front().endsWith(entry.at(1)),
             qPrintable(listed.front()));
    // With the mark, the message says that later changes are not in the journal; without it, the
    // broken end is reported as damage. Both give three changes as recovered.
    QCOMPARE(ui->messageTexts(), QStringList{Strings::format(
                                     Strings::text(marked ? Strings::RecoveryStopped : Strings::RecoveryDamaged),
                                     {path, QStringLiteral("3")})});
    // Told once the journal is gone: a crash while the message waits does
    // not offer the changes again.
    QCOMPARE(watch.existed, QList<bool>{false});
    CRowvexDoc* recovered = manager->activeDocument();
    QVERIFY(recovered && recovered->isModified());
    // Changes 4 to 6 were made after the journal had stopped, so the third value is the last one
    // known.
    QCOMPARE(recovered->view()->recordModel()->tableRecord(0).field(0), std::string_view("3"));
}

QString TestJournal::crashedRun(const QString& path, const QString& expected)
{
    CRowvexDoc* doc = manager->openDocumentFile(path);
    if (!doc)
        return QString();
    // A fixed seed, so each test that calls this starts from the same changes.
    randomRun(*doc->view(), 11, 80);
    doc->journal()->flush();
    const QString left = PlatformFiles::journalFolder() + QStringLiteral("/left-by-crash.tbxj");
    // QFile::copy() does not write over a file that exists.
    QFile::remove(left);
    // The copy is made before the document is closed, which would delete the journal. An empty
    // result tells the caller that some step failed.
    if (!QFile::copy(doc->journal()->fileName(), left) || !doc->doSave(expected))
        return QString();
    doc->onCloseDocument();
    manager->closeAllDocuments();
    // A Ui of its own for what follows: answers the run queued and did not use go.
    ui.reset();
    ui = std::make_unique<ScriptedUi>();
    return left;
}

RecoveryHost TestJournal::host()
{
    // Both functions work on this fixture's manager, so the recovered document is the one the
    // tests find as its active document.
    return RecoveryHost{[this](const QString& p) { return manager->openDocumentFile(p); },
                        [this] { return manager->newDocument(); }};
}

void TestJournal::recoveryReplaysOntoTheFile_data()
{
    QTest::addColumn<QString>("damage");
    QTest::newRow("whole") << QString();
    QTest::newRow("cut in the last change") << QStringLiteral("cut");
    QTest::newRow("file changed since") << QStringLiteral("changed");
}

void TestJournal::recoveryReplaysOntoTheFile()
{
    QFETCH(QString, damage);
    const QByteArray original = "Имя;Город\r\nАнна;Москва\r\nБорис;Тула\r\nвика;Омск\r\n";
    const QString path = write(QStringLiteral("a.csv"), original);
    const QString expected = dir->filePath(QStringLiteral("expected.csv"));
    const QString left = crashedRun(path, expected);
    QVERIFY(!left.isEmpty());
    // Closing removed the document's own journal, so the copy alone is left.
    QCOMPARE(journals(), QStringList{left});
    const QByteArray whole = readAll(left);
    const journal::Decoded decoded = journal::decode(std::string_view(whole.constData(), std::size_t(whole.size())));
    // Counted before the damage, to know how many steps the cut journal should still give.
    const std::size_t steps = decoded.steps.size();
    if (damage == QLatin1String("cut")) {
        QFile f(left);
        QVERIFY(f.open(QIODevice::ReadWrite));
        // Three bytes off the end break the last step and leave those before it whole.
        QVERIFY(f.resize(f.size() - 3));
    }
    QByteArray onDisk = original;
    if (damage == QLatin1String("changed")) {
        // One more line, so the size and checksum in the journal's header no longer fit the file.
        onDisk += "Гриша;Уфа\r\n";
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(onDisk);
    }

    // Drops what the Ui has gathered so far, so the titles and messages compared below come from
    // recovery.
    ui->clear();
    QStringList listed;
    ui->queueDialog([&listed](QDialog& d) {
        auto* dlg = qobject_cast<CRecoveryDlg*>(&d);
        for (int i = 0; dlg && i < dlg->list()->count(); ++i)
            listed << dlg->list()->item(i)->text();
        return int(QDialog::Accepted);
    });
    QCOMPARE(offerRecovery(host()), 1);
    QCOMPARE(ui->dialogTitles, QStringList{Strings::text(Strings::RecoveryCaption)});
    QCOMPARE(listed.size(), 1);
    QVERIFY2(listed.front().startsWith(path + QStringLiteral(" — изменений: ")), qPrintable(listed.front()));
    // Once its changes are in an open document, the journal that was left is deleted.
    QVERIFY(!QFile::exists(left));

    CRowvexDoc* doc = manager->activeDocument();
    QVERIFY(doc && doc->isModified());
    // Recovery never writes over the user's file.
    QCOMPARE(readAll(path), onDisk);
    const QString saved = dir->filePath(QStringLiteral("recovered.csv"));
    QVERIFY(doc->doSave(saved));
    if (damage.isEmpty()) {
        QVERIFY(ui->messageTexts().isEmpty());
        QCOMPARE(doc->path(), path);
        QCOMPARE(readAll(saved), readAll(expected));
        // Undo goes back to the file's state; nothing is left to redo.
        QVERIFY(!doc->view()->undoStack().canRedo());
        // Undoes until undo() returns false.
        while (doc->view()->undoStack().undo()) {
        }
        // Either the stack now stands at its clean state, or it has none that could be reached.
        QVERIFY(doc->view()->undoStack().isClean() || doc->view()->undoStack().cleanIndex() < 0);
    } else if (damage == QLatin1String("cut")) {
        // Every change before the cut one is back.
        QCOMPARE(ui->messageTexts(),
                 QStringList{Strings::format(Strings::text(Strings::RecoveryDamaged),
                                             {path, QString::number(journal::userChanges(decoded, steps - 1))})});
    } else {
        // The changes still come back, but not under the old name, so saving cannot replace the
        // newer file by mistake.
        QCOMPARE(ui->messageTexts().value(0), Strings::format(Strings::text(Strings::RecoveryFileChanged), {path}));
        QVERIFY(doc->path().isEmpty()); // a new document: saving asks for a name
    }
    // The recovered document keeps a journal of its own.
    QVERIFY(doc->journal());
    // Brings the new journal to disk; the old one is gone, so the count below is of this one.
    doc->journal()->flush();
    QCOMPARE(journals().size(), 1);
}

void TestJournal::anotherProgramsJournalIsLeftAlone()
{
    const QString path = write(QStringLiteral("a.csv"), "a;b\r\n1;2\r\n");
    const QString left = crashedRun(path, dir->filePath(QStringLiteral("e.csv")));
    QVERIFY(!left.isEmpty());
    // Another running program holds it: not offered, not touched.
    const int held = PlatformFiles::takeJournal(left);
    QVERIFY(held >= 0);
    QVERIFY(findOrphanJournals().empty());
    QCOMPARE(offerRecovery(host()), 0);
    QVERIFY(ui->dialogTitles.isEmpty());
    PlatformFiles::closeFile(held);
    // With the descriptor closed nobody holds the journal, and recovery finds it again.
    QCOMPARE(findOrphanJournals().size(), std::size_t(1));
    QVERIFY(QFile::exists(left));

    // One of another version of the program: neither offered nor deleted.
    QFile f(left);
    QVERIFY(f.open(QIODevice::ReadWrite));
    // The version byte stands right behind the magic, so this changes it and leaves the rest as it
    // was.
    QVERIFY(f.seek(qint64(journal::Magic.size())));
    QVERIFY(f.putChar(char(journal::Version - 1)));
    // QFile buffers its writes; the byte has to be in the file before the journals are searched
    // again.
    f.close();
    QVERIFY(findOrphanJournals().empty());
    QVERIFY(QFile::exists(left));
}

void TestJournal::discardDeletesTheJournal()
{
    const QString path = write(QStringLiteral("a.csv"), "a;b\r\n1;2\r\n");
    const QString left = crashedRun(path, dir->filePath(QStringLiteral("e.csv")));
    QVERIFY(!left.isEmpty());
    // Rejecting the dialog puts the question off: no document is recovered and the journal stays
    // for the next start.
    ui->queueDialog([](QDialog&) { return int(QDialog::Rejected); }); // later
    QCOMPARE(offerRecovery(host()), 0);
    QVERIFY(QFile::exists(left));
    // Discard recovers nothing either and also returns 0; the difference is that the file goes.
    ui->queueDialog([](QDialog&) { return CRecoveryDlg::Discard; });
    QCOMPARE(offerRecovery(host()), 0);
    QVERIFY(!QFile::exists(left));
    QCOMPARE(manager->documentCount(), 0);
}

// A file changed since the journal began may have other columns than the
// journal's header names: its own order and widths stand, and the changes
// that fit it are made.
void TestJournal::changedFileKeepsItsOwnColumns()
{
    const QString path = write(QStringLiteral("a.csv"), "a;b;c\r\n1;2;3\r\n");
    CRowvexDoc* doc = manager->openDocumentFile(path);
    QVERIFY(doc);
    CRowvexView& view = *doc->view();
    journal::Decoded d;
    // This journal is put together by hand, so the flag that decode() would set is set here.
    d.validStart = true;
    // Two columns, in swapped order and with widths, for a file that has three: they do not fit
    // and must be left unused.
    d.header.columns = {1, 0};
    d.header.widths = {40, 50};
    journal::Step edit;
    edit.kind = journal::Kind::Fields;
    // Sets the third field of the first record, which exists in the file although the journal's
    // header knows two columns.
    edit.fields = {{0, 2, "x"}};
    d.steps = {edit};
    // Taken before the replay, to show afterwards that the replay did not move a column.
    const std::vector<int> order = view.displayOrder();
    const ReplayResult r = replayJournal(view, d);
    QVERIFY(!r.stopped);
    QCOMPARE(r.applied, 1);
    QCOMPARE(view.recordModel()->tableRecord(0).field(2), std::string_view("x"));
    QCOMPARE(view.displayOrder(), order);
}

void TestJournal::keysDroppedWithoutASort_data()
{
    QTest::addColumn<QString>("change");
    QTest::newRow("no sort") << QStringLiteral("no sort");
    QTest::newRow("import") << QStringLiteral("import");
    QTest::newRow("paste") << QStringLiteral("paste");
    QTest::newRow("move") << QStringLiteral("move");
}

// Sort keys dropped without a sort (the header line names them when widths
// are saved): on their own, or by the steps that drop them, replayed as the
// live ones.
void TestJournal::keysDroppedWithoutASort()
{
    QFETCH(QString, change);
    // With widths saved the header line names the sort keys too, so keys that a replay failed to
    // drop would show in the saved bytes.
    FrameSettings::current().saveWidth = 1;
    const QByteArray original = "a;b\r\n2;x\r\n1;y\r\n";
    const QString path = write(QStringLiteral("a.csv"), original);
    const QString copy = write(QStringLiteral("b.csv"), original);
    const QString more = write(QStringLiteral("more.csv"), "a;b\r\n3;z\r\n");
    CRowvexDoc* doc = manager->openDocumentFile(path);
    QVERIFY(doc);
    CRowvexView& view = *doc->view();
    view.commands<SortCommands>()->sortByColumn(SortCommands::SortChange::Single, 0, 1, 1);
    // Without keys to begin with, the check that they were dropped would prove nothing.
    QVERIFY(view.sortKeys() != SortKeys());
    if (change == QLatin1String("import")) {
        QCOMPARE(view.commands<ImportCommands>()->importFile(more), int(LoadResult::Loaded));
    } else if (change == QLatin1String("paste")) {
        // One record in tab-separated text, as another program would give it; the result is the
        // number of records added.
        QCOMPARE(ClipboardCommands::insertPlainText(view, "9\tw\r\n"), 1);
    } else if (change == QLatin1String("move")) {
        view.clearSelection();
        view.selectRow(0);
        // Moving a record by hand breaks the sorted order, so the keys go with this step.
        view.commands<RecordCommands>()->moveRecord(1);
    } else {
        view.commands<SortCommands>()->noSort();
    }
    // Whichever way was taken, the keys are gone before the journal is read.
    QCOMPARE(view.sortKeys(), SortKeys());
    doc->journal()->flush();
    const QByteArray bytes = readAll(doc->journal()->fileName());
    const QString expected = dir->filePath(QStringLiteral("expected.csv"));
    QVERIFY(doc->doSave(expected));

    CRowvexDoc* again = manager->openDocumentFile(copy);
    QVERIFY(again);
    const ReplayResult r =
        replayJournal(*again->view(), journal::decode(std::string_view(bytes.constData(), std::size_t(bytes.size()))));
    QVERIFY(!r.stopped);
    // The replay sorts as the live run did and then has to drop the keys at the same point.
    QCOMPARE(again->view()->sortKeys(), SortKeys());
    const QString replayed = dir->filePath(QStringLiteral("replayed.csv"));
    QVERIFY(again->doSave(replayed));
    // Compares the record order and the header line together.
    QCOMPARE(readAll(replayed), readAll(expected));
}

QTEST_MAIN(TestJournal)
#include "tst_journal.moc"
