#include "output/CTxtWriter.h"

#include "output/ByteScan.h"

#include <algorithm>
#include <cstring>

int CTxtWriter::open(output::ByteSink& sink, std::vector<std::uint32_t> widths,
                     const output::TextEncoding& encoding)
{
    if (isOpen())
        return -1;
    begin(sink);
    widths_ = std::move(widths);
    widthSum_ = 0;
    for (std::uint32_t w : widths_)
        widthSum_ += w;
    encoding_ = encoding;
    return 0;
}

int CTxtWriter::writeRecord(const output::FieldList& fields)
{
    return writeRecord(fields, nullptr);
}

int CTxtWriter::writeRecord(const output::FieldList& fields, const std::uint16_t* counts)
{
    if (!isOpen() || failed())
        return -1;
    const std::size_t n = fields.size();
    if (widths_.size() < n)
        widths_.resize(n, 0);
    // A record of ASCII bytes (and any text in a single-byte code page) has
    // one character a byte: its fields' lengths are their widths.
    std::string_view all;
    const bool isRecord = fields.allBytes(all);
    const bool bytesAreCharacters = !counts && (!encoding_.isUtf8() || (isRecord && output::scan::ascii(all)));
    // Tabs are rare: one scan over a record's bytes rules them out.
    const bool mayHoldTab = !isRecord || (!all.empty() && std::memchr(all.data(), '\t', all.size()) != nullptr);
    // Padding never exceeds the width, so field bytes plus widths bound the line.
    char* p = room(n + 2 + widthSum_ + fields.byteBound() + CopySlack);
    const char* const readable = all.data() + all.size();
    for (std::size_t i = 0; i < n; ++i) {
        if (i > 0)
            *p++ = ' ';
        const std::string_view field = fields[i];
        char* const start = p;
        p = isRecord ? copyShort(p, field, readable) : copy(p, field);
        // One byte for one character either way, so the counts stay right
        // (no byte of a multi-byte character is a tab).
        if (mayHoldTab)
            std::replace(start, p, '\t', ' ');
        const std::size_t width = widths_[i];
        const std::size_t length = bytesAreCharacters                  ? field.size()
                                 : counts && counts[i] != CountUnknown ? counts[i]
                                                                       : encoding_.characterCount(field);
        if (width > length)
            p = spaces(p, width - length);
    }
    *p++ = '\r';
    *p++ = '\n';
    commit(p);
    flushIfFull();
    return result();
}
