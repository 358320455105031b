#pragma once
// An import's records read into the table by loading's reading loops: runs
// of lines, or chunks on worker threads where a load of the same bytes would
// use them (csv::readRecordsInChunks), appended after the table's rows inside
// the caller's bulk insertion. The fields are split into the table's columns
// and converted into the table's encoding; the records keep nothing of their
// lines (they are new to the table and written in its form). One thread and
// many give the same records and messages.

#include "table/TextCodec.h"

#include <cstddef>
#include <cstdint>

class CProgressDlg;
class CRowvexView;

namespace csv {
class LineReader;
struct ReadOptions;
} // namespace csv

class ImportReader {
public:
    // Records whose bytes are in `from` go into the view's table in `to`
    // (every character of them is known to be held by `to`).
    ImportReader(CRowvexView& view, CProgressDlg& progress, const text::Encoding& from, const text::Encoding& to);

    // Forces the workers and the chunk size (0: as a load would take them).
    void setSplit(unsigned threads, std::size_t chunkBytes)
    {
        threads_ = threads;
        chunkBytes_ = chunkBytes;
    }

    enum class Outcome : unsigned char {
        Read,        // every further record of reader appended (or those up to the list's limit)
        OutOfMemory, // memory ran out: the caller takes back what was appended
    };
    // Reads every further line of reader as a record of options.columns
    // fields in the file's separators, numbered from options.first in the
    // messages (the first long field, a record that did not fit in memory).
    Outcome read(csv::LineReader& reader, const csv::ReadOptions& options);
    // The memory message was shown already (it names the record).
    bool memoryShown() const { return memoryShown_; }

private:
    CRowvexView& view_;
    CProgressDlg& progress_;
    const text::Encoding& from_;
    const text::Encoding& to_;
    unsigned threads_ = 0;
    std::size_t chunkBytes_ = 0;
    bool memoryShown_ = false;
};
