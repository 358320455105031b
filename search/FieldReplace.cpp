/*
 * Builds the new text of one field for a replace run. replaceInField picks the way: a set matcher
 * goes to the regex loop, a text that is exactly a pattern to a single insert or overwrite,
 * everything else to the plain search loop. Both loops copy the field piece by piece into the
 * result, with rest marking the first byte not yet copied. The caller's answer is shared by all
 * three, so a "replace all" given in one field silences the questions in later calls that pass the
 * same variable.
 */
#include "search/FieldReplace.h"

#include "search/TextMatch.h"

#include <algorithm>
#include <vector>

// The whole text must equal the pattern: "^a" gives None, and replaceInField then searches for it
// literally.
ReplacePattern patternOf(std::string_view text) noexcept
{
    if (text == "^")
        return ReplacePattern::Begin;
    if (text == "$")
        return ReplacePattern::End;
    if (text == "*")
        return ReplacePattern::Whole;
    return ReplacePattern::None;
}

namespace {

FieldReplaceResult replacePattern(std::string_view field, ReplacePattern pattern, const ReplaceRequest& request,
                                  int& answer, const ReplaceQuestion& ask)
{
    FieldReplaceResult r;
    if (answer != AnswerReplaceAll) {
        std::size_t offset = 0, length = 0;
        switch (pattern) {
        // The question marks the byte next to the insertion point; an empty field has none, so the
        // length is 0.
        case ReplacePattern::Begin: length = field.empty() ? 0 : 1; break;
        case ReplacePattern::End:
            offset = field.empty() ? 0 : field.size() - 1;
            length = field.empty() ? 0 : 1;
            break;
        default: length = field.size(); break;
        }
        answer = ask(field, offset, length);
    }
    switch (answer) {
    case AnswerReplace:
    case AnswerReplaceAll:
        break;
    // A pattern applies once per field, so both skips mean the same here.
    case AnswerSkip:
    case AnswerSkipField:
        return r;
    // Every other answer, AnswerCancel among them, ends with -1 and the field unchanged.
    default:
        r.result = -1;
        return r;
    }
    switch (pattern) {
    case ReplacePattern::Begin: r.text.append(request.replacement).append(field); break;
    case ReplacePattern::End: r.text.append(field).append(request.replacement); break;
    default: r.text = request.replacement; break;
    }
    r.result = 1;
    r.changed = true;
    return r;
}

FieldReplaceResult replaceRegex(std::string_view field, const ReplaceRequest& request, int& answer,
                                const ReplaceQuestion& ask)
{
    FieldReplaceResult r;
    RegexMatcher& matcher = *request.regex;
    std::string buffer;
    std::vector<unsigned> start;
    const std::string_view subject = request.utf8.convert(field, buffer, start);
    // The field's byte at a UTF-8 offset of subject (a match begins and ends
    // on characters, and each byte of a code page is one).
    auto back = [&start](std::size_t u) -> std::size_t {
        // An empty start means the offsets already fit the field; npos is passed through.
        if (start.empty() || u == std::string_view::npos)
            return u;
        // With a one-byte "é", the field "aéb" has start 0, 1, 3: UTF-8 offset 3 gives byte 2, and
        // the end, 4, gives 3.
        return std::size_t(std::lower_bound(start.begin(), start.end(), unsigned(u)) - start.begin());
    };
    auto groupRange = [&](int k) {
        const auto g = matcher.group(k);
        return std::pair(back(g.first), back(g.second));
    };
    std::string& done = r.text;
    std::size_t rest = 0; // first byte of field not yet copied into done
    // The end itself is searched too, so an empty match there or in an empty field is found.
    for (std::size_t from = 0; from <= subject.size();) {
        const RegexResult found = matcher.search(subject, from);
        if (found == RegexResult::NoMatch)
            break;
        if (found == RegexResult::Failed) {
            r.result = -1;
            r.failure = matcher.errorText();
            break;
        }
        const auto [mb, me] = matcher.group(0);
        const std::size_t at = back(mb), end = back(me);
        if (answer != AnswerReplaceAll) {
            std::string current = done;
            current.append(field.substr(rest));
            answer = ask(current, done.size() + (at - rest), end - at);
        }
        if (answer == AnswerReplace || answer == AnswerReplaceAll) {
            done.append(field.data() + rest, at - rest);
            request.regexReplacement->appendTo(done, field, groupRange);
            rest = end;
            r.result = 1;
            r.changed = true;
        } else if (answer == AnswerSkipField) {
            break;
        } else if (answer != AnswerSkip) {
            r.result = -1;
            break;
        }
        // Skipping also resumes behind the whole match, unlike the plain search. rest stays put,
        // so the skipped bytes are copied later.
        if (me > mb) {
            from = me;
            continue;
        }
        // An empty match: the next search starts behind the character here.
        if (me >= subject.size())
            break;
        from = me + 1;
        // Continuation bytes (10xxxxxx) are stepped over, so the next search starts on a
        // character.
        while (from < subject.size() && (static_cast<unsigned char>(subject[from]) & 0xC0) == 0x80)
            ++from;
    }
    if (r.changed)
        done.append(field.substr(rest));
    else
        done.clear();
    return r;
}

} // namespace

FieldReplaceResult replaceInField(std::string_view field, const ReplaceRequest& request, int& answer,
                                  const ReplaceQuestion& ask)
{
    if (request.regex)
        return replaceRegex(field, request, answer, ask);
    if (request.mode == ReplaceMode::Pattern) {
        const ReplacePattern p = patternOf(request.search);
        if (p != ReplacePattern::None)
            return replacePattern(field, p, request, answer, ask);
    }
    FieldReplaceResult r;
    // A hit of length 0 would not move rest forward.
    if (request.search.empty())
        return r;
    const SearchText s(request.search, request.caseSensitive, *request.fold);
    // The new field is built as done + field[rest..]: `done` holds the
    // replaced part, field itself is never changed while we search it.
    std::string& done = r.text;
    std::size_t rest = 0; // first byte of field not yet copied into done
    std::size_t from = 0;
    // The byte in front of the tail, for the whole-word test; -1 stands for the field's start,
    // also when an empty replacement removed everything before. The cast keeps byte 0xFF apart
    // from -1.
    auto before = [&]() -> int {
        return done.empty() ? -1 : static_cast<unsigned char>(done.back());
    };
    for (;;) {
        const std::string_view tail = field.substr(rest);
        // Positions here count from rest, so from must never fall behind it.
        const std::ptrdiff_t hit = detail::findOccurrence(tail, s, from - rest, request.wholeWord, before());
        if (hit < 0)
            break;
        const std::size_t at = rest + std::size_t(hit);
        if (answer != AnswerReplaceAll) {
            // The field as the user sees it now, with the replacements so far.
            std::string current = done;
            current.append(tail);
            // "cat cat" with cat -> dogs: after the first replacement done is "dogs", the tail "
            // cat" and hit 1, so the mark starts at 5 in "dogs cat".
            answer = ask(current, done.size() + std::size_t(hit), s.size());
        }
        if (answer == AnswerReplace || answer == AnswerReplaceAll) {
            done.append(field.data() + rest, at - rest);
            done.append(request.replacement);
            rest = at + s.size();
            from = rest;
            r.result = 1;
            r.changed = true;
        } else if (answer == AnswerSkip) {
            // Overlapping occurrences stay reachable: "aa" skipped at 0 in "aaa" is offered again
            // at 1.
            from = at + 1;
        } else if (answer == AnswerSkipField) {
            break;
        } else {
            r.result = -1;
            break;
        }
    }
    // This also runs after a cancel, so earlier replacements keep the rest of the field behind
    // them.
    if (r.changed)
        done.append(field.substr(rest));
    else
        done.clear();
    return r;
}

std::string lineBreaksToSpaces(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r') {
            out.push_back(' ');
            // CR LF counts as one break: "a\r\n\nb" becomes "a", two spaces, "b".
            if (i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        } else if (c == '\n') {
            out.push_back(' ');
        } else {
            out.push_back(c);
        }
    }
    return out;
}
