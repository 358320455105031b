/*
 * Folds letter case through lookup tables and compares field bytes by their folds. The UTF-8 pair
 * table is computed once from a code point rule and shared by pointer; a code page fold leaves
 * that pointer null, which selects plain byte-by-byte work. Both kinds of fold also derive a
 * reverse table, from a folded first byte to its possible originals, so their other tables must be
 * filled first. Folding and matching look one byte beyond either edge of their range, so a
 * two-byte letter cut by an edge still folds as a whole.
 */
#include "table/CaseFold.h"

#include <algorithm>
#include <cstring>

namespace {

// Trail bytes 0x80..0xBF share no value with the pair leads 0xC2..0xD3, so looking back a single
// byte is enough to tell whether a position lies inside a pair.
constexpr bool isContinuation(unsigned char c) noexcept
{
    return (c & 0xC0) == 0x80;
}

// Simple case folding of the code points U+0080..U+04FF whose folded form
// is again a two-byte letter (U+017F, folding to "s", and U+0130 stay).
constexpr char16_t foldCodePoint(char16_t c) noexcept
{
    // Capitals and small letters alternate in these ranges, but the parity of the capital differs:
    // U+0100 folds to U+0101, while U+0139 folds to U+013A.
    const auto evenUpper = [c](char16_t first, char16_t last) { return c >= first && c <= last && c % 2 == 0; };
    const auto oddUpper = [c](char16_t first, char16_t last) { return c >= first && c <= last && c % 2 == 1; };
    // Latin-1 Supplement
    if (c == 0xB5)
        return 0x3BC; // micro sign: Greek mu
    // U+00D7 is the multiplication sign; adding 0x20 would turn it into the division sign U+00F7.
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7)
        return c + 0x20;
    // Latin Extended-A
    if (evenUpper(0x100, 0x12F) || evenUpper(0x132, 0x137) || oddUpper(0x139, 0x148) || evenUpper(0x14A, 0x177)
        || oddUpper(0x179, 0x17E))
        return c + 1;
    if (c == 0x178)
        return 0xFF;
    // Greek
    switch (c) {
    case 0x370:
    case 0x372:
    case 0x376: return c + 1;
    case 0x37F: return 0x3F3;
    case 0x386: return 0x3AC;
    case 0x388:
    case 0x389:
    case 0x38A: return c + 0x25;
    case 0x38C: return 0x3CC;
    case 0x38E:
    case 0x38F: return c + 0x3F;
    case 0x3C2: return 0x3C3; // final sigma
    case 0x3CF: return 0x3D7;
    case 0x3D0: return 0x3B2;
    case 0x3D1: return 0x3B8;
    case 0x3D5: return 0x3C6;
    case 0x3D6: return 0x3C0;
    case 0x3F0: return 0x3BA;
    case 0x3F1: return 0x3C1;
    case 0x3F4: return 0x3B8;
    case 0x3F5: return 0x3B5;
    case 0x3F7:
    case 0x3FA: return c + 1;
    case 0x3F9: return 0x3F2;
    case 0x3FD:
    case 0x3FE:
    case 0x3FF: return c - 0x82;
    default: break;
    }
    // Capital sigma U+03A3 lands on U+03C3, as final sigma does above, so all three sigmas fold
    // alike. The gap at U+03A2 is unassigned.
    if ((c >= 0x391 && c <= 0x3A1) || (c >= 0x3A3 && c <= 0x3AB))
        return c + 0x20;
    if (evenUpper(0x3D8, 0x3EF))
        return c + 1;
    // Cyrillic
    if (c >= 0x400 && c <= 0x40F)
        return c + 0x50;
    if (c >= 0x410 && c <= 0x42F)
        return c + 0x20;
    if (evenUpper(0x460, 0x481) || evenUpper(0x48A, 0x4BF) || oddUpper(0x4C1, 0x4CE) || evenUpper(0x4D0, 0x4FF))
        return c + 1;
    if (c == 0x4C0)
        return 0x4CF;
    return c;
}

struct Utf8Tables {
    std::array<unsigned char, 256> lower{};
    std::array<std::uint16_t, CaseFold::PairCount> pairs{};

    Utf8Tables()
    {
        for (int b = 0; b < 256; ++b)
            lower[std::size_t(b)] =
                (b >= 'A' && b <= 'Z') ? static_cast<unsigned char>(b + 32) : static_cast<unsigned char>(b);
        // Slot k belongs to code point 0x80 + k, the order in which pair() indexes by lead and
        // trail. C2 B5 is slot 53, folds to U+03BC and is stored as 0xCEBC, so the lead can change
        // along with the trail.
        for (std::size_t k = 0; k < pairs.size(); ++k) {
            const char16_t c = char16_t(0x80 + k);
            const char16_t f = foldCodePoint(c);
            pairs[k] = std::uint16_t(((0xC0 | (f >> 6)) << 8) | (0x80 | (f & 0x3F)));
        }
    }
};

const Utf8Tables& utf8Tables()
{
    static const Utf8Tables tables;
    return tables;
}

} // namespace

CaseFold::CaseFold(const std::array<unsigned char, 256>& lower) noexcept : lower_(lower)
{
    findSources();
}

// Runs each byte, and each pair lead with its 64 trails, forward through the fold and files it
// under the first byte that results. In UTF-8, folded byte 0xCE collects C2 (from U+00B5), CE and
// CF (from U+03D0), which just fits.
void CaseFold::findSources() noexcept
{
    const auto add = [this](unsigned char v, unsigned char b) {
        Sources& s = sources_[v];
        if (s.count == Sources::Many)
            return;
        // A lead is offered again for many of its trails; without this check the repeats would use
        // up the three slots.
        for (unsigned k = 0; k < s.count; ++k)
            if (s.bytes[k] == b)
                return;
        // A fourth distinct source makes the count Many. bytes then holds merely the first three,
        // so a caller must test for Many before looping up to count.
        if (s.count == 3)
            s.count = Sources::Many;
        else
            s.bytes[s.count++] = b;
    };
    for (int b = 0; b < 256; ++b) {
        if (isPairLead(static_cast<unsigned char>(b))) {
            for (int t = 0x80; t < 0xC0; ++t)
                add(static_cast<unsigned char>(pair(static_cast<unsigned char>(b), static_cast<unsigned char>(t)) >> 8),
                    static_cast<unsigned char>(b));
        }
        // Leads are added here too: one with no continuation byte after it folds to itself.
        add(lower_[std::size_t(b)], static_cast<unsigned char>(b));
    }
}

const CaseFold& CaseFold::utf8() noexcept
{
    static const CaseFold fold = [] {
        CaseFold f;
        f.lower_ = utf8Tables().lower;
        // Must be set before findSources(), whose isPairLead() test would otherwise skip the
        // pairs. The table is a static completed before this fold, so it is destroyed after it.
        f.pairs_ = utf8Tables().pairs.data();
        f.findSources();
        return f;
    }();
    return fold;
}

void CaseFold::fold(std::string_view s, std::size_t from, std::size_t count, unsigned char* out) const noexcept
{
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const std::size_t n = s.size();
    const std::size_t end = from + count;
    std::size_t i = from;
    if (!pairs_) {
        for (; i < end; ++i)
            *out++ = lower_[p[i]];
        return;
    }
    // The range begins on a trail, whose fold depends on the lead before it: for C3 80 with from
    // at 1 this writes A0.
    if (i > 0 && i < end && isPairLead(p[i - 1]) && isContinuation(p[i])) {
        *out++ = static_cast<unsigned char>(pair(p[i - 1], p[i]) & 0xFF);
        ++i;
    }
    while (i < end) {
        const unsigned char c = p[i];
        // The trail is sought up to the end of s, not of the range. A lead on the last wanted byte
        // still folds with its trail, but only the folded lead is written.
        if (isPairLead(c) && i + 1 < n && isContinuation(p[i + 1])) {
            const std::uint16_t v = pair(c, p[i + 1]);
            *out++ = static_cast<unsigned char>(v >> 8);
            if (i + 1 < end)
                *out++ = static_cast<unsigned char>(v & 0xFF);
            i += 2;
        } else {
            *out++ = lower_[c];
            ++i;
        }
    }
}

std::string CaseFold::folded(std::string_view s) const
{
    std::string out(s.size(), '\0');
    fold(s, 0, s.size(), reinterpret_cast<unsigned char*>(out.data()));
    return out;
}

int CaseFold::compare(std::string_view a, std::string_view b) const noexcept
{
    const auto* x = reinterpret_cast<const unsigned char*>(a.data());
    const auto* y = reinterpret_cast<const unsigned char*>(b.data());
    const std::size_t n = std::min(a.size(), b.size());
    std::size_t i = 0;
    for (;;) {
        // Equal bytes fold alike, except a lead byte whose trails differ:
        // the pair is then decided from its lead on.
        while (i < n && x[i] == y[i])
            ++i;
        if (i == n)
            break;
        // The differing bytes may be trails of a lead both texts share. D0 90 and D0 B0 differ at
        // index 1; back at 0 both fold to D0 B0, and the loop goes on at 2.
        if (i > 0 && isPairLead(x[i - 1]) && (isContinuation(x[i]) || isContinuation(y[i])))
            --i;
        const bool pairX = isPairLead(x[i]) && i + 1 < a.size() && isContinuation(x[i + 1]);
        const bool pairY = isPairLead(y[i]) && i + 1 < b.size() && isContinuation(y[i + 1]);
        // A two-byte letter faces a single byte, so the texts no longer advance in step.
        if (pairX != pairY)
            return compareSlowly(a, b, i);
        if (pairX) {
            const std::uint16_t u = pair(x[i], x[i + 1]);
            const std::uint16_t v = pair(y[i], y[i + 1]);
            // With the lead in the high byte, the numbers order as the two bytes would.
            if (u != v)
                return u < v ? -1 : 1;
            i += 2;
        } else {
            const unsigned char u = lower_[x[i]];
            const unsigned char v = lower_[y[i]];
            if (u != v)
                return u < v ? -1 : 1;
            ++i;
        }
    }
    if (a.size() == b.size())
        return 0;
    return a.size() < b.size() ? -1 : 1;
}

int CaseFold::compareSlowly(std::string_view a, std::string_view b, std::size_t from) const noexcept
{
    // A letter against a malformed sequence: byte by byte over the folded
    // texts, a few characters at a time.
    const std::size_t n = std::min(a.size(), b.size());
    unsigned char fa[16], fb[16];
    for (std::size_t i = from; i < n; i += sizeof fa) {
        const std::size_t k = std::min(sizeof fa, n - i);
        fold(a, i, k, fa);
        fold(b, i, k, fb);
        for (std::size_t j = 0; j < k; ++j)
            if (fa[j] != fb[j])
                return fa[j] < fb[j] ? -1 : 1;
    }
    if (a.size() == b.size())
        return 0;
    return a.size() < b.size() ? -1 : 1;
}

bool CaseFold::matchesAt(std::string_view field, std::size_t at, std::string_view foldedText) const noexcept
{
    const auto* p = reinterpret_cast<const unsigned char*>(field.data());
    const auto* t = reinterpret_cast<const unsigned char*>(foldedText.data());
    const std::size_t m = foldedText.size();
    if (!pairs_) {
        for (std::size_t k = 0; k < m; ++k)
            if (lower_[p[at + k]] != t[k])
                return false;
        return true;
    }
    const std::size_t n = field.size();
    std::size_t i = at, k = 0;
    // Testing m first keeps p[i] and t[0] from being read for an empty text, where at may equal
    // the field's size.
    if (m > 0 && i > 0 && isPairLead(p[i - 1]) && isContinuation(p[i])) {
        if ((pair(p[i - 1], p[i]) & 0xFF) != t[0])
            return false;
        ++i, ++k;
    }
    while (k < m) {
        const unsigned char c = p[i];
        if (isPairLead(c) && i + 1 < n && isContinuation(p[i + 1])) {
            const std::uint16_t v = pair(c, p[i + 1]);
            // The text may end on a lead; then just that half is compared.
            if ((v >> 8) != t[k] || (k + 1 < m && (v & 0xFF) != t[k + 1]))
                return false;
            i += 2, k += 2;
        } else {
            if (lower_[c] != t[k])
                return false;
            ++i, ++k;
        }
    }
    return true;
}

bool CaseFold::equalAt(std::string_view field, std::size_t at, std::string_view text) const noexcept
{
    unsigned char fa[16], fb[16];
    // A pair at bytes 15 and 16 yields its lead in one block and its trail in the next, since
    // fold() sees the whole text. An empty text matches.
    for (std::size_t k = 0; k < text.size(); k += sizeof fa) {
        const std::size_t count = std::min(sizeof fa, text.size() - k);
        fold(field, at + k, count, fa);
        fold(text, k, count, fb);
        if (std::memcmp(fa, fb, count) != 0)
            return false;
    }
    return true;
}
