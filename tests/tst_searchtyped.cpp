// Text typed into the search dialogs and the filter bar of a windows-1251
// document: written in the document's encoding before it is compared, and a
// character that encoding cannot hold refused (dialogs) or matching nothing
// (filter bar).

#include "support/ScriptedUi.h"
#include "support/TableFixture.h"
#include "document/CRowvexDoc.h"
#include "document/ViewCommands.h"
#include "res/Strings.h"
#include "search/CFilterBar.h"
#include "search/CReplaceConfirmDlg.h"
#include "search/FilterCommands.h"
#include "search/FindCommands.h"
#include "search/ReplaceCommands.h"
#include "search/ReportCommands.h"
#include "table/CRowvexView.h"
#include "table/NewTable.h"
#include "table/RecordModel.h"
#include "table/TextCodec.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include <memory>

namespace {
const text::Encoding& cp1251()
{
    // Made on first use and then shared, so the tests and the view work with the same encoding.
    static const text::Encoding e = text::Encoding::fromName("windows-1251");
    return e;
}
// Gives the form in which the table stores text. The tests call it only with text that
// windows-1251 can hold.
std::string bytes(const QString& s)
{
    std::string out;
    cp1251().encode(s, out);
    return out;
}
// Presses the dialog's first button, as the user would: the dialog decides
// whether it closes.
int press(QDialog& d)
{
    // click() runs the button's handlers before it returns, so a dialog that accepts itself has
    // set its result by then. One that refuses the input leaves the Rejected set here.
    d.setResult(QDialog::Rejected);
    d.findChild<QPushButton*>(QStringLiteral("button1"))->click();
    return d.result();
}
} // namespace

class TestSearchTyped : public QObject, private TableFixture {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void find();
    void replace();
    void filterBar();
    void report();

private:
    // Always decodes as windows-1251, whatever encoding the view has at the moment. The row counts
    // listed records, so under a filter it is a place in the filtered list.
    QString field(int row, int column) const { return cp1251().decode(view->recordAt(row).field(std::size_t(column))); }
    // Expects one message that names the letter and the encoding. Since it looks at the whole
    // list, earlier messages must be cleared first with ui->clear().
    bool refusedOnce() const
    {
        return ui->messages.size() == 1 && ui->messages[0].text.contains(QStringLiteral("«Ł»"))
            && ui->messages[0].text.contains(QStringLiteral("windows-1251"));
    }
};

void TestSearchTyped::init()
{
    setUp();
    view->setEncoding(cp1251());
    Records records;
    const char16_t* rows[][2] = {{u"Москва", u"Иван"}, {u"Тверь", u"Пётр"}, {u"Омск", u"Иван"}, {u"Тверь", u"Анна"}};
    for (const auto& r : rows)
        records.push_back({bytes(QString::fromUtf16(r[0])), bytes(QString::fromUtf16(r[1]))});
    fill({bytes(QStringLiteral("Город")), bytes(QStringLiteral("Имя"))}, records);
    view->clearSelection();
    view->selectRow(0);
}

void TestSearchTyped::cleanup()
{
    tearDown();
}

void TestSearchTyped::find()
{
    FindCommands& find = *view->commands<FindCommands>();
    QString title;
    ui->queueDialog([&](QDialog& d) {
        // Read while the dialog exists, and compared after the command has finished.
        title = d.findChild<QComboBox*>(QStringLiteral("combo1005"))->itemText(0);
        d.findChild<QLineEdit*>(QStringLiteral("edit1000"))->setText(QStringLiteral("Тв"));
        return press(d);
    });
    find.find();
    QCOMPARE(title, QStringLiteral("Город"));
    // Row 1 is the first record after the focus whose city begins with "Тв".
    QCOMPARE(view->focusedRow(), 1);
    QVERIFY(ui->messages.isEmpty());

    // Shown again as typed; a letter the code page lacks keeps the dialog
    // open with a message, and nothing is searched.
    QString shown;
    int answer = -1;
    ui->queueDialog([&](QDialog& d) {
        auto* edit = d.findChild<QLineEdit*>(QStringLiteral("edit1000"));
        shown = edit->text();
        edit->setText(QStringLiteral("Łódź"));
        answer = press(d);
        return answer;
    });
    find.find();
    QCOMPARE(shown, QStringLiteral("Тв"));
    QCOMPARE(answer, int(QDialog::Rejected));
    QVERIFY(refusedOnce());
    QCOMPARE(view->focusedRow(), 1);
    // The refused text must not replace the stored one, which is kept as bytes in the document's
    // encoding.
    QCOMPARE(find.settings().text, bytes(QStringLiteral("Тв")));

    // Reread as UTF-8 (the bytes stay): the stored text is still shown as
    // typed, and find next looks for its UTF-8 form, which no record holds.
    view->setEncoding(text::Encoding());
    ui->clear();
    find.findNext();
    // Row 3 also holds "Тверь" and would be found with the old windows-1251 bytes. That the focus
    // stays on 1 shows the text was encoded anew.
    QCOMPARE(view->focusedRow(), 1);
    QCOMPARE(ui->messageTexts(), QStringList{Strings::text(Strings::EndOfFile)});
    ui->queueDialog([&](QDialog& d) {
        shown = d.findChild<QLineEdit*>(QStringLiteral("edit1000"))->text();
        return int(QDialog::Rejected);
    });
    find.find();
    QCOMPARE(shown, QStringLiteral("Тв"));
}

void TestSearchTyped::replace()
{
    ReplaceCommands& replace = *view->commands<ReplaceCommands>();
    const auto typeIn = [&](const QString& search, const QString& replacement) {
        // Captures by value: the script runs only when the command opens its dialog, after
        // typeIn() has returned.
        ui->queueDialog([=](QDialog& d) {
            d.findChild<QComboBox*>(QStringLiteral("combo1005"))->setCurrentIndex(0);
            d.findChild<QLineEdit*>(QStringLiteral("edit1000"))->setText(search);
            d.findChild<QLineEdit*>(QStringLiteral("edit1001"))->setText(replacement);
            return press(d);
        });
    };
    // The confirmation shows the record decoded, the occurrence marked.
    QString marked, shownField;
    typeIn(QStringLiteral("Тверь"), QStringLiteral("Тула"));
    // The second script in the queue answers the second dialog, so typeIn() has to be called
    // first.
    ui->queueDialog([&](QDialog& d) {
        auto& dlg = static_cast<CReplaceConfirmDlg&>(d);
        marked = dlg.fieldBox()->selectedText();
        shownField = dlg.fieldBox()->text();
        return 5; // all
    });
    replace.replaceCommand();
    QCOMPARE(marked, QStringLiteral("Тверь"));
    QCOMPARE(shownField, QStringLiteral("Тверь"));
    QCOMPARE(field(1, 0), QStringLiteral("Тула"));
    QCOMPARE(field(3, 0), QStringLiteral("Тула"));
    // Checks the stored bytes as well, since UTF-8 put into the record by mistake must not pass.
    QCOMPARE(view->recordAt(3).field(0), bytes(QStringLiteral("Тула")));

    // A replacement the code page cannot hold: refused, nothing replaced.
    ui->clear();
    // "Тула" does occur, so only the refusal keeps it from being replaced. No confirmation is
    // queued, as none should appear.
    typeIn(QStringLiteral("Тула"), QStringLiteral("Łódź"));
    replace.replaceCommand();
    QVERIFY(refusedOnce());
    QCOMPARE(field(1, 0), QStringLiteral("Тула"));
}

void TestSearchTyped::filterBar()
{
    FilterCommands& filter = *view->commands<FilterCommands>();
    filter.toggleFilter();
    filter.bar()->edit(1)->setText(QStringLiteral("Ив"));
    filter.applyFilter();
    // "Ив" matches the names in rows 0 and 2, which makes "Омск" the second record listed.
    QCOMPARE(view->rowCount(), 2);
    QCOMPARE(field(1, 0), QStringLiteral("Омск"));
    // No field can hold the letter: nothing listed, and no box while typing.
    filter.bar()->edit(1)->setText(QStringLiteral("Ł"));
    filter.applyFilter();
    QCOMPARE(view->rowCount(), 0);
    QVERIFY(ui->messages.isEmpty());
    filter.bar()->edit(1)->clear();
    filter.applyFilter();
    // An empty filter text brings all records back, so the filter had hidden them and not removed
    // them.
    QCOMPARE(view->rowCount(), 4);
}

void TestSearchTyped::report()
{
    // Own the documents and views that the report creates. The views are declared last and so are
    // destroyed first, the same order as in cleanup().
    std::vector<std::unique_ptr<CRowvexDoc>> docs;
    std::vector<std::unique_ptr<CRowvexView>> views;
    // The report gets its new table from this function. The pointer it returns stays valid when
    // the vectors grow, because they hold the owners and not the objects.
    NewTable::install([&]() -> CRowvexView* {
        docs.push_back(std::make_unique<CRowvexDoc>());
        views.push_back(std::make_unique<CRowvexView>());
        docs.back()->attach(nullptr, views.back().get());
        return views.back().get();
    });
    ReportCommands& report = *view->commands<ReportCommands>();
    const auto condition = [&](const QString& text) {
        ui->queueDialog([=](QDialog& d) {
            d.findChild<QComboBox*>(QStringLiteral("combo1043"))->setCurrentIndex(1);
            d.findChild<QLineEdit*>(QStringLiteral("edit1000"))->setText(text);
            return press(d);
        });
    };
    condition(QStringLiteral("Ан")); // "Равный", "Общая": begins with
    report.reportCommand();
    QCOMPARE(views.size(), std::size_t(1));
    // Of the four names only "Анна" begins with "Ан", so the new table has a single record.
    QCOMPARE(views[0]->rowCount(), 1);
    QCOMPARE(views[0]->recordAt(0).field(1), bytes(QStringLiteral("Анна")));
    // The new table takes over the encoding along with the bytes; under another one the copied
    // text would be misread.
    QCOMPARE(views[0]->format().encoding.name(), QByteArray("windows-1251"));

    ui->clear();
    condition(QStringLiteral("Ł"));
    report.reportCommand();
    QVERIFY(refusedOnce());
    // Still one view: the refusal comes before a new table is made.
    QCOMPARE(views.size(), std::size_t(1));
    // The installed function refers to the local vectors, so it has to be taken out before they
    // go.
    NewTable::install({});
}

QTEST_MAIN(TestSearchTyped)
#include "tst_searchtyped.moc"
