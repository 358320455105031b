#pragma once
// Replace all over many records: which records change, found on every core
// (ParallelMatch), and their new records, built there too. Nothing of the table changes
// here; the caller applies the changes in table order on the window's
// thread, so the run is the same on one thread as on many.

#include "search/FieldReplace.h"
#include "table/JournalFormat.h"
#include "table/Record.h"
#include "table/RecordArena.h"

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
    // The record `old` with new fields, built in `arena` (a worker's own):
    // called on several threads at once.
    using BuildEdited =
        std::function<Record(RecordArena& arena, const Record& old, const std::vector<std::string_view>& fields)>;

    // request: as for replaceInField, its regex members unset; regex: the
    // compiled pattern for a regular expression (each thread matches with
    // a matcher of its own), else null. columns: the columns replaced in,
    // ascending. scanAll: look for the search text once over the record's
    // bytes before looking into its fields (plain text over every column).
    ReplaceAllMatch(const ReplaceRequest& request, const Regex* regex, std::vector<int> columns, bool scanAll);

    // Goes through records 0 .. count-1, building each changed record anew
    // with build on the workers, with `fields` fields (the table's columns).
    // Memory running out is thrown here once every thread has stopped.
    void run(std::size_t count, std::size_t fields, const RecordAt& recordAt, const BuildEdited& build);

    // How many records changed, and the bytes their new values take.
    std::size_t changedRecords() const;
    std::size_t changedBytes() const;

    // The changes of one chunk of records, in record order: before its
    // records, take(arena) is handed the arena they were built in (the
    // caller makes its chunks the table's); then each changed record comes
    // with its index, its new record and the columns that changed (ascending).
    using TakeArena = std::function<void(RecordArena& arena)>;
    using Visit = std::function<void(std::size_t index, Record&& record, const std::vector<int>& columns)>;
    // Every change in record order, up to and with the record a pattern
    // could not be decided on; returns that record's index (failure: PCRE2's
    // reason), or -1. Once only: the records are moved out.
    std::ptrdiff_t visit(const TakeArena& take, const Visit& visitor, std::string& failure);
    // The new values of the changes visit() gives, taken out as they were
    // packed (the layout of journal::FieldRun), their indices counted from first.
    std::vector<journal::FieldRun> takeRuns(std::size_t first);

private:
    // One chunk of records: its changes packed as found (per changed record
    // its index after the last one, its number of changed fields, and each
    // field's column, length and bytes; the journal takes them so), and as
    // records built in an arena of the chunk's own (its chunks taken in by
    // the table later, so none of it stays with the worker's allocator).
    struct Chunk {
        std::string changes;
        std::size_t estimate = 0; // bytes the changed records will take, about
        RecordArena arena;
        std::vector<std::uint32_t> indexes;
        std::vector<Record> records;
        std::size_t changed = 0;
        std::ptrdiff_t failedAt = -1;
        std::string failure;
    };
    void matchChunk(Chunk& chunk, std::size_t begin, std::size_t end, const ReplaceRequest& request,
                    const RecordAt& recordAt, const std::atomic<std::ptrdiff_t>* stopAt) const;
    void buildChunk(Chunk& chunk, std::size_t begin, std::size_t fields, const RecordAt& recordAt,
                    const BuildEdited& build) const;

    ReplaceRequest request_;
    const Regex* regex_;
    std::vector<int> columns_;
    bool scanAll_;
    std::vector<Chunk> chunks_;
    std::vector<std::size_t> begins_; // first record of each chunk
};
