// Memory that runs out in an edit: every undoable command, its undo and its
// redo, with the N-th allocation failing for N = 1, 2, ... until the command
// goes through, must end with the memory message, the table exactly as
// before and the program going on. Allocations are the throwing operator new
// and the anonymous memory maps (record chunks, the view's room); those of
// the window's turn after a change (ViewTurn) are spared, as the room checked
// free before the change serves them.

#include "document/CRowvexDoc.h"
#include "document/ViewCommands.h"
#include "edit/CColumnNameDlg.h"
#include "edit/CHeaderEditDlg.h"
#include "edit/CRecordEditDlg.h"
#include "edit/ClipboardCommands.h"
#include "edit/ColumnCommands.h"
#include "edit/FieldEditing.h"
#include "res/Commands.h"
#include "res/Strings.h"
#include "search/FieldReplace.h"
#include "search/ReplaceSettings.h"
#include "sort/SortCommands.h"
#include "support/ScriptedUi.h"
#include "support/TestFiles.h"
#include "table/CRowvexHeader.h"
#include "table/CRowvexView.h"
#include "table/RecordModel.h"
#include "table/UndoStack.h"
#include "table/ViewTurn.h"

#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <cerrno>
#include <cstdlib>
#include <map>
#include <memory>
#include <new>
#include <thread>

#if defined(TABRIX_WRAPPED_MMAP)
#include <sys/mman.h>
#endif

#include "support/FailingNew.h"

namespace {
// The scripted dialog runs stand for QDialog::exec: what the script itself
// allocates to pick its handler does not count; the handler's work does.
bool paused = false;

class ArmedUi : public ScriptedUi {
public:
    int execDialog(QDialog& dialog) override
    {
        paused = armed;
        armed = false;
        const int result = ScriptedUi::execDialog(dialog);
        if (paused) {
            armed = true;
            paused = false;
        }
        return result;
    }
    // Called first by a handler.
    static void resume()
    {
        if (paused) {
            armed = true;
            paused = false;
        }
    }
};
} // namespace

#if defined(TABRIX_WRAPPED_MMAP)
extern "C" void* __real_mmap(void* addr, size_t length, int prot, int flags, int fd, off_t offset);
extern "C" void* __wrap_mmap(void* addr, size_t length, int prot, int flags, int fd, off_t offset)
{
    if ((flags & MAP_ANONYMOUS) && failHere()) {
        errno = ENOMEM;
        return MAP_FAILED;
    }
    return __real_mmap(addr, length, prot, flags, fd, offset);
}
#endif

namespace {

using Fields = std::vector<std::string>;

// What must not change when a command fails: every record of the table in
// table order, the titles, the listed records, and the undo stack.
struct Snapshot {
    std::vector<std::string> titles;
    std::vector<Fields> records;
    // The table position of each listed record (identities are the model's
    // own business: a failed import may use up some).
    std::vector<int> listed;
    int undoIndex = 0;
    int undoCount = 0;
    bool operator==(const Snapshot&) const = default;
};

Snapshot snapshot(CRowvexView& view)
{
    Snapshot s;
    const RecordModel& m = *view.recordModel();
    s.titles = m.titles();
    std::map<const Record*, int> position;
    for (int p = 0; p < m.tableCount(); ++p) {
        s.records.push_back(m.tableRecord(p).fields());
        position[&m.tableRecord(p)] = p;
    }
    for (int r = 0; r < m.recordCount(); ++r)
        s.listed.push_back(position.at(&m.record(r)));
    s.undoIndex = view.undoStack().index();
    s.undoCount = view.undoStack().count();
    return s;
}

char* describe(const Snapshot& s)
{
    QString text = QStringLiteral("%1 records, %2 listed, titles %3, undo %4/%5")
                       .arg(s.records.size())
                       .arg(s.listed.size())
                       .arg(QString::fromStdString(s.titles.empty() ? std::string() : s.titles.back()))
                       .arg(s.undoIndex)
                       .arg(s.undoCount);
    return qstrdup(text.toUtf8().constData());
}

enum class Command {
    AddRecord,
    NewRecordForm,
    Duplicate,
    DeleteFew,
    DeleteMany,
    DeleteFiltered,
    MoveDown,
    MoveFiltered,
    FieldEdit,
    RecordForm,
    FieldEditFiltered,
    Paste,
    PasteText,
    Import,
    ReplaceAll,
    ReplaceAsked,
    AddColumn,
    DuplicateColumn,
    DeleteColumn,
    RenameColumn,
};

constexpr int Rows = 80;

} // namespace

Q_DECLARE_METATYPE(Command)

namespace QTest {
template <>
char* toString(const Snapshot& s)
{
    return describe(s);
}
} // namespace QTest

class TestEditMemory : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void command_data();
    void command();
    void outsideTheStack_data();
    void outsideTheStack();
    void sortRunSaysItFailed();

private:
    // A table of Rows records "r<i>;a-<i>;b<i % 7>", the filter's subset
    // (every third record) listed for the commands that need it.
    void makeTable(Command c);
    // Selection, focus, queued answers and dialogs: before every try.
    void prepare(Command c);
    void run(Command c);
    // Runs what with the allocation `n` failing (0: none); true when a
    // failure was injected.
    bool tryWith(long n, const std::function<void()>& what);
    bool memoryMessageShown() const;

    QTemporaryDir dir_;
    QString importPath_;
    std::unique_ptr<ArmedUi> ui_;
    std::unique_ptr<CRowvexDoc> doc_;
    std::unique_ptr<CRowvexView> view_;
    // The clipboard a copy of the first records left (ours, or only the
    // text another program would leave).
    class HeldClipboard : public ClipboardAccess {
    public:
        void setData(const std::vector<ClipboardItem>& items) override { items_ = items; }
        std::optional<QByteArray> data(const QString& mimeType) const override
        {
            for (const ClipboardItem& item : items_)
                if (item.mimeType == mimeType)
                    return item.bytes;
            return std::nullopt;
        }
        std::vector<ClipboardItem> items_;
    } clipboard_;
};

void TestEditMemory::initTestCase()
{
    importPath_ = dir_.filePath("import.csv");
    testfiles::writeBytes(importPath_, "id;name;code of the record\r\ni1;a-i1;q\r\ni2;x;a-y\r\ni3;;\r\n");
}

void TestEditMemory::makeTable(Command c)
{
    view_.reset();
    doc_.reset();
    ui_.reset();
    ui_ = std::make_unique<ArmedUi>();
    doc_ = std::make_unique<CRowvexDoc>();
    view_ = std::make_unique<CRowvexView>();
    doc_->attach(nullptr, view_.get());
    installViewCommands(*view_);
    view_->resize(600, 400);
    view_->clearTable();
    view_->createColumns({"id", "name", "code of the record"});
    for (int i = 0; i < Rows; ++i)
        view_->insertRecord(i, Fields{"r" + std::to_string(i), "a-" + std::to_string(i), "b" + std::to_string(i % 7)});
    view_->setTableLoaded(true);
    view_->setModified(false);
    if (c == Command::DeleteFiltered || c == Command::MoveFiltered || c == Command::FieldEditFiltered) {
        std::vector<bool> keep(Rows);
        for (int i = 0; i < Rows; ++i)
            keep[std::size_t(i)] = i % 3 == 0;
        view_->recordModel()->listSubset(keep);
    }
    std::vector<int> first;
    for (int r = 0; r < 5; ++r)
        first.push_back(r);
    if (c == Command::PasteText)
        clipboard_.items_ = {
            {ClipboardCommands::PlainTextType, QByteArray::fromStdString(ClipboardCommands::plainText(*view_, first))}};
    else
        clipboard_.items_ = {
            {ClipboardCommands::MimeType, QByteArray::fromStdString(ClipboardCommands::payload(*view_, first))}};
    view_->commands<ClipboardCommands>()->setAccess(&clipboard_);
    ReplaceSettings& s = ReplaceSettings::shared();
    s = ReplaceSettings();
    s.searchText = "a-";
    s.replacementText = "z";
    s.fieldEntry = 3; // every field
}

void TestEditMemory::prepare(Command c)
{
    ui_.reset();
    ui_ = std::make_unique<ArmedUi>();
    view_->clearSelection();
    view_->selectRow(5);
    switch (c) {
    case Command::DeleteFew:
        view_->clearSelection();
        for (int r : {3, 4, 10})
            view_->setRowsSelected(r, r, true);
        ui_->queueAnswer(Ui::AnswerYes);
        break;
    case Command::DeleteMany:
    case Command::DeleteFiltered:
        view_->clearSelection();
        for (int r = 0; r < view_->rowCount(); r += 2)
            view_->setRowsSelected(r, r, true);
        ui_->queueAnswer(Ui::AnswerYes);
        break;
    case Command::NewRecordForm:
    case Command::RecordForm:
        ui_->queueDialog([](QDialog& d) {
            auto& form = static_cast<CRecordEditDlg&>(d);
            form.editBox(0)->setText(QStringLiteral("new id")); // the user types
            form.editBox(2)->setText(QStringLiteral("new code"));
            ArmedUi::resume();
            form.ok();
            return d.result();
        });
        break;
    case Command::Import:
        ui_->queueFileName(importPath_);
        break;
    case Command::ReplaceAll:
    case Command::ReplaceAsked:
        ui_->queueDialog([](QDialog&) {
            ArmedUi::resume();
            return int(QDialog::Accepted);
        });
        for (int k = 0; k < (c == Command::ReplaceAll ? 1 : 3); ++k)
            ui_->queueDialog([c](QDialog&) {
                ArmedUi::resume();
                return int(c == Command::ReplaceAll ? AnswerReplaceAll : AnswerReplace);
            });
        ui_->queueDialog([](QDialog&) {
            ArmedUi::resume();
            return int(AnswerCancel);
        });
        break;
    case Command::AddColumn:
    case Command::DuplicateColumn:
    case Command::DeleteColumn:
    case Command::RenameColumn:
        ui_->queueDialog([](QDialog& d) {
            auto& named = static_cast<CColumnNameDlg&>(d);
            if (named.mode() != CColumnNameDlg::Delete)
                named.nameEdit()->setText(QStringLiteral("a column the test added")); // the user types
            ArmedUi::resume();
            named.accept();
            return d.result();
        });
        break;
    default:
        break;
    }
}

void TestEditMemory::run(Command c)
{
    CRowvexView& v = *view_;
    const auto field = [&](int row, int column, const char* text) {
        v.commands<FieldEditing>()->storeField(v.recordModel()->idAt(row), column, text);
    };
    ColumnCommands& columns = *v.commands<ColumnCommands>();
    switch (c) {
    case Command::AddRecord: v.runCommand(Commands::AddRecord); break;
    case Command::NewRecordForm: v.runCommand(Commands::NewRecord); break;
    case Command::Duplicate: v.runCommand(Commands::DuplicateRecord); break;
    case Command::DeleteFew:
    case Command::DeleteMany:
    case Command::DeleteFiltered: v.runCommand(Commands::DeleteRecords); break;
    case Command::MoveDown:
    case Command::MoveFiltered: v.runCommand(Commands::MoveRecordDown); break;
    case Command::FieldEdit:
    case Command::FieldEditFiltered: field(5, 1, "edited"); break;
    case Command::RecordForm: v.runCommand(Commands::EditRecord); break;
    case Command::Paste:
    case Command::PasteText: v.runCommand(Commands::EditPaste); break;
    case Command::Import: v.runCommand(Commands::Import); break;
    case Command::ReplaceAll:
    case Command::ReplaceAsked: v.runCommand(Commands::Replace); break;
    // As the column name dialog and the header dialog's buttons run them.
    case Command::AddColumn: columns.runNameDialog(CColumnNameDlg::Add, -1, &v); break;
    case Command::DuplicateColumn: columns.runNameDialog(CColumnNameDlg::Duplicate, 1, &v); break;
    case Command::DeleteColumn: columns.runNameDialog(CColumnNameDlg::Delete, 1, &v); break;
    case Command::RenameColumn: columns.runNameDialog(CColumnNameDlg::Rename, 2, &v); break;
    }
}

bool TestEditMemory::tryWith(long n, const std::function<void()>& what)
{
    injected = false;
    paused = false;
    allocationsLeft = n;
    armed = n > 0;
    try {
        what();
    } catch (...) {
        armed = false;
        qFatal("an exception left the command (allocation %ld)", n);
    }
    armed = false;
    paused = false;
    return injected;
}

bool TestEditMemory::memoryMessageShown() const
{
    const QString memory = Strings::text(Strings::MemoryError);
    for (const QString& text : ui_->messageTexts())
        if (text.startsWith(memory))
            return true;
    return false;
}

void TestEditMemory::command_data()
{
    QTest::addColumn<Command>("command");
    QTest::newRow("add record") << Command::AddRecord;
    QTest::newRow("insert by the record form") << Command::NewRecordForm;
    QTest::newRow("duplicate") << Command::Duplicate;
    QTest::newRow("delete a few") << Command::DeleteFew;
    QTest::newRow("delete many spans") << Command::DeleteMany;
    QTest::newRow("delete under a filter") << Command::DeleteFiltered;
    QTest::newRow("move") << Command::MoveDown;
    QTest::newRow("move under a filter") << Command::MoveFiltered;
    QTest::newRow("field edit") << Command::FieldEdit;
    QTest::newRow("record form edit") << Command::RecordForm;
    QTest::newRow("field edit under a filter") << Command::FieldEditFiltered;
    QTest::newRow("paste") << Command::Paste;
    QTest::newRow("paste another program's text") << Command::PasteText;
    QTest::newRow("import") << Command::Import;
    QTest::newRow("replace all") << Command::ReplaceAll;
    QTest::newRow("replace asked") << Command::ReplaceAsked;
    QTest::newRow("column add") << Command::AddColumn;
    QTest::newRow("column duplicate") << Command::DuplicateColumn;
    QTest::newRow("column delete") << Command::DeleteColumn;
    QTest::newRow("column rename") << Command::RenameColumn;
}

void TestEditMemory::command()
{
    QFETCH(Command, command);

    // What the command, its undo and its redo give without a failure.
    makeTable(command);
    const Snapshot before = snapshot(*view_);
    prepare(command);
    run(command);
    const Snapshot after = snapshot(*view_);
    QVERIFY(after.records != before.records || after.titles != before.titles);
    QCOMPARE(after.undoIndex, before.undoIndex + 1);

    makeTable(command);
    QCOMPARE(snapshot(*view_), before);
    // Each phase: from state `from`, the action leads to `to`.
    struct Phase {
        const char* name;
        std::function<void()> act;
        Snapshot from, to;
    };
    const auto withUndo = [](Snapshot s, int index, int count) {
        s.undoIndex = index;
        s.undoCount = count;
        return s;
    };
    const std::vector<Phase> phases = {
        {"command", [&] { run(command); }, before, after},
        {"undo", [&] { view_->undoStack().undo(); }, after, withUndo(before, 0, 1)},
        {"redo", [&] { view_->undoStack().redo(); }, withUndo(before, 0, 1), after},
    };
    for (std::size_t i = 0; i < phases.size(); ++i) {
        const Phase& phase = phases[i];
        Snapshot from = phase.from;
        long failures = 0;
        for (long n = 1;; ++n) {
            if (i == 0) {
                prepare(command);
            } else {
                ui_.reset(); // its end uninstalls the seam
                ui_ = std::make_unique<ArmedUi>();
            }
            const bool failed = tryWith(n, phase.act);
            const Snapshot now = snapshot(*view_);
            const QString where = QStringLiteral("%1 at allocation %2").arg(phase.name).arg(n);
            if (!failed) {
                QCOMPARE(now, phase.to);
                QVERIFY2(!memoryMessageShown(), qPrintable(where));
                break;
            }
            if (now == phase.to) {
                // The failure cost something the change can do without (a
                // compaction, the timer that would start it): no message.
                QVERIFY2(!memoryMessageShown(), qPrintable(where));
                // Back to the phase's start for the next allocation.
                if (i == 1)
                    view_->undoStack().redo();
                else
                    view_->undoStack().undo();
                // (A redo step may be left where there was none.)
                from = snapshot(*view_);
                QCOMPARE(withUndo(from, phase.from.undoIndex, phase.from.undoCount), phase.from);
                qInfo("%s: no message, the change made", qPrintable(where));
                continue;
            }
            ++failures;
            QVERIFY2(memoryMessageShown(), qPrintable(where + ": " + ui_->messageTexts().join(" | ")));
            // A deletion that cannot be made leaves the records selected.
            if (i == 0 && (command == Command::DeleteFew || command == Command::DeleteMany))
                QCOMPARE(view_->selectedCount(), command == Command::DeleteFew ? 3 : Rows / 2);
            if (now != from)
                QFAIL(qPrintable(where + ": the table changed: " + QString::fromUtf8(describe(now)) + " instead of "
                                 + QString::fromUtf8(describe(from))));
        }
        QVERIFY2(failures > 0, phase.name);
    }

    // The program goes on: the next command works.
    const int rows = view_->rowCount();
    ui_.reset();
    ui_ = std::make_unique<ArmedUi>();
    view_->runCommand(Commands::AddRecord);
    QCOMPARE(view_->rowCount(), rows + 1);
    QVERIFY(ui_->messages.isEmpty());
}

namespace {
enum class Outside { HeaderClickSort, HeaderDialogMove };
} // namespace

void TestEditMemory::outsideTheStack_data()
{
    QTest::addColumn<Outside>("what");
    QTest::newRow("sort by a header click") << Outside::HeaderClickSort;
    QTest::newRow("header dialog moves a column") << Outside::HeaderDialogMove;
}

// Changes that are no undo steps, started where no command runs them: with
// each allocation failing in turn, the memory message and the table, its
// sort keys and its columns' order as they were, or the change made.
void TestEditMemory::outsideTheStack()
{
    QFETCH(Outside, what);
    const auto act = [&] {
        if (what == Outside::HeaderClickSort) {
            // By the second column's text: a-0, a-1, a-10, ...
            emit view_->header()->sectionClickedWithModifiers(1, false);
            return;
        }
        ui_->queueDialog([](QDialog& d) {
            auto& dlg = static_cast<CHeaderEditDlg&>(d);
            ArmedUi::resume();
            dlg.moveDown(); // the first column, where the dialog opens
            return int(QDialog::Accepted);
        });
        view_->runCommand(Commands::EditHeader);
    };
    const auto made = [&] {
        if (what == Outside::HeaderClickSort)
            return view_->sortKeys().column[0] == 1 && view_->recordModel()->tableRecord(2).field(1) == "a-10";
        return view_->displayOrder() == std::vector<int>{1, 0, 2};
    };
    long failures = 0;
    for (long n = 1;; ++n) {
        QVERIFY2(n < 20000, "the change never went through");
        makeTable(Command::FieldEdit);
        const Snapshot before = snapshot(*view_);
        const SortKeys keys = view_->sortKeys();
        const std::vector<int> order = view_->displayOrder();
        ui_.reset();
        ui_ = std::make_unique<ArmedUi>();
        const bool failed = tryWith(n, act);
        const QString where = QStringLiteral("allocation %1").arg(n);
        if (!failed) {
            QVERIFY2(made(), qPrintable(where));
            QVERIFY2(!memoryMessageShown(), qPrintable(where));
            break;
        }
        if (made()) {
            QVERIFY2(!memoryMessageShown(), qPrintable(where));
            continue;
        }
        ++failures;
        QVERIFY2(memoryMessageShown(), qPrintable(where + ": " + ui_->messageTexts().join(" | ")));
        QCOMPARE(snapshot(*view_), before);
        QVERIFY2(view_->sortKeys() == keys, qPrintable(where));
        QVERIFY2(view_->displayOrder() == order, qPrintable(where));
    }
    QVERIFY(failures > 0);
}

// The sort a filter change or a batch run asks for tells whether it
// happened: a run out of memory leaves the records as they were and says so,
// so that no caller goes on as if the table were sorted.
void TestEditMemory::sortRunSaysItFailed()
{
    long failures = 0;
    for (long n = 1;; ++n) {
        QVERIFY2(n < 20000, "the sort never went through");
        makeTable(Command::FieldEdit);
        const Snapshot before = snapshot(*view_);
        SortKeys keys;
        keys.column[0] = 1;
        keys.type[0] = 1;
        SortCommands& sort = *view_->commands<SortCommands>();
        sort.setSortState(&keys, +1);
        bool sorted = false;
        const bool failed = tryWith(n, [&] { sorted = sort.sortRun(); });
        const QString where = QStringLiteral("allocation %1").arg(n);
        if (sorted) {
            // By the second column's text: a-0, a-1, a-10, ...
            QVERIFY2(view_->recordModel()->tableRecord(2).field(1) == "a-10", qPrintable(where));
            if (!failed)
                break;
            continue;
        }
        ++failures;
        QVERIFY2(failed, qPrintable(where));
        QCOMPARE(snapshot(*view_), before);
    }
    QVERIFY(failures > 0);
}

QTEST_MAIN(TestEditMemory)
#include "tst_editmemory.moc"
