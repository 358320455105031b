/*
 * Turns each field list into one delimited line, built in a reused buffer and passed to the base
 * writer; open must come first, and it refuses while an export is running.
 */
#include "output/CCsvWriter.h"

#include "table/CsvCodec.h"

int CCsvWriter::open(output::ByteSink& sink, char delimiter, char quote)
{
    if (isOpen())
        return -1;
    begin(sink);
    delimiter_ = delimiter;
    quote_ = quote;
    return 0;
}

int CCsvWriter::writeRecord(const output::FieldList& fields)
{
    if (!isOpen() || failed())
        return -1;
    const std::size_t n = fields.size();
    line_.clear();
    // A list backed by a Record is joined straight from it; others are first copied to strings.
    if (const Record* record = fields.record()) {
        csv::appendRecord(line_, *record, n, delimiter_, quote_, fields.columns());
    } else {
        std::vector<std::string> texts;
        texts.reserve(n);
        for (std::size_t i = 0; i < n; ++i)
            texts.emplace_back(fields[i]);
        line_ = quote_ ? csv::joinRecordQuoted(texts, n, delimiter_, quote_)
                       : csv::joinRecordPlain(texts, n, delimiter_);
    }
    line_ += "\r\n";
    put(line_);
    flushIfFull();
    return result();
}
