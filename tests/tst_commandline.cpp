// The program's own options: which argument lists ask for the usage text or
// the version instead of a start, with Qt's options and their values among
// them, and names starting with "-" that stay file names.

#include "app/CommandLine.h"

#include <QTest>

using CommandLine::Request;
Q_DECLARE_METATYPE(CommandLine::Request)

class TestCommandLine : public QObject {
    Q_OBJECT
private slots:
    void request_data();
    void request();
    void texts();
};

void TestCommandLine::request_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<Request>("expected");

    QTest::newRow("none") << QStringList() << Request::Start;
    QTest::newRow("file") << QStringList{"data.csv"} << Request::Start;
    QTest::newRow("--help") << QStringList{"--help"} << Request::Help;
    QTest::newRow("--version") << QStringList{"--version"} << Request::Version;
    QTest::newRow("after the file") << QStringList{"data.csv", "--help"} << Request::Help;
    QTest::newRow("first of two wins") << QStringList{"--version", "--help"} << Request::Version;

    // Names starting with "-" are file names like any other.
    QTest::newRow("dash name") << QStringList{"-x.csv"} << Request::Start;
    QTest::newRow("two-dash name") << QStringList{"--data.csv"} << Request::Start;
    QTest::newRow("one-dash help") << QStringList{"-help"} << Request::Start;
    QTest::newRow("one-dash version") << QStringList{"-version"} << Request::Start;
    QTest::newRow("short h") << QStringList{"-h"} << Request::Start;
    QTest::newRow("other case") << QStringList{"--Version"} << Request::Start;
    QTest::newRow("with a value") << QStringList{"--help=all"} << Request::Start;
    QTest::newRow("lone dashes") << QStringList{"--"} << Request::Start;
    QTest::newRow("path ending in it") << QStringList{"./--help"} << Request::Start;

    // Qt takes the argument after these as their value.
    QTest::newRow("title value") << QStringList{"-title", "--help"} << Request::Start;
    QTest::newRow("two-dash style value") << QStringList{"--style", "--version"} << Request::Start;
    QTest::newRow("platform value") << QStringList{"-platform", "--version", "x.csv"} << Request::Start;
    QTest::newRow("after a value") << QStringList{"-display", ":1", "--version"} << Request::Version;
    QTest::newRow("value in the same argument") << QStringList{"-style=Fusion", "--version"} << Request::Version;
    QTest::newRow("Qt flag without value") << QStringList{"-reverse", "--help"} << Request::Help;
    QTest::newRow("value missing") << QStringList{"-qwindowtitle"} << Request::Start;
}

void TestCommandLine::request()
{
    QFETCH(QStringList, arguments);
    QFETCH(Request, expected);
    QCOMPARE(CommandLine::request(arguments), expected);
}

void TestCommandLine::texts()
{
    // One line each, so scripts can read the version.
    const QString version = CommandLine::versionText();
    QCOMPARE(version, QStringLiteral("Tabrix ") + CommandLine::version() + u'\n');
    QVERIFY(!CommandLine::version().isEmpty());

    const QString help = CommandLine::helpText();
    QVERIFY(help.startsWith(QStringLiteral("Использование: tabrix ")));
    QVERIFY(help.contains(QStringLiteral("--help")));
    QVERIFY(help.contains(QStringLiteral("--version")));
    QVERIFY(help.endsWith(u'\n'));
}

QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
