// Typed field comparison, the number/date/time readers and the containment
// test, including their independence from the process locale.

#include "sort/Compare.h"

#include <QtTest>

#include <charconv>
#include <clocale>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>

namespace {

// The view borrows the array's buffer and takes its length from size(), so NUL bytes inside the
// data count like others. The array must outlive the view and stay unchanged meanwhile.
std::string_view sv(const QByteArray& b)
{
    return std::string_view(b.constData(), static_cast<std::size_t>(b.size()));
}

// Reduces a comparison result to -1, 0 or 1, so the expected column states an order and not a
// magnitude. For 7 it computes 1 - 0, for -7 it computes 0 - 1.
int sign(int v)
{
    return (v > 0) - (v < 0);
}

// Bit-exact: the readers must give precisely the converted value, and
// QCOMPARE on floating point would accept near misses.
template <typename T>
bool sameBits(T a, T b)
{
    // Comparing the object bytes tells -0.0 from 0.0, which the == operator calls equal. The
    // negative zero row of the number reader depends on this.
    return std::memcmp(&a, &b, sizeof a) == 0;
}

} // namespace

// Checks the comparison functions from the outside in: the typed entry point first, then the
// readers its numeric, date and time orders build on, then text search and folding. Qt Test runs a
// slot once for each row of the slot with the same name plus _data. Several slots share their name
// with the free function they test, so calls inside the class need a leading :: to reach that
// function.
class TestCompare : public QObject {
    Q_OBJECT

private slots:
    void compareFieldValues_data();
    void compareFieldValues();
    void parseLeadingNumber_data();
    void parseLeadingNumber();
    void plainDecimalsRoundCorrectly();
    void numericKeyRoundsThroughDouble();
    void parseLeadingInt_data();
    void parseLeadingInt();
    void parseDateFields_data();
    void parseDateFields();
    void parseTimeFields_data();
    void parseTimeFields();
    void containsText_data();
    void containsText();
    void isWholeWordAt_data();
    void isWholeWordAt();
    void ignoresProcessLocale();
    void utf8FoldFollowsUnicode();
    void generalFoldsLetters_data();
    void generalFoldsLetters();
};

// The type is stored as a plain int because codes without an enumerator, such as 42, must be
// accepted too. The expected column gives the sign for a against b; the test derives the opposite
// order itself.
void TestCompare::compareFieldValues_data()
{
    QTest::addColumn<QByteArray>("a");
    QTest::addColumn<QByteArray>("b");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("expected");

    // Text
    QTest::newRow("general: apple before Banana") << QByteArray("apple") << QByteArray("Banana") << int(General) << -1;
    QTest::newRow("exact: Banana before apple") << QByteArray("Banana") << QByteArray("apple") << int(CaseSensitive) << -1;
    QTest::newRow("general: case ignored") << QByteArray("ABC") << QByteArray("abc") << int(General) << 0;
    QTest::newRow("exact: upper before lower") << QByteArray("ABC") << QByteArray("abc") << int(CaseSensitive) << -1;
    // This pair shows that folding goes to lower case: '[' is 0x5B, after 'A' (0x41) but before
    // 'a' (0x61). The exact comparison of the same two texts therefore gives the opposite sign.
    QTest::newRow("general: [ before letters") << QByteArray("[x") << QByteArray("Ab") << int(General) << -1;
    QTest::newRow("exact: [ after upper case") << QByteArray("[x") << QByteArray("Ab") << int(CaseSensitive) << 1;
    // The underscore is 0x5F, just below 'a' (0x61) and above 'A' (0x41), so folding to upper case
    // would turn this result round.
    QTest::newRow("general: _ before letters") << QByteArray("_") << QByteArray("A") << int(General) << -1;
    // Bytes have to be compared as unsigned values. As a signed char 0xD0 would be negative and
    // would sort before every ASCII character.
    QTest::newRow("general: byte above 0x7F after ASCII") << QByteArray("\xD0\x96") << QByteArray("zzz") << int(General) << 1;
    QTest::newRow("exact: byte above 0x7F after ASCII") << QByteArray("\xD0\x96") << QByteArray("~") << int(CaseSensitive) << 1;
    // Lone bytes are no UTF-8 letters: compared as bytes.
    QTest::newRow("general: lone high bytes not folded") << QByteArray("\xC0") << QByteArray("\xE0") << int(General) << -1;
    QTest::newRow("general: prefix first") << QByteArray("ab") << QByteArray("abc") << int(General) << -1;
    QTest::newRow("general: empty first") << QByteArray("") << QByteArray("a") << int(General) << -1;
    QTest::newRow("exact: empty equals empty") << QByteArray("") << QByteArray("") << int(CaseSensitive) << 0;
    // Explicit lengths are needed here, since a QByteArray made from the bare literal would stop
    // at the NUL. The second text is then one byte longer, and the prefix rule puts the shorter
    // one first.
    QTest::newRow("general: NUL byte is a byte") << QByteArray("a", 1) << QByteArray("a\0", 2) << int(General) << -1;
    QTest::newRow("code 0 compares as general") << QByteArray("apple") << QByteArray("Banana") << 0 << -1;
    QTest::newRow("code 8 compares as general") << QByteArray("apple") << QByteArray("Banana") << int(NoSort) << -1;
    // A code that names no known type falls back to the folding comparison. A case-sensitive
    // fallback would give -1 here.
    QTest::newRow("code 42 compares as general") << QByteArray("ABC") << QByteArray("abc") << 42 << 0;

    // Numbers
    QTest::newRow("num: 10 after 9") << QByteArray("10") << QByteArray("9") << int(Numeric) << 1;
    QTest::newRow("num: negative before positive") << QByteArray("-2.5") << QByteArray("1") << int(Numeric) << -1;
    // "abc" reads as 0, and a zero on either side sends the pair to the text comparison, where '5'
    // (0x35) comes before 'a' (0x61).
    QTest::newRow("num: text fallback, 5 before abc") << QByteArray("5") << QByteArray("abc") << int(Numeric) << -1;
    // By value 3 is above 0, but the zero on the right makes the texts decide: '+' is 0x2B and '0'
    // is 0x30, so "+3" comes first.
    QTest::newRow("num: text fallback, +3 before 0") << QByteArray("+3") << QByteArray("0") << int(Numeric) << -1;
    // By value -0 > -1; a zero on either side compares the texts.
    QTest::newRow("num: text fallback, -0 before -1") << QByteArray("-0") << QByteArray("-1") << int(Numeric) << -1;
    QTest::newRow("num: fallback compares folded text") << QByteArray("X") << QByteArray("x") << int(Numeric) << 0;
    QTest::newRow("num: leading space same value") << QByteArray(" 7") << QByteArray("7") << int(Numeric) << 0;
    QTest::newRow("num: white space skipped") << QByteArray("\t\n\v\f\r 8") << QByteArray("8") << int(Numeric) << 0;
    // Both texts stop at the comma and read as 1. Two equal values that are not zero stay equal;
    // the differing tails are not used to break the tie.
    QTest::newRow("num: decimal comma stops") << QByteArray("1,5") << QByteArray("1,7") << int(Numeric) << 0;
    // The letter d works as an exponent mark just as e does, so 2d3 is 2 times 10 to the power 3.
    QTest::newRow("num: 2d3 is 2000") << QByteArray("2d3") << QByteArray("2000") << int(Numeric) << 0;
    QTest::newRow("num: 2D3 is 2000") << QByteArray("2D3") << QByteArray("1999") << int(Numeric) << 1;
    QTest::newRow("num: e with sign") << QByteArray("5e-1") << QByteArray("0.5") << int(Numeric) << 0;
    QTest::newRow("num: trailing text ignored") << QByteArray("12abc") << QByteArray("12") << int(Numeric) << 0;
    // Numbers are compared as floats, which hold 24 significant bits. 16777217 needs 25 and rounds
    // to 16777216, so the pair ties; 16777218 in the next row is the following float.
    QTest::newRow("num: 2^24 equals 2^24+1") << QByteArray("16777216") << QByteArray("16777217") << int(Numeric) << 0;
    QTest::newRow("num: 2^24 before 2^24+2") << QByteArray("16777216") << QByteArray("16777218") << int(Numeric) << -1;
    // 1e-50 is not zero as a double but is as a float: text decides.
    QTest::newRow("num: float underflow falls back") << QByteArray("1e-50") << QByteArray("0.5") << int(Numeric) << 1;
    // Both values lie above the largest float, about 3.4e38, and become infinity. They must
    // compare as equal, which a result taken from their difference would not give, as infinity
    // minus infinity is NaN.
    QTest::newRow("num: float overflow equal") << QByteArray("1e39") << QByteArray("2e39") << int(Numeric) << 0;
    QTest::newRow("num: thirty digits") << QByteArray("123456789012345678901234567890") << QByteArray("1.2345679e29") << int(Numeric) << 0;

    // Dates
    QTest::newRow("dmy: year decides first") << QByteArray("31-12-1999") << QByteArray("01-01-2000") << int(DateDMY) << -1;
    QTest::newRow("dmy: month name equals number") << QByteArray("15-mar-2005") << QByteArray("15-03-2005") << int(DateDMY) << 0;
    QTest::newRow("dmy: Agosto from the first table") << QByteArray("15-Agosto-2005") << QByteArray("15-08-2005") << int(DateDMY) << 0;
    QTest::newRow("dmy: Gen and Jan same month") << QByteArray("1 Gen 2005") << QByteArray("1 JAN 2005") << int(DateDMY) << 0;
    // Two-digit years are compared as they stand, with no century added: 99 is above 5 here, and
    // 99 is below 2005 in the next row.
    QTest::newRow("dmy: two-digit year 99 after 05") << QByteArray("01-01-99") << QByteArray("01-01-05") << int(DateDMY) << 1;
    QTest::newRow("dmy: two-digit year before four") << QByteArray("01-01-99") << QByteArray("01-01-2005") << int(DateDMY) << -1;
    // The same two texts appear for both day orders. Read day first, the months are 6 and 5, so
    // the first date is later; read month first, they are 5 and 6, so it is earlier.
    QTest::newRow("dmy: month before day") << QByteArray("05-06-2005") << QByteArray("06-05-2005") << int(DateDMY) << 1;
    QTest::newRow("mdy: month before day") << QByteArray("05-06-2005") << QByteArray("06-05-2005") << int(DateMDY) << -1;
    QTest::newRow("mdy: December 25, 2005") << QByteArray("December 25, 2005") << QByteArray("12/25/2005") << int(DateMDY) << 0;
    QTest::newRow("my: 12-2004 before 01-2005") << QByteArray("12-2004") << QByteArray("01-2005") << int(DateMY) << -1;
    // With equal month and year the remaining field still decides, and it does so as a number: 9
    // is below 10, although as text "9" would come after "10".
    QTest::newRow("my: third field last") << QByteArray("03-2005-9") << QByteArray("03-2005-10") << int(DateMY) << -1;
    // An empty text reads as 0, 0, 0, which lies before the first of January of year 1. Empty
    // cells thus sort to the front.
    QTest::newRow("date: empty before any") << QByteArray("") << QByteArray("01-01-0001") << int(DateDMY) << -1;
    // One character is skipped after the month's digits, so the second '-' is left over as the
    // sign of the year. The year reads as -44 and sorts before 0.
    QTest::newRow("date: negative year") << QByteArray("1-1--44") << QByteArray("1-1-0") << int(DateDMY) << -1;

    // Times
    QTest::newRow("time: 9:5 equals 09:05:00") << QByteArray("9:5") << QByteArray("09:05:00") << int(TimeHMS) << 0;
    QTest::newRow("time: 10:00 after 9:59:59") << QByteArray("10:00") << QByteArray("9:59:59") << int(TimeHMS) << 1;
    QTest::newRow("time: seconds decide") << QByteArray("1:02:03") << QByteArray("1:02:04") << int(TimeHMS) << -1;
    // The leading space counts as the separator after an empty hour, so " 9:05" reads as 0, 9, 5,
    // the same three fields as "0:09:05".
    QTest::newRow("time: leading space shifts fields") << QByteArray(" 9:05") << QByteArray("0:09:05") << int(TimeHMS) << 0;
    QTest::newRow("time: empty before any") << QByteArray("") << QByteArray("0:00:01") << int(TimeHMS) << -1;
}

void TestCompare::compareFieldValues()
{
    QFETCH(QByteArray, a);
    QFETCH(QByteArray, b);
    QFETCH(int, type);
    QFETCH(int, expected);
    // The leading :: picks the free function; without it the name would find this slot, which
    // takes no arguments. Wrapping the result in sign() keeps the test independent of the
    // magnitude returned.
    QCOMPARE(sign(::compareFieldValues(sv(a), sv(b), type)), expected);
    // Every comparison is antisymmetric, the numeric fallback included.
    QCOMPARE(sign(::compareFieldValues(sv(b), sv(a), type)), -expected);
}

// The reader is expected to take the longest number at the start of the text and ignore the rest,
// giving 0 when there is none. It reports no errors: too large becomes infinity and too small
// becomes zero.
void TestCompare::parseLeadingNumber_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<double>("expected");
    const double inf = std::numeric_limits<double>::infinity();

    QTest::newRow("integer") << QByteArray("42") << 42.0;
    // Space and tab are skipped, the sign is taken, 4.25 is scaled by 10 to the power 2, and the x
    // ends the number: -425.
    QTest::newRow("spaces, sign, exponent, tail") << QByteArray(" \t-4.25e+2x") << -425.0;
    QTest::newRow("decimal comma") << QByteArray("1,5") << 1.0;
    QTest::newRow("d exponent") << QByteArray("2d3") << 2000.0;
    QTest::newRow("D exponent negative") << QByteArray("2D-1") << 0.2;
    QTest::newRow("fraction only") << QByteArray("+.5") << 0.5;
    QTest::newRow("point after digits") << QByteArray("5.") << 5.0;
    // An exponent letter counts only when digits follow it. Otherwise the number ends before the
    // letter, and the value read so far stands.
    QTest::newRow("exponent letter without digits") << QByteArray("1e") << 1.0;
    QTest::newRow("exponent sign without digits") << QByteArray("3d+") << 3.0;
    QTest::newRow("lone point") << QByteArray(".") << 0.0;
    QTest::newRow("sign only") << QByteArray("-") << 0.0;
    QTest::newRow("space before sign digits") << QByteArray("- 5") << 0.0;
    QTest::newRow("no number") << QByteArray("abc") << 0.0;
    QTest::newRow("empty") << QByteArray("") << 0.0;
    // The zero is read and the x ends the number, so the result is 0 and not 16.
    QTest::newRow("hex is not a form") << QByteArray("0x10") << 0.0;
    QTest::newRow("inf is not a form") << QByteArray("inf") << 0.0;
    QTest::newRow("overflow") << QByteArray("1e400") << inf;
    QTest::newRow("negative overflow") << QByteArray("-1d400") << -inf;
    QTest::newRow("underflow") << QByteArray("1e-400") << 0.0;
    // The exponent is far beyond what an int can hold. It must still act as a huge positive
    // exponent and not wrap round to some small or negative one.
    QTest::newRow("huge exponent digits") << QByteArray("1e99999999999999999999") << inf;
    // The digits alone stand for 1e-30, and the exponent brings them back to 1. Decimal places and
    // exponent must therefore be combined before a range is judged.
    QTest::newRow("many zeros then exponent") << QByteArray("0.000000000000000000000000000001e30") << 1.0;
    // 2^53+1 lies halfway between the doubles 2^53 and 2^53+2. Ties go to the neighbour with the
    // even mantissa, which is 2^53.
    QTest::newRow("2^53+1 rounds to even") << QByteArray("9007199254740993") << 9007199254740992.0;
    // The text is the exact decimal expansion of the double nearest to 0.1, so reading it must
    // give back precisely that double.
    QTest::newRow("long mantissa rounds correctly")
        << QByteArray("0.1000000000000000055511151231257827021181583404541015625") << 0.1;
    QTest::newRow("negative zero keeps its sign") << QByteArray("-0.00") << -0.0;
    // Ten to the power 22 is the largest power of ten that a double holds exactly. The next row
    // has 23 decimals and so lies just past the point where one division by an exact power gives
    // the right rounding.
    QTest::newRow("22 decimals") << QByteArray("0.0000000000000000000001") << 1e-22;
    QTest::newRow("23 decimals") << QByteArray("0.00000000000000000000001") << 1e-23;
    QTest::newRow("decimals then exponent") << QByteArray("12.5e1") << 125.0;
    // This value is above the signed 64-bit limit of 9223372036854775807 but below 2^64, so
    // gathering the digits in a signed integer would overflow.
    QTest::newRow("20 digits") << QByteArray("12345678901234567890") << 12345678901234567890.0;
    QTest::newRow("800 digits") << (QByteArray("1") + QByteArray(799, '0')) << inf;
    // The 1 stands at decimal place 801, worth 1e-801, and the exponent 802 lifts it to 10. Digits
    // may not be cut off at some fixed length without keeping count of their places.
    QTest::newRow("801 digits after point") << (QByteArray("0.") + QByteArray(800, '0') + "1e802") << 10.0;
}

void TestCompare::parseLeadingNumber()
{
    QFETCH(QByteArray, text);
    QFETCH(double, expected);
    const double v = ::parseLeadingNumber(sv(text));
    // Seventeen significant digits are enough to tell any two different doubles apart, so the
    // failure message shows even a difference in the last bit.
    QVERIFY2(sameBits(v, expected), qPrintable(QString::number(v, 'g', 17)));
}

void TestCompare::plainDecimalsRoundCorrectly()
{
    // Signed decimals of up to 19 digits, as a table holds them, against the
    // standard library's correctly rounded reading of the same text.
    std::mt19937_64 g(3);
    for (int i = 0; i < 200000; ++i) {
        std::string text = g() % 4 == 0 ? "-" : "";
        const int digits = 1 + int(g() % 19);
        // The point index runs from 0 to digits, and both ends mean no point. For three digits, 1
        // gives d.dd, 2 gives dd.d, while 0 and 3 give ddd; the text thus neither starts nor ends
        // with a point.
        const int point = int(g() % unsigned(digits + 1));
        for (int d = 0; d < digits; ++d) {
            if (d == point && d > 0)
                text += '.';
            text += char('0' + g() % 10);
        }
        double expected = 0;
        // from_chars is a fit reference because it rounds correctly and ignores the locale. It
        // accepts a leading minus but no plus, which is why the generated texts carry only a
        // minus.
        std::from_chars(text.data(), text.data() + text.size(), expected);
        const double v = ::parseLeadingNumber(text);
        if (!sameBits(v, expected))
            QFAIL(qPrintable(QString::fromStdString(text) + QStringLiteral(" read as ") + QString::number(v, 'g', 17)));
    }
}

// The key is built in two roundings, text to double and double to float. Ordering by this key is
// what makes large neighbouring integers compare as equal.
void TestCompare::numericKeyRoundsThroughDouble()
{
    // The float is the double value rounded again: 16777217.0000000001 is
    // first 16777217 (a float tie), which goes to even, not up.
    QVERIFY(sameBits(numericKey("16777217.0000000001"), 16777216.0f));
    QVERIFY(sameBits(numericKey("16777217"), 16777216.0f));
    // 16777219 lies halfway between the floats 16777218 and 16777220. This tie goes up, to the
    // even mantissa, while 16777217 goes down for the same reason.
    QVERIFY(sameBits(numericKey("16777219"), 16777220.0f));
    QVERIFY(sameBits(numericKey("0.1"), 0.1f));
    QVERIFY(sameBits(numericKey("-1.5d0"), -1.5f));
    QVERIFY(std::isinf(numericKey("3.5e38")));
    // 1e-46 is less than half of the smallest float above zero, about 1.4e-45, so the second
    // rounding gives 0 although the double was not zero.
    QCOMPARE(numericKey("1e-46"), 0.0f);
}

void TestCompare::parseLeadingInt_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("expected");
    QTest::newRow("digits") << QByteArray("2005") << 2005;
    QTest::newRow("spaces and sign") << QByteArray(" \t-17x") << -17;
    QTest::newRow("plus") << QByteArray("+5") << 5;
    QTest::newRow("no digits") << QByteArray("abc") << 0;
    QTest::newRow("decimal stops") << QByteArray("3.9") << 3;
    QTest::newRow("largest") << QByteArray("2147483647") << 2147483647;
    // The value is written as a subtraction because 2147483648 does not fit an int, so negating
    // that literal would give a wider type than the column holds.
    QTest::newRow("smallest") << QByteArray("-2147483648") << int(-2147483647 - 1);
    // Too many digits clamp to the largest int. Wrapping round would give an arbitrary value and
    // break the order of dates with absurd fields.
    QTest::newRow("overflow saturates") << QByteArray("99999999999999999999999") << 2147483647;
    QTest::newRow("underflow saturates") << QByteArray("-2147483649") << int(-2147483647 - 1);
}

void TestCompare::parseLeadingInt()
{
    QFETCH(QByteArray, text);
    QFETCH(int, expected);
    QCOMPARE(::parseLeadingInt(sv(text)), expected);
}

// The three results stand in the order of the text, not as day, month and year. Which one is which
// depends on the comparison type, so the same reader serves all date orders.
void TestCompare::parseDateFields_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("second");
    QTest::addColumn<int>("third");
    QTest::newRow("25-12-2005") << QByteArray("25-12-2005") << 25 << 12 << 2005;
    QTest::newRow("25 dec 2005") << QByteArray("25 dec 2005") << 25 << 12 << 2005;
    // After 25 one character, the comma, is skipped. The third field then starts at a space, which
    // the integer reader passes over before it reads 2005.
    QTest::newRow("December 25, 2005") << QByteArray("December 25, 2005") << 12 << 25 << 2005;
    QTest::newRow("03/2005") << QByteArray("03/2005") << 3 << 2005 << 0;
    QTest::newRow("empty") << QByteArray("") << 0 << 0 << 0;
    QTest::newRow("15-Agosto-2005") << QByteArray("15-Agosto-2005") << 15 << 8 << 2005;
    QTest::newRow("first table: mag, dic") << QByteArray("MAG-dic-1") << 5 << 12 << 1;
    QTest::newRow("second table: may, oct") << QByteArray("May/Oct/2") << 5 << 10 << 2;
    // Month names are looked up in the first two fields only, so a name in the third place reads
    // as 0.
    QTest::newRow("no month in third field") << QByteArray("2005-12-dec") << 2005 << 12 << 0;
    // Neither field finds a number or a month, so each gives 0 and moves on by one character: past
    // the m, then past the a. The third field starts at the space and reads 3.
    QTest::newRow("two letters are no month") << QByteArray("ma 3") << 0 << 0 << 3;
    QTest::newRow("not validated") << QByteArray("0-13-99") << 0 << 13 << 99;
    // A sign is read by the integer but is no digit: only one character is
    // skipped after it, so the digits are read again by the next field.
    QTest::newRow("sign rereads digits") << QByteArray("-5-3-2000") << -5 << 5 << 3;
    // The first field reads 7 across the space, but the position moves by one character only, past
    // the space. The second field then reads 7 again, and the third reads 8.
    QTest::newRow("space rereads digits") << QByteArray(" 7.8.9") << 7 << 7 << 8;
    // The value is clamped, yet its digits are passed over in full; otherwise the fields after it
    // would start in the middle of the number.
    QTest::newRow("huge day saturates") << QByteArray("99999999999-1-1") << 2147483647 << 1 << 1;
}

void TestCompare::parseDateFields()
{
    QFETCH(QByteArray, text);
    QFETCH(int, first);
    QFETCH(int, second);
    QFETCH(int, third);
    const DateFields d = ::parseDateFields(sv(text));
    QCOMPARE(d.first, first);
    QCOMPARE(d.second, second);
    QCOMPARE(d.third, third);
}

void TestCompare::parseTimeFields_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("hours");
    QTest::addColumn<int>("minutes");
    QTest::addColumn<int>("seconds");
    QTest::newRow("12:30:15") << QByteArray("12:30:15") << 12 << 30 << 15;
    QTest::newRow("9:05") << QByteArray("9:05") << 9 << 5 << 0;
    QTest::newRow("leading space") << QByteArray(" 9:05") << 0 << 9 << 5;
    QTest::newRow("empty") << QByteArray("") << 0 << 0 << 0;
    // A time field takes at most four digits, here 1234. The 5 is skipped as the separator, the
    // minutes find a colon and give 0, and the seconds read 10.
    QTest::newRow("fifth digit is the separator") << QByteArray("12345:10") << 1234 << 0 << 10;
    // Unlike dates, times know no sign. The minus ends an empty hour field as a separator, so 1
    // and 30 move to minutes and seconds.
    QTest::newRow("no sign") << QByteArray("-1:30") << 0 << 1 << 30;
    QTest::newRow("not validated") << QByteArray("25:75:99") << 25 << 75 << 99;
    QTest::newRow("no AM/PM") << QByteArray("10:00 PM") << 10 << 0 << 0;
    QTest::newRow("fourth part ignored") << QByteArray("1.2.3.4") << 1 << 2 << 3;
}

void TestCompare::parseTimeFields()
{
    QFETCH(QByteArray, text);
    QFETCH(int, hours);
    QFETCH(int, minutes);
    QFETCH(int, seconds);
    const TimeFields t = ::parseTimeFields(sv(text));
    QCOMPARE(t.hours, hours);
    QCOMPARE(t.minutes, minutes);
    QCOMPARE(t.seconds, seconds);
}

void TestCompare::containsText_data()
{
    QTest::addColumn<QByteArray>("field");
    QTest::addColumn<QByteArray>("pattern");
    QTest::addColumn<bool>("caseSensitive");
    QTest::addColumn<bool>("wholeWord");
    QTest::addColumn<bool>("expected");
    QTest::newRow("folded finds ABC in xabcx") << QByteArray("xabcx") << QByteArray("ABC") << false << false << true;
    QTest::newRow("exact misses ABC in xabcx") << QByteArray("xabcx") << QByteArray("ABC") << true << false << false;
    QTest::newRow("exact finds abc") << QByteArray("xabcx") << QByteArray("abc") << true << false << true;
    // UTF-8 zhe: lower D0 B6, upper D0 96.
    QTest::newRow("Cyrillic case folded") << QByteArray("\xD0\xB6") << QByteArray("\xD0\x96") << false << false << true;
    QTest::newRow("Cyrillic exact") << QByteArray("\xD0\xB6") << QByteArray("\xD0\x96") << true << false << false;
    // Capital and small letters from р onwards differ in their first UTF-8 byte as well: Р is D0
    // A0 and р is D1 80. Folding must therefore work on whole characters, not on single bytes.
    QTest::newRow("Cyrillic folded, other lead byte") << QByteArray("закрыт") << QByteArray("ЗАКРЫТ") << false << false << true;
    QTest::newRow("Cyrillic whole word goes on") << QByteArray("незакрыт закрыт") << QByteArray("ЗАКРЫТ") << false << true << true;
    QTest::newRow("Yo folds to yo") << QByteArray("ёжик") << QByteArray("ЁЖ") << false << false << true;
    QTest::newRow("Yo is not Ye") << QByteArray("ежик") << QByteArray("ЁЖ") << false << false << false;
    QTest::newRow("pattern longer than field") << QByteArray("ab") << QByteArray("abc") << false << false << false;
    QTest::newRow("empty pattern matches") << QByteArray("abc") << QByteArray("") << false << false << true;
    QTest::newRow("empty pattern, empty field") << QByteArray("") << QByteArray("") << true << true << true;
    // The empty pattern sits before the 'a', a word character, so it is not a whole word there. In
    // the row above nothing surrounds it, and it matches.
    QTest::newRow("empty pattern before a word") << QByteArray("abc") << QByteArray("") << false << true << false;
    QTest::newRow("word: the cat sat") << QByteArray("the cat sat") << QByteArray("cat") << false << true << true;
    QTest::newRow("word: folded CAT.") << QByteArray("a CAT.") << QByteArray("cat") << false << true << true;
    QTest::newRow("word: underscore separates") << QByteArray("cat_x") << QByteArray("cat") << false << true << true;
    QTest::newRow("word: inside concat") << QByteArray("concat") << QByteArray("cat") << false << true << false;
    QTest::newRow("word: digit joins") << QByteArray("cat9") << QByteArray("cat") << false << true << false;
    // An occurrence inside a word is passed over, as replace does.
    QTest::newRow("word: goes on past category") << QByteArray("category cat") << QByteArray("cat") << false << true << true;
    QTest::newRow("word: goes on, none whole") << QByteArray("category concat") << QByteArray("cat") << false << true << false;
    // The first two occurrences touch each other and neither is whole; the third one is. After a
    // rejected occurrence the search has to go on until the text ends.
    QTest::newRow("word: overlapping occurrences") << QByteArray("aa a") << QByteArray("a") << false << true << true;
    QTest::newRow("word: high byte after") << QByteArray("cat\xD0\x96") << QByteArray("cat") << false << true << false;
    // The literal is split in two because a hex escape takes every hex digit that follows, and the
    // 'c' and 'a' of "cat" are such digits.
    QTest::newRow("word: high byte before") << QByteArray("\xD0\x96" "cat") << QByteArray("cat") << false << true << false;
    QTest::newRow("not word: concat matches") << QByteArray("concat") << QByteArray("cat") << false << false << true;
}

void TestCompare::containsText()
{
    QFETCH(QByteArray, field);
    QFETCH(QByteArray, pattern);
    QFETCH(bool, caseSensitive);
    QFETCH(bool, wholeWord);
    QFETCH(bool, expected);
    QCOMPARE(::containsText(sv(field), sv(pattern), caseSensitive, wholeWord), expected);
}

// Start and length count bytes, not characters. In the row with the high byte before the word, the
// start is 2 because the one letter in front takes two bytes.
void TestCompare::isWholeWordAt_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("length");
    QTest::addColumn<bool>("expected");
    QTest::newRow("whole text") << QByteArray("cat") << 0 << 3 << true;
    QTest::newRow("between spaces") << QByteArray("a cat b") << 2 << 3 << true;
    QTest::newRow("at end after punctuation") << QByteArray("x-cat") << 2 << 3 << true;
    QTest::newRow("letter before") << QByteArray("xcat") << 1 << 3 << false;
    QTest::newRow("letter after") << QByteArray("cats") << 0 << 3 << false;
    QTest::newRow("high byte after") << QByteArray("cat\xD0\x96") << 0 << 3 << false;
    QTest::newRow("high byte before") << QByteArray("\xD0\x96" "cat") << 2 << 3 << false;
    QTest::newRow("underscore both sides") << QByteArray("_cat_") << 1 << 3 << true;
}

void TestCompare::isWholeWordAt()
{
    QFETCH(QByteArray, text);
    QFETCH(int, start);
    QFETCH(int, length);
    QFETCH(bool, expected);
    QCOMPARE(::isWholeWordAt(sv(text), std::size_t(start), std::size_t(length)), expected);
}

// The process locale is global state, so this test changes it for the whole program while it runs
// and has to put it back whichever way it ends.
void TestCompare::ignoresProcessLocale()
{
    // A locale with a decimal comma would change what the C library reads;
    // the readers here must not follow it.
    const char* candidates[] = {"de_DE.UTF-8", "de_DE.utf8", "de_DE", "fr_FR.UTF-8",
                                "ru_RU.UTF-8", "ru_RU.CP1251", "tr_TR.UTF-8"};
    const char* chosen = nullptr;
    // QVERIFY, QCOMPARE and QSKIP leave the function early, so the reset is tied to a destructor.
    // It returns to "C", the locale in which a C++ program starts.
    struct Restore {
        ~Restore() { std::setlocale(LC_ALL, "C"); }
    } restore;
    // setlocale gives null for a locale that is not installed, and && then skips the decimal point
    // check. The loop stops at the first locale that really uses a comma, leaving it active for
    // the checks below.
    for (const char* name : candidates)
        if (std::setlocale(LC_ALL, name) && std::strcmp(std::localeconv()->decimal_point, ",") == 0) {
            chosen = name;
            break;
        }
    if (!chosen)
        QSKIP("no locale with a decimal comma is installed");

    QVERIFY(sameBits(::parseLeadingNumber("1.5"), 1.5));
    QVERIFY(sameBits(::parseLeadingNumber("1,5"), 1.0));
    QCOMPARE(::compareNumeric("1,5", "1,7"), 0);
    QCOMPARE(::compareNumeric("1.5", "1.7"), -1);
    // In some single-byte locales 0xA0 counts as white space, and the reader would then find the
    // 5. The literal is split because 5 would otherwise join the hex escape.
    QCOMPARE(::parseLeadingInt("\xA0" "5"), 0); // no-break space is no white space
    // Turkish dotted/dotless i must not enter the ASCII folding.
    QVERIFY(::containsText("FIX", "fix", false, false));
    QCOMPARE(::compareGeneral("i", "I"), 0);
    // In Latin-1 these bytes are the capital and small A with grave, which a locale-driven folding
    // could make equal. As lone bytes they must keep their byte order.
    QCOMPARE(::compareGeneral("\xC0", "\xE0"), -1);
}

void TestCompare::utf8FoldFollowsUnicode()
{
    // Every two-byte letter of the folded blocks against Unicode's simple
    // case folding, where the folded form is again two bytes.
    const CaseFold& fold = CaseFold::utf8();
    // The range lies in the two-byte part of UTF-8, which ends at U+07FF, and each code point fits
    // one char16_t, so no surrogate pairs occur.
    for (char16_t c = 0x80; c < 0x500; ++c) {
        // Characters from U+0180 to U+036F lie outside the folded blocks and are expected to come
        // back unchanged, even where Unicode has a folding for them.
        const bool folded = c < 0x180 || c >= 0x370;
        const QString s(QChar{c});
        const QByteArray utf8 = s.toUtf8();
        const char16_t unicode = QChar::toCaseFolded(c);
        // A folding that leaves the two-byte range is not applied: long s, U+017F, would fold to
        // the one-byte 's' and so stays itself. The micro sign U+00B5 folds to U+03BC, which is
        // fine.
        const char16_t expected = folded && unicode >= 0x80 && unicode < 0x800 ? unicode : c;
        const QByteArray mine = QByteArray::fromStdString(fold.folded(sv(utf8)));
        QVERIFY2(mine == QString(QChar{expected}).toUtf8(), qPrintable(QString::number(c, 16)));
    }
}

void TestCompare::generalFoldsLetters_data()
{
    QTest::addColumn<QByteArray>("a");
    QTest::addColumn<QByteArray>("b");
    QTest::addColumn<int>("expected");
    QTest::newRow("Cyrillic upper and lower") << QByteArray("ЗАКРЫТ") << QByteArray("закрыт") << 0;
    QTest::newRow("Cyrillic mixed, lead bytes differ") << QByteArray("РыбА") << QByteArray("рЫБа") << 0;
    QTest::newRow("Yo and yo") << QByteArray("Ёж") << QByteArray("ёж") << 0;
    QTest::newRow("Yo after Ye") << QByteArray("Ёж") << QByteArray("еж") << 1;
    // Folded, "Б" is U+0431 after "а" U+0430; as bytes it is D0 91 < D0 B0.
    QTest::newRow("a before Be") << QByteArray("а") << QByteArray("Б") << -1;
    // Unfolded, Я is D0 AF and sorts before а, D0 B0. Folded it becomes я, U+044F, and comes after
    // U+0430.
    QTest::newRow("Ya after a") << QByteArray("Я") << QByteArray("а") << 1;
    QTest::newRow("Latin-1 letters") << QByteArray("ÀÉÎÕÜ") << QByteArray("àéîõü") << 0;
    QTest::newRow("Latin Extended-A") << QByteArray("ŁÓDŹ") << QByteArray("łódź") << 0;
    // The capital sigma and the final small sigma both fold to the ordinary small sigma, so the
    // word matches although its last letters differ in form.
    QTest::newRow("Greek final sigma") << QByteArray("ΟΔΟΣ") << QByteArray("οδος") << 0;
    // Folding keeps one character for one character. The sharp s stays a two-byte letter starting
    // with 0xC3, which is above the 's' it is compared with.
    QTest::newRow("sharp s is no ss") << QByteArray("Straße") << QByteArray("STRASSE") << 1;
    QTest::newRow("ASCII and Cyrillic mixed") << QByteArray("abcЖ1") << QByteArray("ABCж1") << 0;
    QTest::newRow("folded prefix first") << QByteArray("ЖУК") << QByteArray("жуки") << -1;
    QTest::newRow("lone lead before a letter") << QByteArray("\xD0") << QByteArray("\xD0\x90") << -1;
    // A lead byte followed by ASCII is no letter, so its bytes are compared as they are: after the
    // shared D0, 'x' is 0x78 and lies below the letter's second byte.
    QTest::newRow("lead and ASCII against a letter") << QByteArray("\xD0x") << QByteArray("\xD0\x90") << -1;
    QTest::newRow("three-byte characters as bytes") << QByteArray("€") << QByteArray("₽") << -1;
}

// A new row must suit the last check too: when the texts are unequal, a may not contain b. A pair
// such as "abc" and "ab" would compare as 1 and still be found.
void TestCompare::generalFoldsLetters()
{
    QFETCH(QByteArray, a);
    QFETCH(QByteArray, b);
    QFETCH(int, expected);
    QCOMPARE(::compareGeneral(sv(a), sv(b)), expected);
    // No sign() is used here, so compareGeneral is held to exactly -1, 0 and 1 in both directions.
    QCOMPARE(::compareGeneral(sv(b), sv(a)), -expected);
    // Equal texts contain each other.
    QCOMPARE(::containsText(sv(a), sv(b), false, false), expected == 0);
}

// Supplies a main without creating an application object, which these plain function tests do not
// need. The moc output is included after it because a class with Q_OBJECT is defined in this
// source file itself.
QTEST_APPLESS_MAIN(TestCompare)
#include "tst_core_compare.moc"
