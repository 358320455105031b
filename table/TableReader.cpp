#include "table/TableReader.h"

#include "table/CsvCodec.h"
#include "table/LineReader.h"

#include <new>

namespace csv {

std::size_t countFields(std::string_view line, char d, char q)
{
    std::size_t n = 0;
    std::size_t pos = 0;
    if (!q) {
        while (pos < line.size()) {
            const std::size_t e = line.find(d, pos);
            ++n;
            if (e == std::string_view::npos)
                break;
            pos = e + 1;
        }
        return n;
    }
    while (pos < line.size()) {
        nextField(line, pos, d, q);
        ++n;
    }
    return n;
}

HeaderLine readHeaderLine(std::string_view line, std::size_t n, char d, char h, char q)
{
    HeaderLine header;
    header.titles = splitRecord(line, n, d, q);
    header.widths.assign(n, 0);
    std::vector<HeaderCell> cells(n);
    for (std::size_t c = 0; c < n; ++c)
        if (!readHeaderCell(header.titles[c], h, cells[c]))
            return header;
    header.metadata = n > 0;
    for (std::size_t c = 0; c < n; ++c) {
        header.widths[c] = cells[c].width;
        applyHeaderCell(cells[c], int(c), header.keys);
        header.titles[c] = std::move(cells[c].title);
    }
    return header;
}

int readRecordLines(LineReader& reader, std::size_t n, char d, char q, int first, RecordSink& sink)
{
    std::vector<std::string_view> fields;
    std::string scratch;
    std::string_view line;
    int k = first;
    const bool lines = sink.takesLines();
    while (reader.nextLine(line)) {
        sink.lineRead(line);
        if (lines) {
            if (reader.isUnterminated())
                sink.quoteNotClosed(reader.lineNumber());
            if (!sink.recordLine(k, line))
                break;
            ++k;
            continue;
        }
        if (reader.isUnterminated())
            sink.quoteNotClosed(reader.lineNumber());
        try {
            splitRecordInto(line, n, d, q, fields, scratch);
        } catch (const std::bad_alloc&) {
            // One line too long for the memory left; nothing of it is kept.
            std::string().swap(scratch);
            sink.outOfMemory(k);
            return k;
        }
        if (!sink.record(k, fields))
            break;
        ++k;
    }
    if (reader.outOfMemory())
        sink.outOfMemory(k);
    return k;
}

} // namespace csv
