// Record comparison by up to three keys, and the fast sorted order checked
// against a plain stable sort with that comparison.

#include "sort/Compare.h"
#include "sort/SortKey.h"

#include <QtTest>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <new>
#include <numeric>
#include <random>
#include <string>
#include <vector>

// Compares the sorting code with a slow, plain model: referenceOrder stable-sorts row indices with
// compareRecords, and sortedOrder and inSortedOrder have to agree with it. compareRecords itself
// is checked first against hand-written pairs, since the model rests on it. Rows come from
// Generator with fixed seeds; initTestCase fills the shared table before other tests read it,
// while the threaded tests build larger tables of their own. The thread count and the allocation
// limit are process-wide, so a test that changes them has to put them back for the next one.
// SortKeys is declared as a metatype so that it can be a QTest data column and be read back with
// QFETCH.
Q_DECLARE_METATYPE(SortKeys)

// Allocations may be made to fail: while `limited`, once `allocationsLeft`
// have been made every further one throws, on whichever thread.
namespace {
// Atomic because sorting threads allocate at the same time as the test's own thread.
std::atomic<bool> limited{false};
// Signed on purpose: once the budget is spent the count runs on below zero, and the test for zero
// or less keeps failing further allocations.
std::atomic<long> allocationsLeft{0};
}

// Replaces the global allocator for the whole test program, so containers inside the sort are
// covered without the sort knowing.
void* operator new(std::size_t size)
{
    // The counter is touched only while the limit is on. fetch_sub returns the value before the
    // subtraction: a budget of 2 sees 2 and 1, which pass, then 0, which throws.
    if (limited.load(std::memory_order_relaxed) && allocationsLeft.fetch_sub(1) <= 0)
        throw std::bad_alloc();
    // malloc(0) may return null, which would look like exhausted memory, so a request for zero
    // bytes asks for one.
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
#include "support/ReplacedNew.h"

namespace {

// Fills the key slots from the front, so the first pair is the most significant key. At most three
// pairs fit; slots not named keep the defaults of SortKeys, and a column of -1 marks a key as
// unused.
SortKeys keys(std::initializer_list<std::pair<int, int>> columnsAndTypes, bool reversed = false)
{
    SortKeys d;
    int k = 0;
    for (const auto& [column, type] : columnsAndTypes) {
        d.column[k] = static_cast<short>(column);
        d.type[k] = static_cast<short>(type);
        ++k;
    }
    d.reversed = reversed ? 1 : 0;
    return d;
}

// Passes each field with its explicit size, so NUL bytes inside a value are kept instead of ending
// it.
Record record(const QList<QByteArray>& fields)
{
    std::vector<std::string> v;
    for (const QByteArray& f : fields)
        v.emplace_back(f.constData(), static_cast<std::size_t>(f.size()));
    return Record(v);
}

// Reduces a comparison result to -1, 0 or 1, so the tests depend on its direction and not its
// size: -7 gives 0 - 1 = -1.
int sign(int v)
{
    return (v > 0) - (v < 0);
}

// What the table would get from sorting its rows with compareRecords.
std::vector<std::uint32_t> referenceOrder(const std::vector<Record>& rows, const SortKeys& d)
{
    // Sorts indices instead of rows. They start as 0, 1, 2 and so on, and the stable sort leaves
    // tied rows in that order, so the result is exact even where many rows are equal.
    std::vector<std::uint32_t> order(rows.size());
    std::iota(order.begin(), order.end(), 0u);
    std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
        return compareRecords(rows[a], rows[b], d) < 0;
    });
    return order;
}

// Takes the vector by value because it sorts it; the caller's order stays as it was.
bool isPermutation(std::vector<std::uint32_t> order, std::size_t n)
{
    if (order.size() != n)
        return false;
    // With the right length, sorted indices must read 0 to n - 1. A repeated index shows up as a
    // mismatch: {0, 0, 2} fails at position 1.
    std::sort(order.begin(), order.end());
    for (std::size_t i = 0; i < n; ++i)
        if (order[i] != i)
            return false;
    return true;
}

// Writes out the three slots, unused ones included, so that a failing data row can be identified
// by its name alone.
QString describe(const SortKeys& d)
{
    QString s;
    for (int k = 0; k < 3; ++k)
        s += QStringLiteral("(%1,%2)").arg(d.column[k]).arg(d.type[k]);
    return s + (d.reversed ? QStringLiteral(" reversed") : QString());
}

// Values that meet in the same column whatever its type: numbers with a zero
// text fallback, dates, times, letters in both cases, long shared prefixes
// (past the compact key), NUL and high bytes.
using namespace std::string_view_literals;
// The sv suffix keeps the trailing NULs; a plain literal would be measured up to its first NUL and
// the three "fifteen-bytes-x" entries would become the same value. That text is exactly 15 bytes
// long, so the entries differ only after the 15th byte.
const std::string_view oddValues[] = {
    " 7", "!", "7", "0", "+3", "abc", "-0", "00", "", " ", "1e-50", "2d3", "1,5", "1,7",
    "16777216", "16777217", "1e39", "-1e39", "[", "_", "Banana", "apple", "APPLE",
    "\xD0\x96", "\xE0", "\xC0", "shared-prefix-long-a", "SHARED-PREFIX-LONG-A",
    "shared-prefix-long-b", "shared-prefix-lon", "fifteen-bytes-x", "fifteen-bytes-x\0"sv,
    "fifteen-bytes-x\0\0"sv, "a-long-shared-prefix-of-two-chunks-and-more-1",
    "A-LONG-SHARED-PREFIX-OF-TWO-CHUNKS-AND-MORE-1", "a-long-shared-prefix-of-two-chunks-and-more-2",
    "a-long-shared-prefix-of-two-chunks-and-more-", "15-Agosto-2005", "December 25, 2005",
    "01-01-99", "01-01-05", "9:5", "09:05:00", " 9:05", "10:00",
};

// Produces field values shaped for a column: numbers, dates, times, text, or a digit. Each value
// advances the one random engine, so adding or removing a draw changes the values that follow it.
class Generator {
public:
    explicit Generator(std::uint32_t seed) : g(seed) {}

    std::string value(int column)
    {
        // One value in five ignores the column's kind, so typed keys also meet text they cannot
        // read as their type.
        if (pick(5) == 0)
            return std::string(oddValues[pick(std::size(oddValues))]);
        // Column 4 holds just 0 to 3 apart from the odd values, which gives long runs of ties for
        // later keys and for stability to settle.
        switch (column) {
        case 0: return number();
        case 1: return date();
        case 2: return time();
        case 3: return text();
        default: return std::to_string(pick(4));
        }
    }
    // Gives 0 to n - 1. n must not be zero, as the remainder would be undefined.
    std::size_t pick(std::size_t n) { return static_cast<std::size_t>(g() % n); }

private:
    // The length is drawn from 0 to maxCount, so the result can be empty and callers produce
    // unfinished forms such as "12." or "7e-".
    std::string digits(std::size_t maxCount)
    {
        std::string s;
        for (std::size_t n = pick(maxCount + 1); n > 0; --n)
            s += char('0' + pick(10));
        return s;
    }
    // Builds a lead, an integer from 0 to 39, and optional fraction, exponent and trailing letter.
    // The draws " ", 7, ",", "25", "e", "-" and "3" give " 7,25e-3".
    std::string number()
    {
        static const char* const leads[] = {"", "", "", " ", "-", "+", "\t"};
        static const char* const letters[] = {"e", "E", "d", "D"};
        std::string s = leads[pick(std::size(leads))] + std::to_string(pick(40));
        if (pick(3) == 0)
            s += (pick(2) ? "." : ",") + digits(3);
        if (pick(6) == 0)
            s += letters[pick(4)] + std::string(pick(2) ? "-" : "") + digits(2);
        if (pick(8) == 0)
            s += "x";
        return s;
    }
    std::string date()
    {
        static const char* const months[] = {"gen", "Jan", "FEB", "mag", "May", "Agosto",
                                             "December", "dic", "ott", "Oct", "ma"};
        static const char* const separators[] = {"-", "/", " ", ", ", "."};
        static const char* const years[] = {"99", "5", "05", "2005", "1999", "2000", "-1", ""};
        const std::string sep = separators[pick(std::size(separators))];
        // Days run from 0 to 31 and numeric months from 1 to 13, so impossible dates occur beside
        // real ones.
        const std::string day = std::to_string(pick(32));
        const std::string month = pick(3) == 0 ? std::string(months[pick(std::size(months))])
                                               : std::to_string(1 + pick(13));
        const std::string year = years[pick(std::size(years))];
        // The shapes are day-month-year, month-day-year, month-year and day-month. Each date type
        // therefore also meets strings written in another type's order.
        switch (pick(4)) {
        case 0: return day + sep + month + sep + year;
        case 1: return month + sep + day + sep + year;
        case 2: return month + sep + year;
        default: return (pick(2) ? " " : "") + day + sep + month;
        }
    }
    std::string time()
    {
        // Hours are 0 to 24, but one in ten is drawn from 0 to 99998. Minutes go up to 60, so
        // values just past the usual limits occur too.
        std::string s = (pick(6) == 0 ? " " : "") + std::to_string(pick(pick(10) == 0 ? 99999 : 25));
        s += ":" + std::to_string(pick(61));
        if (pick(2))
            s += (pick(5) == 0 ? "." : ":") + digits(2);
        return s;
    }
    std::string text()
    {
        // In the entries starting with 14 digits, the two-byte letter after them fills bytes 15
        // and 16 and so lies across a chunk boundary. The last entry ends in a lead byte with
        // nothing after it.
        static const char* const words[] = {"apple", "Apple", "banana", "Cherry", "cherry pie",
                                            "long-common-prefix-", "LONG-COMMON-PREFIX-", "z",
                                            "\xD0\x96\xD0\xB6", "~tilde", "^caret",
                                            // Letters that fold across lead bytes, also where a
                                            // letter straddles the sort's 15-byte chunks.
                                            "Ёлка", "ёлка", "елка", "Яблоко", "яблоко", "Рыба", "РЫБА",
                                            "Éclair", "éclair", "ΣΟΦΙΑ", "σοφια", "12345678901234Жук",
                                            "12345678901234жук", "12345678901234Жук\xD0"};
        std::string s = words[pick(std::size(words))];
        if (pick(2))
            s += digits(2);
        // The NUL is built as a string of length one, because a literal starting with a NUL would
        // add nothing.
        if (pick(20) == 0)
            s += std::string(1, '\0') + "nul";
        return s;
    }

    std::mt19937 g;
};

} // namespace

// Qt Test runs initTestCase first, then each test once per row of the slot with the same name and
// the _data suffix. Two of those slots just forward to another test's rows, so changing the rows
// there changes both tests.
class TestSortKey : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void compareRecords_data();
    void compareRecords();
    void matchesStableSort_data();
    void matchesStableSort();
    void inconsistentNumericMix_data();
    void inconsistentNumericMix();
    void zerosAmongNumbers_data();
    void zerosAmongNumbers();
    void recordAccessorAndSmallTables();
    void sameOnSeveralThreads_data();
    void sameOnSeveralThreads();
    void inSortedOrderMeansNoMove_data() { matchesStableSort_data(); }
    void inSortedOrderMeansNoMove();
    void inSortedOrderOnThreads_data() { sameOnSeveralThreads_data(); }
    void inSortedOrderOnThreads();
    void outOfMemoryOnThreadsThrows_data();
    void outOfMemoryOnThreadsThrows();

private:
    // Filled once by initTestCase and only read afterwards; tests that need another order work on
    // copies.
    std::vector<Record> table;
};

void TestSortKey::initTestCase()
{
    // Five typed columns; one row in ten is short, so keys also meet absent
    // fields, which read as empty.
    Generator gen(20240611);
    for (int r = 0; r < 3000; ++r) {
        // A short row has 0 to 4 fields, so it can even be empty; the others have five.
        const std::size_t count = gen.pick(10) == 0 ? gen.pick(5) : 5;
        std::vector<std::string> fields;
        for (std::size_t c = 0; c < count; ++c)
            fields.push_back(gen.value(static_cast<int>(c)));
        table.emplace_back(fields);
    }
}

// The expected sign is for a against b. Cases are picked so that a wrong rule gives another sign.
void TestSortKey::compareRecords_data()
{
    QTest::addColumn<QList<QByteArray>>("a");
    QTest::addColumn<QList<QByteArray>>("b");
    QTest::addColumn<SortKeys>("descriptor");
    QTest::addColumn<int>("expected");
    using L = QList<QByteArray>;

    QTest::newRow("first key decides") << L{"b", "1"} << L{"a", "2"} << keys({{0, General}}) << 1;
    QTest::newRow("second key breaks a tie")
        << L{"x", "10"} << L{"X", "9"} << keys({{0, General}, {1, Numeric}}) << 1;
    QTest::newRow("third key breaks a tie")
        << L{"1", "1", "b"} << L{"1", "1", "a"} << keys({{0, Numeric}, {1, General}, {2, General}}) << 1;
    // The first key ties and the third would give -1, so a result of 0 shows that nothing after
    // the unused key is looked at.
    QTest::newRow("unused second key stops")
        << L{"x", "1", "1"} << L{"x", "2", "2"} << keys({{0, General}, {-1, General}, {2, General}}) << 0;
    QTest::newRow("no keys: equal") << L{"a"} << L{"b"} << SortKeys{} << 0;
    QTest::newRow("reversed negates") << L{"a", "1"} << L{"b", "0"} << keys({{0, General}, {1, Numeric}}, true) << 1;
    QTest::newRow("reversed applies to later keys")
        << L{"a", "1"} << L{"A", "2"} << keys({{0, General}, {1, Numeric}}, true) << 1;
    QTest::newRow("reversed keeps equal") << L{"a"} << L{"A"} << keys({{0, General}}, true) << 0;
    // The general key ties regardless of case, then the case-sensitive one decides: 'a' (0x61) is
    // above 'A' (0x41).
    QTest::newRow("same column twice")
        << L{"abc"} << L{"ABC"} << keys({{0, General}, {0, CaseSensitive}}) << 1;
    QTest::newRow("absent field reads empty") << L{"x"} << L{"x", "y"} << keys({{1, General}}) << -1;
    QTest::newRow("absent numeric falls back to text") << L{} << L{"0", "5"} << keys({{1, Numeric}}) << -1;
    // Case tells the types apart here: ignoring it, "apple" comes before "Banana", while by bytes
    // 'B' comes before 'a'.
    QTest::newRow("type 0 compares as general") << L{"apple"} << L{"Banana"} << keys({{0, 0}}) << -1;
    // Read day first this is 1 February against 2 January, so it is later. The next row reads the
    // same strings month first, 2 January against 1 February, and the sign flips.
    QTest::newRow("date D-M-Y") << L{"01-02-2005"} << L{"02-01-2005"} << keys({{0, DateDMY}}) << 1;
    QTest::newRow("date M-D-Y") << L{"01-02-2005"} << L{"02-01-2005"} << keys({{0, DateMDY}}) << -1;
    // The year has to outweigh the month: 12 is above 1, yet 2004 comes first.
    QTest::newRow("date M-Y") << L{"12-2004"} << L{"01-2005"} << keys({{0, DateMY}}) << -1;
    // As text "10:00" would come before "9:59:59" because '1' is below '9'; only reading the hours
    // as numbers gives 1.
    QTest::newRow("time") << L{"10:00"} << L{"9:59:59"} << keys({{0, TimeHMS}}) << 1;
}

void TestSortKey::compareRecords()
{
    QFETCH(QList<QByteArray>, a);
    QFETCH(QList<QByteArray>, b);
    QFETCH(SortKeys, descriptor);
    QFETCH(int, expected);
    // The leading :: is needed, since inside this class the bare name finds the test slot and not
    // the function under test.
    QCOMPARE(sign(::compareRecords(record(a), record(b), descriptor)), expected);
    // Swapping the records must negate the sign, and a tie must stay a tie.
    QCOMPARE(sign(::compareRecords(record(b), record(a), descriptor)), -expected);
}

void TestSortKey::matchesStableSort_data()
{
    QTest::addColumn<SortKeys>("descriptor");
    // Every type on every column, both directions: columns hold values meant
    // for other types too, and an absent column 7 makes all fields empty.
    for (int column : {0, 1, 2, 3, 4, 7})
        for (int type = 0; type <= 8; ++type)
            for (bool reversed : {false, true}) {
                // Six columns, nine types and two directions give 108 rows.
                const SortKeys d = keys({{column, type}}, reversed);
                QTest::newRow(qPrintable(QStringLiteral("one key ") + describe(d))) << d;
            }
    // Two and three keys, repeated columns, an unused key in the middle.
    std::mt19937 g(77);
    // The fixed seed gives the same 60 descriptors on each run, so a failing row can be run again
    // by name.
    for (int i = 0; i < 60; ++i) {
        SortKeys d;
        const int count = 2 + int(g() % 2);
        for (int k = 0; k < count; ++k) {
            d.column[k] = static_cast<short>(g() % 5);
            d.type[k] = static_cast<short>(1 + g() % 7);
        }
        // Applies to i = 9, 19 and so on up to 59. The unused second slot ends the key list, so
        // even a third key that was filled in must have no effect.
        if (i % 10 == 9)
            d.column[1] = -1;
        d.reversed = static_cast<short>(g() % 2);
        QTest::newRow(qPrintable(QStringLiteral("keys #%1 ").arg(i) + describe(d))) << d;
    }
}

void TestSortKey::matchesStableSort()
{
    QFETCH(SortKeys, descriptor);
    const std::vector<std::uint32_t> order = sortedOrder(table, descriptor);
    // Checked ahead of the order itself, so lost or repeated rows are reported as such and not as
    // a wrong order.
    QVERIFY(isPermutation(order, table.size()));
    QCOMPARE(order, referenceOrder(table, descriptor));
}

void TestSortKey::inconsistentNumericMix_data()
{
    QTest::addColumn<SortKeys>("descriptor");
    QTest::newRow("numeric") << keys({{0, Numeric}});
    QTest::newRow("numeric reversed") << keys({{0, Numeric}}, true);
    QTest::newRow("numeric then general") << keys({{0, Numeric}, {1, General}});
    QTest::newRow("general then numeric") << keys({{1, General}, {0, Numeric}}, true);
}

void TestSortKey::inconsistentNumericMix()
{
    QFETCH(SortKeys, descriptor);
    // The fixture really is no consistent order: " 7" < "!" < "7" as text,
    // yet " 7" = "7" as numbers.
    QVERIFY(compareNumeric(" 7", "!") < 0);
    QVERIFY(compareNumeric("!", "7") < 0);
    QCOMPARE(compareNumeric(" 7", "7"), 0);

    static const char* const mix[] = {" 7", "!", "7", "0", "+3", "abc", "3", " 3", "-0",
                                      "00", "#", "", "7.0", "+7", "x7", "1e-50", "0.0", "-3"};
    // 18 values and 3 second fields allow at most 54 different rows, so 2000 rows are full of ties
    // as well as contradictions.
    std::mt19937 g(5);
    std::vector<Record> rows;
    for (int i = 0; i < 2000; ++i)
        rows.push_back(Record(std::vector<std::string>{mix[g() % std::size(mix)],
                                                       std::to_string(g() % 3)}));
    const std::vector<std::uint32_t> order = sortedOrder(rows, descriptor);
    QVERIFY(isPermutation(order, rows.size()));
    // Where the comparison contradicts itself there is no single correct order, so being sorted is
    // not enough: the result must be the very one the stable sort arrives at.
    QCOMPARE(order, referenceOrder(rows, descriptor));
}

void TestSortKey::zerosAmongNumbers_data()
{
    // Values that read as zero compare with numbers as text. Where that puts
    // every zero between the same numbers, the order is consistent; where
    // not, it is not. Both kinds must give the plain stable sort's order.
    QTest::addColumn<QByteArrayList>("values");
    QTest::addColumn<SortKeys>("descriptor");
    const QByteArrayList consistent[] = {
        {"", "5", "-3", "12.5", "5.0", "0.5", "5e0"},
        {"0", "0.00", "-0", "-12", "-1.5", "3", "0.25", "7", "7.0", "1e1", "00"},
        {"n/a", "abc", "ABC", "x", "-4", "10", "2.5", ""},
        {"", "0", "abc", "-0"},
    };
    // Each list holds a cycle. In the first, "+5" is below "0" as text because '+' is below '0',
    // "0" is below "1", and 1 is below +5 as a number. In the last, "10" is below "1e-50" and that
    // below "2.5" as text, yet 2.5 is below 10.
    const QByteArrayList inconsistent[] = {
        {"+5", "0", "5", "1"},
        {" 3", "0", "1", "2"},
        {"!", "7", " 7", "3"},
        {"10", "1e-50", "2.5"}, // 1e-50 is a zero as a float
    };
    // The numeric key stands first, second and between others, so zeros are also met inside groups
    // of rows that tied on an earlier key.
    const SortKeys descriptors[] = {
        keys({{0, Numeric}}),
        keys({{0, Numeric}}, true),
        keys({{0, Numeric}, {1, General}}),
        keys({{1, General}, {0, Numeric}}, true),
        keys({{2, DateDMY}, {0, Numeric}, {1, CaseSensitive}}),
    };
    int i = 0;
    for (const QByteArrayList& v : consistent)
        for (const SortKeys& d : descriptors)
            QTest::newRow(qPrintable(QStringLiteral("consistent #%1 ").arg(i++) + describe(d))) << v << d;
    // Numbering can restart because the word in front already keeps the row names different.
    i = 0;
    for (const QByteArrayList& v : inconsistent)
        for (const SortKeys& d : descriptors)
            QTest::newRow(qPrintable(QStringLiteral("inconsistent #%1 ").arg(i++) + describe(d))) << v << d;
}

void TestSortKey::zerosAmongNumbers()
{
    QFETCH(QByteArrayList, values);
    QFETCH(SortKeys, descriptor);
    // Enough rows for several threads to share them.
    static const char* const letters[] = {"a", "B", "b", "c"};
    static const char* const dates[] = {"1-2-2001", "15-1-2001", "1-2-1999", "x"};
    std::mt19937 g(11);
    std::vector<Record> rows;
    for (int r = 0; r < 100000; ++r) {
        const QByteArray& v = values[int(g() % unsigned(values.size()))];
        rows.push_back(Record(std::vector<std::string>{v.toStdString(), letters[g() % 4], dates[g() % 4]}));
    }
    const std::vector<std::uint32_t> reference = referenceOrder(rows, descriptor);
    for (unsigned threads : {1u, 3u}) {
        // The count goes back to 0 before the comparison, because QCOMPARE returns from the
        // function on failure and later tests would otherwise run with this test's setting.
        setSortThreads(threads);
        const std::vector<std::uint32_t> order = sortedOrder(rows, descriptor);
        setSortThreads(0);
        QCOMPARE(order, reference);
    }
}

void TestSortKey::recordAccessorAndSmallTables()
{
    const SortKeys d = keys({{0, Numeric}, {3, General}}, true);
    // The explicit return type matters: without it the lambda would return a copy of the record on
    // each call.
    const auto viaAccessor =
        sortedOrder(table.size(), [this](std::size_t i) -> const Record& { return table[i]; }, d);
    QCOMPARE(viaAccessor, sortedOrder(table, d));

    QVERIFY(sortedOrder(std::vector<Record>{}, d).empty());
    const std::vector<Record> one{Record(std::vector<std::string>{"5"})};
    QCOMPARE(sortedOrder(one, d), std::vector<std::uint32_t>{0});
    // Without keys the present order stays.
    QCOMPARE(sortedOrder(std::vector<Record>(3), SortKeys{}), (std::vector<std::uint32_t>{0, 1, 2}));
}

// These rows also drive inSortedOrderOnThreads, which skips the three that contain a numeric key.
void TestSortKey::sameOnSeveralThreads_data()
{
    QTest::addColumn<SortKeys>("descriptor");
    QTest::newRow("one text key") << keys({{3, General}});
    QTest::newRow("one text key reversed") << keys({{3, General}}, true);
    QTest::newRow("case-sensitive, dates as text") << keys({{1, CaseSensitive}});
    QTest::newRow("numbers, zeros among them") << keys({{0, Numeric}});
    QTest::newRow("small numbers") << keys({{4, Numeric}}, true);
    QTest::newRow("dates") << keys({{1, DateDMY}}, true);
    QTest::newRow("times") << keys({{2, TimeHMS}});
    QTest::newRow("three keys") << keys({{4, General}, {1, DateDMY}, {0, Numeric}});
    QTest::newRow("date then text") << keys({{1, DateMY}, {3, General}}, true);
}

void TestSortKey::sameOnSeveralThreads()
{
    // Large enough for every thread to get a share.
    QFETCH(SortKeys, descriptor);
    static std::vector<Record> big;
    // Static, so the 150000 rows are built for the first descriptor and reused for the others.
    // They must not be modified here.
    if (big.empty()) {
        Generator gen(99);
        for (int r = 0; r < 150000; ++r) {
            std::vector<std::string> fields;
            for (int c = 0; c < 5; ++c)
                fields.push_back(gen.value(c));
            big.emplace_back(fields);
        }
    }
    // Computed once per descriptor; each thread count is held to the same result, so the number of
    // threads may not show in the order of ties.
    const std::vector<std::uint32_t> reference = referenceOrder(big, descriptor);
    for (unsigned threads : {1u, 3u, 8u}) {
        setSortThreads(threads);
        const std::vector<std::uint32_t> order = sortedOrder(big, descriptor);
        setSortThreads(0);
        QCOMPARE(order, reference);
    }
}

namespace {
// Every key's comparison is a consistent order (all but the numeric one).
bool consistentKeys(const SortKeys& d)
{
    // A type below General or above TimeHMS also counts as not consistent, although compareRecords
    // accepts such types.
    for (int k = 0; k < d.leadingKeys(); ++k)
        if (d.type[k] < General || d.type[k] > TimeHMS || d.type[k] == Numeric)
            return false;
    return true;
}

// order[i] names the old row that moves to place i: {2, 0, 1} turns a, b, c into c, a, b. Rows are
// copied, so the source stays usable.
std::vector<Record> reordered(const std::vector<Record>& rows, const std::vector<std::uint32_t>& order)
{
    std::vector<Record> out;
    for (const std::uint32_t i : order)
        out.push_back(rows[i]);
    return out;
}

bool inOrder(const std::vector<Record>& rows, const SortKeys& d)
{
    return inSortedOrder(rows.size(), [&rows](std::size_t i) -> const Record& { return rows[i]; }, d);
}

// The first row p (from `from` on) that orders strictly before the next:
// swapped, the two are out of order. -1 when every row ties with the next.
int firstStrictPair(const std::vector<Record>& rows, const SortKeys& d, std::size_t from)
{
    // Written as p + 1 < size because size - 1 would wrap round for an empty table. Ties are
    // passed over, since swapping equal rows leaves the table in order.
    for (std::size_t p = from; p + 1 < rows.size(); ++p)
        if (compareRecords(rows[p], rows[p + 1], d) < 0)
            return int(p);
    return -1;
}
} // namespace

void TestSortKey::inSortedOrderMeansNoMove()
{
    // Yes only where the sort would move nothing; sorted rows (consistent
    // keys) always get a yes, and one swapped pair of unequal rows a no.
    QFETCH(SortKeys, descriptor);
    const std::vector<std::uint32_t> identity = [&] {
        std::vector<std::uint32_t> v(table.size());
        std::iota(v.begin(), v.end(), 0u);
        return v;
    }();
    // Checked in one direction only: a yes must mean that sorting moves nothing, while a no is
    // allowed to be overcautious.
    if (inOrder(table, descriptor))
        QCOMPARE(referenceOrder(table, descriptor), identity);
    std::vector<Record> sorted = reordered(table, referenceOrder(table, descriptor));
    if (!consistentKeys(descriptor)) {
        // For these keys the answer must be no even for rows the stable sort has just arranged, so
        // a caller goes on to sort them.
        QVERIFY(!inOrder(sorted, descriptor));
        return;
    }
    QVERIFY(inOrder(sorted, descriptor));
    QCOMPARE(referenceOrder(sorted, descriptor), identity);
    // Tries a pair near the start and one among the last 40 rows, so a check that stops early
    // would be noticed.
    for (const std::size_t from : {std::size_t(0), sorted.size() - 40}) {
        const int p = firstStrictPair(sorted, descriptor, from);
        // Happens when the remaining rows tie, as with the absent column 7 where each field reads
        // as empty; there is then no pair whose swap matters.
        if (p < 0)
            continue;
        // A fresh copy for each position, so only one pair is out of order at a time.
        std::vector<Record> swapped = sorted;
        std::swap(swapped[std::size_t(p)], swapped[std::size_t(p) + 1]);
        QVERIFY(!inOrder(swapped, descriptor));
    }
}

void TestSortKey::inSortedOrderOnThreads()
{
    // A pair out of order in the last share is found with every count of
    // threads, and sorted rows pass on every count.
    QFETCH(SortKeys, descriptor);
    if (!consistentKeys(descriptor))
        return;
    std::vector<Record> big;
    Generator gen(99);
    for (int r = 0; r < 150000; ++r) {
        std::vector<std::string> fields;
        for (int c = 0; c < 5; ++c)
            fields.push_back(gen.value(c));
        big.emplace_back(fields);
    }
    // Searching from row 150000 * 3 / 4 + 100 = 112600 puts the pair beyond 112500, where the last
    // of four equal shares begins, and beyond 100000 for three.
    const std::vector<Record> sorted = reordered(big, referenceOrder(big, descriptor));
    // Past three quarters: in the last share of 3 or 4 threads.
    const int p = firstStrictPair(sorted, descriptor, sorted.size() * 3 / 4 + 100);
    // Without a pair p would be -1 and the casts below would turn it into a huge index.
    QVERIFY(p >= 0);
    std::vector<Record> swapped = sorted;
    std::swap(swapped[std::size_t(p)], swapped[std::size_t(p) + 1]);
    for (unsigned threads : {1u, 3u, 8u}) {
        setSortThreads(threads);
        // Both answers are stored first, so the thread count is back at 0 before a QVERIFY can
        // leave the function.
        const bool sortedPasses = inOrder(sorted, descriptor);
        const bool swappedPasses = inOrder(swapped, descriptor);
        setSortThreads(0);
        QVERIFY(sortedPasses);
        QVERIFY(!swappedPasses);
    }
}

void TestSortKey::outOfMemoryOnThreadsThrows_data()
{
    QTest::addColumn<SortKeys>("descriptor");
    QTest::newRow("one text key") << keys({{3, General}});
    QTest::newRow("three typed keys") << keys({{4, General}, {1, DateDMY}, {2, TimeHMS}}, true);
    QTest::newRow("numbers, zeros among them") << keys({{0, Numeric}});
}

void TestSortKey::outOfMemoryOnThreadsThrows()
{
    // Memory running out at any allocation of a sort on two threads gives
    // std::bad_alloc on the caller (the table then keeps its order), never a
    // crash; with enough memory the order is the plain one.
    QFETCH(SortKeys, descriptor);
    Generator gen(41);
    std::vector<Record> rows;
    for (int r = 0; r < 70000; ++r) {
        std::vector<std::string> fields;
        for (int c = 0; c < 5; ++c)
            fields.push_back(gen.value(c));
        rows.emplace_back(fields);
    }
    // Made before the limit is switched on, so only the sort under test can run out of memory.
    const std::vector<std::uint32_t> reference = referenceOrder(rows, descriptor);
    setSortThreads(2);
    // Each round lets one more allocation through than the last: 0 fails the first, 1 the second,
    // and so on until a sort completes. The failure thus walks through the sort's allocation
    // points.
    for (long allowed = 0;; ++allowed) {
        // The budget is set before the switch, otherwise an allocation could be counted against
        // what the previous round left.
        allocationsLeft = allowed;
        limited = true;
        try {
            const std::vector<std::uint32_t> order = sortedOrder(rows, descriptor);
            // Switched off at once, because the comparison and its reporting may allocate too.
            limited = false;
            setSortThreads(0);
            QCOMPARE(order, reference);
            break;
        } catch (const std::bad_alloc&) {
            // The limit must also be lifted on this path before anything else allocates.
            limited = false;
        }
        // Bounds the loop: a sort that keeps running out of memory whatever it is allowed ends as
        // a failure and not as an endless test.
        QVERIFY(allowed < 10000);
    }
    setSortThreads(0);
}

// Generates main without an application object; nothing here needs an event loop. The moc include
// after it is required because the Q_OBJECT class is defined in a source file.
QTEST_APPLESS_MAIN(TestSortKey)
#include "tst_core_sortkey.moc"
