/*
 * Matches text through PCRE2 as UTF-8: a table converts single-byte fields, a pattern is compiled
 * once, and each matcher runs it with its own match data, limits and JIT stack. A matcher borrows
 * the compiled code, so the Regex must outlive it. Group ranges belong to the latest search and
 * are lost when the next one starts. Replacement templates are split beforehand into literal and
 * group parts.
 */
#include "search/RegexMatch.h"

#include <algorithm>
#include <cstdint>

// Has to stand before the include: it makes the plain pcre2_ names mean the 8-bit library.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

namespace {

// Three bytes are the most needed, since the callers' characters are 16-bit units. U+0416 takes
// the middle branch and becomes D0 96.
void appendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

std::string messageOf(int code)
{
    PCRE2_UCHAR buffer[256];
    const int n = pcre2_get_error_message(code, buffer, sizeof buffer);
    // PCRE2 returns a negative number for a code it does not know, which gives an empty text here.
    return n > 0 ? std::string(reinterpret_cast<const char*>(buffer), std::size_t(n)) : std::string();
}

} // namespace

FieldUtf8::FieldUtf8(const std::array<char16_t, 256>& characters)
{
    // Byte b's entry holds the length and then the bytes, so a byte standing for U+0416 is stored
    // as 2, D0, 96. Copies of the converter share one table, which is constant once built.
    auto table = std::make_shared<std::array<std::array<char, 4>, 256>>();
    for (std::size_t b = 0; b < 256; ++b) {
        std::string bytes;
        appendUtf8(bytes, characters[b]);
        (*table)[b][0] = char(bytes.size());
        for (std::size_t k = 0; k < bytes.size(); ++k)
            (*table)[b][k + 1] = bytes[k];
    }
    table_ = std::move(table);
}

std::string_view FieldUtf8::convert(std::string_view field, std::string& out) const
{
    // The result views either field or out, so it lasts only as long as the one it points into
    // stays unchanged.
    if (!table_)
        return field;
    out.clear();
    const auto& t = *table_;
    for (const char c : field) {
        const auto& e = t[static_cast<unsigned char>(c)];
        if (e[0] == 1)
            out += e[1];
        else
            out.append(e.data() + 1, std::size_t(e[0]));
    }
    return out;
}

std::string_view FieldUtf8::convert(std::string_view field, std::string& out, std::vector<unsigned>& start) const
{
    start.clear();
    if (!table_)
        return field;
    out.clear();
    start.reserve(field.size() + 1);
    const auto& t = *table_;
    for (const char c : field) {
        // For three bytes standing for a, U+0416 and b, start becomes 0, 1, 3 and finally 4 for
        // the end.
        start.push_back(unsigned(out.size()));
        const auto& e = t[static_cast<unsigned char>(c)];
        out.append(e.data() + 1, std::size_t(e[0]));
    }
    start.push_back(unsigned(out.size()));
    return out;
}

struct Regex::Code {
    pcre2_code* code = nullptr;
};

Regex::Regex(std::string_view pattern, RegexCase caseMode)
{
    // Invalid UTF-8 in a field (a document read as UTF-8 that is not) never
    // matches instead of stopping the match with an error.
    uint32_t options = PCRE2_UTF | PCRE2_UCP | PCRE2_MATCH_INVALID_UTF;
    if (caseMode == RegexCase::Ignored)
        options |= PCRE2_CASELESS;
    int error = 0;
    PCRE2_SIZE offset = 0;
    pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(), options, &error,
                                     &offset, nullptr);
    if (!code) {
        error_ = messageOf(error);
        // Characters, not bytes, before the place PCRE2 names.
        std::size_t chars = 0;
        // Bytes of the form 10xxxxxx continue a character and are not counted: byte offset 3 after
        // a two-byte letter and a bracket is character offset 2.
        for (std::size_t i = 0; i < offset && i < pattern.size(); ++i)
            chars += (static_cast<unsigned char>(pattern[i]) & 0xC0) != 0x80;
        errorOffset_ = chars;
        return;
    }
    // Without JIT (a build or machine that lacks it) the interpreter runs the
    // same pattern, only slower.
    pcre2_jit_compile(code, PCRE2_JIT_COMPLETE);
    uint32_t groups = 0;
    pcre2_pattern_info(code, PCRE2_INFO_CAPTURECOUNT, &groups);
    groups_ = int(groups);
    // Set only after a successful compile, which is what isValid relies on.
    code_ = new Code{code};
}

Regex::~Regex()
{
    if (code_) {
        pcre2_code_free(code_->code);
        delete code_;
    }
}

// The code pointer is borrowed from the Regex and not freed here; match, context and stack are
// owned.
struct RegexMatcher::Data {
    const pcre2_code* code = nullptr;
    pcre2_match_data* match = nullptr;
    pcre2_match_context* context = nullptr;
    pcre2_jit_stack* stack = nullptr;
    int lastError = 0;
    int groups = 0;
    bool matched = false;

    ~Data()
    {
        // PCRE2's free functions accept null, so a matcher made from an invalid Regex is destroyed
        // the same way.
        pcre2_match_data_free(match);
        pcre2_match_context_free(context);
        pcre2_jit_stack_free(stack);
    }
};

RegexMatcher::RegexMatcher(const Regex& regex)
    : d_(std::make_unique<Data>())
{
    // Every pointer stays null, and search then answers Failed.
    if (!regex.code_)
        return;
    d_->code = regex.code_->code;
    d_->groups = regex.groups_;
    d_->match = pcre2_match_data_create_from_pattern(d_->code, nullptr);
    d_->context = pcre2_match_context_create(nullptr);
    pcre2_set_match_limit(d_->context, Regex::MatchLimit);
    pcre2_set_depth_limit(d_->context, Regex::DepthLimit);
    // This thread's own stack for the JIT code, larger than the default so
    // that only a runaway pattern runs out of it.
    d_->stack = pcre2_jit_stack_create(32 * 1024, 4 * 1024 * 1024, nullptr);
    // Without a stack of its own the JIT code uses PCRE2's smaller default.
    if (d_->stack)
        pcre2_jit_stack_assign(d_->context, nullptr, d_->stack);
}

RegexMatcher::~RegexMatcher() = default;

RegexResult RegexMatcher::search(std::string_view subject, std::size_t start)
{
    // Cleared first, so that after a miss or a failure group() gives no range from an earlier
    // match.
    d_->matched = false;
    if (!d_->code || !d_->match) {
        d_->lastError = PCRE2_ERROR_NOMEMORY;
        return RegexResult::Failed;
    }
    // An empty view may have no data pointer; PCRE2 wants one.
    static const char empty = 0;
    const char* data = subject.data() ? subject.data() : &empty;
    const int rc = pcre2_match(d_->code, reinterpret_cast<PCRE2_SPTR>(data), subject.size(), start, 0, d_->match,
                               d_->context);
    if (rc == PCRE2_ERROR_NOMATCH)
        return RegexResult::NoMatch;
    // The match and depth limits and a full JIT stack arrive here as negative codes, kept for
    // errorText().
    if (rc < 0) {
        d_->lastError = rc;
        return RegexResult::Failed;
    }
    d_->matched = true;
    return RegexResult::Match;
}

std::pair<std::size_t, std::size_t> RegexMatcher::group(int k) const noexcept
{
    constexpr auto none = std::pair(std::string_view::npos, std::string_view::npos);
    if (!d_->matched || k < 0 || k > d_->groups || std::uint32_t(k) >= pcre2_get_ovector_count(d_->match))
        return none;
    const PCRE2_SIZE* v = pcre2_get_ovector_pointer(d_->match);
    // Offsets lie in pairs, group 2 at v[4] and v[5]. With (a)|(b) matched on "b", group 1 took no
    // part and is unset.
    if (v[2 * k] == PCRE2_UNSET)
        return none;
    return {v[2 * k], v[2 * k + 1]};
}

std::string RegexMatcher::errorText() const
{
    return messageOf(d_->lastError);
}

RegexReplacement::RegexReplacement(std::string_view r)
{
    auto literal = [this]() -> std::string& {
        // Opens a new part only at the start or after a group, so neighbouring literal bytes
        // gather in one part.
        if (parts_.empty() || parts_.back().group >= 0)
            parts_.push_back({});
        return parts_.back().text;
    };
    for (std::size_t i = 0; i < r.size(); ++i) {
        // A backslash at the very end has nothing after it and is kept as a literal.
        if (r[i] == '\\' && i + 1 < r.size()) {
            const char n = r[i + 1];
            if (n >= '0' && n <= '9') {
                // One digit only: \12 is group 1 followed by a literal 2. The extra step of i
                // passes over the digit.
                parts_.push_back({n - '0', {}});
                highest_ = std::max(highest_, n - '0');
                ++i;
                continue;
            }
            if (n == '\\') {
                literal() += '\\';
                ++i;
                continue;
            }
        }
        literal() += r[i];
    }
}
