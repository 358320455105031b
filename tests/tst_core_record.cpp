#include "table/Record.h"

#include <QTest>

// The record block must give back every field byte for byte whatever its
// size (the offset width changes at 256 and 65536 bytes) and whatever it holds.
class TestRecord : public QObject {
    Q_OBJECT
private slots:
    void fieldsRoundTrip_data();
    void fieldsRoundTrip();
    void editing();
    void copyIsIndependent();
};

void TestRecord::fieldsRoundTrip_data()
{
    QTest::addColumn<int>("fieldLength");
    QTest::addColumn<int>("fieldCount");
    QTest::newRow("empty record") << 0 << 0;
    QTest::newRow("empty fields") << 0 << 5;
    QTest::newRow("one-byte offsets, at the limit") << 51 << 5; // 255 bytes
    QTest::newRow("two-byte offsets") << 52 << 5;               // 260 bytes
    QTest::newRow("two-byte offsets, at the limit") << 65535 << 1;
    QTest::newRow("four-byte offsets") << 70000 << 2;
    QTest::newRow("250 columns") << 3 << 250;
}

void TestRecord::fieldsRoundTrip()
{
    QFETCH(int, fieldLength);
    QFETCH(int, fieldCount);
    std::vector<std::string> fields;
    for (int i = 0; i < fieldCount; ++i) {
        std::string f(std::size_t(fieldLength), 'a');
        for (int k = 0; k < fieldLength; ++k)
            f[std::size_t(k)] = char((i * 31 + k * 7) & 0xFF); // NUL and bytes above 0x7F included
        fields.push_back(f);
    }
    const Record r(fields);
    QCOMPARE(r.size(), std::size_t(fieldCount));
    for (int i = 0; i < fieldCount; ++i)
        QVERIFY(r.field(std::size_t(i)) == fields[std::size_t(i)]);
    QVERIFY(r.field(std::size_t(fieldCount)).empty());
    QCOMPARE(r.fields(), fields);
}

void TestRecord::editing()
{
    Record r(std::vector<std::string>{"a", "bb", "ccc"});
    r.setField(1, std::string(300, 'x')); // grows past one-byte offsets
    QCOMPARE(r.size(), std::size_t(3));
    QVERIFY(r.field(0) == "a");
    QVERIFY(r.field(1) == std::string(300, 'x'));
    QVERIFY(r.field(2) == "ccc");
    r.setField(1, r.field(2)); // a view into the record itself
    QVERIFY(r.field(1) == "ccc");
    r.insertField(0, "first");
    r.insertField(4, "last");
    QCOMPARE(r.fields(), (std::vector<std::string>{"first", "a", "ccc", "ccc", "last"}));
    r.removeField(2);
    QCOMPARE(r.fields(), (std::vector<std::string>{"first", "a", "ccc", "last"}));
    r.removeField(9); // out of range: no change
    QCOMPARE(r.size(), std::size_t(4));
}

void TestRecord::copyIsIndependent()
{
    Record a(std::vector<std::string>{"x", std::string("\0y", 2)});
    Record b = a;
    b.setField(0, "changed");
    QVERIFY(a.field(0) == "x");
    QVERIFY(a.field(1) == std::string_view("\0y", 2));
    QVERIFY(b.field(0) == "changed");
}

QTEST_APPLESS_MAIN(TestRecord)
#include "tst_core_record.moc"
