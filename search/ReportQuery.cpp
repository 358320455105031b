/*
 * Judges a record's fields against the report's conditions. The constructor settles once which
 * conditions count and compiles their regular expressions, and matching then reuses that.
 * Comparisons that need neither a pattern nor a prepared text go through conditionMatches(). The
 * case folding is kept by address, so it has to outlive the query.
 */
#include "search/ReportQuery.h"

#include "sort/Compare.h"

bool conditionMatches(std::string_view f, int op, std::string_view t, int type, const CaseFold& fold) noexcept
{
    if (op == OpContained || op == OpNotContained) {
        const bool found = containsText(f, t, type == CaseSensitive, false, fold);
        return op == OpContained ? found : !found;
    }
    int r = 0;
    switch (type) {
    case CaseSensitive: r = compareExact(f, t); break;
    case Numeric: r = compareNumeric(f, t, fold); break;
    case DateDMY: r = compareDate(f, t, DateOrder::DMY); break;
    case DateMDY: r = compareDate(f, t, DateOrder::MDY); break;
    case DateMY: r = compareDate(f, t, DateOrder::MY); break;
    case TimeHMS: r = compareTime(f, t); break;
    // Cutting the field to the text's length makes equality a prefix test: "Rome" against "Ro"
    // compares "Ro" with "Ro" and gives 0. By the same cut "Rome" is not greater than "Ro".
    default: r = compareGeneral(f.substr(0, t.size()), t, fold); break;
    }
    switch (op) {
    case OpEqual: return r == 0;
    case OpNotEqual: return r != 0;
    case OpGreater: return r > 0;
    case OpGreaterOrEqual: return r >= 0;
    case OpLess: return r < 0;
    case OpLessOrEqual: return r <= 0;
    default: return false;
    }
}

ReportQuery::ReportQuery(const ReportSettings& settings, int columnCount, const CaseFold& fold,
                         const FieldUtf8& utf8)
    : settings_(settings)
    , fold_(&fold)
    , contained_{SearchText(settings.text[0], settings.type[0] == CaseSensitive, fold),
                 SearchText(settings.text[1], settings.type[1] == CaseSensitive, fold),
                 SearchText(settings.text[2], settings.type[2] == CaseSensitive, fold)}
{
    // Condition 1 always counts; a stored column that no longer exists reads
    // as the last one, as the dialog shows it.
    if (settings_.column[0] < 0 || settings_.column[0] >= columnCount)
        settings_.column[0] = columnCount > 0 ? columnCount - 1 : 0;
    for (std::size_t k = 1; k < 3; ++k)
        used_[k] = settings_.column[k] >= 0 && settings_.column[k] < columnCount;
    for (std::size_t k = 0; k < 3; ++k) {
        if (!used_[k] || !isRegexOperator(settings_.op[k]))
            continue;
        std::string buffer;
        const RegexCase mode = settings_.type[k] == CaseSensitive ? RegexCase::Sensitive : RegexCase::Ignored;
        regex_[k] = std::make_unique<Regex>(utf8.convert(settings_.text[k], buffer), mode);
        // A matcher exists only for a used condition with a valid pattern. test() does not check
        // for one, so invalidCondition() must have returned -1 before matches() is called.
        if (regex_[k]->isValid())
            matchers_[k] = std::make_unique<FieldRegexMatcher>(*regex_[k], utf8);
    }
}

// An unused condition has no Regex, so a broken pattern left in it is not reported.
int ReportQuery::invalidCondition() const
{
    for (std::size_t k = 0; k < 3; ++k)
        if (regex_[k] && !regex_[k]->isValid())
            return int(k);
    return -1;
}
