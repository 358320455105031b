/*
 * Turns field bytes into characters and characters back into bytes, for UTF-8 and for single-byte
 * code pages. A code page is a table of 128 characters indexed by byte - 0x80; bytes below 0x80
 * are ASCII in either mode and skip the table. Replacement in a table marks an undefined byte, and
 * both directions treat it as an error. next() defines what counts as one character, and
 * decodedCount() has to agree with it.
 */
#include "output/TextEncoding.h"


namespace output {

namespace {

constexpr std::array<char32_t, 128> Cp1251 = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, 0x20AC, 0x2030, 0x0409, 0x2039,
    0x040A, 0x040C, 0x040B, 0x040F, 0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0xFFFD, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, 0x00A0, 0x040E, 0x045E, 0x0408,
    0x00A4, 0x0490, 0x00A6, 0x00A7, 0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7, 0x0451, 0x2116, 0x0454, 0x00BB,
    0x0458, 0x0405, 0x0455, 0x0457, 0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417,
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F, 0x0420, 0x0421, 0x0422, 0x0423,
    0x0424, 0x0425, 0x0426, 0x0427, 0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437, 0x0438, 0x0439, 0x043A, 0x043B,
    0x043C, 0x043D, 0x043E, 0x043F, 0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,
};

// Built at compile time: only the first 32 entries need a list, the rest follow from their index.
constexpr std::array<char32_t, 128> Cp1252 = [] {
    std::array<char32_t, 128> t {};
    constexpr char32_t low[32] = {
        0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD, 0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178,
    };
    for (int i = 0; i < 32; ++i)
        t[i] = low[i];
    for (int i = 32; i < 128; ++i)
        t[i] = char32_t(0x80 + i); // 0xA0..0xFF are Latin-1
    return t;
}();

} // namespace

TextEncoding TextEncoding::utf8()
{
    return TextEncoding();
}

// codePage_ stays 0 here; the two Windows factories fill it in afterwards.
TextEncoding TextEncoding::singleByte(std::string name, const std::array<char32_t, 128>& high)
{
    TextEncoding e;
    e.utf8_ = false;
    e.name_ = std::move(name);
    e.high_ = high;
    return e;
}

TextEncoding TextEncoding::windows1251()
{
    TextEncoding e = singleByte("windows-1251", Cp1251);
    e.codePage_ = 1251;
    return e;
}

TextEncoding TextEncoding::windows1252()
{
    TextEncoding e = singleByte("windows-1252", Cp1252);
    e.codePage_ = 1252;
    return e;
}

// pos must be less than bytes.size(), as the first byte is read without a check. *valid is never
// set to true, so one flag set beforehand can cover a whole run of calls.
char32_t TextEncoding::next(std::string_view bytes, std::size_t& pos, bool* valid) const noexcept
{
    const auto b0 = static_cast<unsigned char>(bytes[pos]);
    if (b0 < 0x80) {
        ++pos;
        return b0;
    }
    // Skips one byte only, so the bytes after a broken lead are tried again: E2 41 gives
    // Replacement, then "A".
    auto bad = [&]() {
        ++pos;
        if (valid)
            *valid = false;
        return Replacement;
    };
    if (!utf8_) {
        const char32_t c = high_[b0 - 0x80];
        if (c == Replacement)
            return bad();
        ++pos;
        return c;
    }
    // n is the number of continuation bytes, c the bits gathered so far, min the smallest value
    // that needs this length. D0 96 starts with 0x10 and ends as (0x10 << 6) | 0x16 = U+0416.
    std::size_t n;
    char32_t c;
    char32_t min;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        n = 1, c = b0 & 0x1F, min = 0x80;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        n = 2, c = b0 & 0x0F, min = 0x800;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        n = 3, c = b0 & 0x07, min = 0x10000;
    } else {
        return bad();
    }
    if (pos + n >= bytes.size())
        return bad();
    for (std::size_t i = 1; i <= n; ++i) {
        const auto b = static_cast<unsigned char>(bytes[pos + i]);
        if ((b & 0xC0) != 0x80)
            return bad();
        c = (c << 6) | (b & 0x3F);
    }
    // The lead byte alone does not rule these out: E0 80 80 decodes to 0, ED A0 80 to a surrogate
    // and F4 90 80 80 to 0x110000.
    if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        return bad();
    pos += n + 1;
    return c;
}

std::size_t TextEncoding::decodedCount(std::string_view bytes) const noexcept
{
    // ASCII and two-byte characters (Cyrillic, most of Latin and Greek) are
    // counted here; anything else goes through the full decoder.
    std::size_t count = 0;
    const std::size_t n = bytes.size();
    for (std::size_t pos = 0; pos < n; ++count) {
        const auto b = static_cast<unsigned char>(bytes[pos]);
        if (b < 0x80) {
            ++pos;
        } else if (b >= 0xC2 && b <= 0xDF && pos + 1 < n
                   && (static_cast<unsigned char>(bytes[pos + 1]) & 0xC0) == 0x80) {
            pos += 2;
        } else {
            // Only the move of pos matters here. It is at least one byte, so the loop ends, and a
            // bad byte counts as one character.
            next(bytes, pos);
        }
    }
    return count;
}

bool TextEncoding::encodeByte(char32_t c, unsigned char& byte) const noexcept
{
    if (c < 0x80) {
        byte = static_cast<unsigned char>(c);
        return true;
    }
    // Undefined entries hold Replacement, so searching for it would match a byte that has no
    // character.
    if (utf8_ || c == Replacement)
        return false;
    // Entry i stands for byte 0x80 + i: in windows-1252 U+00A0 is found at 32 and gives 0xA0. On
    // failure byte is left unchanged.
    for (std::size_t i = 0; i < high_.size(); ++i) {
        if (high_[i] == c) {
            byte = static_cast<unsigned char>(0x80 + i);
            return true;
        }
    }
    return false;
}

// The thresholds are those next() checks as min. U+20AC falls in the three-byte branch and gives
// E2 82 AC. The value is not checked, so c should be a valid character as next() returns it.
void appendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out.push_back(char(c));
    } else if (c < 0x800) {
        out.push_back(char(0xC0 | (c >> 6)));
        out.push_back(char(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(char(0xE0 | (c >> 12)));
        out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(char(0x80 | (c & 0x3F)));
    } else {
        out.push_back(char(0xF0 | (c >> 18)));
        out.push_back(char(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(char(0x80 | (c & 0x3F)));
    }
}

} // namespace output
