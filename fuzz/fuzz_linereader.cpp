// The line reader and a loader's splitting of header and records on arbitrary
// bytes. Input: D, Q, H, a chunk/repeat byte, then the file.

#include "table/CsvCodec.h"
#include "table/LineReader.h"
#include "tests/support/ReferenceLines.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

void check(bool ok)
{
    if (!ok)
        std::abort();
}

using reference::RefLine;
using reference::referenceLines;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 4)
        return 0;
    const char d = static_cast<char>(data[0]);
    char q = static_cast<char>(data[1]);
    if (q == d)
        q = 0;
    const char h = static_cast<char>(data[2]);
    const unsigned mode = data[3];
    std::string text(reinterpret_cast<const char*>(data) + 4, size - 4);
    // Small reads move the buffer's end over every byte of a small input; now
    // and then the input is repeated past the buffer and read in large pieces.
    std::size_t chunk = 1 + (mode & 0x3F);
    if (mode & 0x80) {
        if (!text.empty())
            while (text.size() <= 2 * csv::LineReader::bufferSize + 1)
                text += text;
        chunk = (mode & 0x40) ? static_cast<std::size_t>(-1) : 1000 + (mode & 0x3F) * 331;
    } else if (mode & 0x40) {
        chunk = static_cast<std::size_t>(-1);
    }

    const auto expected = referenceLines(text);
    csv::MemorySource source(text, chunk);
    csv::LineReader reader(source);
    std::string_view line;
    std::size_t k = 0;
    std::size_t n = 0;
    std::vector<std::string_view> fields;
    std::string scratch;
    while (reader.nextLine(line)) {
        check(k < expected.size());
        check(line == expected[k].text);
        check(reader.bytesConsumed() == expected[k].end);
        if (k == 0) {
            n = csv::splitFields(line, d, q).size();
            if (n == 0 || n > 16384)
                n = 0;
            if (n) {
                SortKeys keys;
                const auto cells = csv::splitRecord(line, n, d, q);
                csv::HeaderCell cell;
                for (std::size_t c = 0; c < n; ++c)
                    if (csv::readHeaderCell(cells[c], h, cell))
                        csv::applyHeaderCell(cell, static_cast<int>(c), keys);
            }
        } else if (n) {
            csv::splitRecordInto(line, n, d, q, fields, scratch);
            check(fields.size() == n);
            // A repeated input repeats its lines; the first ones suffice.
            if (k < 256) {
                const auto reference = csv::splitRecord(line, n, d, q);
                for (std::size_t i = 0; i < n; ++i)
                    check(fields[i] == reference[i]);
            }
        }
        ++k;
    }
    check(k == expected.size());
    check(!reader.hasError());
    check(reader.bytesConsumed() == text.size());
    return 0;
}
