#include "output/CTxtWriter.h"

int CTxtWriter::open(output::ByteSink& sink, std::vector<std::uint32_t> widths,
                     const output::TextEncoding& encoding)
{
    if (isOpen())
        return -1;
    begin(sink);
    widths_ = std::move(widths);
    encoding_ = encoding;
    return 0;
}

int CTxtWriter::writeRecord(const output::FieldList& fields)
{
    if (!isOpen() || failed())
        return -1;
    const std::size_t n = fields.size();
    for (std::size_t i = 0; i < n; ++i) {
        if (i > 0)
            buffer_.push_back(' ');
        const std::string_view field = fields[i];
        buffer_ += field;
        const std::uint64_t width = i < widths_.size() ? widths_[i] : 0;
        const std::uint64_t length = encoding_.characterCount(field);
        if (width > length)
            buffer_.append(std::size_t(width - length), ' ');
    }
    buffer_ += "\r\n";
    flushIfFull();
    return result();
}
