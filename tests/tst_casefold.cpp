// Case-insensitive find, filter, replace, report and General sort over real
// views in UTF-8 and single-byte documents: each folds the letters of the
// document's own encoding, and a binary search over a sorted column follows
// the sort's order.

#include "support/ScriptedUi.h"
#include "support/TestFiles.h"

#include "document/CRowvexDoc.h"
#include "document/ViewCommands.h"
#include "res/Commands.h"
#include "search/CFilterBar.h"
#include "search/FilterCommands.h"
#include "search/FindCommands.h"
#include "search/ReplaceCommands.h"
#include "search/ReplaceSettings.h"
#include "search/ReportCommands.h"
#include "sort/Compare.h"
#include "sort/SortCommands.h"
#include "table/CRowvexView.h"
#include "table/NewTable.h"
#include "table/RecordModel.h"
#include "table/TextCodec.h"

#include <QLineEdit>
#include <QtTest>

#include <memory>

// Puts fields into a one-column table in a chosen encoding, runs one operation and compares the
// texts or row numbers that come out. Qt Test calls init() and cleanup() around each data row, so
// a row gets a new document, view and ScriptedUi. The slot must set the encoding member before it
// calls fill(), bytes() or column(), which all work through it; the operation string then picks
// the branch. Messages gather in ui->messages and must be empty at the end, so branches that
// expect one clear it. A second slot tests the comparison functions without filling a table.
class TestCaseFold : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void foldsDocumentLetters_data();
    void foldsDocumentLetters();
    void codePageFoldsItsLetters_data();
    void codePageFoldsItsLetters();

private:
    void fill(const QStringList& fields);
    std::string bytes(const QString& text) const;
    QStringList column(const CRowvexView& v) const;
    // Takes a copy of the settings, because it sets the column itself.
    QStringList foundRows(FindSettings s);

    text::Encoding encoding;
    std::unique_ptr<ScriptedUi> ui;
    // Members are destroyed in reverse order, so views go before the documents they are attached
    // to. cleanup() keeps the same order.
    std::unique_ptr<CRowvexDoc> doc;
    std::unique_ptr<CRowvexView> view;
    std::vector<std::unique_ptr<CRowvexDoc>> madeDocs;
    std::vector<std::unique_ptr<CRowvexView>> made;
};

void TestCaseFold::initTestCase()
{
    testfiles::isolateSettings();
}

void TestCaseFold::init()
{
    ui = std::make_unique<ScriptedUi>();
    doc = std::make_unique<CRowvexDoc>();
    view = std::make_unique<CRowvexView>();
    doc->attach(nullptr, view.get());
    installViewCommands(*view);
    view->resize(600, 300);
    view->show();
    // A failure here leaves init() early, and Qt Test then does not run the slot for this row.
    QVERIFY(QTest::qWaitForWindowExposed(view.get()));
    // These settings are one object for the whole process, so a search text from an earlier row
    // would otherwise stay in them.
    ReplaceSettings::shared() = ReplaceSettings();
    // The factory keeps what it makes in made and madeDocs, so the raw pointer it returns stays
    // valid until cleanup().
    NewTable::install([this]() -> CRowvexView* {
        auto d = std::make_unique<CRowvexDoc>();
        auto v = std::make_unique<CRowvexView>();
        d->attach(nullptr, v.get());
        made.push_back(std::move(v));
        madeDocs.push_back(std::move(d));
        return made.back().get();
    });
}

void TestCaseFold::cleanup()
{
    // The factory captures this and fills the two lists, so it is taken out before they are
    // cleared.
    NewTable::install({});
    made.clear();
    madeDocs.clear();
    view.reset();
    doc.reset();
    ui.reset();
}

std::string TestCaseFold::bytes(const QString& text) const
{
    std::string out;
    // Text that the encoding cannot hold is a mistake in the test data, so qFatal ends the program
    // instead of letting a row run on wrong bytes.
    if (!encoding.encode(text, out))
        qFatal("the test's text does not fit the encoding");
    return out;
}

void TestCaseFold::fill(const QStringList& fields)
{
    view->setEncoding(encoding);
    // The one column has index 0, which the operations below use.
    view->createColumns({"status"});
    // A failed QCOMPARE returns from fill() only; the slot goes on, but the row is already marked
    // as failed.
    for (const QString& f : fields)
        QCOMPARE(view->insertRecord(view->rowCount(), std::vector<std::string>{bytes(f)}), 0);
    view->setTableLoaded(true);
    // Done after the inserts, so that filling the table does not leave the document marked as
    // changed.
    doc->setModified(false);
}

// Lists the rows the view shows, in their present order, so it reflects a filter or a sort as well
// as changed text.
QStringList TestCaseFold::column(const CRowvexView& v) const
{
    QStringList out;
    for (int r = 0; r < v.rowCount(); ++r)
        out << encoding.decode(v.recordAt(r).field(0));
    return out;
}

// The rows find next stops at, from the first record to "Конец файла".
QStringList TestCaseFold::foundRows(FindSettings s)
{
    FindCommands commands(*view);
    s.column = 0;
    commands.setSettings(s);
    // With no current row the search can stop at record 0, with which the expected lists begin.
    view->selectionModel()->clearCurrentIndex();
    QStringList rows;
    // Allows one call more than there are rows: each row may match once and the last call reports
    // the end. With six rows that is seven calls, so a search that kept going round would fail and
    // not hang.
    for (int i = 0; i <= view->rowCount() && ui->messages.isEmpty(); ++i) {
        commands.runCommand(Commands::FindNext);
        // The call that brought the message found nothing, so the focused row must not be added a
        // second time.
        if (ui->messages.isEmpty())
            rows << QString::number(view->focusedRow());
    }
    return rows;
}

void TestCaseFold::foldsDocumentLetters_data()
{
    QTest::addColumn<QByteArray>("encoding");
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("expected");

    // The first words differ only in case, but ёлка and елка differ in a letter: folding must not
    // make ё and е equal.
    const QStringList statuses{"Закрыт", "открыт", "ЗАКРЫТ", "закрыт до Ёлки", "ёлка", "елка"};
    const QStringList fruit{"яблоко", "Ёлка", "Арбуз", "ель", "ёж", "Абрикос", "ЯБЛОКО"};
    for (const QByteArray& enc : {QByteArray("UTF-8"), QByteArray("windows-1251")}) {
        const QString in = QStringLiteral(" (%1)").arg(QString::fromLatin1(enc));
        // The text must stand at the start of the field, so "закрыт до Ёлки" passes.
        QTest::newRow(qPrintable("filter begins" + in))
            << enc << "filter" << statuses << "ЗАКРЫТ" << QStringList{"Закрыт", "ЗАКРЫТ", "закрыт до Ёлки"};
        QTest::newRow(qPrintable("filter anywhere, Yo" + in))
            << enc << "filter anywhere" << statuses << "ЁЛ" << QStringList{"закрыт до Ёлки", "ёлка"};
        QTest::newRow(qPrintable("find" + in)) << enc << "find" << statuses << "зАкРыТ" << QStringList{"0", "2", "3"};
        // In row 0 the text first occurs inside незакрыт, which is no whole word, so the search
        // must go on to the next word. закрытый fails, while the full stop in row 2 ends a word.
        QTest::newRow(qPrintable("find whole word goes on" + in))
            << enc << "find word" << QStringList{"незакрыт закрыт", "закрытый", "ЗАКРЫТ.", "открыт"} << "Закрыт"
            << QStringList{"0", "2"};
        // Only the matched letters become #: ёлка gives #ка, and елка is left alone.
        QTest::newRow(qPrintable("replace" + in))
            << enc << "replace" << statuses << "ЁЛ"
            << QStringList{"Закрыт", "открыт", "ЗАКРЫТ", "закрыт до #ки", "#ка", "елка"};
        QTest::newRow(qPrintable("report contains" + in))
            << enc << "report in" << statuses << "Ёл" << QStringList{"закрыт до Ёлки", "ёлка"};
        // The exact complement of a "contains" report for the same text: the three fields without
        // закрыт in any case.
        QTest::newRow(qPrintable("report not contained" + in))
            << enc << "report notin" << statuses << "ЗАКРЫТ" << QStringList{"открыт", "ёлка", "елка"};
        // "закрыт до Ёлки" is expected too, so this condition also holds for a field that merely
        // begins with the text.
        QTest::newRow(qPrintable("report equal" + in))
            << enc << "report equal" << statuses << "закрыт" << QStringList{"Закрыт", "ЗАКРЫТ", "закрыт до Ёлки"};
    }
    // The General order is the folded bytes' order: the code page decides
    // where "ё" stands; upper and lower case stay together either way.
    QTest::newRow("sort (UTF-8)") << QByteArray("UTF-8") << "sort" << fruit << ""
                                  << QStringList{"Абрикос", "Арбуз", "ель", "яблоко", "ЯБЛОКО", "ёж", "Ёлка"};
    // In this code page the byte of ё is lower than those of а to я, so ёж and Ёлка lead; in UTF-8
    // it is higher and they come last.
    QTest::newRow("sort (windows-1251)") << QByteArray("windows-1251") << "sort" << fruit << ""
                                         << QStringList{"ёж", "Ёлка", "Абрикос", "Арбуз", "ель", "яблоко", "ЯБЛОКО"};
    // The binary search lands where the sort put the text.
    QTest::newRow("sorted find (UTF-8)") << QByteArray("UTF-8") << "sorted find" << fruit << "ЯБ" << QStringList{"3"};
    // No field begins with АРА. It falls between Абрикос in row 0 and Арбуз in row 1, and the
    // search stops at the later one.
    QTest::newRow("sorted find, between (UTF-8)")
        << QByteArray("UTF-8") << "sorted find" << fruit << "АРА" << QStringList{"1"};
    QTest::newRow("sorted find, Yo (UTF-8)") << QByteArray("UTF-8") << "sorted find" << fruit << "ЁЛ" << QStringList{"6"};
    // The same text as in UTF-8, but at row 5 instead of 3, because the two words with ё now stand
    // in front.
    QTest::newRow("sorted find (windows-1251)")
        << QByteArray("windows-1251") << "sorted find" << fruit << "ЯБ" << QStringList{"5"};
    QTest::newRow("sorted find, Yo (windows-1251)")
        << QByteArray("windows-1251") << "sorted find" << fruit << "ЁЛ" << QStringList{"1"};
    // Latin-1 letters, as UTF-8 pairs and as a code page's bytes.
    for (const QByteArray& enc : {QByteArray("UTF-8"), QByteArray("windows-1252")})
        QTest::newRow(qPrintable(QStringLiteral("filter Latin-1 (%1)").arg(QString::fromLatin1(enc))))
            << enc << "filter" << QStringList{"École", "ecole", "éCOLE", "Ècole"} << "ÉCOLE"
            << QStringList{"École", "éCOLE"};
}

void TestCaseFold::foldsDocumentLetters()
{
    QFETCH(QByteArray, encoding);
    QFETCH(QString, operation);
    QFETCH(QStringList, fields);
    QFETCH(QString, text);
    QFETCH(QStringList, expected);
    // QFETCH declares a local variable with the member's name, so this-> is needed to reach the
    // member.
    this->encoding = text::Encoding::fromName(encoding);
    // Makes sure the name was recognized; a row run in some other encoding would prove nothing.
    QCOMPARE(this->encoding.name(), encoding);
    fill(fields);

    if (operation.startsWith("filter")) {
        auto* filter = view->commands<FilterCommands>();
        filter->runCommand(Commands::Filter);
        // Of the three options only the second changes between rows: it is on for "filter
        // anywhere".
        filter->setOptions({false, operation.endsWith("anywhere"), false});
        // The filter takes typed text, whereas find, replace and report are given bytes already in
        // the document's encoding.
        filter->bar()->edit(0)->setText(text);
        filter->applyFilter();
        QCOMPARE(column(*view), expected);
    } else if (operation.startsWith("find")) {
        FindSettings s;
        s.text = bytes(text);
        s.encoding = encoding.toStdString();
        // Both are set for "find word", as the whole word may stand anywhere in the field.
        s.anywhere = s.wholeWord = operation == "find word";
        QCOMPARE(foundRows(s), expected);
        // Exactly one message shows that the search reached its end and was not merely stopped by
        // the limit in foundRows().
        QCOMPARE(ui->messageTexts(), QStringList{"Конец файла"});
        ui->clear();
    } else if (operation == "replace") {
        ReplaceSettings& s = ReplaceSettings::shared();
        s.searchText = bytes(text);
        s.replacementText = std::string(1, '#');
        s.encoding = encoding;
        view->clearSelection();
        view->selectRow(0);
        // The answer is queued first, because the dialog opens while replaceRun() is running.
        ui->queueDialog([](QDialog&) { return int(AnswerReplaceAll); });
        ReplaceCommands commands(*view);
        QVERIFY(commands.replaceRun(0));
        QCOMPARE(column(*view), expected);
        ui->clear(); // the count of changed records
    } else if (operation.startsWith("report")) {
        ReportCommands report(*view);
        ReportSettings s;
        // Any report name other than the first two falls through to OpEqual.
        s.op[0] = operation == "report in" ? OpContained : operation == "report notin" ? OpNotContained : OpEqual;
        s.text[0] = bytes(text);
        report.setSettings(s);
        CRowvexView* target = report.runReport();
        QVERIFY(target);
        // The report has a view of its own, decoded here with the encoding of the source.
        QCOMPARE(column(*target), expected);
    } else {
        // Only "sort" and "sorted find" are left, and both need the column sorted first.
        view->commands<SortCommands>()->sortByColumn(SortCommands::SortChange::Single, 0, General, 1);
        if (operation == "sort") {
            QCOMPARE(column(*view), expected);
        } else {
            FindSettings s;
            s.text = bytes(text);
            s.sortedSearch = true;
            FindCommands commands(*view);
            s.column = 0;
            commands.setSettings(s);
            // A binary search is valid only over sorted data, so the order is checked before it is
            // relied on.
            QVERIFY(commands.sortedOrderHolds());
            // None of the expected rows is 0, so starting there shows that the search really moved
            // the focus.
            view->selectRow(0);
            commands.runCommand(Commands::FindNext);
            QCOMPARE(QStringList{QString::number(view->focusedRow())}, expected);
        }
    }
    // Also catches an unexpected message from the filter, report and sort branches, which clear
    // nothing.
    QVERIFY(ui->messages.isEmpty());
}

void TestCaseFold::codePageFoldsItsLetters_data()
{
    // upper and lower must pair up letter by letter, and hold only letters the encoding has, since
    // both are encoded whole.
    QTest::addColumn<QByteArray>("encoding");
    QTest::addColumn<QString>("upper");
    QTest::addColumn<QString>("lower");
    QTest::newRow("windows-1251") << QByteArray("windows-1251") << "АБВГДЕЁЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯЂЃЄЅІЇЈЉЊЋЌЎЏҐ"
                                  << "абвгдеёжзийклмнопрстуфхцчшщъыьэюяђѓєѕіїјљњћќўџґ";
    QTest::newRow("KOI8-R") << QByteArray("KOI8-R") << "АБВГДЕЁЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯ"
                            << "абвгдеёжзийклмнопрстуфхцчшщъыьэюя";
    QTest::newRow("IBM866") << QByteArray("IBM866") << "АБВГДЕЁЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯЄЇЎ"
                            << "абвгдеёжзийклмнопрстуфхцчшщъыьэюяєїў";
    // Ÿ and ÿ lie further apart in this code page than À and à, so one fixed offset between the
    // cases would not do.
    QTest::newRow("windows-1252") << QByteArray("windows-1252") << "ÀÉÎÕÜÇÑÆØÞŠŽŒŸ" << "àéîõüçñæøþšžœÿ";
    QTest::newRow("ISO-8859-5") << QByteArray("ISO-8859-5") << "ЁЖЯЂЏ" << "ёжяђџ";
    QTest::newRow("UTF-8") << QByteArray("UTF-8") << "ЁЖЯЂЏÀÉŸŁΣΆ" << "ёжяђџàéÿłσά";
}

void TestCaseFold::codePageFoldsItsLetters()
{
    QFETCH(QByteArray, encoding);
    QFETCH(QString, upper);
    QFETCH(QString, lower);
    const text::Encoding e = text::Encoding::fromName(encoding);
    QCOMPARE(e.name(), encoding);
    std::string u, l;
    QVERIFY(e.encode(upper, u));
    QVERIFY(e.encode(lower, l));
    // The whole alphabet is compared at once, so a single letter folded wrongly gives a result
    // other than 0.
    QCOMPARE(compareGeneral(u, l, e.caseFold()), 0);
    // Shows that the strings do differ, so the equality above comes from folding.
    QVERIFY(compareExact(u, l) != 0);
    // The letters around the text make this a search within a field, not a comparison of whole
    // fields.
    const std::string inside = std::string("x").append(l).append("x");
    QVERIFY(containsText(inside, u, false, false, e.caseFold()));
    // Past the letters the next byte decides.
    QVERIFY(compareGeneral(u + "1", l + "2", e.caseFold()) < 0);
}

// The application object is created here before any slot runs; the view widgets made in init()
// need it.
QTEST_MAIN(TestCaseFold)
#include "tst_casefold.moc"
