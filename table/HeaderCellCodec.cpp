/*
 * Reads and writes the numbers that follow the title in one header cell. Reading peels groups of
 * separator and number off the right end, so a title may hold the separator itself; the numbers
 * read then go to the sort keys through applyHeaderCell. Writing builds a suffix and reads the
 * cell back to make sure the title survives.
 */
#include "table/HeaderCellCodec.h"

#include <cstdint>

namespace csv {
namespace {
namespace detail {

bool isTrimSpace(char c) noexcept
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

} // namespace detail
} // namespace

short headerNumber(std::string_view text)
{
    // Stops at the first character that is not a digit and ignores the rest. "70000" gives 4464
    // (70000 - 65536) and "65535" gives -1.
    std::size_t i = 0;
    while (i < text.size() && detail::isTrimSpace(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    // Arithmetic modulo 2^16 keeps exactly the low 16 bits of any length of digits.
    std::uint16_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        value = static_cast<std::uint16_t>(value * 10u + static_cast<unsigned>(text[i] - '0'));
    if (negative)
        value = static_cast<std::uint16_t>(0u - value);
    return static_cast<short>(value);
}

namespace {

// Takes "H number" off the end of text: true when text ends with H, an
// optional '-' and at least one digit (the number is stored in value).
bool takeNumberFromEnd(std::string_view& text, char h, short& value)
{
    // Scans leftwards over digits, an optional '-' and then h. Both text and value stay untouched
    // on failure.
    std::size_t i = text.size();
    while (i > 0 && text[i - 1] >= '0' && text[i - 1] <= '9')
        --i;
    if (i == text.size())
        return false;
    std::size_t start = i;
    if (i > 0 && text[i - 1] == '-')
        start = --i;
    if (i == 0 || text[i - 1] != h)
        return false;
    value = headerNumber(text.substr(start));
    text = text.substr(0, i - 1);
    return true;
}

} // namespace

bool readHeaderCell(std::string_view cell, char h, HeaderCell& out)
{
    out = HeaderCell();
    std::string_view rest = cell;
    short a = 0, b = 0, c = 0;
    if (takeNumberFromEnd(rest, h, c) && takeNumberFromEnd(rest, h, b) && takeNumberFromEnd(rest, h, a)) {
        out.width = a;
        out.rank = b;
        out.type = c;
    } else {
        // The failed attempt may already have cut groups off rest. "x:7" loses ":7" before the
        // second group is missed, so the short form starts again from the whole cell.
        rest = cell;
        if (!takeNumberFromEnd(rest, h, a)) {
            out.title = std::string(cell);
            return false;
        }
        out.width = a;
    }
    out.title = std::string(rest);
    return true;
}

void applyHeaderCell(const HeaderCell& cell, int c, SortKeys& keys)
{
    if (cell.rank < 1 || cell.rank > 3)
        return;
    const int k = cell.rank - 1;
    keys.column[k] = static_cast<short>(c);
    // Negating a short works in int, so -32768 becomes 32768 and is refused below.
    const int magnitude = cell.type < 0 ? -cell.type : cell.type;
    if (magnitude < 1 || magnitude > 7)
        return;
    keys.type[k] = static_cast<short>(magnitude);
    if (k == 0)
        keys.reversed = cell.type < 0;
}

std::string headerCellWithMetadata(std::string_view title, char h, int width, int keyNumber, int signedType)
{
    std::string cell(title);
    cell += headerCellSuffix(true, h, width, keyNumber, signedType);
    if (keyNumber >= 1 && keyNumber <= 3)
        return cell;
    // Title "x:1:2" with width 120 gives "x:1:2:120", which reads back as title "x". The sizes
    // differ, so "x:1:2:120:0:0" is written instead.
    HeaderCell back;
    if (readHeaderCell(cell, h, back) && back.title.size() == title.size())
        return cell;
    cell.resize(title.size());
    cell += headerCellSuffix(true, h, width, 0, 0);
    cell.push_back(h);
    cell.push_back('0');
    cell.push_back(h);
    cell.push_back('0');
    return cell;
}

std::string headerCellSuffix(bool saveWidth, char h, int width, int keyNumber, int signedType)
{
    if (!saveWidth)
        return {};
    std::string out(1, h);
    out += std::to_string(static_cast<short>(width));
    if (keyNumber >= 1 && keyNumber <= 3) {
        out.push_back(h);
        out += std::to_string(keyNumber);
        out.push_back(h);
        out += std::to_string(signedType);
    }
    return out;
}

} // namespace csv
