// The batch run's arguments read into a job: steps in order, the column
// names as given, the sort key and report grammars, and the usage errors.

#include "app/BatchArguments.h"

#include <QTest>

using namespace batch;

// Hands argument lists to parse() within the test process and looks into the Parsed that comes
// back. A refused list shows as text in error; otherwise job holds the options and the ordered
// steps. Tests of good input therefore check error first and the number of steps or keys before
// they index them. Column names are compared as plain text, since no table is at hand to look them
// up in.
class TestBatchArguments : public QObject {
    Q_OBJECT

private slots:
    void sortKeys_data()
    {
        QTest::addColumn<QString>("spec");
        QTest::addColumn<QStringList>("columns");
        // One code for each key: 1 when no type is given, 2 for case, 3 for number, 4 for dmy, 6
        // for my and 7 for time.
        QTest::addColumn<QList<int>>("types");
        // One flag is enough for a row, because it is compared with the first key only.
        QTest::addColumn<bool>("descending");
        QTest::newRow("plain") << "name" << QStringList{"name"} << QList<int>{1} << false;
        // The parts after the title may be a type and then desc. City names no type and gets 1.
        QTest::newRow("type and desc") << "Amount:number:desc,City" << QStringList{"Amount", "City"} << QList<int>{3, 1}
                                       << true;
        // desc may follow the title directly, in any case, and leaves the type at 1.
        QTest::newRow("desc alone") << "Date:DESC" << QStringList{"Date"} << QList<int>{1} << true;
        QTest::newRow("type by name, any case")
            << "d:DMY,t:time,m:my" << QStringList{"d", "t", "m"} << QList<int>{4, 7, 6} << false;
        // Only the ending "time" is taken off as a type; the colon between the hours and minutes
        // belongs to the title.
        QTest::newRow("a colon of the title stays")
            << "Время (чч:мм):time" << QStringList{"Время (чч:мм)"} << QList<int>{7} << false;
        // What follows the colon is no type name, so the whole text is the title and no error is
        // raised.
        QTest::newRow("not a type: part of the title")
            << "Unnamed: 0" << QStringList{"Unnamed: 0"} << QList<int>{1} << false;
        // The parser keeps "#2" as text and does not turn it into an index.
        QTest::newRow("by number") << "#2:case" << QStringList{"#2"} << QList<int>{2} << false;
    }
    void sortKeys()
    {
        QFETCH(QString, spec);
        QFETCH(QStringList, columns);
        QFETCH(QList<int>, types);
        QFETCH(bool, descending);
        const Parsed p = parse({"in.csv", "--sort", spec, "-o", "out.csv"});
        QVERIFY2(p.error.isEmpty(), qPrintable(p.error));
        // QCOMPARE wants the same type on both sides, hence the casts of counts here and of enum
        // values to int below.
        QCOMPARE(p.job.steps.size(), std::size_t(1));
        const Step& s = p.job.steps[0];
        QCOMPARE(int(s.kind), int(Step::Kind::Sort));
        QCOMPARE(s.keys.size(), std::size_t(columns.size()));
        // The size check above keeps the index inside columns; types needs an entry for each key
        // as well.
        for (std::size_t k = 0; k < s.keys.size(); ++k) {
            QCOMPARE(s.keys[k].column.text, columns[qsizetype(k)]);
            QCOMPARE(s.keys[k].type, types[qsizetype(k)]);
        }
        QCOMPARE(s.keys[0].descending, descending);
    }

    // Steps keep their order; options and files go where they belong.
    void wholeJob()
    {
        // Options stand before, between and after the steps. --column directly follows the
        // --replace it belongs to, while --regex and --case come after the steps and hold for the
        // whole job.
        const Parsed p = parse({"--encoding",
                                "WINDOWS-1251",
                                "in.csv",
                                "--delimiter",
                                "tab",
                                "--quote",
                                "none",
                                "--filter",
                                "Город=Омск=центр",
                                "--replace",
                                "a",
                                "",
                                "--column",
                                "#1",
                                "--columns",
                                "b,a",
                                "--regex",
                                "--case",
                                "--yes",
                                "-o",
                                "-",
                                "--format",
                                "XLSX",
                                "--out-delimiter",
                                ",",
                                "--out-quote",
                                "\"",
                                "--out-encoding",
                                "koi8-r"});
        QVERIFY2(p.error.isEmpty(), qPrintable(p.error));
        const Job& j = p.job;
        QCOMPARE(j.input, QString("in.csv"));
        QCOMPARE(j.output, QString("-"));
        // Encoding names come out in one fixed spelling: WINDOWS-1251 as windows-1251, and koi8-r
        // as KOI8-R. The values are dereferenced unchecked because each option was given above.
        QCOMPARE(*j.encoding, QByteArray("windows-1251"));
        QCOMPARE(*j.delimiter, '\t');
        // "none" is stored as a present value of zero, so it can be told from an option that was
        // not given.
        QCOMPARE(*j.quote, char(0));
        QCOMPARE(*j.outDelimiter, ',');
        QCOMPARE(*j.outQuote, '"');
        QCOMPARE(*j.outEncoding, QByteArray("KOI8-R"));
        QCOMPARE(j.format, QString("xlsx"));
        // The two flags not asked for must stay off.
        QVERIFY(j.regex && j.caseSensitive && j.yes && !j.anywhere && !j.wholeWord);
        // Three steps, not four: --column adds to the replacement before it and is no step of its
        // own.
        QCOMPARE(j.steps.size(), std::size_t(3));
        QCOMPARE(int(j.steps[0].kind), int(Step::Kind::Filter));
        QCOMPARE(j.steps[0].column->text, QString("Город")); // split at the first "="
        QCOMPARE(j.steps[0].text, QString("Омск=центр"));
        QCOMPARE(int(j.steps[1].kind), int(Step::Kind::Replace));
        QCOMPARE(j.steps[1].text, QString("a"));
        QCOMPARE(j.steps[1].replacement, QString(""));
        QCOMPARE(j.steps[1].column->text, QString("#1"));
        QCOMPARE(int(j.steps[2].kind), int(Step::Kind::Columns));
        QCOMPARE(j.steps[2].columns.size(), std::size_t(2));
        QCOMPARE(j.steps[2].columns[0].text, QString("b"));
    }

    // The whole report is one argument. A value with a blank needs quotes, and the joining words
    // are taken in any case.
    void report()
    {
        const Parsed p = parse({"in.csv", "--report",
                                "City = \"Нижний Новгород\" AND Amount >= 100 number Or Code ~ \"\"", "-o", "out.csv"});
        QVERIFY2(p.error.isEmpty(), qPrintable(p.error));
        const Step& s = p.job.steps.at(0);
        QCOMPARE(s.conditions.size(), std::size_t(3));
        QCOMPARE(s.conditions[0].text, QString("Нижний Новгород"));
        QCOMPARE(s.conditions[0].type, 1); // general unless given
        // Operators are stored as codes too: >= gives 5 here and ~ gives 8.
        QCOMPARE(s.conditions[1].op, 5);
        // The word "number" after the value sets the type of this condition alone.
        QCOMPARE(s.conditions[1].type, 3);
        QCOMPARE(s.conditions[2].op, 8);
        QCOMPARE(s.conditions[2].text, QString());
        // There is one flag for each join, so one fewer than the conditions: true for AND, false
        // for Or. The outer parentheses keep the comma inside the braces from splitting the
        // macro's arguments.
        QCOMPARE(s.joinAnd, (std::vector<bool>{true, false}));
    }

    void words_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("expected");
        // A run of blanks or a tab is one separator, and blanks at either end add no empty word.
        QTest::newRow("blanks") << "  a  b\tc " << QStringList{"a", "b", "c"};
        QTest::newRow("quoted blank") << "\"a b\" c" << QStringList{"a b", "c"};
        // Quotes with nothing between them still make a word, which is how a condition can name an
        // empty text.
        QTest::newRow("empty word") << "a \"\" b" << QStringList{"a", "", "b"};
        // Inside quotes a doubled quote stands for one quote character. Of the three at the end,
        // two give the mark after hi and the last closes the word.
        QTest::newRow("doubled quote") << "\"say \"\"hi\"\"\"" << QStringList{"say \"hi\""};
    }
    void words()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, expected);
        // The qualified name is needed, because the slot words() hides the function within this
        // class.
        QCOMPARE(batch::words(text).value(), expected);
    }

    // Each is refused with a usage error naming what is wrong.
    void usageErrors_data()
    {
        QTest::addColumn<QStringList>("arguments");
        // A part of the message, in many rows the very argument that was refused.
        QTest::addColumn<QString>("says");
        QTest::newRow("no output") << QStringList{"in.csv"} << "-o";
        QTest::newRow("no input") << QStringList{"-o", "x.csv"} << "входной";
        QTest::newRow("two inputs") << QStringList{"a.csv", "b.csv", "-o", "x"} << "b.csv";
        QTest::newRow("unknown option") << QStringList{"in.csv", "--frobnicate", "-o", "x"} << "--frobnicate";
        QTest::newRow("value missing") << QStringList{"in.csv", "-o"} << "-o";
        // Only the first key may carry desc; on b it is an error, not a part of the title.
        QTest::newRow("desc on a later key") << QStringList{"in.csv", "--sort", "a,b:desc", "-o", "x"} << "desc";
        // Three keys are accepted in sortKeys, so this is one over the limit.
        QTest::newRow("four keys") << QStringList{"in.csv", "--sort", "a,b,c,d", "-o", "x"} << "трёх";
        QTest::newRow("filter without =") << QStringList{"in.csv", "--filter", "abc", "-o", "x"} << "КОЛ=ТЕКСТ";
        // "==" is read as one unknown operator and not as "=" followed by a value.
        QTest::newRow("unknown operator") << QStringList{"in.csv", "--report", "a == b", "-o", "x"} << "==";
        // The first condition is complete; the second has a column and an operator but no value.
        QTest::newRow("condition cut short")
            << QStringList{"in.csv", "--report", "a = b and c =", "-o", "x"} << "КОЛ ОП ТЕКСТ";
        QTest::newRow("bad join") << QStringList{"in.csv", "--report", "a = b xor c = d", "-o", "x"} << "xor";
        QTest::newRow("four conditions") << QStringList{"in.csv", "--report", "a = 1 and b = 2 and c = 3 and d = 4",
                                                        "-o", "x"}
                                         << "трёх";
        QTest::newRow("quote not closed") << QStringList{"in.csv", "--report", "a = \"b", "-o", "x"} << "кавычка";
        QTest::newRow("unknown encoding") << QStringList{"in.csv", "--encoding", "EBCDIC", "-o", "x"} << "EBCDIC";
        QTest::newRow("long delimiter") << QStringList{"in.csv", "--delimiter", ";;", "-o", "x"} << ";;";
        QTest::newRow("unknown format") << QStringList{"in.csv", "--format", "ods", "-o", "x"} << "ods";
        // --column is an addition to --replace, so without one it is refused and the message names
        // the option it needs.
        QTest::newRow("column alone") << QStringList{"in.csv", "--column", "a", "-o", "x"} << "--replace";
    }
    void usageErrors()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, says);
        const Parsed p = parse(arguments);
        QVERIFY(!p.error.isEmpty());
        QVERIFY2(p.error.contains(says), qPrintable(p.error));
    }
};

// Supplies main(), which creates the application object and runs the slots.
QTEST_MAIN(TestBatchArguments)
#include "tst_batcharguments.moc"
