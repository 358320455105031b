#pragma once
// The report's conditions: a field, an operator, a text and a comparison
// kind each, joined left to right without precedence. Pure.

#include "search/RegexMatch.h"
#include "search/TextMatch.h"
#include "table/CaseFold.h"

#include <array>
#include <memory>
#include <string>
#include <string_view>

enum ReportOperator : int {
    OpEqual = 0,
    OpNotEqual = 1,
    OpContained = 2,
    OpNotContained = 3,
    OpGreater = 4,
    OpGreaterOrEqual = 5,
    OpLess = 6,
    OpLessOrEqual = 7,
    // The text is a regular expression found (or not found) in the field,
    // caseless unless the kind is CaseSensitive.
    OpMatches = 8,
    OpNotMatches = 9,
};

constexpr bool isRegexOperator(int op) noexcept
{
    return op == OpMatches || op == OpNotMatches;
}

// One condition on field f against text t with a SortType code 1..7.
// General compares the first length-of-t bytes of f folded ("Равный" with
// General means f begins with t); containment ignores case except with
// CaseSensitive; other types compare as the sort does. Folding is fold's.
bool conditionMatches(std::string_view field, int op, std::string_view text, int type,
                      const CaseFold& fold = CaseFold::utf8()) noexcept;

struct ReportSettings {
    // Column index of each condition; for conditions 2 and 3 a value not
    // below the column count means "not used" (NotUsed is past any table's).
    static constexpr int NotUsed = 16384;
    std::array<int, 3> column{0, NotUsed, NotUsed};
    std::array<int, 3> op{0, 0, 0};
    std::array<std::string, 3> text;
    // The encoding the texts are written in (empty: the document's).
    std::string encoding;
    std::array<int, 3> type{1, 1, 1};
    bool join12And = true;
    bool join23And = true;
};

// The conditions of a report run resolved against a table's columns. A
// query matches on one thread at a time (it holds its own matchers).
class ReportQuery {
public:
    // utf8: the document's bytes as a regular expression sees them (the
    // texts are in those bytes too).
    ReportQuery(const ReportSettings& settings, int columnCount, const CaseFold& fold = CaseFold::utf8(),
                const FieldUtf8& utf8 = FieldUtf8());

    // The first used condition whose regular expression does not compile,
    // or -1; pattern(k) tells why.
    int invalidCondition() const;
    const Regex* pattern(int k) const { return regex_[std::size_t(k)].get(); }
    // After matches(): PCRE2 gave up on a regular expression (the result
    // is then false); failure() says why.
    bool failed() const { return !failure_.empty(); }
    const std::string& failure() const { return failure_; }

    // The combined result for a record whose field of column c is fieldOf(c):
    // ((c1 join12 c2) join23 c3), c3 ignored while condition 2 is unused.
    // Evaluates a condition only when the result still depends on it.
    template <typename FieldOf>
    bool matches(const FieldOf& fieldOf) const
    {
        bool r = test(0, fieldOf(settings_.column[0]));
        if (!used_[1])
            return r;
        if (settings_.join12And ? r : !r)
            r = test(1, fieldOf(settings_.column[1]));
        if (!used_[2])
            return r;
        if (settings_.join23And ? r : !r)
            r = test(2, fieldOf(settings_.column[2]));
        return r;
    }

    bool used(int k) const { return used_[std::size_t(k)]; }

private:
    bool test(int k, std::string_view field) const
    {
        const auto i = std::size_t(k);
        const int op = settings_.op[i];
        if (isRegexOperator(op)) {
            const RegexResult r = matchers_[i]->matches(field);
            if (r == RegexResult::Failed) {
                failure_ = matchers_[i]->errorText();
                return false;
            }
            return (r == RegexResult::Match) == (op == OpMatches);
        }
        // Containment as conditionMatches has it, on the text prepared once.
        if (op == OpContained || op == OpNotContained)
            return (contained_[i].find(field, 0) != std::string_view::npos) == (op == OpContained);
        return conditionMatches(field, op, settings_.text[i], settings_.type[i], *fold_);
    }

    ReportSettings settings_;
    const CaseFold* fold_;
    std::array<SearchText, 3> contained_;
    std::array<bool, 3> used_{true, false, false};
    std::array<std::unique_ptr<Regex>, 3> regex_;
    std::array<std::unique_ptr<FieldRegexMatcher>, 3> matchers_;
    mutable std::string failure_;
};
