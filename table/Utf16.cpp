/*
 * Recognises a UTF-16 byte order mark and converts between UTF-16 bytes and UTF-8. The two
 * directions treat bad input differently: utf16ToUtf8 stops and returns false, while utf8ToUtf16
 * writes U+FFFD and goes on. Both append to the caller's string, and neither handles a mark
 * specially: a leading one is converted like any other character.
 */
#include "table/Utf16.h"

#include <cstdint>

namespace csv {

Utf16 utf16MarkOf(std::string_view b) noexcept
{
    if (b.size() >= 2 && static_cast<unsigned char>(b[0]) == 0xFF && static_cast<unsigned char>(b[1]) == 0xFE)
        return Utf16::Le;
    if (b.size() >= 2 && static_cast<unsigned char>(b[0]) == 0xFE && static_cast<unsigned char>(b[1]) == 0xFF)
        return Utf16::Be;
    return Utf16::None;
}

namespace {

// Expects a code point up to 0x10FFFF that is no surrogate; utf16ToUtf8 ensures this. U+20AC takes
// the three-byte branch and gives E2 82 AC.
void appendUtf8(std::string& out, std::uint32_t c)
{
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

void appendUnit(std::string& out, std::uint32_t u, Utf16 order)
{
    const char hi = char(u >> 8), lo = char(u & 0xFF);
    if (order == Utf16::Be) {
        out += hi;
        out += lo;
    } else {
        out += lo;
        out += hi;
    }
}

} // namespace

// On false, out may already hold the text converted before the bad unit, so the caller must
// discard it.
bool utf16ToUtf8(std::string_view bytes, Utf16 order, std::string& out)
{
    if (bytes.size() % 2 != 0)
        return false;
    // An estimate of one and a half bytes per unit; text with many three-byte characters makes the
    // string grow further.
    out.reserve(out.size() + bytes.size() / 2 * 3 / 2);
    const auto unitAt = [&](std::size_t i) {
        const auto a = static_cast<unsigned char>(bytes[i]), b = static_cast<unsigned char>(bytes[i + 1]);
        return order == Utf16::Be ? std::uint32_t(a << 8 | b) : std::uint32_t(b << 8 | a);
    };
    for (std::size_t i = 0; i < bytes.size(); i += 2) {
        std::uint32_t c = unitAt(i);
        // A zero unit is refused even though UTF-16 permits it.
        if (c == 0)
            return false;
        if (c >= 0xDC00 && c < 0xE000)
            return false;
        if (c >= 0xD800 && c < 0xDC00) {
            // The low half fills bytes i + 2 and i + 3, so both must exist before unitAt reads
            // them.
            if (i + 3 >= bytes.size())
                return false;
            const std::uint32_t low = unitAt(i + 2);
            if (low < 0xDC00 || low >= 0xE000)
                return false;
            // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
            c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
            i += 2;
        }
        if (c < 0x80) {
            out += char(c);
            continue;
        }
        appendUtf8(out, c);
    }
    return true;
}

void utf8ToUtf16(std::string_view bytes, Utf16 order, std::string& out)
{
    // An upper bound: one byte yields at most one unit of two bytes, and a four-byte character
    // yields four.
    out.reserve(out.size() + bytes.size() * 2);
    std::size_t i = 0;
    const std::size_t n = bytes.size();
    const auto at = [&](std::size_t k) { return static_cast<unsigned char>(bytes[k]); };
    const auto cont = [&](std::size_t k) { return k < n && (at(k) & 0xC0) == 0x80; };
    while (i < n) {
        const unsigned char b = at(i);
        // These defaults stand when no branch below fits: one U+FFFD for one byte, with decoding
        // resumed at the next.
        std::uint32_t c = 0xFFFD;
        std::size_t len = 1;
        if (b < 0x80) {
            c = b;
        } else if (b >= 0xC2 && b < 0xE0 && cont(i + 1)) {
            c = (std::uint32_t(b & 0x1F) << 6) | (at(i + 1) & 0x3F);
            len = 2;
        } else if (b >= 0xE0 && b < 0xF0 && cont(i + 1) && cont(i + 2)) {
            c = (std::uint32_t(b & 0x0F) << 12) | (std::uint32_t(at(i + 1) & 0x3F) << 6) | (at(i + 2) & 0x3F);
            len = 3;
            // Overlong forms and encoded surrogates are well shaped but invalid. ED A0 80 would
            // give 0xD800, so its three bytes become a single U+FFFD.
            if (c < 0x800 || (c >= 0xD800 && c < 0xE000))
                c = 0xFFFD;
        } else if (b >= 0xF0 && b < 0xF5 && cont(i + 1) && cont(i + 2) && cont(i + 3)) {
            c = (std::uint32_t(b & 0x07) << 18) | (std::uint32_t(at(i + 1) & 0x3F) << 12)
                | (std::uint32_t(at(i + 2) & 0x3F) << 6) | (at(i + 3) & 0x3F);
            len = 4;
            if (c < 0x10000 || c > 0x10FFFF)
                c = 0xFFFD;
        }
        if (c >= 0x10000) {
            // The reverse of the pairing in utf16ToUtf8: 0x1F600 leaves 0xF600, which splits into
            // D83D and DE00.
            c -= 0x10000;
            appendUnit(out, 0xD800 + (c >> 10), order);
            appendUnit(out, 0xDC00 + (c & 0x3FF), order);
        } else {
            appendUnit(out, c, order);
        }
        i += len;
    }
}

} // namespace csv
