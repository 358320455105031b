#include "table/ChunkedReader.h"

#include "table/CsvCodec.h"
#include "table/EncodingDetect.h"
#include "table/KeptLine.h"
#include "table/Workers.h"
#include "table/PlatformMemory.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <new>
#include <stdexcept>
#include <thread>
#include <utility>

namespace csv {

namespace {

// A chunk's sink: what the view's sink does with a record (split, built
// with what it keeps of its line, the first long field and unclosed quote
// noted), into the part.
class PartSink : public RecordSink {
public:
    PartSink(ChunkPart& part, const LineReader& reader, std::size_t chunkBytes, const ReadOptions& o,
             const ChunkedOptions& c)
        : part_(part), reader_(reader), chunkBytes_(chunkBytes), n_(o.columns), d_(o.delimiter), q_(o.quote),
          longField_(c.longField), guess_(c.guessEncoding), keep_(c.kept == ChunkedOptions::Kept::AsRead),
          reference_(c.reference), begin_(n_), end_(n_)
    {
    }

    bool takesLines() const override { return true; }
    bool recordLine(int number, std::string_view line, LineEnding lineEnd) override
    {
        PlainSplit split;
        const char* base = line.data();
        if (q_) {
            bool onePass;
            try {
                onePass = splitQuotedBounds(line, n_, d_, q_, begin_.data(), end_.data(), split, scratch_);
                if (!onePass)
                    splitRecordInto(line, n_, d_, q_, fields_, scratch_);
            } catch (const std::bad_alloc&) {
                std::string().swap(scratch_);
                outOfMemory(number);
                return false;
            }
            if (!onePass) {
                high(line);
                noteLong(number, fields_);
                return build(number, [&] {
                    KeptLine kept;
                    const bool keeps = keep_
                        && keptLineOf(line, lineEnd, reference_, fields_.data(), n_, d_, q_, keptScratch_, kept);
                    return part_.arena.build(fields_, keeps ? &kept : nullptr);
                });
            }
            if (!scratch_.empty())
                base = scratch_.data();
        } else {
            split = splitPlainBounds(line, n_, d_, begin_.data(), end_.data());
        }
        if (!split.ascii)
            high(line);
        if (split.longest > longField_)
            noteLongBounds(number, base, begin_.data(), end_.data());
        return build(number, [&] {
            KeptLine kept;
            const bool keeps = keep_ && keptOf(line, lineEnd, base, begin_.data(), end_.data(), split.total, kept);
            return part_.arena.buildBounds(base, begin_.data(), end_.data(), n_, split.total, keeps ? &kept : nullptr);
        });
    }
    bool record(int number, const std::vector<std::string_view>& fields) override
    {
        noteLong(number, fields);
        return build(number, [&] { return part_.arena.build(fields); });
    }
    bool runRecord(int number, const RunRecord& r) override
    {
        if (r.maybeHigh)
            high(r.bytes);
        if (!r.base) {
            noteLong(number, *r.fields);
            return build(number, [&] {
                KeptLine kept;
                const bool keeps = keep_
                    && keptLineOf(r.bytes, r.lineEnd, reference_, r.fields->data(), n_, d_, q_, keptScratch_, kept);
                return part_.arena.build(*r.fields, keeps ? &kept : nullptr);
            });
        }
        if (r.longest > longField_)
            noteLongBounds(number, r.base, r.begin, r.end);
        return build(number, [&] {
            KeptLine kept;
            if (keep_
                && (r.quotes.regular ? keptLineSeen(r.lineEnd, reference_, n_, r.quotes, keptScratch_, kept)
                                 : keptOf(r.bytes, r.lineEnd, r.base, r.begin, r.end, r.total, kept)))
                return part_.arena.buildBounds(r.base, r.begin, r.end, n_, r.total, &kept);
            return r.padded ? part_.arena.buildPadded(r.base, r.begin, r.end, n_, r.total)
                            : part_.arena.buildBounds(r.base, r.begin, r.end, n_, r.total);
        });
    }
    void quoteNotClosed(std::uint64_t lineNumber) override
    {
        // The reader read to the end of the chunk for it: in the file the
        // quote may close in the next chunk.
        if (reader_.bytesConsumed() >= chunkBytes_)
            part_.openAtEnd = true;
        if (part_.quoteAt)
            return;
        part_.quoteAt = int(part_.records.size()) + 1;
        part_.quoteLine = lineNumber;
    }
    void outOfMemory(int number) override { stop(ChunkPart::Stop::OutOfMemory, number); }
    void expectRecords(std::size_t count) override
    {
        try {
            part_.records.reserve(count);
        } catch (const std::exception&) {
        }
    }

private:
    bool keptOf(std::string_view line, LineEnding end, const char* base, const std::size_t* begin,
                const std::size_t* ends, std::size_t total, KeptLine& kept)
    {
        return keptLineOf(
            line, end, reference_, n_, total, d_, q_,
            [&](std::size_t i) { return std::string_view(base + begin[i], ends[i] - begin[i]); }, keptScratch_,
            kept);
    }
    template <class Build>
    bool build(int number, const Build& make)
    {
        try {
            // Room first (the record is built only where it can be kept),
            // growing by half so that an estimate short of the chunk's records
            // costs no copy per record.
            if (part_.records.size() == part_.records.capacity())
                part_.records.reserve(part_.records.size() + part_.records.size() / 2 + 16);
            const std::size_t before = part_.arena.bytesUsed();
            part_.records.push_back(make());
            part_.arenaBytes += part_.arena.bytesUsed() - before;
        } catch (const std::bad_alloc&) {
            stop(ChunkPart::Stop::NotAdded, number);
            return false;
        } catch (const std::length_error&) {
            stop(ChunkPart::Stop::NotAdded, number);
            return false;
        }
        return true;
    }
    void stop(ChunkPart::Stop why, int number)
    {
        if (part_.stop != ChunkPart::Stop::None)
            return;
        part_.stop = why;
        part_.stopAt = number;
    }
    void noteLong(int number, const std::vector<std::string_view>& fields)
    {
        if (part_.longAt)
            return;
        for (std::string_view f : fields)
            if (f.size() > longField_)
                keepLong(number, f);
    }
    void noteLongBounds(int number, const char* base, const std::size_t* begin, const std::size_t* end)
    {
        if (part_.longAt)
            return;
        for (std::size_t i = 0; i < n_; ++i)
            if (end[i] - begin[i] > longField_)
                keepLong(number, std::string_view(base + begin[i], end[i] - begin[i]));
    }
    void keepLong(int number, std::string_view f)
    {
        try {
            part_.longFields.emplace_back(f.substr(0, ChunkPart::LongKept));
            part_.longSizes.push_back(f.size());
        } catch (const std::bad_alloc&) {
            part_.longFields.resize(part_.longSizes.size());
            return;
        }
        part_.longAt = number;
    }
    // A line that may hold bytes above ASCII, kept for the encoding guess.
    void high(std::string_view line)
    {
        if (!guess_ || (part_.highBytes >= ChunkedOptions::GuessBytes && part_.invalidBytes >= ChunkedOptions::GuessBytes))
            return;
        if (isAscii(line))
            return;
        try {
            if (part_.highBytes < ChunkedOptions::GuessBytes) {
                part_.highLines.emplace_back(line);
                part_.highBytes += line.size();
            }
            if (!part_.invalidSeen && !isValidUtf8(line))
                part_.invalidSeen = true;
            if (part_.invalidSeen && part_.invalidBytes < ChunkedOptions::GuessBytes) {
                part_.fromInvalid.emplace_back(line);
                part_.invalidBytes += line.size();
            }
        } catch (const std::bad_alloc&) {
            // The guess then has less to go on.
            guess_ = false;
        }
    }

    ChunkPart& part_;
    const LineReader& reader_;
    std::size_t chunkBytes_;
    std::size_t n_;
    char d_;
    char q_;
    std::size_t longField_;
    bool guess_;
    bool keep_;
    LineEnding reference_;
    std::string keptScratch_;
    std::vector<std::size_t> begin_, end_;
    std::vector<std::string_view> fields_;
    std::string scratch_;
};

// Where a chunk may end: after its last LF, or after its last CR that has a
// byte after it (an LF right after a CR belongs to it). 0: no line end.
std::size_t lineCut(std::string_view b) noexcept
{
    std::size_t cut = 0;
    const std::size_t lf = b.find_last_of('\n');
    if (lf != std::string_view::npos)
        cut = lf + 1;
    if (b.size() > cut + 1) {
        const std::size_t cr = b.substr(0, b.size() - 1).find_last_of('\r');
        if (cr != std::string_view::npos && cr + 1 > cut)
            cut = cr + 1;
    }
    return cut;
}

// A chunk's bytes, mapped apart from the allocator: not zeroed first, as a
// string would be, and freeing them changes nothing in how the heaps behave
// (a freed block of megabytes makes the allocator keep that much free in
// every worker's heap from then on). Where the system refuses a mapping the
// allocator may still have room.
struct Bytes {
    char* data = nullptr;
    std::size_t size = 0;
    std::size_t capacity = 0;
    bool mapped = false;
    Bytes() = default;
    Bytes(const Bytes&) = delete;
    Bytes& operator=(const Bytes&) = delete;
    Bytes(Bytes&& other) noexcept
        : data(std::exchange(other.data, nullptr)),
          size(std::exchange(other.size, 0)),
          capacity(std::exchange(other.capacity, 0)),
          mapped(std::exchange(other.mapped, false))
    {
    }
    Bytes& operator=(Bytes&& other) noexcept
    {
        if (this != &other) {
            free();
            data = std::exchange(other.data, nullptr);
            size = std::exchange(other.size, 0);
            capacity = std::exchange(other.capacity, 0);
            mapped = std::exchange(other.mapped, false);
        }
        return *this;
    }
    ~Bytes() { free(); }
    void free() noexcept
    {
        if (mapped)
            platform::unmapChunk(data, capacity);
        else
            delete[] data;
        data = nullptr;
        size = capacity = 0;
        mapped = false;
    }
    void grow(std::size_t to)
    {
        if (to <= capacity)
            return;
        constexpr std::size_t Page = 64 * 1024;
        to = (to + Page - 1) / Page * Page;
        auto* bigger = static_cast<char*>(platform::mapBytes(to));
        const bool isMapped = bigger != nullptr;
        if (!bigger)
            bigger = new char[to];
        if (size)
            std::memcpy(bigger, data, size);
        const std::size_t keep = size;
        free();
        data = bigger;
        size = keep;
        capacity = to;
        mapped = isMapped;
    }
    void append(const Bytes& more)
    {
        if (!more.size)
            return;
        grow(size + more.size);
        std::memcpy(data + size, more.data, more.size);
        size += more.size;
    }
    // The chunk is read in place: the run's scan reads (and ignores) bytes
    // past its end.
    void pad()
    {
        grow(size + LineReader::RunPadding);
        std::memset(data + size, 0, LineReader::RunPadding);
    }
    std::string_view view() const noexcept { return std::string_view(data, size); }
};

struct Job {
    Bytes bytes;
    bool last = false;
    std::unique_ptr<ChunkPart> part;
    bool done = false;
    // Read at offsets: whether the chunk's bytes are still to be read by
    // whoever reads its records. The file is cut into stretches of `step`
    // bytes from the start of the chunked reading; the chunk whose
    // stretch is [from, from + step) starts at the last line end in the
    // stretch before it (the first chunk at `from` itself) and ends at the
    // last line end of the first stretch after that holds one. A stretch
    // without a line end (inside a long line) gives an empty chunk.
    bool filled = true;
    bool firstChunk = false;
    std::uint64_t from = 0;
    std::uint64_t step = 0;
    int error = 0;  // the read failed with it
    bool memoryOut = false;
};

// Where a line ends in bytes of a file: an offset c that follows an LF, or
// a CR without an LF after it, or the end of the file.
// The last such c in (lo, hi] of v, which holds the file's bytes from
// `base` (<= lo) to past hi; 0 when there is none.
std::uint64_t lastLineEndIn(std::string_view v, std::uint64_t base, std::uint64_t lo, std::uint64_t hi) noexcept
{
    for (std::uint64_t c = hi; c > lo; --c) {
        const char before = v[std::size_t(c - 1 - base)];
        if (before == '\n' || (before == '\r' && v[std::size_t(c - base)] != '\n'))
            return c;
    }
    return 0;
}

// Reads [at, at + n) unless the source ends first: the bytes read, -1 when
// a read failed (errno says why).
long readFull(ByteSource& source, char* buf, std::size_t n, std::uint64_t at)
{
    std::size_t got = 0;
    while (got < n) {
        const long r = source.readAt(buf + got, n - got, at + got);
        if (r < 0)
            return -1;
        if (r == 0)
            break;
        got += std::size_t(r);
    }
    return long(got);
}

enum class Seek : unsigned char { Found, None, PastEnd, Failed };

// The last line end in (lo, hi] of the source, read a page at a time from
// hi back (usually a single page): Found with it (the source's end where
// that lies in the stretch), None, or PastEnd when the source ends at lo
// or before.
Seek lastLineEnd(ByteSource& source, std::uint64_t lo, std::uint64_t hi, std::uint64_t& found, bool& atEnd)
{
    constexpr std::size_t Page = 4096;
    char page[Page + 1];
    atEnd = false;
    std::uint64_t pageEnd = hi + 1; // the byte at hi tells whether a CR before it ends a line
    bool firstPage = true;
    char carried = 0; // the byte at pageEnd
    while (pageEnd > lo) {
        const std::size_t n = std::size_t(std::min<std::uint64_t>(pageEnd - lo, Page));
        const std::uint64_t pageStart = pageEnd - n;
        const long r = readFull(source, page, n, pageStart);
        if (r < 0)
            return Seek::Failed;
        if (!firstPage && std::size_t(r) < n)
            return Seek::PastEnd; // shorter than a moment ago
        page[n] = carried;
        if (firstPage && std::size_t(r) < n) {
            // The source ends within the stretch: where exactly, read on from lo.
            std::uint64_t end = pageStart + std::uint64_t(r);
            if (r == 0) {
                end = lo;
                for (;;) {
                    const long more = readFull(source, page, Page, end);
                    if (more < 0)
                        return Seek::Failed;
                    end += std::uint64_t(more);
                    if (std::size_t(more) < Page || end >= pageStart)
                        break;
                }
            }
            if (end <= lo)
                return Seek::PastEnd;
            found = end;
            atEnd = true;
            return Seek::Found;
        }
        // The byte after the page (read with the page before) stands at page[n].
        const std::uint64_t top = firstPage ? pageEnd - 1 : pageEnd;
        const std::uint64_t c = lastLineEndIn(std::string_view(page, n + 1), pageStart, pageStart, top);
        if (c) {
            found = c;
            return Seek::Found;
        }
        carried = page[0];
        firstPage = false;
        pageEnd = pageStart;
    }
    return Seek::None;
}

// Reads a job's chunk at its offsets (on a worker, beside the others:
// from the page cache this goes at memory speed on every thread).
void fillAt(ByteSource& source, Job& job) noexcept
{
    job.filled = true;
    Bytes& b = job.bytes;
    b.size = 0;
    try {
        std::uint64_t begin = job.from;
        if (!job.firstChunk) {
            bool atEnd = false;
            switch (lastLineEnd(source, job.from - job.step, job.from, begin, atEnd)) {
            case Seek::Failed: job.error = errno; return;
            case Seek::PastEnd: atEnd = true; break;
            case Seek::None: b.pad(); return; // inside a line the chunk before holds
            case Seek::Found: break;
            }
            if (atEnd) {
                // The source ends where the chunk would start.
                job.last = true;
                b.pad();
                return;
            }
        }
        std::uint64_t lo = job.from;
        std::uint64_t hi = job.from + job.step;
        std::uint64_t end = 0;
        for (;;) {
            const std::size_t want = std::size_t(hi + 1 - begin);
            // Room for the lines a little past the stretch at once, so that a
            // buffer used again mostly needs no new pages; doubled for a long line.
            if (want + LineReader::RunPadding > b.capacity)
                b.grow(std::max(want + LineReader::RunPadding + job.step / 8, b.size ? b.capacity * 2 : 0));
            const long r = readFull(source, b.data + b.size, want - b.size, begin + b.size);
            if (r < 0) {
                job.error = errno;
                b.size = 0;
                return;
            }
            b.size += std::size_t(r);
            if (b.size < want) {
                // The source's end ends its last line.
                end = begin + b.size;
                job.last = true;
                break;
            }
            end = lastLineEndIn(b.view(), begin, lo, hi);
            if (end)
                break;
            lo = hi;
            hi += job.step;
        }
        b.size = std::size_t(end - begin);
        b.pad();
    } catch (const std::bad_alloc&) {
        job.memoryOut = true;
        b.size = 0;
    }
}

} // namespace

namespace {
// The arena chunk for the records of `bytes` of the file: about what they
// take, in whole huge pages where that is large enough for them.
constexpr std::size_t HugePage = std::size_t(2) << 20;
constexpr std::size_t arenaChunkFor(std::size_t bytes) noexcept
{
    constexpr std::size_t Small = std::size_t(64) << 10;
    const std::size_t need = bytes / 4 * 5 + 4096;
    return need >= HugePage ? (need + HugePage - 1) / HugePage * HugePage : (need + Small - 1) / Small * Small;
}
// The most bytes whose records fill `pages` huge pages.
constexpr std::size_t fillingHugePages(std::size_t pages) noexcept
{
    return (pages * HugePage - 4096) / 5 * 4;
}
static_assert(arenaChunkFor(fillingHugePages(2)) == 2 * HugePage);
} // namespace

void readChunk(std::string_view bytes, const ReadOptions& options, const ChunkedOptions& chunked,
               std::size_t maxJoinedBytes, std::size_t maxJoinedLines, ChunkPart& part)
{
    try {
        part.arena.setChunkBytes(arenaChunkFor(bytes.size()));
        MemorySource source(bytes);
        LineReader reader(source, bytes);
        if (options.quote)
            reader.setQuoting(options.delimiter, options.quote, maxJoinedBytes, maxJoinedLines);
        ReadOptions o = options;
        o.first = 1;
        o.inputBytes = bytes.size();
        PartSink sink(part, reader, bytes.size(), o, chunked);
        readRecords(reader, o, sink);
        part.ends = reader.lineEnds();
        part.lines = reader.linesConsumed();
        part.lastHadEnd = reader.lastLineHadEnd();
        part.bytes = bytes.size();
        // The unused end of the last chunk goes back here, off the window's thread.
        part.arena.cutRest();
    } catch (const std::bad_alloc&) {
        if (part.stop == ChunkPart::Stop::None) {
            part.stop = ChunkPart::Stop::OutOfMemory;
            part.stopAt = int(part.records.size()) + 1;
        }
    }
}

unsigned readThreadsFor(std::uint64_t inputBytes, unsigned asked)
{
    // Below this a load takes a few hundredths of a second on one thread,
    // and the workers would win less than they cost to start and to feed.
    constexpr std::uint64_t AutoChunkedBytes = std::uint64_t(32) << 20;
    // More workers than this win nothing: the window's thread, taking the
    // parts in file order, keeps about 8 busy; each more leaves its heap.
    constexpr unsigned MostAutoThreads = 8;
    if (asked > 0)
        return asked;
    if (work::threadsSet())
        return work::threads();
    if (inputBytes < AutoChunkedBytes)
        return 1;
    return std::min(work::threads(), MostAutoThreads);
}

std::size_t chunkBytesFor(std::uint64_t inputBytes, unsigned threads) noexcept
{
    // At most threads + 2 buffers are out at once: a sixteenth of the file
    // for all of them. A chunk whose records fill whole huge pages wastes
    // none of the arena's room.
    constexpr std::size_t Least = std::size_t(256) << 10;
    const std::uint64_t share = inputBytes / 16 / (std::uint64_t(std::max(threads, 1u)) + 2);
    for (std::size_t pages : {std::size_t(2), std::size_t(1)})
        if (share >= fillingHugePages(pages))
            return fillingHugePages(pages);
    return std::size_t(std::max<std::uint64_t>(share, Least));
}

bool readsInChunks(const LineReader& reader, const ReadOptions& options, const ChunkedOptions& chunked)
{
    if (chunked.threads < 2 || !reader.canHandOver() || reader.sourceEnded())
        return false;
    if (options.inputBytes <= reader.bytesConsumed() + chunked.chunkBytes)
        return false;
    const ReadPath path = readPathFor(options);
    return path == ReadPath::PlainRuns || path == ReadPath::QuotedRuns;
}

int readRecordsInChunks(LineReader& reader, const ReadOptions& options, const ChunkedOptions& chunked,
                        const PartTaker& take)
{
    const std::size_t chunkBytes = std::max<std::size_t>(chunked.chunkBytes, 1);
    const std::size_t maxBytes = reader.maxJoinedBytes();
    const std::size_t maxLines = reader.maxJoinedLines();
    ByteSource& source = reader.source();

    std::mutex lock;
    std::condition_variable wake, finished;
    std::deque<Job*> queue;
    bool quit = false;

    // The chunks' bytes are read into a few buffers used again and again: the
    // bytes of the file in memory at once are those of the chunks being
    // read, not of every chunk whose records wait to be taken. Without quotes
    // a chunk's bytes are done with once its records are built; with them,
    // once every chunk before it is known to end outside a quote (else the
    // next ones are read again together).
    const std::size_t mostBuffers = std::size_t(std::max(chunked.threads, 1u)) + 2;
    std::vector<Bytes> spare;
    std::size_t buffersOut = 0;
    const bool keepsBytes = options.quote != 0;
    // Under lock: a buffer back for the next chunk (freed outside it).
    const auto giveBack = [&](Bytes& b, std::vector<Bytes>& drop) {
        if (!b.data)
            return;
        --buffersOut;
        b.size = 0;
        if (spare.size() < mostBuffers)
            spare.push_back(std::move(b));
        else
            drop.push_back(std::move(b));
    };
    const auto bufferFree = [&] { return buffersOut < mostBuffers; };

    // What reading the source gave past the last chunk's end.
    std::string carry(reader.takeBuffered());
    bool ended = reader.sourceEnded();
    bool failed = false;
    bool memoryOut = false;
    // A file is read at offsets, each chunk by the worker that reads its
    // records: the bytes of the chunks come in on every thread at once.
    // Elsewhere this thread reads them in turn.
    const std::int64_t sourceAt = source.offset();
    const bool readsAt = sourceAt >= 0 && std::uint64_t(sourceAt) >= carry.size();
    std::uint64_t nextFrom = readsAt ? std::uint64_t(sourceAt) - carry.size() : 0;
    bool firstMade = false;
    // Stretches much shorter than a line would mostly give empty chunks,
    // each costing reads of its own.
    const std::size_t stepBytes = std::max<std::size_t>(chunkBytes, 64);
    // The next chunk of the file: whole lines, at least chunkBytes unless the
    // file ends first. Read straight into the chunk's buffer; only the part
    // of a line past its end is copied on.
    const auto readNext = [&]() -> std::unique_ptr<Job> {
        if (failed || memoryOut)
            return nullptr; // what is left is no whole line
        auto job = std::make_unique<Job>();
        {
            std::lock_guard<std::mutex> hold(lock);
            if (!spare.empty()) {
                job->bytes = std::move(spare.back());
                spare.pop_back();
            }
            ++buffersOut;
        }
        if (readsAt) {
            job->filled = false;
            job->firstChunk = !firstMade;
            firstMade = true;
            job->from = nextFrom;
            job->step = stepBytes;
            nextFrom += stepBytes;
            job->part = std::make_unique<ChunkPart>();
            return job;
        }
        Bytes& b = job->bytes;
        b.size = 0;
        b.grow(std::max(chunkBytes, carry.size()) + chunkBytes / 8 + 1);
        std::memcpy(b.data, carry.data(), carry.size());
        b.size = carry.size();
        std::size_t cut = 0;
        for (;;) {
            if (ended) {
                cut = b.size;
                break;
            }
            if (b.size >= chunkBytes && (cut = lineCut(b.view())) > 0)
                break;
            if (b.size == b.capacity)
                b.grow(b.capacity * 2);
            // No more than the chunk's size while it is short of it: the
            // chunk then ends at the last line end within it.
            const std::size_t room = b.size < chunkBytes ? chunkBytes - b.size : b.capacity - b.size;
            const long r = source.read(b.data + b.size, room);
            if (r < 0) {
                failed = true;
                ended = true;
                return nullptr;
            }
            if (r == 0)
                ended = true;
            b.size += std::size_t(r);
        }
        if (cut == 0)
            return nullptr;
        carry.assign(b.data + cut, b.size - cut);
        b.size = cut;
        b.pad();
        job->last = ended && carry.empty();
        job->part = std::make_unique<ChunkPart>();
        return job;
    };
    // A line longer than the memory left ends the reading there: the chunks
    // before it are still taken, as one thread takes the lines before it.
    const auto nextChunk = [&]() -> std::unique_ptr<Job> {
        std::unique_ptr<Job> job;
        try {
            job = readNext();
        } catch (const std::bad_alloc&) {
            memoryOut = true;
            ended = true;
        }
        return job;
    };

    // A job's bytes (where still to be read) and then its records.
    const auto process = [&](Job& job) {
        if (!job.filled)
            fillAt(source, job);
        if (!job.error && !job.memoryOut)
            readChunk(job.bytes.view(), options, chunked, maxBytes, maxLines, *job.part);
    };
    const auto work = [&] {
        std::unique_lock<std::mutex> hold(lock);
        std::vector<Bytes> drop;
        for (;;) {
            wake.wait(hold, [&] { return quit || !queue.empty(); });
            if (queue.empty())
                return;
            Job* job = queue.front();
            queue.pop_front();
            hold.unlock();
            drop.clear();
            process(*job);
            hold.lock();
            if (!keepsBytes)
                giveBack(job->bytes, drop);
            job->done = true;
            finished.notify_all();
        }
    };
    // Small stacks: the loops need a few kilobytes, and a limit on the
    // process's data would count 8 MB for each default one.
    std::vector<work::SmallThread> pool;
    try {
        pool.reserve(chunked.threads);
        for (unsigned t = 0; t < chunked.threads; ++t)
            pool.emplace_back(work);
    } catch (const std::exception&) {
    }

    const std::size_t inFlight = std::size_t(chunked.threads) * 4;
    std::deque<std::unique_ptr<Job>> jobs;
    // Under lock: the bytes no chunk can need again go back (see above).
    const auto freeKnown = [&](std::vector<Bytes>& drop) {
        for (std::unique_ptr<Job>& job : jobs) {
            if (!job->done || job->part->openAtEnd)
                break;
            giveBack(job->bytes, drop);
        }
    };
    // Waits for the front job, or (readAhead) for a buffer to read the next
    // chunk into; true when the front job is done. Done here when no worker
    // could be started.
    const auto await = [&](Job& job, bool readAhead) {
        std::vector<Bytes> drop;
        std::unique_lock<std::mutex> hold(lock);
        if (pool.empty() && !job.done) {
            queue.erase(std::find(queue.begin(), queue.end(), &job));
            hold.unlock();
            process(job);
            job.done = true;
            hold.lock();
        }
        const auto ready = [&] { return job.done || (readAhead && bufferFree()); };
        // Meanwhile this thread reads the bytes of a chunk waiting for a
        // worker (the last one queued, which no worker will want soon).
        while (!ready()) {
            const auto unread = std::find_if(queue.rbegin(), queue.rend(), [](const Job* j) { return !j->filled; });
            if (unread == queue.rend()) {
                finished.wait(hold, ready);
                break;
            }
            Job* help = *unread;
            queue.erase(std::next(unread).base());
            hold.unlock();
            fillAt(source, *help);
            hold.lock();
            queue.push_front(help);
            wake.notify_one();
        }
        if (keepsBytes)
            freeKnown(drop);
        return job.done;
    };

    LineEndCounts ends;
    std::uint64_t lines = 0;
    std::uint64_t bytes = 0;
    bool lastHadEnd = false;
    int number = options.first;
    const std::uint64_t linesBefore = reader.linesConsumed();
    try {
        for (;;) {
            const auto reads = [&] {
                if (ended || jobs.size() >= inFlight)
                    return false;
                // Past the size the file had, one chunk at a time: it ends
                // in the first one that meets its end.
                if (readsAt && nextFrom >= options.inputBytes && !jobs.empty())
                    return false;
                std::lock_guard<std::mutex> hold(lock);
                return bufferFree();
            };
            while (reads()) {
                std::unique_ptr<Job> job = nextChunk();
                if (!job)
                    break;
                std::lock_guard<std::mutex> hold(lock);
                queue.push_back(job.get());
                jobs.push_back(std::move(job));
                wake.notify_one();
            }
            if (jobs.empty())
                break;
            Job& front = *jobs.front();
            {
                const bool done = await(front, !ended && jobs.size() < inFlight);
                if (!done)
                    continue; // a buffer came free first: read on
            }
            // A read that failed, or a buffer memory refused, ends the
            // reading before the chunk, as one thread's reading ends there.
            if (front.error || front.memoryOut) {
                if (front.error) {
                    failed = true;
                    source.readAtFailed(front.error);
                } else {
                    memoryOut = true;
                }
                ended = true;
                break;
            }
            // The next chunk started inside a quote open at this one's end:
            // they are read again as one, with as many chunks more as this
            // one holds (a quote open for many chunks costs no more reading
            // than twice its bytes).
            while (front.part->openAtEnd && !front.last) {
                const std::size_t target = front.bytes.size * 2;
                bool grew = false;
                while (front.bytes.size < target && !front.last) {
                    if (jobs.size() < 2) {
                        std::unique_ptr<Job> job = nextChunk();
                        if (!job) {
                            front.last = true; // the file ended with it
                            break;
                        }
                        job->done = true; // read here, with the front one
                        jobs.push_back(std::move(job));
                    }
                    Job& next = *jobs[1];
                    std::vector<Bytes> drop;
                    {
                        std::unique_lock<std::mutex> hold(lock);
                        const auto queued = std::find(queue.begin(), queue.end(), &next);
                        if (queued != queue.end())
                            queue.erase(queued);
                        else
                            finished.wait(hold, [&] { return next.done; });
                    }
                    if (!next.filled)
                        fillAt(source, next);
                    if (next.error || next.memoryOut) {
                        // The reading ends with the front chunk, as read.
                        if (next.error) {
                            failed = true;
                            source.readAtFailed(next.error);
                        } else {
                            memoryOut = true;
                        }
                        ended = true;
                        front.last = true;
                        break;
                    }
                    front.bytes.append(next.bytes);
                    front.bytes.pad();
                    front.last = next.last;
                    {
                        std::lock_guard<std::mutex> hold(lock);
                        giveBack(next.bytes, drop);
                    }
                    jobs.erase(jobs.begin() + 1);
                    grew = true;
                }
                if (grew) {
                    front.part = std::make_unique<ChunkPart>();
                    readChunk(front.bytes.view(), options, chunked, maxBytes, maxLines, *front.part);
                }
            }
            ChunkPart& part = *front.part;
            ends.crlf += part.ends.crlf;
            ends.lf += part.ends.lf;
            ends.cr += part.ends.cr;
            if (part.lines)
                lastHadEnd = part.lastHadEnd;
            // The taker may move the records out.
            const int records = int(part.records.size());
            const bool go = take(part, number, linesBefore + lines);
            lines += part.lines;
            bytes += part.bytes;
            number += records;
            const bool stopped = part.stop != ChunkPart::Stop::None;
            const bool wasLast = front.last;
            {
                std::vector<Bytes> drop;
                std::lock_guard<std::mutex> hold(lock);
                giveBack(front.bytes, drop);
                jobs.pop_front();
            }
            if (!go || stopped || wasLast)
                break;
        }
    } catch (const std::bad_alloc&) {
        memoryOut = true;
    }
    {
        std::lock_guard<std::mutex> hold(lock);
        quit = true;
        queue.clear();
    }
    wake.notify_all();
    for (work::SmallThread& t : pool)
        t.join();
    jobs.clear();
    spare.clear();
    reader.readElsewhere(ends, lines, lastHadEnd, bytes, failed, memoryOut);
    return number;
}

} // namespace csv
