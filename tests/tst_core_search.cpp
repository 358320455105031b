// The pure search logic: the field tests of find and the filter, the
// occurrence search and field rebuilding of replace, the report's
// conditions, selection ranges and the sorted search.

#include "search/FieldReplace.h"
#include "search/ReportQuery.h"
#include "search/RowRanges.h"
#include "search/SortedSearch.h"
#include "search/TextMatch.h"
#include "sort/Compare.h"

#include <QtTest>

#include <algorithm>
#include <deque>
#include <random>
#include <string>
#include <vector>

namespace {

// The view points into b without copying, so it holds only while the array lives and stays
// unmodified. Passing the size rather than relying on the terminator keeps embedded NUL bytes.
std::string_view sv(const QByteArray& b)
{
    return std::string_view(b.constData(), std::size_t(b.size()));
}

// Copies the bytes, so the result outlives the viewed text. The tests compare in QByteArray
// because QCOMPARE can print both sides when they differ.
QByteArray qb(std::string_view s)
{
    return QByteArray(s.data(), qsizetype(s.size()));
}

// Answers the confirmations from a script and records what each one showed.
struct ScriptedAnswers {
    // Taken from the front, one for each question. Answers left at the end mean fewer questions
    // were asked than the script expected; replaceAnswers checks for that.
    std::deque<int> answers;
    QStringList shown; // field with the marked part in [brackets]

    // The returned callable captures this, so the script object must stay in place and outlive
    // each replace run that uses it.
    ReplaceQuestion question()
    {
        return [this](std::string_view field, std::size_t offset, std::size_t length) {
            std::string s(field);
            // The closing bracket goes in first, because inserting the opening one would shift
            // everything behind it. For "aaaaa" with offset 4 and length 1, "]" goes in at 5 and
            // "[" at 4, giving "aaaa[a]".
            s.insert(offset + length, "]");
            s.insert(offset, "[");
            shown << QString::fromStdString(s);
            // An unexpected extra question is answered with cancel, which ends the run instead of
            // popping from an empty deque. The question has already been added to shown, so a
            // comparison with the expected list still reveals it.
            if (answers.empty())
                return int(AnswerCancel);
            const int a = answers.front();
            answers.pop_front();
            return a;
        };
    }
};

} // namespace

// Data-driven tests: Qt Test calls each slot ending in _data first and then runs the slot of the
// same name once per row, which reads its row by column name with QFETCH. A column's name and type
// must therefore match in both. The rows hold QByteArray and QString values, which sv and qb or
// toStdString turn into the byte strings the search functions work on. Replace questions are
// answered by ScriptedAnswers. No state is kept between the tests.
class TestSearchCore : public QObject {
    Q_OBJECT

private slots:
    void fieldTests_data();
    void fieldTests();
    void findInFieldWholeWordGoesOn_data();
    void findInFieldWholeWordGoesOn();
    void foldedSearchAgreesWithFoldedTexts_data();
    void foldedSearchAgreesWithFoldedTexts();
    void replaceAnswers_data();
    void replaceAnswers();
    void replaceAllKeepsAnswerForLaterFields();
    void replaceManyOccurrencesInOneField();
    void lineBreaksBecomeSpaces();
    void conditions_data();
    void conditions();
    void joinsLeftToRight_data();
    void joinsLeftToRight();
    void complementRanges_data();
    void complementRanges();
    void sortedSearch_data();
    void sortedSearch();
};

// The three flags stand in the order MatchOptions takes them. With anywhere false the field has to
// begin with the text; with it true any position will do.
void TestSearchCore::fieldTests_data()
{
    QTest::addColumn<QByteArray>("field");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("caseSensitive");
    QTest::addColumn<bool>("anywhere");
    QTest::addColumn<bool>("wholeWord");
    QTest::addColumn<bool>("passes");

    QTest::newRow("begins: ab in abc") << QByteArray("abc") << QByteArray("ab") << false << false << false << true;
    QTest::newRow("begins: ab not in cab") << QByteArray("cab") << QByteArray("ab") << false << false << false << false;
    QTest::newRow("anywhere: ab in cab") << QByteArray("cab") << QByteArray("ab") << false << true << false << true;
    QTest::newRow("begins folded: ABC in abc") << QByteArray("abcd") << QByteArray("ABC") << false << false << false << true;
    QTest::newRow("begins exact: ABC not in abc") << QByteArray("abcd") << QByteArray("ABC") << true << false << false << false;
    QTest::newRow("anywhere folded") << QByteArray("xabcx") << QByteArray("ABC") << false << true << false << true;
    QTest::newRow("anywhere exact") << QByteArray("xabcx") << QByteArray("ABC") << true << true << false << false;
    QTest::newRow("Cyrillic case folded")
        << QByteArray("жук") << QByteArray("Жук") << false << false << false << true;
    QTest::newRow("Cyrillic exact") << QByteArray("жук") << QByteArray("Жук") << true << false << false << false;
    // Folding has to work on characters, not single bytes: Р is D0 A0 while р is D1 80, so upper
    // and lower case differ even in the lead byte. A search that looked only for the pattern's own
    // lead bytes would miss this field.
    QTest::newRow("Cyrillic anywhere, other lead byte")
        << QByteArray("статус: закрыт") << QByteArray("ЗАКРЫТ") << false << true << false << true;
    // The first occurrence follows the letter е and is rejected; the search has to go on to the
    // second one, after the space.
    QTest::newRow("Cyrillic whole word goes on")
        << QByteArray("незакрыт, закрыт") << QByteArray("Закрыт") << false << true << true << true;
    QTest::newRow("Cyrillic whole word, none")
        << QByteArray("незакрыт") << QByteArray("Закрыт") << false << true << true << false;
    QTest::newRow("Yo folds to yo") << QByteArray("ёлка") << QByteArray("ЁЛ") << false << false << false << true;
    QTest::newRow("Yo is not Ye") << QByteArray("елка") << QByteArray("ЁЛ") << false << false << false << false;
    // The field ends in the final sigma ς and the text in the capital Σ, so both must fold to the
    // same character for this row to pass.
    QTest::newRow("Greek sigmas") << QByteArray("λόγος") << QByteArray("ΓΟΣ") << false << true << false << true;
    QTest::newRow("Latin-1 anywhere") << QByteArray("x café") << QByteArray("CAFÉ") << false << true << false << true;
    QTest::newRow("Cyrillic same case") << QByteArray("жук") << QByteArray("жу") << false << false << false << true;
    QTest::newRow("whole word: the cat") << QByteArray("the cat") << QByteArray("cat") << false << true << true << true;
    QTest::newRow("whole word: concat") << QByteArray("concat") << QByteArray("cat") << false << true << true << false;
    QTest::newRow("whole word: category cat") << QByteArray("category cat") << QByteArray("cat") << false << true << true << true;
    QTest::newRow("whole word: category concat") << QByteArray("category concat") << QByteArray("cat") << false << true << true << false;
    // Without anywhere the whole-word flag has no effect: "category" passes for "cat" although the
    // word continues.
    QTest::newRow("whole word only with anywhere") << QByteArray("category") << QByteArray("cat") << false << false << true << true;
    QTest::newRow("text longer than field") << QByteArray("ab") << QByteArray("abc") << false << false << false << false;
    // An empty text matches at offset 0. As a whole word it still needs no word character beside
    // it, so "x" fails in the next row, while the empty field after that has no neighbours and
    // passes.
    QTest::newRow("empty text begins every field") << QByteArray("x") << QByteArray() << false << false << false << true;
    QTest::newRow("empty text, whole word, word start") << QByteArray("x") << QByteArray() << false << true << true << false;
    QTest::newRow("empty text, whole word, empty field") << QByteArray() << QByteArray() << false << true << true << true;
}

void TestSearchCore::fieldTests()
{
    QFETCH(QByteArray, field);
    QFETCH(QByteArray, text);
    QFETCH(bool, caseSensitive);
    QFETCH(bool, anywhere);
    QFETCH(bool, wholeWord);
    QFETCH(bool, passes);
    QCOMPARE(fieldPasses(sv(field), sv(text), MatchOptions{caseSensitive, anywhere, wholeWord}), passes);
}

void TestSearchCore::findInFieldWholeWordGoesOn_data()
{
    // Both start and offset count bytes, not characters. No match is written as -1, which is what
    // the test's cast to int yields for it.
    QTest::addColumn<QByteArray>("field");
    QTest::addColumn<QByteArray>("search");
    QTest::addColumn<int>("start");
    QTest::addColumn<bool>("wholeWord");
    QTest::addColumn<int>("offset");

    // In "concat cat" the occurrence at 3 follows the letter n, so the whole-word search moves on
    // to 7. Without the flag the answer is 3.
    QTest::newRow("first occurrence inside a word") << QByteArray("concat cat") << QByteArray("cat") << 0 << true << 7;
    QTest::newRow("no whole word at all") << QByteArray("concat catx") << QByteArray("cat") << 0 << true << -1;
    QTest::newRow("without whole word") << QByteArray("concat cat") << QByteArray("cat") << 0 << false << 3;
    // The byte before start is part of the field and counts.
    QTest::newRow("character before start counts") << QByteArray("xcat cat") << QByteArray("cat") << 1 << true << 5;
    // Start 4 lies beyond the three bytes of "cat". The answer has to be no match, not an
    // out-of-range access.
    QTest::newRow("start past the field") << QByteArray("cat") << QByteArray("cat") << 4 << false << -1;
    QTest::newRow("folded") << QByteArray("a CAT") << QByteArray("cat") << 0 << true << 2;
    // "закрытый" is eight letters of two bytes each, and the space makes 17. The occurrence at 0
    // is rejected because ы follows it.
    QTest::newRow("Cyrillic folded, whole word") << QByteArray("закрытый ЗАКРЫТ") << QByteArray("закрыт") << 0 << true << 17;
}

void TestSearchCore::findInFieldWholeWordGoesOn()
{
    QFETCH(QByteArray, field);
    // The searches here are all folded; the literal false passed below is the case-sensitivity
    // argument, so only start and wholeWord vary by row.
    QFETCH(QByteArray, search);
    QFETCH(int, start);
    QFETCH(bool, wholeWord);
    QFETCH(int, offset);
    QCOMPARE(int(findInField(sv(field), sv(search), std::size_t(start), false, wholeWord)), offset);
}

void TestSearchCore::foldedSearchAgreesWithFoldedTexts_data()
{
    QTest::addColumn<bool>("utf8");
    QTest::newRow("UTF-8") << true;
    // A code page folding C0-DF onto E0-FF and A8 onto B8, as windows-1251 does.
    QTest::newRow("single-byte") << false;
}

void TestSearchCore::foldedSearchAgreesWithFoldedTexts()
{
    // Oracle: the quick comparison, search and prefix test answer what plain
    // byte operations on the folded texts answer, for random texts of ASCII
    // letters, two-byte letters of either case, lone lead and continuation
    // bytes and three-byte characters.
    QFETCH(bool, utf8);
    // Builds the single-byte folding table: 'A' (65) becomes 97, C0 becomes E0, DF becomes FF, A8
    // becomes B8, and the remaining bytes map to themselves. The counter is an int because an
    // unsigned char would wrap at 255 and the loop would not end.
    std::array<unsigned char, 256> lower{};
    for (int b = 0; b < 256; ++b)
        lower[std::size_t(b)] = static_cast<unsigned char>(
            (b >= 'A' && b <= 'Z') || (b >= 0xC0 && b <= 0xDF) ? b + 32 : b == 0xA8 ? 0xB8 : b);
    // A named local, not a temporary, because fold may refer to it throughout the loop below.
    const CaseFold codePage(lower);
    const CaseFold& fold = utf8 ? CaseFold::utf8() : codePage;
    // The lone bytes can join up at random: "\xD0" followed by "\x90" forms the letter А, while
    // elsewhere each stays a broken sequence that folding must still handle in the same way on
    // both sides.
    static const char* const pieces[] = {"a", "A", "z", "Z", " ", "1", "ж", "Ж", "р", "Р", "ё", "Ё", "я", "Я",
                                         "é", "É", "ς", "Σ", "€", "\xD0", "\x90", "\xD1", "\xC0", "\xE0",
                                         "\xA8", "\xB8"};
    // The fixed seed gives the same texts on every run, so a failure can be repeated.
    std::mt19937 g(2027);
    // Draws from zero to most pieces, so empty texts occur too. Pieces are one to three bytes
    // long, which puts a text of 12 pieces at 36 bytes at the longest.
    auto text = [&](std::size_t most) {
        std::string t;
        for (std::size_t n = g() % (most + 1); n > 0; --n)
            t += pieces[g() % std::size(pieces)];
        return t;
    };
    // A comparison promises only the sign of its result, not its size, so both sides are reduced
    // to -1, 0 or 1 before they are compared.
    auto sign = [](int v) { return (v > 0) - (v < 0); };
    for (int i = 0; i < 20000; ++i) {
        // Odd rounds take two unrelated texts. Even rounds take the first half of the folded a as
        // b, so that the two share a long folded prefix and the comparison is decided late. The
        // cut is made in bytes and can split a character.
        const std::string a = text(12), b = i % 2 ? text(12) : fold.folded(a).substr(0, a.size() / 2);
        const std::string fa = fold.folded(a), fb = fold.folded(b);
        // Folding must keep the byte length. Otherwise an offset found in the folded text would
        // not be an offset in the original, and the search checks below would mean nothing.
        QCOMPARE(fa.size(), a.size());
        QCOMPARE(sign(compareGeneral(a, b, fold)), sign(fa.compare(fb)));
        // Two unrelated random texts seldom match, so every third round takes the pattern from the
        // start of b. When the round is also even, b itself comes from the folded start of a,
        // which gives the search and the prefix test real hits.
        const std::string pattern = i % 3 ? text(3) : b.substr(0, 4);
        const std::string fp = fold.folded(pattern);
        const SearchText search(pattern, false, fold);
        // Steps of three bytes make some searches start in the middle of a character. An empty
        // pattern is expected at start itself, including at the end of the text.
        for (std::size_t start = 0; start <= a.size(); start += 3)
            QCOMPARE(search.find(a, start), fp.empty() ? start : fa.find(fp, start));
        // compare clips its range at the end of fa, so a pattern longer than the text is not read
        // past the end and does not count as a prefix.
        QCOMPARE(search.isPrefixOf(a), fa.compare(0, fp.size(), fp) == 0 && fp.size() <= fa.size());
        QCOMPARE(containsText(a, pattern, false, false, fold), fa.find(fp) != std::string::npos);
    }
}

// The rows script a whole dialogue: the answers given, the outcome, the rebuilt field and the
// exact text each question showed. The shown texts prove where the search went on after each
// answer.
void TestSearchCore::replaceAnswers_data()
{
    QTest::addColumn<QByteArray>("field");
    QTest::addColumn<QByteArray>("search");
    QTest::addColumn<QByteArray>("replacement");
    QTest::addColumn<int>("flags"); // 1 case-sensitive, 2 whole word, 4 pattern
    // As the rows use them: 2 cancels, 3 replaces this occurrence, 4 skips it, 5 replaces it and
    // all later ones, 6 skips the rest of the field.
    QTest::addColumn<QList<int>>("answers");
    // 1 when something was replaced, 0 when nothing was, and -1 after a cancel, even if earlier
    // replacements changed the field.
    QTest::addColumn<int>("result");
    QTest::addColumn<QByteArray>("after"); // empty: field unchanged
    QTest::addColumn<QStringList>("shown");

    using L = QList<int>;
    // The replacement contains the search text, so the search must continue behind the inserted
    // bytes. Three occurrences become exactly "aaaaaa"; looking at inserted text again would never
    // finish.
    QTest::newRow("aaa: a -> aa, replace all")
        << QByteArray("aaa") << QByteArray("a") << QByteArray("aa") << 0 << L{5} << 1 << QByteArray("aaaaaa")
        << QStringList{"[a]aa"};
    // Questions show the field as rebuilt so far. Each replacement adds one byte, so the marks
    // stand at 0, 2 and 4 instead of 0, 1 and 2.
    QTest::newRow("aaa: a -> aa, replace each")
        << QByteArray("aaa") << QByteArray("a") << QByteArray("aa") << 0 << L{3, 3, 3} << 1
        << QByteArray("aaaaaa") << QStringList{"[a]aa", "aa[a]a", "aaaa[a]"};
    QTest::newRow("replace, skip, replace")
        << QByteArray("a a a") << QByteArray("a") << QByteArray("bb") << 0 << L{3, 4, 3} << 1
        << QByteArray("bb a bb") << QStringList{"[a] a a", "bb [a] a", "bb a [a]"};
    QTest::newRow("skip field at once") << QByteArray("a a") << QByteArray("a") << QByteArray("b") << 0 << L{6} << 0
                                        << QByteArray() << QStringList{"[a] a"};
    QTest::newRow("replace then skip field")
        << QByteArray("a a") << QByteArray("a") << QByteArray("b") << 0 << L{3, 6} << 1 << QByteArray("b a")
        << QStringList{"[a] a", "b [a]"};
    // Cancelling gives -1, yet the first replacement stays: the caller gets "b a a" and has to
    // look at changed as well as at result.
    QTest::newRow("cancel keeps earlier replacements")
        << QByteArray("a a a") << QByteArray("a") << QByteArray("b") << 0 << L{3, 2} << -1
        << QByteArray("b a a") << QStringList{"[a] a a", "b [a] a"};
    QTest::newRow("cancel at first") << QByteArray("a") << QByteArray("a") << QByteArray("b") << 0 << L{2} << -1
                                     << QByteArray() << QStringList{"[a]"};
    // A skip moves on by one byte, not by the length of the match, so the overlapping "aa" at
    // offset 1 is still offered and "aaa" becomes "aX".
    QTest::newRow("skip resumes one byte on") << QByteArray("aaa") << QByteArray("aa") << QByteArray("X") << 0
                                              << L{4, 3} << 1 << QByteArray("aX") << QStringList{"[aa]a", "a[aa]"};
    QTest::newRow("folded search, replacement as typed")
        << QByteArray("xabcx") << QByteArray("ABC") << QByteArray("Qq") << 0 << L{5} << 1 << QByteArray("xQqx")
        << QStringList{"x[abc]x"};
    QTest::newRow("case-sensitive misses") << QByteArray("abc") << QByteArray("ABC") << QByteArray("x") << 1 << L{}
                                           << 0 << QByteArray() << QStringList{};
    QTest::newRow("cat concat cat, whole word")
        << QByteArray("cat concat cat") << QByteArray("cat") << QByteArray("dog") << 2 << L{5} << 1
        << QByteArray("dog concat dog") << QStringList{"[cat] concat cat"};
    // The whole-word test looks at the field as it stands: after the first
    // replacement the second "." follows the letter b.
    QTest::newRow("whole word judged on the rebuilt field")
        << QByteArray("..") << QByteArray(".") << QByteArray("b") << 2 << L{5} << 1 << QByteArray("b.")
        << QStringList{"[.]."};
    // After the first replacement the field is "..x". The x at offset 2 now has a dot before it,
    // so it still counts as a whole word and is offered.
    QTest::newRow("whole word next to a replacement that is no word")
        << QByteArray("x.x") << QByteArray("x") << QByteArray(".") << 2 << L{3, 3} << 1 << QByteArray("...")
        << QStringList{"[x].x", "..[x]"};
    // In pattern mode ^ puts the replacement before the field, $ puts it after, and * puts it in
    // place of the whole field. The question for ^ or $ marks the first or last letter only to
    // show the position; that letter is kept.
    QTest::newRow("pattern ^") << QByteArray("abc") << QByteArray("^") << QByteArray(">") << 4 << L{3} << 1
                               << QByteArray(">abc") << QStringList{"[a]bc"};
    QTest::newRow("pattern $") << QByteArray("abc") << QByteArray("$") << QByteArray(";") << 4 << L{3} << 1
                               << QByteArray("abc;") << QStringList{"ab[c]"};
    QTest::newRow("pattern *") << QByteArray("abc") << QByteArray("*") << QByteArray("z") << 4 << L{3} << 1
                               << QByteArray("z") << QStringList{"[abc]"};
    // An empty field has no letter to mark, so the question shows an empty pair of brackets. It is
    // still asked, and the replacement becomes the whole field.
    QTest::newRow("pattern on an empty field") << QByteArray() << QByteArray("$") << QByteArray("e") << 4 << L{3}
                                               << 1 << QByteArray("e") << QStringList{"[]"};
    QTest::newRow("pattern skipped") << QByteArray("abc") << QByteArray("*") << QByteArray("z") << 4 << L{4} << 0
                                     << QByteArray() << QStringList{"[abc]"};
    QTest::newRow("pattern cancelled") << QByteArray("abc") << QByteArray("*") << QByteArray("z") << 4 << L{2} << -1
                                       << QByteArray() << QStringList{"[abc]"};
    QTest::newRow("^ is text without the pattern flag")
        << QByteArray("a^b") << QByteArray("^") << QByteArray("-") << 0 << L{5} << 1 << QByteArray("a-b")
        << QStringList{"a[^]b"};
}

void TestSearchCore::replaceAnswers()
{
    QFETCH(QByteArray, field);
    QFETCH(QByteArray, search);
    QFETCH(QByteArray, replacement);
    QFETCH(int, flags);
    QFETCH(QList<int>, answers);
    QFETCH(int, result);
    QFETCH(QByteArray, after);
    QFETCH(QStringList, shown);

    // Unpacks the flags column bit by bit: 2, for example, gives a folded whole-word search in
    // plain mode, and 4 a pattern.
    ReplaceRequest request{search.toStdString(), replacement.toStdString(), bool(flags & 1), bool(flags & 2),
                           flags & 4 ? ReplaceMode::Pattern : ReplaceMode::Plain};
    ScriptedAnswers script;
    script.answers.assign(answers.begin(), answers.end());
    // Passed by reference and updated by the run. Starting at AnswerReplace makes the first
    // occurrence ask; starting at AnswerReplaceAll would not.
    int answer = AnswerReplace;
    const FieldReplaceResult r = replaceInField(sv(field), request, answer, script.question());
    QCOMPARE(r.result, result);
    // An empty after column stands for an unchanged field, so these rows cannot express a
    // replacement that leaves the field empty.
    QCOMPARE(r.changed, !after.isEmpty());
    if (r.changed)
        QCOMPARE(qb(r.text), after);
    QCOMPARE(script.shown, shown);
    // Unused answers mean that the run stopped asking too early.
    QVERIFY(script.answers.empty());
}

// One answer variable serves several fields. In "aaa" the first a is skipped and replace-all is
// given at the second, which leaves "abb"; the variable then holds AnswerReplaceAll for the next
// call.
void TestSearchCore::replaceAllKeepsAnswerForLaterFields()
{
    ReplaceRequest request{"a", "b", false, false, ReplaceMode::Plain};
    ScriptedAnswers script;
    script.answers = {4, 5};
    int answer = AnswerReplace;
    FieldReplaceResult r = replaceInField("aaa", request, answer, script.question());
    QCOMPARE(qb(r.text), QByteArray("abb"));
    QCOMPARE(answer, int(AnswerReplaceAll));
    // No more questions for the rest of the run.
    r = replaceInField("xa", request, answer, script.question());
    // The script is used up by now, so another question would be answered with cancel and would
    // raise the count of shown questions from 2 to 3.
    QCOMPARE(qb(r.text), QByteArray("xb"));
    QCOMPARE(script.shown.size(), 2);
}

void TestSearchCore::replaceManyOccurrencesInOneField()
{
    // 20,000 occurrences in a 200 kB field: one rebuild, every one replaced.
    std::string field;
    for (int i = 0; i < 20000; ++i)
        field += "abcdefgh, ";
    // Case-sensitive and whole word, so each "abc" found has to be rejected because the letter d
    // follows it.
    ReplaceRequest request{"abc", "X", true, true, ReplaceMode::Plain};
    int answer = AnswerReplaceAll;
    // The answer is already AnswerReplaceAll, so nothing is asked and an empty question can be
    // passed.
    const FieldReplaceResult r = replaceInField(field, request, answer, {});
    QCOMPARE(r.result, 0); // "abc" is never a whole word here
    request.search = "abcdefgh";
    const FieldReplaceResult all = replaceInField(field, request, answer, {});
    QCOMPARE(all.result, 1);
    // Each ten-byte "abcdefgh, " shrinks to the three bytes of "X, ", which makes 60,000 bytes in
    // all.
    QCOMPARE(all.text.size(), std::size_t(20000 * 3));
    QVERIFY(all.text.starts_with("X, X, "));
}

void TestSearchCore::lineBreaksBecomeSpaces()
{
    // CR LF counts as one break and gives one space, a lone CR or LF gives one each, and two LFs
    // in a row give two, hence the double space before e.
    QCOMPARE(qb(lineBreaksToSpaces("a\r\nb\nc\rd\n\ne")), QByteArray("a b c d  e"));
    QCOMPARE(qb(lineBreaksToSpaces("plain")), QByteArray("plain"));
}

void TestSearchCore::conditions_data()
{
    QTest::addColumn<QByteArray>("field");
    QTest::addColumn<int>("op");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("matches");

    // A plain struct keeps each condition on one line of the table. Op and type are kept as int
    // because the test columns are declared as int.
    struct Case {
        const char* name;
        const char* field;
        int op;
        const char* text;
        int type;
        bool matches;
    };
    // What equality means depends on the type: under General the field only has to begin with the
    // text, case folded, so "abz" equals "Ab", while CaseSensitive wants the exact whole field. A
    // Numeric comparison with "0" goes by text, where "-5" sorts before "0" and "abc" after it;
    // with "9" it goes by value, since "10" as text would come first. Dates and times are compared
    // by their parts, so "9:5" equals "09:05:00" and "10:00" is later than "9:59:59".
    const Case cases[] = {
        {"= General: ab begins ab", "ab", OpEqual, "Ab", General, true},
        {"= General: ABC", "ABC", OpEqual, "Ab", General, true},
        {"= General: abz", "abz", OpEqual, "Ab", General, true},
        {"= General: not xab", "xab", OpEqual, "Ab", General, false},
        {"= General: empty text equals all", "anything", OpEqual, "", General, true},
        {"= CaseSensitive: exactly Ab", "Ab", OpEqual, "Ab", CaseSensitive, true},
        {"= CaseSensitive: not ab", "ab", OpEqual, "Ab", CaseSensitive, false},
        {"= CaseSensitive: not Abc", "Abc", OpEqual, "Ab", CaseSensitive, false},
        {"<> General", "xab", OpNotEqual, "Ab", General, true},
        {"contained ignores case", "xABx", OpContained, "ab", Numeric, true},
        {"contained case-sensitive", "xABx", OpContained, "ab", CaseSensitive, false},
        {"not contained", "xyz", OpNotContained, "ab", General, true},
        {"not contained, present", "xaBz", OpNotContained, "ab", General, false},
        {"> Numeric 0 compares as text: -5", "-5", OpGreater, "0", Numeric, false},
        {"> Numeric 0 compares as text: 5", "5", OpGreater, "0", Numeric, true},
        {"> Numeric 0 compares as text: abc", "abc", OpGreater, "0", Numeric, true},
        {"> Numeric: 10 > 9", "10", OpGreater, "9", Numeric, true},
        {">= Numeric equal", "2.50", OpGreaterOrEqual, "2.5", Numeric, true},
        {"< Numeric", "9", OpLess, "10", Numeric, true},
        {"<= Numeric", "11", OpLessOrEqual, "10", Numeric, false},
        {"> DMY: 02-01-2005", "02-01-2005", OpGreater, "01-01-2005", DateDMY, true},
        {"> DMY: 15-mar-2006", "15-mar-2006", OpGreater, "01-01-2005", DateDMY, true},
        {"> DMY: not 31-12-2004", "31-12-2004", OpGreater, "01-01-2005", DateDMY, false},
        {"< MDY", "12-31-2004", OpLess, "01-01-2005", DateMDY, true},
        {"= MY", "03-2005", OpEqual, "3-2005", DateMY, true},
        {"> time", "10:00", OpGreater, "9:59:59", TimeHMS, true},
        {"<= time", "9:5", OpLessOrEqual, "09:05:00", TimeHMS, true},
        {"> General prefix", "b", OpGreater, "Ab", General, true},
        {"< General shorter field", "a", OpLess, "ab", General, true},
    };
    for (const Case& c : cases)
        QTest::newRow(c.name) << QByteArray(c.field) << c.op << QByteArray(c.text) << c.type << c.matches;
}

void TestSearchCore::conditions()
{
    QFETCH(QByteArray, field);
    QFETCH(int, op);
    QFETCH(QByteArray, text);
    QFETCH(int, type);
    QFETCH(bool, matches);
    QCOMPARE(conditionMatches(sv(field), op, sv(text), type), matches);
}

// The first row separates the possible groupings. For "ynn" joined by OR then AND, left to right
// gives (y or n) and n, which fails; binding AND first would give y or (n and n), which passes.
void TestSearchCore::joinsLeftToRight_data()
{
    QTest::addColumn<QByteArray>("fields"); // three one-letter fields, 'y' passes
    QTest::addColumn<bool>("join12And");
    QTest::addColumn<bool>("join23And");
    QTest::addColumn<int>("column2"); // 3: condition 2 unused
    QTest::addColumn<bool>("matches");

    // A OR B AND C is (A OR B) AND C.
    QTest::newRow("(y|n)&n") << QByteArray("ynn") << false << true << 1 << false;
    QTest::newRow("(n|y)&y") << QByteArray("nyy") << false << true << 1 << true;
    QTest::newRow("(y|n)&y") << QByteArray("yny") << false << true << 1 << true;
    // The mirror case: for "nyy" joined by AND then OR, left to right passes, while n and (y or y)
    // would fail.
    QTest::newRow("(n&y)|y") << QByteArray("nyy") << true << false << 1 << true;
    QTest::newRow("(y&n)|n") << QByteArray("ynn") << true << false << 1 << false;
    QTest::newRow("y&y&y") << QByteArray("yyy") << true << true << 1 << true;
    QTest::newRow("y&y&n") << QByteArray("yyn") << true << true << 1 << false;
    // Condition 2 unused: condition 3 is ignored even when set.
    QTest::newRow("2 unused, 3 fails") << QByteArray("ynn") << true << true << 3 << true;
    // The join to condition 3 is OR here and its field passes, so the row would match if condition
    // 3 were still counted.
    QTest::newRow("2 unused, 1 fails") << QByteArray("nyy") << false << false << 3 << false;
}

void TestSearchCore::joinsLeftToRight()
{
    QFETCH(QByteArray, fields);
    QFETCH(bool, join12And);
    QFETCH(bool, join23And);
    QFETCH(int, column2);
    QFETCH(bool, matches);

    ReportSettings s;
    // The columns are 0 to 2, so a column2 of 3, equal to the column count given to ReportQuery,
    // marks condition 2 as unused.
    s.column = {0, column2, 2};
    s.text = {"y", "y", "y"};
    s.op = {OpEqual, OpEqual, OpEqual};
    // CaseSensitive makes OpEqual an exact comparison, so each condition passes for the letter y
    // and fails for n.
    s.type = {CaseSensitive, CaseSensitive, CaseSensitive};
    s.join12And = join12And;
    s.join23And = join23And;
    const ReportQuery query(s, 3);
    // The callback hands out the field of column c as a one-byte view into fields, which lives
    // until the end of the test.
    QCOMPARE(query.matches([&](int c) { return sv(fields).substr(std::size_t(c), 1); }), matches);
}

void TestSearchCore::complementRanges_data()
{
    // Both ends of a pair are inclusive, so 0, 0 is a range of one row.
    QTest::addColumn<QList<int>>("ranges"); // pairs first, last
    QTest::addColumn<int>("count");
    QTest::addColumn<QList<int>>("complement");

    using L = QList<int>;
    // With no ranges the complement is the whole table, 0 to count - 1. The empty table in the
    // last row has to give no range at all, not the pair 0, -1.
    QTest::newRow("nothing selected") << L{} << 5 << L{0, 4};
    QTest::newRow("all selected") << L{0, 4} << 5 << L{};
    QTest::newRow("middle") << L{1, 2} << 5 << L{0, 0, 3, 4};
    QTest::newRow("ends") << L{0, 0, 4, 4} << 5 << L{1, 3};
    // The ranges 3-6 and 1-4 overlap and merge into 1-6; together with row 8 that leaves the
    // single rows 0, 7 and 9.
    QTest::newRow("overlapping, unsorted") << L{3, 6, 1, 4, 8, 8} << 10 << L{0, 0, 7, 7, 9, 9};
    QTest::newRow("adjacent") << L{0, 1, 2, 3} << 5 << L{4, 4};
    QTest::newRow("empty table") << L{} << 0 << L{};
}

void TestSearchCore::complementRanges()
{
    QFETCH(QList<int>, ranges);
    QFETCH(int, count);
    QFETCH(QList<int>, complement);
    std::vector<RowRange> in;
    // Takes the values two at a time; the i + 1 test keeps the loop from reading past a list of
    // odd length.
    for (qsizetype i = 0; i + 1 < ranges.size(); i += 2)
        in.emplace_back(ranges[i], ranges[i + 1]);
    // The leading :: is needed because inside this class the plain name finds the test slot, which
    // hides the free function.
    const std::vector<RowRange> out = ::complementRanges(in, count);
    QList<int> flat;
    for (auto [a, b] : out)
        flat << a << b;
    QCOMPARE(flat, complement);
    // Inverting twice gives the merged original back.
    std::vector<RowRange> twice = ::complementRanges(out, count);
    // Merged form also joins neighbours: 0-1 and 2-3 come back as 0-3, which is why the result is
    // compared with mergeRanges(in) and not with the input itself.
    QCOMPARE(twice, mergeRanges(in));
}

// The expected row is the first one that does not order before the text, in the direction of the
// list. A text beyond all records gives the last row instead of one past it: "zz" gives 4 in a
// list of five.
void TestSearchCore::sortedSearch_data()
{
    QTest::addColumn<QStringList>("fields"); // in list order
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("reversed");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("row");

    const QStringList fruit{"apple", "banana", "lemon", "mango", "pear"};
    QStringList reversedFruit = fruit;
    std::reverse(reversedFruit.begin(), reversedFruit.end());
    QTest::newRow("m finds mango") << fruit << 1 << false << "m" << 3;
    QTest::newRow("exact") << fruit << 1 << false << "lemon" << 2;
    QTest::newRow("before the first") << fruit << 1 << false << "a" << 0;
    QTest::newRow("beyond the last") << fruit << 1 << false << "zz" << 4;
    // In a descending list "mango" orders before "m": the first record not
    // before it is "lemon".
    QTest::newRow("reversed: m") << reversedFruit << 1 << true << "m" << 2;
    QTest::newRow("reversed: lemon") << reversedFruit << 1 << true << "lemon" << 2;
    QTest::newRow("reversed: beyond") << reversedFruit << 1 << true << "a" << 4;
    const QStringList numbers{"2", "9", "10", "100", "250"};
    // By value, 50 falls between 10 and 100, so row 3 is found. As text, "100" would come before
    // "50" and the list would not even be in order.
    QTest::newRow("numeric: 50") << numbers << 3 << false << "50" << 3;
    QTest::newRow("numeric: 10") << numbers << 3 << false << "10" << 2;
    QStringList reversedNumbers = numbers;
    std::reverse(reversedNumbers.begin(), reversedNumbers.end());
    // The list runs 250, 100, 10, 9, 2. Going down, 50 comes after 100, so the first record not
    // before it is 10, at row 2.
    QTest::newRow("numeric reversed: 50") << reversedNumbers << 3 << true << "50" << 2;
}

void TestSearchCore::sortedSearch()
{
    QFETCH(QStringList, fields);
    QFETCH(int, type);
    QFETCH(bool, reversed);
    QFETCH(QString, text);
    QFETCH(int, row);
    std::vector<std::string> f;
    for (const QString& s : fields)
        f.push_back(s.toStdString());
    const std::string t = text.toStdString();
    // The callback compares the text with record r, in that order: a positive result means the
    // text lies further down. Negating it for a descending list keeps that meaning. For "m"
    // against "mango" the comparison is negative, so its negation sends the search past mango to
    // lemon.
    const int found = sortedSearchPosition(int(f.size()), [&](int r) {
        const int c = compareFieldValues(t, f[std::size_t(r)], type);
        return reversed ? -c : c;
    });
    QCOMPARE(found, row);
}

// Supplies a main without an application object, which these tests do not need. The .moc file is
// included after it because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_APPLESS_MAIN(TestSearchCore)
#include "tst_core_search.moc"
