// The program in English and in Russian: the translation file is complete and
// matches the code, every table text has an English text with the same
// placeholders, the windows and messages speak the language chosen, and the
// language follows the system or the preference from the next start.

#include "support/ScriptedUi.h"
#include "support/TableFixture.h"
#include "support/TestFiles.h"

#include "app/CAboutDlg.h"
#include "app/CDelimitersDlg.h"
#include "app/CMainFrame.h"
#include "app/CPreferencesDlg.h"
#include "app/Menus.h"
#include "base/UiLanguage.h"
#include "edit/CRecordEditDlg.h"
#include "output/CExportDlg.h"
#include "output/CPrintOptionsDlg.h"
#include "res/Commands.h"
#include "res/Strings.h"
#include "search/CFilterOptionsDlg.h"
#include "search/CFindDlg.h"
#include "search/CGoToRecordDlg.h"
#include "search/CReplaceDlg.h"
#include "search/CReportDlg.h"
#include "sort/CAdvancedSortDlg.h"
#include "table/CRowvexView.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTranslator>
#include <QXmlStreamReader>

#include <functional>
#include <memory>

using UiLanguage::Language;
using UiLanguage::Preference;

namespace {

// The placeholders of a text in order ("%%" is a percent sign, not one).
QStringList placeholders(const QString& text)
{
    // "%%" stands first among the alternatives, so the scan eats it as a pair and what follows is
    // plain text. "%1 of %ld, 100%%" gives "%1" and "%ld", while "%%1" gives nothing, because its
    // "1" no longer has a percent sign before it.
    static const QRegularExpression re(QStringLiteral("%(?:%|[1-9]|ld|[sduc])"));
    QStringList out;
    for (auto it = re.globalMatch(text); it.hasNext();) {
        const QString p = it.next().captured();
        if (p != u"%%")
            out.append(p);
    }
    return out;
}

// Looks for one character from U+0400 to U+04FF, the Unicode block that holds the Russian letters.
// A single hit is enough, so a mostly English text with one Russian word in it counts. An empty
// text has none.
bool hasCyrillic(const QString& text)
{
    for (QChar c : text)
        if (c.unicode() >= 0x400 && c.unicode() <= 0x4FF)
            return true;
    return false;
}

// The texts a window shows in its own controls: its title, labels, buttons and
// group titles (cell data and list entries aside).
QStringList shownTexts(const QWidget& w)
{
    // The title is the window's own property. The rest comes from findChildren(), which goes down
    // through all levels, so a label inside a group box inside a page is found too.
    QStringList out{w.windowTitle()};
    for (const QObject* o : w.findChildren<QObject*>()) {
        // Only these three kinds of control are read. Buttons are matched by their common base
        // class, which takes in check boxes and radio buttons, while line edits and combo boxes
        // fall through and add nothing.
        if (const auto* l = qobject_cast<const QLabel*>(o))
            out.append(l->text());
        else if (const auto* b = qobject_cast<const QAbstractButton*>(o))
            out.append(b->text());
        else if (const auto* g = qobject_cast<const QGroupBox*>(o))
            out.append(g->title());
    }
    // Icon labels and buttons without a caption give empty texts. An empty QString compares equal
    // to a null one, so this one call removes both kinds.
    out.removeAll(QString());
    return out;
}

// The first line "tabrix --help" prints under this environment.
QString helpFirstLine(const QMap<QString, QString>& env)
{
    QProcess p;
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    // The child must not inherit the language of the machine that runs the tests. LANGUAGE and
    // LC_ALL would otherwise override the LANG a test passes, so these go first and the test's own
    // values are put in afterwards.
    for (const char* name : {"LANG", "LANGUAGE", "LC_ALL", "LC_MESSAGES"})
        e.remove(QString::fromLatin1(name));
    for (auto it = env.begin(); it != env.end(); ++it)
        e.insert(it.key(), it.value());
    p.setProcessEnvironment(e);
    p.start(QStringLiteral(TABRIX_EXE), {QStringLiteral("--help")});
    // waitForFinished() also returns false when the program could not be started. The marker
    // equals neither usage line, so a failure here shows up as a mismatch in the caller's
    // comparison, with the marker as the actual value.
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return QStringLiteral("<failed>");
    return QString::fromUtf8(p.readAllStandardOutput()).section(u'\n', 0, 0);
}

// The Russian string literals of a C++ source that reach no translation
// function: each literal (adjacent ones count as one) must follow tr(,
// QT_TR_NOOP(, QT_TRANSLATE_NOOP("Context", or translate("Context", .
// Comments are skipped; a literal without Cyrillic is not a text to translate.
QStringList untranslatedLiterals(const QString& code)
{
    // Matched against the code in front of a literal and tied to its end by "$", so the call must
    // open right before the literal. The two forms with a context take in the context literal and
    // its comma. The optional bracket at the end serves tr( and QT_TR_NOOP(, whose own
    // alternatives stop at the name.
    static const QRegularExpression opener(QStringLiteral(
        R"((?:\btr|\bQT_TR_NOOP|\bQT_TRANSLATE_NOOP\s*\(\s*"\w+"\s*,|\btranslate\s*\(\s*"\w+"\s*,)\s*\(?\s*$)"));
    QStringList out;
    QString before; // the code since the last literal, comments removed
    qsizetype i = 0;
    const qsizetype n = code.size();
    while (i < n) {
        const QChar c = code.at(i);
        if (c == u'/' && i + 1 < n && code.at(i + 1) == u'/') {
            // Leaves i on the line break, which the next pass adds to the code seen so far. A
            // comment on a last line without a break gives -1, and the scan ends there with what
            // it has found.
            i = code.indexOf(u'\n', i);
            if (i < 0)
                break;
        } else if (c == u'/' && i + 1 < n && code.at(i + 1) == u'*') {
            i = code.indexOf(QStringLiteral("*/"), i + 2);
            if (i < 0)
                break;
            i += 2;
        } else if (c == u'\'') {
            // A character literal: '"' must not open a string.
            const qsizetype end = code.indexOf(u'\'', i + (code.at(i + 1) == u'\\' ? 3 : 2));
            // The search for the closing quote starts past the character itself: 2 on for 'x', 3
            // on for an escaped one. In '\'' the quote at offset 2 is thus skipped and the one at
            // offset 3 ends the literal. Without an end the scan stops.
            i = end < 0 ? n : end + 1;
            before += u' ';
        } else if (c == u'"') {
            // Kept apart because the verdict depends on the code before the first piece. Literals
            // joined to it are judged with it, not each by the piece in front.
            const QString lead = before;
            QString literal;
            // This literal and the ones right after it, as the compiler joins them.
            for (;;) {
                // Finds the closing quote. A backslash moves on by two characters, so an escaped
                // quote does not end the literal. The text is kept as written in the source, with
                // its escapes unresolved.
                qsizetype j = i + 1;
                while (j < n && code.at(j) != u'"')
                    j += code.at(j) == u'\\' ? 2 : 1;
                literal += code.mid(i + 1, j - i - 1);
                i = j + 1;
                qsizetype k = i;
                // Blanks and line breaks between two literals do not separate them, so "Нет" "!"
                // becomes one entry, "Нет!". Any other character ends the run, and i stays just
                // behind the last closing quote.
                while (k < n && code.at(k).isSpace())
                    ++k;
                if (k >= n || code.at(k) != u'"')
                    break;
                i = k;
            }
            // For translate("Ui", "Да") the first literal has no Cyrillic and passes. It is then
            // put back into the code seen so far, so the second literal finds translate("Ui", in
            // front of it and matches the opener.
            if (hasCyrillic(literal) && !opener.match(lead).hasMatch())
                out.append(literal);
            // A context name stays in view for the literal after it.
            before = (lead + u'"' + literal + u'"').right(200);
        } else {
            // Ordinary code is collected character by character, white space included. The opener
            // allows for blanks, so a call whose literal stands on the next line is still
            // recognised.
            before += c;
            ++i;
        }
    }
    return out;
}

// The first line of the help in each language. The help tests compare the whole line, so one run
// of the program tells which language it started in.
const QString UsageRu = QStringLiteral("Использование: tabrix [ПАРАМЕТРЫ Qt] [ФАЙЛ...]");
const QString UsageEn = QStringLiteral("Usage: tabrix [Qt OPTIONS] [FILE...]");

} // namespace

// The installed language belongs to the whole process, not to one window. Tests that need a
// certain language install it before they build a window, and cleanup() goes back to Russian,
// which the tests without a call of their own count on.
class TestTranslations : public QObject {
    Q_OBJECT

    TableFixture table;
    // Loaded but not installed in the application. It answers lookups of English texts directly
    // and so leaves the language of the windows alone.
    QTranslator english;

    void useLanguage(const QString& name)
    {
        QVERIFY(UiLanguage::install(name == u"en" ? Language::English : Language::Russian));
    }

    // The English text of a source in a context; empty when there is none.
    QString englishOf(const char* context, const char* source) const { return english.translate(context, source); }

private slots:
    // Runs once before the first init(), so the settings are set apart before anything clears or
    // writes them. If the English file does not load, QtTest runs none of the test functions, as a
    // failed initTestCase() ends the run.
    void initTestCase()
    {
        testfiles::isolateSettings();
        QVERIFY(english.load(QStringLiteral(":/translations/tabrix_en.qm")));
    }

    // QtTest calls this before every data row, not just before every test function. Each row thus
    // starts with empty settings and a new table, whatever the row before stored or changed.
    void init()
    {
        QSettings(QStringLiteral("Vandrel"), QStringLiteral("Tabrix")).clear();
        table.setUp();
        // Two columns and two records are enough for the dialogs that take the view. The record
        // dialog opens row 0, so the table must not be empty.
        table.fill({"c0", "c1"}, {{"a", "b"}, {"c", "d"}});
    }

    void cleanup()
    {
        table.tearDown();
        // A row that ran in English must not pass its language on.
        // preferenceTakesEffectAtNextStart() installs none itself and expects a Russian text.
        UiLanguage::install(Language::Russian);
    }

    // lupdate over the tree finds every text of the code in the file, each
    // translated, and nothing the code no longer has.
    void translationFileMatchesTheCode()
    {
        const QString lupdate = QStringLiteral(TABRIX_LUPDATE);
        if (!QFile::exists(lupdate))
            QSKIP("lupdate is not installed (qt6-l10n-tools)");
        QTemporaryDir dir;
        // The script gets a copy to work on, so a test run leaves the file in the source tree as
        // it is. The temporary folder goes away with dir at the end of the test.
        const QString copy = dir.filePath(QStringLiteral("tabrix_en.ts"));
        QVERIFY(QFile::copy(QStringLiteral(TABRIX_SOURCE_DIR "/res/translations/tabrix_en.ts"), copy));
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Hands the script the same lupdate whose existence was checked above, whatever else the
        // search path may offer.
        env.insert(QStringLiteral("LUPDATE"), lupdate);
        p.setProcessEnvironment(env);
        p.start(QStringLiteral("bash"), {QStringLiteral(TABRIX_SOURCE_DIR "/scripts/update_translations.sh"), copy});
        // Two minutes in place of QProcess's default of 30 seconds, as the script goes over the
        // whole tree. The exit code is looked at only after the process is known to have ended.
        QVERIFY(p.waitForFinished(120000));
        QCOMPARE(p.exitCode(), 0);

        QFile f(copy);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QXmlStreamReader xml(&f);
        QStringList unfinished;
        QString context;
        QString source;
        int messages = 0;
        while (!xml.atEnd()) {
            // A small state machine over start tags. In a .ts file a context's name comes before
            // its messages and each source before its translation, so both variables hold the
            // right values when a translation tag is met.
            if (xml.readNext() != QXmlStreamReader::StartElement)
                continue;
            if (xml.name() == u"name")
                context = xml.readElementText();
            else if (xml.name() == u"source")
                source = xml.readElementText();
            else if (xml.name() == u"translation") {
                ++messages;
                // A finished translation carries no type. lupdate marks a text without a finished
                // translation "unfinished" and one the code no longer has "vanished" or
                // "obsolete", so a single test for a non-empty type finds both a missing and a
                // leftover text.
                const QString type = xml.attributes().value(QStringLiteral("type")).toString();
                if (!type.isEmpty())
                    unfinished.append(type + QStringLiteral(" ") + context + QStringLiteral(": ") + source);
            }
        }
        // A parse error ends the loop just as the end of the file does. Without this check a file
        // broken off halfway would pass on the messages read up to there.
        QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
        // Guards against a run that passes because it saw nothing: a file with no messages would
        // also have no unfinished ones.
        QVERIFY(messages > 300);
        QVERIFY2(unfinished.isEmpty(), qPrintable(unfinished.join(u'\n')));
    }

    // No Russian text in the program's code escapes translation (the tables'
    // and dialogs' literals are all marked, so lupdate finds every one).
    void everyRussianLiteralIsTranslatable()
    {
        QStringList found;
        // The source folders, relative to the root of the tree. entryList() does not go into
        // subfolders, and a folder that does not exist gives an empty list, so only files directly
        // in the folders named here are scanned.
        for (const char* folder : {"base", "table", "sort", "search", "edit", "output", "document", "app", "res"}) {
            const QDir dir(QStringLiteral(TABRIX_SOURCE_DIR "/") + QLatin1StringView(folder));
            for (const QString& name : dir.entryList({QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files)) {
                QFile f(dir.filePath(name));
                QVERIFY(f.open(QIODevice::ReadOnly));
                for (const QString& literal : untranslatedLiterals(QString::fromUtf8(f.readAll())))
                    found.append(QLatin1StringView(folder) + u'/' + name + QStringLiteral(": ") + literal);
            }
        }
        QVERIFY2(found.isEmpty(), qPrintable(found.join(u'\n')));
        // The scan itself: what it must report and what it must let pass.
        QCOMPARE(untranslatedLiterals(QStringLiteral(R"(a(QStringLiteral("Да"), "x"); // "Нет")"
                                                     "\n/* \"Нет\" */ b('\"', \"Нет\" \"!\");")),
                 (QStringList{QStringLiteral("Да"), QStringLiteral("Нет!")}));
        // One case for each way through the opener, the last with a class name in front of
        // translate. "Да" "Нет" is joined first and then judged by the QT_TRANSLATE_NOOP("X",
        // before it.
        QVERIFY(untranslatedLiterals(
                    QStringLiteral(R"(tr("Да"); QT_TR_NOOP("Да"); {1, QT_TRANSLATE_NOOP("X", "Да" "Нет")};)"
                                   R"( QCoreApplication::translate("Ui", "Да");)"))
                    .isEmpty());
    }

    // Every id of the string table and of the command table has an English
    // text, with the source's placeholders in the same order; a command keeps
    // its prompt-and-tooltip shape, a menu item the key it names.
    void everyTableTextHasEnglish_data()
    {
        // The Russian source text is itself the key of the lookup. It is kept as UTF-8 bytes
        // because QTranslator takes context and source as char pointers.
        QTest::addColumn<QByteArray>("context");
        QTest::addColumn<QByteArray>("source");
        for (int id : Strings::ids())
            QTest::addRow("string %d", id) << QByteArray("Strings") << QByteArray(Strings::utf8(id));
        for (const Commands::Info& info : Commands::all())
            QTest::addRow("command %d", info.id) << QByteArray("Commands") << QByteArray(info.prompt);
        // Counts on through both menus, so every title and item gets a row name of its own
        // although the same text may occur twice.
        int n = 0;
        for (const auto* popups : {&Menus::menuBar(), &Menus::contextMenu()})
            for (const Menus::Popup& popup : *popups) {
                // A popup's title is a text to translate like its items. An item without a text
                // has nothing to look up and gets no row.
                QTest::addRow("menu %d", n++) << QByteArray("Menus") << QByteArray(popup.title);
                for (const Menus::Item& item : popup.items)
                    if (item.text)
                        QTest::addRow("menu %d", n++) << QByteArray("Menus") << QByteArray(item.text);
            }
    }

    void everyTableTextHasEnglish()
    {
        QFETCH(QByteArray, context);
        QFETCH(QByteArray, source);
        // The lookup gives an empty text when the context has no such source. For every row the
        // Strings context is then tried as well, before the text counts as missing.
        QString en = englishOf(context.constData(), source.constData());
        // Undo and redo share their texts with the string table.
        if (en.isEmpty())
            en = englishOf("Strings", source.constData());
        QVERIFY2(!en.isEmpty(), source.constData());
        const QString ru = QString::fromUtf8(source);
        // The order counts, not just the set: arguments for conversions such as %s and %d are
        // taken by position, so a translation that swaps them would print the wrong values.
        QCOMPARE(placeholders(en), placeholders(ru));
        // Both texts have line breaks or neither has. The number may differ for a message wrapped
        // in another way, but not for a command, where the break parts the prompt from the
        // tooltip.
        QCOMPARE(en.count(u'\n') > 0, ru.count(u'\n') > 0);
        if (context == "Commands")
            QCOMPARE(en.count(u'\n'), ru.count(u'\n'));
        // Takes what follows the first tab, so "Открыть...\tCtrl+O" must give "Ctrl+O" in English
        // too. A text without a tab gives an empty part, and the two then agree only if neither
        // names a key.
        if (context == "Menus")
            QCOMPARE(en.section(u'\t', 1), ru.section(u'\t', 1));
        // The language's own name is the one Russian word an English user sees.
        if (ru != u"Русский")
            QVERIFY2(!hasCyrillic(en), qPrintable(en));
    }

    // The menus in the chosen language: samples from each popup, and under
    // English no Russian word anywhere in the menu bar or its tips.
    void menus_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("text");
        // Read in step with the English list below by index, so both must keep the same length. A
        // row looks for one text in one language, and a pair need not match word for word.
        const QStringList ru = {"&Файл",
                                "Открыть...\tCtrl+O",
                                "Сохранить как...",
                                "Выход",
                                "Правка",
                                "Отменить\tCtrl+Z",
                                "Поиск...\tAlt+S, Ctrl+F",
                                "Таблица",
                                "Фильтр",
                                "Печатать",
                                "Предпочтения...",
                                "Окно",
                                "Каскадом",
                                "Помощь",
                                "Кодировка"};
        const QStringList en = {"&File",
                                "Open...\tCtrl+O",
                                "Save As...",
                                "Exit",
                                "Edit",
                                "Undo\tCtrl+Z",
                                "Find...\tAlt+S, Ctrl+F",
                                "Table",
                                "Filter",
                                "Options",
                                "Preferences...",
                                "Window",
                                "Cascade",
                                "Help",
                                "Encoding"};
        for (int i = 0; i < ru.size(); ++i) {
            // Both rows are named by the English text, with the language in front to tell them
            // apart.
            QTest::addRow("ru %s", qPrintable(en[i])) << "ru" << ru[i];
            QTest::addRow("en %s", qPrintable(en[i])) << "en" << en[i];
        }
    }

    void menus()
    {
        QFETCH(QString, language);
        QFETCH(QString, text);
        // Comes before the frame, so the menus are created with the language already in place.
        useLanguage(language);
        CMainFrame frame;
        QStringList texts;
        // A std::function because the lambda calls itself for submenus, which one declared with
        // auto could not do by name. It fills texts through a reference.
        std::function<void(const QMenu*)> collect = [&](const QMenu* menu) {
            texts.append(menu->title());
            for (const QAction* a : menu->actions()) {
                texts << a->text() << a->statusTip() << a->toolTip();
                if (a->menu())
                    collect(a->menu());
            }
        };
        // Each entry of the menu bar must carry a popup, as collect() uses the menu it gets
        // without a test. Only the entries inside a popup may be without one.
        for (const QAction* a : frame.menuBar()->actions())
            collect(a->menu());
        QVERIFY2(texts.contains(text), qPrintable(texts.join(u'|')));
        if (language == u"en")
            for (const QString& t : texts)
                QVERIFY2(!hasCyrillic(t), qPrintable(t));
    }

    // Each dialog in the chosen language: a sample text, and under English no
    // Russian word in any of its own controls.
    void dialogs_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<QString>("text");
        // The first column must be a key of the map in dialogs(). A dialog may have several rows,
        // as "preferences" does, so the row name also holds the English sample.
        const struct {
            const char* dialog;
            const char* ru;
            const char* en;
        } rows[] = {
            {"find", "Сортированный поиск", "Sorted search"},
            {"replace", "Заменить на:", "Replace with:"},
            {"report", "Сравнения", "Comparison"},
            {"filter", "Параметры фильтрации", "Filter Options"},
            {"goto", "Номер :", "Number:"},
            {"sort", "Первый ключ", "First key"},
            {"record", "Применить", "Apply"},
            {"export", "Ни одного", "None"},
            {"print", "Справа (символов)", "Right (characters)"},
            {"preferences", "Один экземпляр", "Single instance"},
            {"preferences", "Язык (при следующем запуске):", "Language (from the next start):"},
            {"delimiters", "Разделитель данных (принудительно)", "Data delimiter (forced)"},
            {"about", "О программе", "About"},
        };
        for (const auto& r : rows) {
            QTest::addRow("ru %s %s", r.dialog, r.en) << "ru" << r.dialog << QString::fromUtf8(r.ru);
            QTest::addRow("en %s %s", r.dialog, r.en) << "en" << r.dialog << QString::fromUtf8(r.en);
        }
    }

    void dialogs()
    {
        QFETCH(QString, language);
        QFETCH(QString, dialog);
        QFETCH(QString, text);
        useLanguage(language);
        CRowvexView& view = *table.view;
        // Declared before the dialog and so destroyed after it, which keeps them alive as long as
        // a dialog that refers to them.
        FindSettings find;
        ReplaceSettings replace;
        ReportSettings report;
        ExportOptions exportOptions;
        PrintOptions print;
        // Functions rather than finished dialogs, so a row builds only the one it asks for, and
        // builds it after the language is installed.
        const std::map<QString, std::function<QDialog*()>> make = {
            {"find", [&] { return new CFindDlg(view, find); }},
            {"replace", [&] { return new CReplaceDlg(view, replace); }},
            {"report", [&] { return new CReportDlg(view, report); }},
            {"filter", [&] { return new CFilterOptionsDlg(MatchOptions{}); }},
            {"goto", [&] { return new CGoToRecordDlg(); }},
            {"sort", [&] { return new CAdvancedSortDlg(view); }},
            {"record", [&] { return new CRecordEditDlg(view, 0); }},
            {"export", [&] { return new CExportDlg(view, exportOptions); }},
            {"print", [&] { return new CPrintOptionsDlg(view, print); }},
            {"preferences", [&] { return new CPreferencesDlg(); }},
            {"delimiters",
             [&] {
                 return new CDelimitersDlg(csv::Dialect{';', ';', '"'}, true);
             }},
            {"about", [&] { return new CAboutDlg(); }},
        };
        // at() throws for a name the map does not know instead of adding an empty entry. The
        // dialog has no parent here, so the unique_ptr deletes it. It is read without being shown.
        std::unique_ptr<QDialog> d(make.at(dialog)());
        const QStringList texts = shownTexts(*d);
        QVERIFY2(texts.contains(text), qPrintable(texts.join(u'|')));
        if (language == u"en")
            for (const QString& t : texts)
                QVERIFY2(!hasCyrillic(t), qPrintable(t));
    }

    // Messages speak the language too, and so do Qt's own dialogs.
    void messagesAndQtDialogs_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("fileName");
        QTest::newRow("ru") << "ru" << QStringLiteral("Введите целое число от 0 до 16.")
                            << QStringLiteral("&Имя файла:");
        QTest::newRow("en") << "en" << QStringLiteral("Enter a whole number from 0 to 16.")
                            << QStringLiteral("File &name:");
    }

    void messagesAndQtDialogs()
    {
        QFETCH(QString, language);
        QFETCH(QString, message);
        QFETCH(QString, fileName);
        useLanguage(language);
        {
            CPreferencesDlg d;
            // One above the upper limit of 16. accept() must answer with exactly one message, as
            // the comparison is with a list of one entry.
            d.recentFilesEdit()->setText(QStringLiteral("17"));
            d.accept();
            QCOMPARE(table.ui->messageTexts(), QStringList{message});
        }
        // Stands after the message check, so that part has run even where Qt's translations are
        // absent and the row ends as skipped.
        if (!QFile::exists(QLibraryInfo::path(QLibraryInfo::TranslationsPath) + QStringLiteral("/qtbase_ru.qm")))
            QSKIP("Qt's translations are not installed (qt6-translations-l10n)");
        QFileDialog files;
        // A native dialog has no Qt controls to search. With Qt's own, the label of the file name
        // is a child that shownTexts() can find.
        files.setOption(QFileDialog::DontUseNativeDialog);
        QVERIFY2(shownTexts(files).contains(fileName), qPrintable(shownTexts(files).join(u'|')));
    }

    // The system's first UI language decides unless the preference names one.
    void languageChoice_data()
    {
        QTest::addColumn<int>("preference");
        QTest::addColumn<QStringList>("uiLanguages");
        QTest::addColumn<bool>("russian");
        const int automatic = int(Preference::Automatic);
        // The language may be parted from the territory by a hyphen or an underscore, and the
        // territory plays no part: ru_UA is Russian as well.
        QTest::newRow("ru-RU") << automatic << QStringList{"ru-RU", "ru"} << true;
        QTest::newRow("ru_UA") << automatic << QStringList{"ru_UA"} << true;
        QTest::newRow("en-US") << automatic << QStringList{"en-US", "en"} << false;
        // Only the first entry counts. Russian further down the list does not win over German, and
        // German falls back to English.
        QTest::newRow("de then ru") << automatic << QStringList{"de-DE", "ru-RU"} << false;
        QTest::newRow("uk") << automatic << QStringList{"uk-UA"} << false;
        // Starts with the letters "ru" but is another language, so comparing the first two letters
        // would give the wrong answer here.
        QTest::newRow("rue is not ru") << automatic << QStringList{"rue"} << false;
        // With no language reported the choice is English, not the language of the source texts.
        QTest::newRow("none") << automatic << QStringList{} << false;
        QTest::newRow("Russian over en") << int(Preference::Russian) << QStringList{"en-US"} << true;
        QTest::newRow("English over ru") << int(Preference::English) << QStringList{"ru-RU"} << false;
    }

    void languageChoice()
    {
        QFETCH(int, preference);
        QFETCH(QStringList, uiLanguages);
        QFETCH(bool, russian);
        QCOMPARE(UiLanguage::resolve(Preference(preference), uiLanguages) == Language::Russian, russian);
    }

    // "tabrix --help" in the system's language or the stored preference's.
    void helpText_data()
    {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QString>("languageList");
        QTest::addColumn<int>("preference");
        QTest::addColumn<QString>("firstLine");
        const int automatic = int(Preference::Automatic);
        // An empty list stands for a LANGUAGE variable that is not set at all, so LANG alone
        // decides.
        QTest::newRow("ru_RU") << "ru_RU.UTF-8"
                               << "" << automatic << UsageRu;
        QTest::newRow("en_US") << "en_US.UTF-8"
                               << "en_US.UTF-8" << automatic << UsageEn;
        QTest::newRow("de_DE") << "de_DE.UTF-8"
                               << "" << automatic << UsageEn;
        QTest::newRow("Russian preference") << "en_US.UTF-8"
                                            << "en" << int(Preference::Russian) << UsageRu;
        QTest::newRow("English preference") << "ru_RU.UTF-8"
                                            << "" << int(Preference::English) << UsageEn;
    }

    void helpText()
    {
        QFETCH(QString, lang);
        QFETCH(QString, languageList);
        QFETCH(int, preference);
        QFETCH(QString, firstLine);
        UiLanguage::storePreference(Preference(preference));
        // The preference is stored by this process and read by the one started below. Both must
        // use the same configuration folder, so its path is passed on.
        QMap<QString, QString> env{{"LANG", lang}, {"XDG_CONFIG_HOME", qEnvironmentVariable("XDG_CONFIG_HOME")}};
        if (!languageList.isEmpty())
            env.insert(QStringLiteral("LANGUAGE"), languageList);
        QCOMPARE(helpFirstLine(env), firstLine);
    }

    // The preference chosen in the dialog is stored; this start keeps its
    // language, the next one speaks the new one.
    void preferenceTakesEffectAtNextStart_data()
    {
        // The index in the combo box is also the number of the preference: 0 automatic, 1 Russian,
        // 2 English. The check of the stored value below relies on this.
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QString>("firstLine");
        // In the first two rows the system speaks the other language, so only the stored
        // preference can give the expected line. The third starts from a stored Russian and must
        // return to the system's English.
        QTest::newRow("English") << 2 << "ru_RU.UTF-8" << UsageEn;
        QTest::newRow("Russian") << 1 << "en_US.UTF-8" << UsageRu;
        QTest::newRow("automatic") << 0 << "en_US.UTF-8" << UsageEn;
    }

    void preferenceTakesEffectAtNextStart()
    {
        QFETCH(int, index);
        QFETCH(QString, lang);
        QFETCH(QString, firstLine);
        // The starting value always differs from the one to be chosen, so a dialog that stored
        // nothing would be noticed.
        UiLanguage::storePreference(index == 0 ? Preference::Russian : Preference::Automatic);
        {
            CPreferencesDlg d;
            auto* combo = d.findChild<QComboBox*>(QStringLiteral("comboLanguage"));
            QVERIFY(combo);
            QCOMPARE(combo->count(), 3);
            // The dialog must first show what is stored: Russian, at index 1, for the row that
            // will choose automatic, and automatic for the other two.
            QCOMPARE(combo->currentIndex(), index == 0 ? 1 : 0);
            combo->setCurrentIndex(index);
            d.accept();
        }
        QCOMPARE(int(UiLanguage::storedPreference()), index);
        // The running process still speaks Russian after every choice, English included. Only the
        // new process below is asked for the new language.
        QCOMPARE(Strings::text(Strings::Ready), QStringLiteral("Готово"));
        const QMap<QString, QString> env{{"LANG", lang}, {"XDG_CONFIG_HOME", qEnvironmentVariable("XDG_CONFIG_HOME")}};
        QCOMPARE(helpFirstLine(env), firstLine);
    }
};

QTEST_MAIN(TestTranslations)
#include "tst_translations.moc"
