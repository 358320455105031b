// Fuzzes the table reading loop on in-memory input, as loading runs it: the
// header line (field count, titles, widths, sort keys), then every record
// through a sink, then the table written back. No input may crash; every
// record must hold exactly one field per column, the keys must name columns
// of the table, and a written record must read back as the same fields.
#include "table/CsvCodec.h"
#include "table/LineReader.h"
#include "table/Record.h"
#include "table/TableReader.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

void check(bool ok)
{
    if (!ok)
        std::abort();
}

constexpr std::size_t MaxColumns = 16384;

class Collect : public csv::RecordSink {
public:
    explicit Collect(std::size_t n) : n_(n) {}
    bool record(int number, const std::vector<std::string_view>& fields) override
    {
        check(fields.size() == n_);
        check(number == int(records.size()) + 2);
        records.emplace_back(fields);
        return records.size() < 100000;
    }
    std::vector<Record> records;

private:
    std::size_t n_;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    // The first byte picks the separators and the read size, so all of them get exercised.
    static const char quotes[] = {0, '"', '\''};
    const char d = (data[0] & 1) ? ';' : ',';
    const char h = ':';
    const char q = quotes[(data[0] >> 1) % 3];
    const bool saveWidth = (data[0] >> 3) & 1;
    const std::size_t chunk = 1 + (data[0] >> 4) * 97;

    csv::MemorySource source(std::string_view(reinterpret_cast<const char*>(data + 1), size - 1), chunk);
    csv::LineReader reader(source);
    if (q)
        reader.setQuoting(d, q);
    std::string_view line;
    if (!reader.nextLine(line))
        return 0;
    const std::size_t n = csv::countFields(line, d, q);
    if (n == 0 || n > MaxColumns)
        return 0;
    const csv::HeaderLine header = csv::readHeaderLine(line, n, d, h, q);
    check(header.titles.size() == n && header.widths.size() == n);
    for (int k = 0; k < SortKeys::Count; ++k)
        check(header.keys.column[k] >= -1 && header.keys.column[k] < int(n));

    Collect sink(n);
    const int next = csv::readRecordLines(reader, n, d, q, 2, sink);
    check(next == int(sink.records.size()) + 2);

    // Written back as saving writes it: each record reads back as its fields.
    for (std::size_t c = 0; c < n; ++c)
        (void)csv::headerCellSuffix(saveWidth, h, header.widths[c], 0, 0);
    std::string out;
    for (const Record& r : sink.records) {
        out.clear();
        csv::appendRecord(out, r, n, d, q);
        if (q) {
            const std::vector<std::string> again = csv::splitRecord(out, n, d, q);
            for (std::size_t c = 0; c < n; ++c)
                check(again[c] == r.field(c));
        }
    }
    return 0;
}
