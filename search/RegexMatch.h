#pragma once
// Regular expressions of find, replace, the filter and the report: PCRE2
// (8-bit, UTF and Unicode properties, JIT) matched against field values
// converted to UTF-8, so classes and caseless matching cover Cyrillic in
// every document encoding. A Regex is compiled once and shared read-only;
// each thread matches through its own RegexMatcher (match data, match
// context and JIT stack). Pure: no Qt.

#include <array>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// A document's bytes as UTF-8: UTF-8 documents as they are, a single-byte
// code page through its table of characters.
class FieldUtf8 {
public:
    // UTF-8: fields are matched as they stand.
    FieldUtf8() = default;
    // A single-byte code page: the character of every byte (U+FFFD where
    // the page defines none).
    explicit FieldUtf8(const std::array<char16_t, 256>& characters);

    bool isIdentity() const noexcept { return !table_; }
    // The field as UTF-8: field itself, or its conversion held in out.
    std::string_view convert(std::string_view field, std::string& out) const;
    // As convert, and start[k] gets the UTF-8 offset at which field byte k
    // begins (start[field.size()] the end); start is left empty when the
    // field is matched as it stands (offsets are the same).
    std::string_view convert(std::string_view field, std::string& out, std::vector<unsigned>& start) const;

private:
    // Per byte: the length, then up to three bytes of UTF-8.
    std::shared_ptr<const std::array<std::array<char, 4>, 256>> table_;
};

enum class RegexCase { Sensitive, Ignored };

class Regex {
public:
    // Longest pattern the dialogs take.
    static constexpr int MaxPattern = 1000;
    // Steps a single match may take before it is given up: far beyond any
    // sensible pattern on a long field, reached in well under a second by a
    // pattern that backtracks without end.
    static constexpr unsigned MatchLimit = 10'000'000;
    static constexpr unsigned DepthLimit = 250'000;

    Regex(std::string_view utf8Pattern, RegexCase caseMode);
    ~Regex();
    Regex(const Regex&) = delete;
    Regex& operator=(const Regex&) = delete;

    bool isValid() const noexcept { return code_ != nullptr; }
    // When invalid: PCRE2's message, and the offset in characters of the
    // pattern (0-based) at which it gave up.
    const std::string& errorText() const noexcept { return error_; }
    std::size_t errorOffset() const noexcept { return errorOffset_; }
    // Capturing groups in the pattern.
    int groupCount() const noexcept { return groups_; }

private:
    friend class RegexMatcher;
    struct Code;
    Code* code_ = nullptr;
    std::string error_;
    std::size_t errorOffset_ = 0;
    int groups_ = 0;
};

enum class RegexResult { NoMatch, Match, Failed };

class RegexMatcher {
public:
    explicit RegexMatcher(const Regex& regex);
    ~RegexMatcher();
    RegexMatcher(const RegexMatcher&) = delete;
    RegexMatcher& operator=(const RegexMatcher&) = delete;

    // The first match in subject (UTF-8) at or after byte start. Failed:
    // PCRE2 gave up (a match or depth limit, the JIT stack, or any other
    // error); errorText() says which.
    RegexResult search(std::string_view subject, std::size_t start = 0);
    // The byte range of group k (0: the whole match) of the last match;
    // {npos, npos} for a group that took no part.
    std::pair<std::size_t, std::size_t> group(int k) const noexcept;
    // PCRE2's message for the last Failed result.
    std::string errorText() const;

private:
    struct Data;
    std::unique_ptr<Data> d_;
};

// Matches fields in a document's bytes: converts and searches.
class FieldRegexMatcher {
public:
    FieldRegexMatcher(const Regex& regex, FieldUtf8 encoding)
        : matcher_(regex)
        , encoding_(std::move(encoding))
    {
    }
    RegexResult matches(std::string_view field)
    {
        return matcher_.search(encoding_.convert(field, buffer_));
    }
    std::string errorText() const { return matcher_.errorText(); }

private:
    RegexMatcher matcher_;
    FieldUtf8 encoding_;
    std::string buffer_;
};

// The replacement of a regular expression: "\0" to "\9" stand for the
// match and its groups, "\\" for one backslash; any other byte (also a
// backslash before anything else) is itself. The text is in the document's
// encoding: backslash and digits are the same byte in every one of them.
class RegexReplacement {
public:
    explicit RegexReplacement(std::string_view replacement);
    // The highest group named, or -1.
    int highestGroup() const noexcept { return highest_; }
    // Appends the replacement to out, a group's text taken from source
    // (the field in the document's bytes) by groupRange(k).
    template <typename GroupRange>
    void appendTo(std::string& out, std::string_view source, const GroupRange& groupRange) const
    {
        for (const Part& p : parts_) {
            if (p.group < 0) {
                out.append(p.text);
                continue;
            }
            const auto [b, e] = groupRange(p.group);
            if (b != std::string_view::npos && e >= b)
                out.append(source.substr(b, e - b));
        }
    }

private:
    struct Part {
        int group = -1; // -1: literal text
        std::string text;
    };
    std::vector<Part> parts_;
    int highest_ = -1;
};
