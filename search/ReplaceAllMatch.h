#pragma once
// Replace all over many records: which records change and the new bytes of
// their changed fields, found on every core (ParallelMatch). Nothing of the
// table changes here; the caller applies the changes in table order on the
// window's thread, so the run is the same on one thread as on many.

#include "search/FieldReplace.h"
#include "table/JournalFormat.h"
#include "table/Record.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

class Regex;

class ReplaceAllMatch {
public:
    // The i-th record of the run (only read, from several threads at once).
    using RecordAt = std::function<const Record&(std::size_t)>;

    // request: as for replaceInField, its regex members unset; regex: the
    // compiled pattern for a regular expression (each thread matches with
    // a matcher of its own), else null. columns: the columns replaced in,
    // ascending. scanAll: look for the search text once over the record's
    // bytes before looking into its fields (plain text over every column).
    ReplaceAllMatch(const ReplaceRequest& request, const Regex* regex, std::vector<int> columns, bool scanAll);

    // Goes through records 0 .. count-1. Memory running out is thrown here
    // once every thread has stopped.
    void run(std::size_t count, const RecordAt& recordAt);

    // One changed record: its index, and the new values of its changed
    // columns (ascending), valid until the next run.
    using Visit = std::function<void(std::size_t index, const std::vector<int>& columns,
                                     const std::vector<std::string_view>& values)>;
    // Every change in record order, up to and with the record a pattern
    // could not be decided on; returns that record's index (failure: PCRE2's
    // reason), or -1.
    std::ptrdiff_t visit(const Visit& visitor, std::string& failure) const;
    // The changes visit() gives, taken out as they are packed (the layout of
    // journal::FieldRun), their indices counted from first.
    std::vector<journal::FieldRun> takeRuns(std::size_t first);

private:
    // The changes of one chunk of records, packed: per changed record its
    // index after the last one, its number of changed fields, and each
    // field's column, length and bytes (numbers seven bits a byte). Memory
    // a worker takes stays with its thread's allocator, so little of it.
    struct Chunk {
        std::string changes;
        std::ptrdiff_t failedAt = -1;
        std::string failure;
    };
    void matchChunk(Chunk& chunk, std::size_t begin, std::size_t end, const ReplaceRequest& request,
                    const RecordAt& recordAt, const std::atomic<std::ptrdiff_t>* stopAt) const;

    ReplaceRequest request_;
    const Regex* regex_;
    std::vector<int> columns_;
    bool scanAll_;
    std::vector<Chunk> chunks_;
    std::vector<std::size_t> begins_; // first record of each chunk
};
