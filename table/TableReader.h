#pragma once
// The reading loop of a table file, on bytes and without Qt: the header line
// split into titles, widths and sort keys, then every further line split into
// a record of the header's field count and handed to a sink. Loading puts
// the records into the view; the fuzz target and other readers use their own
// sinks.

#include "table/SortKeys.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace csv {

class LineReader;

// Counts the fields of a line as splitFields would, without keeping them: a
// hostile header line may hold millions of delimiters.
std::size_t countFields(std::string_view line, char d, char q);

// A header line's cells: titles (empty and long ones as the file has them),
// widths (0 where none was given) and the sort keys the cells name (types
// General where a key gives none). Metadata counts only when every cell
// carries it, as a save with widths writes it: a header such as
// "Дата;Время (чч:мм);Сумма" or "Unnamed: 0,x" is titles only, H and all.
struct HeaderLine {
    std::vector<std::string> titles;
    std::vector<short> widths;
    SortKeys keys;
    bool metadata = false;
};
// Reads a header line of n fields (n from countFields); h is the header delimiter.
HeaderLine readHeaderLine(std::string_view line, std::size_t n, char d, char h, char q);

// Where readRecordLines puts what it reads.
class RecordSink {
public:
    virtual ~RecordSink() = default;
    // Every line as read, before it is split (progress, encoding guesses).
    virtual void lineRead(std::string_view line) { (void)line; }
    // The reader ended this line inside an open quote (at the end of the
    // input or at its length limit).
    virtual void quoteNotClosed(std::uint64_t lineNumber) { (void)lineNumber; }
    // One record of exactly the asked field count; number is its one-based
    // record number. The fields point into the reader's buffer and live only
    // for the call. False ends the loop.
    virtual bool record(int number, const std::vector<std::string_view>& fields) = 0;
    // A sink that builds its records straight from the line (one pass over
    // it, no field views) says so; each line then comes to recordLine instead
    // of being split for record().
    virtual bool takesLines() const { return false; }
    virtual bool recordLine(int number, std::string_view line)
    {
        (void)number, (void)line;
        return false;
    }
    // Record `number` did not fit in memory (reading or splitting it); the
    // loop ends.
    virtual void outOfMemory(int number) { (void)number; }
};

// Reads every further line of reader as a record of n fields, numbering them
// from first, until the input ends, the sink says stop or memory runs out.
// Returns the number the next record would have.
int readRecordLines(LineReader& reader, std::size_t n, char d, char q, int first, RecordSink& sink);

} // namespace csv
