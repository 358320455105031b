/*
 * Builds the worksheet as a run of records collected in small strings and put to the sink. open
 * writes the records that must come before any cell, writeRow passes its fields to writeCell, and
 * writeEpilogue adds the closing record. The code page must be settled before open, since it is
 * written ahead of the cells; CodePageChooser finds it in an earlier pass over the same texts.
 */
#include "output/CXlsWriter.h"

namespace {

// Writes the low byte first and drops bits above the sixteenth, so callers must keep values within
// 0..65535.
void put16(std::string& out, unsigned value)
{
    out.push_back(char(value & 0xFF));
    out.push_back(char((value >> 8) & 0xFF));
}

constexpr unsigned Bof = 0x0009;
constexpr unsigned Label = 0x0004;
constexpr unsigned Eof = 0x000A;
constexpr unsigned CodePage = 0x0042;
constexpr unsigned Font = 0x0031;
constexpr unsigned Xf = 0x0043;

} // namespace

void CXlsWriter::record(unsigned type, std::string_view data)
{
    std::string r;
    put16(r, type);
    put16(r, unsigned(data.size()));
    r += data;
    put(r);
}

int CXlsWriter::open(output::ByteSink& sink, const output::TextEncoding& source, const output::TextEncoding& target)
{
    if (isOpen())
        return -1;
    begin(sink);
    source_ = source;
    // A target whose codePage() is 0 cannot be named in the CODEPAGE record, so windows-1251 takes
    // its place.
    target_ = target.codePage() ? target : output::TextEncoding::windows1251();
    shortenedCells_ = 0;
    replacedCharacters_ = 0;

    // The explicit length keeps the zero bytes, at which a view of the bare literal would end.
    record(Bof, std::string_view("\x02\x00\x10\x00", 4)); // BIFF2, worksheet
    std::string data;
    put16(data, unsigned(target_.codePage()));
    record(CodePage, data);
    // Font 0: 10 pt (200 twips), no attributes, Arial.
    data.clear();
    put16(data, 200);
    put16(data, 0);
    data.push_back(char(5));
    data += "Arial";
    record(Font, data);
    // XF 0: font 0, general number format, locked, general alignment.
    record(Xf, std::string_view("\x00\x00\x40\x00", 4));
    return result();
}

int CXlsWriter::writeCell(int row, int column, std::string_view text)
{
    if (!isOpen() || failed() || row < 0 || row > 0xFFFF || column < 0 || column > 0xFFFF)
        return -1;
    cell_.clear();
    std::size_t chars = 0;
    bool cut = false;
    for (std::size_t pos = 0; pos < text.size();) {
        // Tested before the next character is decoded, so a text of exactly 255 characters ends
        // the loop normally and is not counted as cut.
        if (chars == MaxCellBytes) {
            cut = true;
            break;
        }
        const char32_t c = source_.next(text, pos);
        unsigned char byte;
        if (!target_.encodeByte(c, byte)) {
            byte = '?';
            ++replacedCharacters_;
        }
        cell_.push_back(char(byte));
        ++chars;
    }
    if (cut)
        ++shortenedCells_;
    const std::size_t n = cell_.size();
    std::string header;
    put16(header, Label);
    // Eight bytes precede the text: row 2, column 2, attributes 3, length 1. A cell "abc" gives
    // 11.
    put16(header, unsigned(n + 8));
    put16(header, unsigned(row));
    put16(header, unsigned(column));
    header.append(3, '\0'); // cell attributes: XF 0
    header.push_back(char(n));
    put(header);
    put(cell_);
    flushIfFull();
    return result();
}

int CXlsWriter::writeRow(int row, const output::FieldList& fields)
{
    if (!isOpen() || failed() || row < 0 || row > 0xFFFF)
        return -1;
    for (std::size_t i = 0; i < fields.size(); ++i)
        if (writeCell(row, int(i), fields[i]) < 0)
            return -1;
    return result();
}

void CXlsWriter::writeEpilogue()
{
    record(Eof, {});
}

CXlsWriter::CodePageChooser::CodePageChooser(const output::TextEncoding& source) : source_(source) {}

void CXlsWriter::CodePageChooser::add(std::string_view text)
{
    if (source_.codePage())
        return;
    static const output::TextEncoding cp1251 = output::TextEncoding::windows1251();
    static const output::TextEncoding cp1252 = output::TextEncoding::windows1252();
    for (std::size_t pos = 0; pos < text.size();) {
        // ASCII is the same in both code pages, so it cannot tell them apart.
        if ((text[pos] & 0x80) == 0) {
            ++pos;
            continue;
        }
        const char32_t c = source_.next(text, pos);
        unsigned char b;
        missed1251_ += !cp1251.encodeByte(c, b);
        missed1252_ += !cp1252.encodeByte(c, b);
    }
}

output::TextEncoding CXlsWriter::CodePageChooser::result() const
{
    if (source_.codePage())
        return source_;
    // A tie stays with windows-1251: one "é" gives misses of 1 and 0 and picks windows-1252, while
    // plain ASCII gives 0 and 0.
    return missed1252_ < missed1251_ ? output::TextEncoding::windows1252() : output::TextEncoding::windows1251();
}
