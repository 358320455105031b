#pragma once
// The recovery journal's bytes: a header naming the file a document was read
// from, then every change made to it, in the order made, so that the file
// read again and the changes applied give the table back after a crash.
//
// Layout (numbers seven bits a byte, as the undo steps keep them):
//
//     "TBXJ" version(1 byte)
//     frame*                      frame = length(4, LE) kind(1) payload checksum(8, LE)
//
// The checksum is XXH3-64 of kind and payload. A reader stops at the first
// frame that is cut short or whose checksum is wrong, and keeps every frame
// before it: a crash in the middle of a write loses that one change only.
// A journal that had to end while the program ran (a write failed, memory
// ran out) closes with a Stopped frame where it still could, so recovery
// can say that later changes are missing.
// The first frame is the header; a document without a file follows it with
// its whole content. Records are named by their place in table order (every
// record, listed or hidden by a filter), never by identities held in memory,
// so the changes apply to the file as read again.
//
// Field changes come in runs: the fields of one column with their positions
// ascending as differences, so that a replace over a million records costs
// its new values and two or three bytes a field; or records with their own
// changed columns (the layout replace all gathers its changes in), written
// as they were gathered.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace journal {

inline constexpr std::string_view Magic = "TBXJ";
inline constexpr unsigned char Version = 4;

enum class Kind : unsigned char {
    Header = 1,
    Content = 2,  // a document without a file: its titles and records
    Fields = 3,   // new values of fields
    Inserted = 4, // records that went in, at their places after it
    Removed = 5,  // records that went out, at their places before it
    Swap = 6,     // two records exchanged their places
    Column = 7,   // a column added, duplicated, deleted or renamed
    Sort = 8,     // the table's new order and the keys that made it
    Filter = 9,   // the filter's texts (the table's bytes stay)
    Undo = 10,
    Redo = 11,
    Pasted = 12,  // records pasted at their places (the sort keys go)
    Layout = 13,  // the columns' display order and widths as they now stand
    Dialect = 14, // the separators the table is saved with
    Stopped = 15, // the journal ended here while the program ran; the last frame
};

// Why a journal stopped.
enum class StopReason : unsigned char { WriteFailed = 0, OutOfMemory = 1, Undescribed = 2 };

// The file a journal belongs to, as it was read.
struct Header {
    std::string path;      // empty: a new document
    std::string title;     // the document's title (a new document's "Без имени1")
    std::uint64_t size = 0;
    std::int64_t modifiedNs = 0; // modification time, nanoseconds since 1970
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t checksum = 0; // XXH3-64 of the bytes read (0: not known)
    std::string encoding;       // the table's text encoding by name
    char data = ';';
    char headerDelimiter = ':';
    char quote = 0;
    std::int64_t startedMs = 0; // when the journal began, ms since 1970
    // The columns as they stood when it began (machine-dependent widths, an
    // order the user may have changed): column at each display position,
    // and the width of each column.
    std::vector<std::uint32_t> columns;
    std::vector<std::uint32_t> widths;
};

enum class ColumnOp : unsigned char { Add = 0, Duplicate = 1, Delete = 2, Rename = 3 };

struct FieldChange {
    std::uint32_t position;
    std::uint32_t column;
    std::string value;
};

struct PlacedRecord {
    std::uint32_t position;
    std::vector<std::string> fields;
};

// One decoded frame after the header.
struct Step {
    Kind kind = Kind::Undo;
    std::int64_t timeMs = 0; // when it was made, ms since 1970
    std::vector<FieldChange> fields;        // Fields
    std::vector<PlacedRecord> records;      // Inserted, Content
    std::vector<std::uint32_t> positions;   // Removed (ascending), Swap (two)
    std::vector<std::uint32_t> order;       // Sort: new position i holds old order[i]
    std::vector<std::string> texts;         // Content: titles; Filter: texts
    ColumnOp columnOp = ColumnOp::Add;      // Column
    std::int32_t column = -1;               // Column: where; Duplicate: source
    std::string title;                      // Column: the title
    std::vector<std::int16_t> keys;         // Sort: column, type per key, then reversed
    // Layout: column at each display position, then the width of each
    // column (by column index).
    std::vector<std::uint32_t> columns;
    std::vector<std::uint32_t> widths;
    char data = ';', headerDelimiter = ':', quote = 0; // Dialect
    std::size_t frameBytes = 0;             // what it took in the journal
};

// Builds one frame. Append numbers and byte strings in the order the kind's
// reader takes them, then take the frame.
class FrameWriter {
public:
    explicit FrameWriter(Kind kind, std::int64_t timeMs);
    void number(std::uint64_t v);
    void signedNumber(std::int64_t v);
    void bytes(std::string_view b);
    void byte(char b) { payload_.push_back(b); }
    // Room for about that many more bytes.
    void reserve(std::size_t bytes);
    // A length written after what it measures: room for it now (returns
    // where), then the bytes written since put into it.
    std::size_t openLength();
    void closeLength(std::size_t at);
    // A number put into such a slot (a count known only at the end).
    void putLength(std::size_t at, std::uint64_t v);
    // The slot at `at` cut to the bytes its number needs (what follows moves).
    void shrinkLength(std::size_t at);
    // Bytes written in place: room for at least n at the pointer given, then
    // used() with the end of what was written.
    char* room(std::size_t n);
    void used(const char* end) { payload_.resize(std::size_t(end - payload_.data())); }
    static char* putNumber(char* p, std::uint64_t v)
    {
        while (v >= 0x80) {
            *p++ = char((v & 0x7F) | 0x80);
            v >>= 7;
        }
        *p++ = char(v);
        return p;
    }
    // The framed bytes; the writer is empty afterwards.
    std::string take();

private:
    std::string payload_; // room for the length first
};

// Many field changes or records in flat buffers (value i is
// bytes[ends[i-1], ends[i])), as a big step hands them to the writer thread.
struct FieldBatch {
    std::vector<std::uint32_t> positions;
    std::vector<std::uint32_t> columns;
    std::string bytes;
    std::vector<std::size_t> ends;
    void add(std::uint32_t position, std::uint32_t column, std::string_view value)
    {
        positions.push_back(position);
        columns.push_back(column);
        bytes.append(value);
        ends.push_back(bytes.size());
    }
};
struct RecordBatch {
    std::vector<std::uint32_t> positions; // ascending
    std::vector<std::uint32_t> fieldCounts;
    std::string bytes;
    std::vector<std::size_t> ends; // of every field of every record, in order
};
std::string encodeFields(const FieldBatch& batch, std::int64_t timeMs);
std::string encodeRecords(Kind kind, const RecordBatch& batch, std::int64_t timeMs);
// Records read one at a time as the frame is made: record i's fields, at
// positions[i] (ascending); about `bytes` bytes in all.
using FieldsOf = std::function<void(std::size_t i, std::vector<std::string_view>& fields)>;
std::string encodeRecords(Kind kind, const std::vector<std::uint32_t>& positions, const FieldsOf& fieldsOf,
                          std::size_t bytes, std::int64_t timeMs);

// Field changes in the order visit gives them to its function (position,
// column, new value), about `bytes` bytes of them. A change of another
// column, or at a lower position than the one before, starts a new run.
using FieldChangeSink = std::function<void(std::uint32_t position, std::uint32_t column, std::string_view value)>;
std::string encodeFields(const std::function<void(const FieldChangeSink&)>& visit, std::size_t bytes,
                         std::int64_t timeMs);

// Changed records packed one after another: per record the difference of its
// index to the one before (the first's: to base), its number of changed
// fields, and each field's column, length and bytes (numbers seven bits a
// byte). Indices are table positions, or places in positionOf.
struct FieldRun {
    std::uint32_t base = 0;
    std::string bytes;
};
// The runs as one Fields frame: as they are when indices are positions
// (offset added), else with every index looked up in positionOf.
std::string encodeFieldRuns(const std::vector<FieldRun>& runs, std::uint32_t offset,
                            const std::vector<std::uint32_t>* positionOf, std::int64_t timeMs);

std::string encodeHeader(const Header& header);
// Field changes in any order (grouped and sorted here).
std::string encodeFields(std::vector<FieldChange> changes, std::int64_t timeMs);
// Records in ascending position.
std::string encodeRecords(Kind kind, const std::vector<PlacedRecord>& records, std::int64_t timeMs);
std::string encodeRemoved(const std::vector<std::uint32_t>& positions, std::int64_t timeMs);
std::string encodeSwap(std::uint32_t a, std::uint32_t b, std::int64_t timeMs);
std::string encodeColumn(ColumnOp op, std::int32_t column, std::string_view title, std::int64_t timeMs);
std::string encodeSort(const std::vector<std::uint32_t>& order, const std::vector<std::int16_t>& keys,
                       std::int64_t timeMs);
std::string encodeFilter(const std::vector<std::string>& texts, std::int64_t timeMs);
std::string encodeMark(Kind undoOrRedo, std::int64_t timeMs);
// The display order (column at each position) and the widths by column.
std::string encodeLayout(const std::vector<std::uint32_t>& order, const std::vector<std::uint32_t>& widths,
                         std::int64_t timeMs);
std::string encodeDialect(char data, char headerDelimiter, char quote, std::int64_t timeMs);
// A document without a file: titles, then every record in table order.
std::string encodeContent(const std::vector<std::string>& titles, const std::vector<PlacedRecord>& records,
                          std::int64_t timeMs);
// The Stopped frame, into out (room for StoppedFrameBytes) without
// allocating, as a writer that lost its memory or its disk still can: its size.
inline constexpr std::size_t StoppedFrameBytes = 32;
std::size_t encodeStopped(char* out, StopReason reason, std::int64_t timeMs) noexcept;
// The magic and version that open every journal.
std::string fileStart();

struct Decoded {
    bool validStart = false; // magic, version and header were read
    bool otherVersion = false; // a journal, but of another version: not read
    Header header;
    std::vector<Step> steps;
    // Bytes after the last whole frame: a cut or damaged end (0: clean).
    std::size_t damagedBytes = 0;
    // The journal ended while the program ran: changes made after its
    // last step are not in it.
    bool stopped = false;
    StopReason stopReason = StopReason::WriteFailed;
    std::int64_t stoppedMs = 0;
};
// The changes the user made among the first `steps` steps: what recovery
// counts and names. Not the base content, nor widths, nor an order the
// journal notes after a column went in or out, nor sort keys that went
// without a sort; a column moved to another place is one.
std::size_t userChanges(const Decoded& journal, std::size_t steps);
// Reads a journal; never throws for bad input (std::bad_alloc aside).
Decoded decode(std::string_view bytes);

// XXH3-64 of bytes, and a running one for a file read in pieces.
std::uint64_t checksum(std::string_view bytes);
class Checksum {
public:
    Checksum();
    ~Checksum();
    Checksum(const Checksum&) = delete;
    Checksum& operator=(const Checksum&) = delete;
    void add(std::string_view bytes);
    std::uint64_t value() const;

private:
    void* state_;
};

} // namespace journal
