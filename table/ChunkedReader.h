#pragma once
// Reading the records of a file on several threads: the rest of the file is
// read in chunks cut at line ends (by each worker at the file's offsets
// where the source can be read so, else in turn on the calling thread);
// each chunk is read on a worker by the same
// loops as one thread reads with (readRecords, on a reader of its own), into
// records of an arena of its own, and the chunks are handed to the caller in
// file order on the calling thread. With quoting on a chunk is read as if
// it started outside a quote; one that ends inside an open quote (so the
// next one started inside it) is read again together with the next one. The
// records, their numbers and the messages are those of one thread.

#include "table/LineReader.h"
#include "table/RecordArena.h"
#include "table/TableReader.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace csv {

// What one chunk of the file gave. Numbers are those within the chunk
// (its first record is 1, its first line is 1).
struct ChunkPart {
    RecordArena arena;
    std::vector<Record> records;
    std::size_t arenaBytes = 0; // what the records take in the arena

    // The first record with a field longer than the limit: its number and
    // those fields (their first LongKept bytes) with their sizes.
    static constexpr std::size_t LongKept = 4096;
    int longAt = 0;
    std::vector<std::string> longFields;
    std::vector<std::size_t> longSizes;
    // The first quote that never closed: the record its line became, and the line.
    int quoteAt = 0;
    std::uint64_t quoteLine = 0;
    // Why the chunk's reading stopped before its end, at record stopAt.
    enum class Stop : unsigned char {
        None,
        NotAdded,    // a record could not be built (memory, a record no block holds)
        OutOfMemory, // a line could not be read or split
    };
    Stop stop = Stop::None;
    int stopAt = 0;

    // Lines with bytes above ASCII, for the guess of the encoding: the first
    // ones of the chunk, and those from the first that is not UTF-8 on, each
    // list until it holds GuessBytes.
    std::vector<std::string> highLines;
    std::size_t highBytes = 0;
    std::vector<std::string> fromInvalid;
    std::size_t invalidBytes = 0;
    bool invalidSeen = false;

    LineEndCounts ends;
    std::uint64_t lines = 0; // lines of the file the chunk holds
    bool lastHadEnd = false;
    std::uint64_t bytes = 0;
    // A quote was open when the chunk's bytes ended: the next chunk starts inside it.
    bool openAtEnd = false;
};

struct ChunkedOptions {
    unsigned threads = 1;
    // Bytes of a chunk (about; a chunk ends at a line end).
    std::size_t chunkBytes = std::size_t(3) << 20;
    std::size_t longField = 255; // a longer field is reported
    bool guessEncoding = false;  // keep the lines the encoding guess looks at
    // The line end a record may leave unkept (the header line's; see KeptLine).
    LineEnding reference = LineEnding::None;
    // What the records keep of their lines: what a save in the file's form
    // needs (see KeptLine), or nothing, for records new to their table (an
    // import's, written in the table's form).
    enum class Kept : unsigned char { AsRead, Nothing };
    Kept kept = Kept::AsRead;
    static constexpr std::size_t GuessBytes = 16 * 1024;
};

// The workers a read of inputBytes bytes takes: `asked` when above 0, else
// work::threads() where a count was set; left to itself, one below a few
// tens of megabytes and at most 8 above.
unsigned readThreadsFor(std::uint64_t inputBytes, unsigned asked = 0);

// The chunk size for a file of `inputBytes` read on `threads` workers: the
// bytes of the chunks being read at once stay a small share of the file's
// (a few chunks per worker are in memory beside the records), and no chunk
// is larger than ChunkedOptions' default.
std::size_t chunkBytesFor(std::uint64_t inputBytes, unsigned threads) noexcept;

// Whether readRecordsInChunks can read the rest of reader (runs of lines,
// nothing read ahead, more than a chunk left).
bool readsInChunks(const LineReader& reader, const ReadOptions& options, const ChunkedOptions& chunked);

// Takes one chunk's part in file order on the calling thread: `first` is
// the number of its first record in the file, `linesBefore` the lines of
// the file before it. False stops the reading.
using PartTaker = std::function<bool(ChunkPart& part, int first, std::uint64_t linesBefore)>;

// Reads every further line of reader as readRecords would, in chunks on
// chunked.threads workers; the parts go to take. At the end the reader
// counts what was read (line ends, the last line end, bytes, a failed read)
// as if it had read it. Returns the number the next record would have.
int readRecordsInChunks(LineReader& reader, const ReadOptions& options, const ChunkedOptions& chunked,
                        const PartTaker& take);

// One chunk of bytes (ending at a line end, or the input's end) read as a
// part on the calling thread, as a worker does. The bytes are read where
// they lie: LineReader::RunPadding readable bytes must follow them.
void readChunk(std::string_view bytes, const ReadOptions& options, const ChunkedOptions& chunked,
               std::size_t maxJoinedBytes, std::size_t maxJoinedLines, ChunkPart& part);

} // namespace csv
