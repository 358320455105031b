// Memory that runs out while a change is described for the recovery journal:
// with the N-th allocation of a change failing for N = 1, 2, ... each change
// either reaches the journal or, once it stands and the journal cannot
// follow, the failure is told once for the document, as a failed write is,
// and editing goes on. Allocations are the throwing operator new of the
// window's thread; those of the window's turn after a change (ViewTurn) are
// spared, as in the edit memory test.

#include "support/DocumentFixture.h"
#include "support/ScriptedUi.h"
#include "support/TestFiles.h"

#include "base/PlatformFiles.h"
#include "document/CDocManager.h"
#include "document/CRowvexDoc.h"
#include "document/DocumentJournal.h"
#include "edit/ClipboardCommands.h"
#include "edit/FieldEditing.h"
#include "res/Commands.h"
#include "res/Strings.h"
#include "table/CRowvexHeader.h"
#include "table/CRowvexView.h"
#include "table/JournalFormat.h"
#include "table/RecordModel.h"
#include "table/TableEdits.h"
#include "table/ViewTurn.h"

#include <QFile>
#include <QTest>
#include <cstdlib>
#include <new>
#include <optional>
#include <thread>

#include "support/FailingNew.h"

namespace {

enum class Change { FieldEdit, Paste, Sort, ColumnMoved };

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

const std::string edited = "изменено"; // made before any count starts

// Another program's text on the clipboard: one record.
class TextClipboard : public ClipboardAccess {
public:
    void setData(const std::vector<ClipboardItem>&) override { }
    std::optional<QByteArray> data(const QString& mimeType) const override
    {
        if (mimeType == ClipboardCommands::PlainTextType)
            return text_;
        return std::nullopt;
    }

private:
    QByteArray text_ = QByteArrayLiteral("x\ty\r\n");
};

// What comes before the count starts: a column moved, as the header edit
// dialog's button moves it (Qt's own allocations are no part of this test),
// the change its journal then describes.
void prepare(Change c, CRowvexView& view)
{
    if (c == Change::ColumnMoved) {
        ViewTurn turn;
        view.header()->swapSections(0, 1);
    }
}

// The change, made as the user makes it.
void make(Change c, CRowvexView& view)
{
    switch (c) {
    case Change::FieldEdit: view.commands<FieldEditing>()->storeField(view.recordModel()->idAt(1), 0, edited); break;
    case Change::Paste: view.runCommand(Commands::EditPaste); break;
    case Change::Sort:
        view.setContext(0, 1, false);
        view.runCommand(Commands::SortTypeFirst); // by the second column's text
        break;
    case Change::ColumnMoved: CRowvexDoc::of(&view)->journal()->flush(); break;
    }
}

// Whether the change stands in the table.
bool made(Change c, const CRowvexView& view)
{
    const RecordModel& m = *view.recordModel();
    switch (c) {
    case Change::FieldEdit: return m.tableRecord(1).field(0) == "изменено";
    case Change::Paste: return m.tableCount() == 4;
    case Change::Sort: return view.sortKeys().column[0] == 1; // the header line names it
    case Change::ColumnMoved: return view.columnAtPosition(0) == 1;
    }
    return false;
}

std::size_t stepsIn(const QString& journalFile)
{
    const QByteArray bytes = readAll(journalFile);
    return journal::decode(std::string_view(bytes.constData(), std::size_t(bytes.size()))).steps.size();
}

journal::Kind kindOf(Change c)
{
    switch (c) {
    case Change::FieldEdit: return journal::Kind::Fields;
    case Change::Paste: return journal::Kind::Pasted;
    case Change::Sort: return journal::Kind::Sort;
    case Change::ColumnMoved: return journal::Kind::Layout;
    }
    return journal::Kind::Undo;
}

} // namespace

class TestJournalMemory : public QObject, private DocumentFixture {
    Q_OBJECT
private slots:
    void initTestCase() { testfiles::isolateSettings(); }
    void init() { setUp(); }
    void cleanup() { tearDown(); }

    void outOfMemoryIsToldOnce_data();
    void outOfMemoryIsToldOnce();
};

void TestJournalMemory::outOfMemoryIsToldOnce_data()
{
    QTest::addColumn<Change>("change");
    QTest::newRow("field edit") << Change::FieldEdit;
    QTest::newRow("paste") << Change::Paste;
    QTest::newRow("sort") << Change::Sort;
    QTest::newRow("column moved") << Change::ColumnMoved;
}

void TestJournalMemory::outOfMemoryIsToldOnce()
{
    QFETCH(Change, change);
    const QString path = write(QStringLiteral("a.csv"), "a;b\r\n1;2\r\n4;3\r\n1;1\r\n");
    int toldForJournal = 0; // runs whose journal lost the change
    for (long n = 1;; ++n) {
        QVERIFY2(n < 5000, "the change never went through");
        CRowvexDoc* doc = manager->openDocumentFile(path);
        QVERIFY(doc && doc->view() && doc->journal());
        CRowvexView& view = *doc->view();
        TextClipboard clipboard;
        view.commands<ClipboardCommands>()->setAccess(&clipboard);
        // A change first, so the journal runs.
        QVERIFY(edits::setFields(view, {{view.recordModel()->idAt(0), 0, "начало"}}));
        doc->journal()->flush();
        const std::size_t stepsBefore = stepsIn(doc->journal()->fileName());
        ui->clear();

        prepare(change, view);
        injected = false;
        allocationsLeft = n;
        armed = true;
        try {
            make(change, view);
        } catch (...) {
            armed = false;
            qFatal("an exception left the change (allocation %ld)", n);
        }
        armed = false;
        QCoreApplication::processEvents();
        const QString where = QStringLiteral("allocation %1").arg(n);
        const QString failed =
            Strings::format(Strings::text(Strings::JournalWriteFailed), {doc->title(), doc->journal()->fileName()});
        const int told = int(ui->messageTexts().count(failed));
        QVERIFY2(told <= 1, qPrintable(where));

        doc->journal()->flush();
        const QByteArray bytes = readAll(doc->journal()->fileName());
        const journal::Decoded d = journal::decode(std::string_view(bytes.constData(), std::size_t(bytes.size())));
        const bool journaled = d.steps.size() > stepsBefore && d.steps.back().kind == kindOf(change);
        if (made(change, view)) {
            // Never silent: in the journal, or told.
            QVERIFY2(journaled != (told == 1), qPrintable(where));
        } else {
            // The change itself ran out of memory: nothing to journal.
            QVERIFY2(!journaled && told == 0, qPrintable(where));
        }
        if (told == 1) {
            ++toldForJournal;
            // The journal says where it ended, for a crash that comes later.
            QVERIFY2(d.stopped && d.stopReason == journal::StopReason::OutOfMemory, qPrintable(where));
            QVERIFY2(d.steps.size() <= stepsBefore + 1, qPrintable(where));
            // The program goes on, and the journal says nothing more.
            QVERIFY(edits::setFields(view, {{view.recordModel()->idAt(0), 1, "дальше"}}));
            QCoreApplication::processEvents();
            QCOMPARE(ui->messageTexts().count(failed), 1);
            QCOMPARE(view.recordModel()->tableRecord(0).field(1), std::string_view("дальше"));
        }
        doc->onCloseDocument();
        manager->closeAllDocuments();
        if (!injected) {
            QVERIFY(journaled);
            break;
        }
    }
    // The journal's own part of the change was reached.
    QVERIFY(toldForJournal > 0);
}

QTEST_MAIN(TestJournalMemory)
#include "tst_journalmemory.moc"
