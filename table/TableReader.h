#pragma once
// The reading loops of a table file, on bytes and without Qt: the header line
// split into titles, widths and sort keys, then every further line split into
// a record of the header's field count and handed to a sink. Records come in
// runs of whole lines scanned in one pass (readRecords), or line by line
// (readRecordLines), which is also what the runs are checked against.
// Loading puts the records into the view; the fuzz target and other readers
// use their own sinks. JOURNEY_OF_A_LINE.md beside this file follows one
// line through it.

#include "table/PlainScan.h"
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

// One record of a run, as readRecords hands it to the sink.
struct RunRecord {
    std::size_t count = 0;  // fields: the columns read with
    std::string_view bytes; // as in the file (quoted line breaks included), without its line end
    LineEnding lineEnd = LineEnding::None;
    std::uint64_t lines = 1; // lines of the file it takes
    // Some byte of the record may have its top bit set; false: none has.
    bool maybeHigh = false;
    // The fields as bounds: field i is base[begin[i], end[i]), in the file's
    // bytes or in a copy with QQ pairs undone. Null base: the fields are the
    // views in `fields` instead (a record the one-pass splitters leave).
    const char* base = nullptr;
    const std::size_t* begin = nullptr;
    const std::size_t* end = nullptr;
    std::size_t total = 0;   // bytes of all fields (with bounds)
    std::size_t longest = 0; // no field is longer (with bounds)
    bool padded = false;     // 16 bytes past every field's end are readable
    QuotesSeen quotes;       // what the quoted scan saw (with bounds)
    const std::vector<std::string_view>* fields = nullptr;
};

// Where the reading loops put what they read.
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
    // `end` is the line end that followed it.
    virtual bool recordLine(int number, std::string_view line, LineEnding end)
    {
        (void)number, (void)line, (void)end;
        return false;
    }
    // Record `number` did not fit in memory (reading or splitting it); the
    // loop ends.
    virtual void outOfMemory(int number) { (void)number; }

    // Runs (readRecords): each record of a run comes here, then runEnded
    // with the run's bytes; a record's bytes and fields live only for the
    // call. False
    // from either ends the loop. By default a record goes to record() as
    // field views.
    virtual bool runRecord(int number, const RunRecord& record);
    virtual bool runEnded(std::size_t bytes)
    {
        (void)bytes;
        return true;
    }
    // After the first run: about `count` more records come, that run's
    // included (a guess from its bytes per record; room may be made for them).
    virtual void expectRecords(std::size_t count) { (void)count; }

private:
    std::vector<std::string_view> runFields_;
};

// Reads every further line of reader as a record of n fields, numbering them
// from first, until the input ends, the sink says stop or memory runs out.
// Returns the number the next record would have.
int readRecordLines(LineReader& reader, std::size_t n, char d, char q, int first, RecordSink& sink);

// What readRecords reads with.
struct ReadOptions {
    std::size_t columns = 0; // fields per record: the header's
    char delimiter = ';';
    char quote = 0; // 0: no quoting
    int first = 1;  // the number of the first record
    // Bytes of the whole input, for the sink's expectRecords; 0: unknown.
    std::uint64_t inputBytes = 0;
    ScanKernel kernel = ScanKernel::Vector;
};

// How readRecords takes the records: in runs of lines (without quoting, or
// with quoting, quoted line breaks joined in the scan) or line by line (no
// columns, or a separator that is a line-end byte or the quote equal to the
// delimiter, which the runs do not take).
enum class ReadPath : unsigned char { PlainRuns, QuotedRuns, Lines };
ReadPath readPathFor(const ReadOptions& options) noexcept;

// Reads every further line of reader as a record of options.columns fields,
// as readRecordLines does, on the path readPathFor picks: runs go to
// runRecord and runEnded, lines the runs leave (an open quote past a run or
// the joining bounds) to recordLine or record. Returns the number the next
// record would have.
int readRecords(LineReader& reader, const ReadOptions& options, RecordSink& sink);

} // namespace csv
