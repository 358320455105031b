#pragma once
// Delimiter-separated export: one line per record, joined by the table's
// codec with the given delimiter and quote character (0: no quoting).

#include "output/ExportWriter.h"

class CCsvWriter : public output::ExportWriter {
public:
    int open(output::ByteSink& sink, char delimiter, char quote);
    int writeRecord(const output::FieldList& fields);

private:
    char delimiter_ = ';';
    char quote_ = 0;
    std::string line_; // reused, so a record allocates nothing once it has grown
};
