#include "table/KeptLine.h"

#include "table/CsvCodec.h"

#include <vector>

namespace csv {

void appendField(std::string& out, std::string_view f, char q, bool quoted)
{
    if (!quoted) {
        out += f;
        return;
    }
    out += q;
    for (const char c : f) {
        out += c;
        if (c == q)
            out += q;
    }
    out += q;
}

bool keptLineOf(std::string_view line, LineEnding end, LineEnding reference, const std::string_view* fields,
                std::size_t n, char d, char q, std::string& scratch, KeptLine& out)
{
    std::size_t total = 0;
    for (std::size_t i = 0; i < n; ++i)
        total += fields[i].size();
    return keptLineOf(line, end, reference, n, total, d, q, [fields](std::size_t i) { return fields[i]; }, scratch,
                      out);
}

namespace {

// Where field `column` of the line lies, delimiters excluded, when the line
// holds it (of its first n fields); false otherwise.
bool fieldSpan(std::string_view line, std::size_t n, std::size_t column, char d, char q, std::size_t& begin,
               std::size_t& end)
{
    std::size_t pos = 0;
    std::size_t count = 0;
    while (pos < line.size() && count < n) {
        const std::size_t start = pos;
        if (q) {
            nextField(line, pos, d, q);
        } else {
            const std::size_t e = line.find(d, pos);
            pos = e == std::string_view::npos ? line.size() : e + 1;
        }
        if (count == column) {
            begin = start;
            end = pos < line.size() || line.back() == d ? pos - 1 : pos;
            if (end < begin)
                end = begin;
        }
        ++count;
    }
    return column < count;
}

} // namespace

bool keptAfterEdit(const Record& old, std::size_t column, std::string_view value, char d, char q,
                   std::string& storage, KeptLine& out)
{
    if (!old.keepsLine())
        return false;
    out = old.keptLine();
    if (out.shape != KeptLine::Own)
        return true;
    const std::string_view line = out.bytes;
    const std::size_t n = old.size();
    out.shape = KeptLine::Fields;
    out.bytes = {};
    std::size_t begin = 0, end = 0;
    if (!fieldSpan(line, n, column, d, q, begin, end))
        return true;
    const bool wasQuoted = q && begin < line.size() && line[begin] == q;
    std::string spliced(line.substr(0, begin));
    appendField(spliced, value, q, q && (wasQuoted || needsQuoting(value, d, q)));
    spliced += line.substr(end);
    const std::vector<std::string> reread = splitRecord(spliced, n, d, q);
    for (std::size_t i = 0; i < n; ++i)
        if (reread[i] != (i == column ? value : old.field(i)))
            return true;
    storage = std::move(spliced);
    out.shape = KeptLine::Own;
    out.bytes = storage;
    return true;
}

void appendAllQuoted(std::string& out, const Record& record, std::size_t n, char d, char q)
{
    for (std::size_t i = 0; i < n; ++i) {
        if (i)
            out += d;
        appendField(out, record.field(i), q, true);
    }
}

} // namespace csv
