#include "table/ChunkedReader.h"

#include "table/CsvCodec.h"
#include "table/EncodingDetect.h"
#include "table/KeptLine.h"
#include "table/Workers.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <new>
#include <stdexcept>
#include <thread>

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
            part_.records.reserve(part_.records.size() + 1);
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

// A chunk's bytes: not zeroed first, as a string would be.
struct Bytes {
    std::unique_ptr<char[]> data;
    std::size_t size = 0;
    std::size_t capacity = 0;
    void grow(std::size_t to)
    {
        if (to <= capacity)
            return;
        std::unique_ptr<char[]> bigger(new char[to]);
        if (size)
            std::memcpy(bigger.get(), data.get(), size);
        data = std::move(bigger);
        capacity = to;
    }
    void append(const Bytes& more)
    {
        grow(size + more.size);
        std::memcpy(data.get() + size, more.data.get(), more.size);
        size += more.size;
    }
    std::string_view view() const noexcept { return std::string_view(data.get(), size); }
};

struct Job {
    Bytes bytes;
    bool last = false;
    std::unique_ptr<ChunkPart> part;
    bool done = false;
    bool taken = false; // a worker has it (or had it)
};

} // namespace

void readChunk(std::string_view bytes, const ReadOptions& options, const ChunkedOptions& chunked,
               std::size_t maxJoinedBytes, std::size_t maxJoinedLines, ChunkPart& part)
{
    try {
        // About what the records of the chunk take: a chunk of the arena
        // for them, in huge pages where it is large enough for them.
        constexpr std::size_t Huge = std::size_t(2) << 20, Small = std::size_t(64) << 10;
        const std::size_t need = bytes.size() / 4 * 5 + 4096;
        part.arena.setChunkBytes(need >= Huge ? (need + Huge - 1) / Huge * Huge : (need + Small - 1) / Small * Small);
        MemorySource source(bytes);
        LineReader reader(source);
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
        part.arena.releaseRest();
    } catch (const std::bad_alloc&) {
        if (part.stop == ChunkPart::Stop::None) {
            part.stop = ChunkPart::Stop::OutOfMemory;
            part.stopAt = int(part.records.size()) + 1;
        }
    }
}

unsigned readThreadsFor(std::uint64_t inputBytes, unsigned asked)
{
    constexpr std::uint64_t AutoChunkedBytes = std::uint64_t(256) << 20;
    if (asked > 0)
        return asked;
    if (!work::threadsSet() && inputBytes < AutoChunkedBytes)
        return 1;
    return work::threads();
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

    // What reading the source gave past the last chunk's end.
    std::string carry(reader.takeBuffered());
    bool ended = reader.sourceEnded();
    bool failed = false;
    bool memoryOut = false;
    // The next chunk of the file: whole lines, at least chunkBytes unless the
    // file ends first. Read straight into the chunk's buffer; only the part
    // of a line past its end is copied on.
    const auto readNext = [&]() -> std::unique_ptr<Job> {
        if (failed || memoryOut)
            return nullptr; // what is left is no whole line
        auto job = std::make_unique<Job>();
        Bytes& b = job->bytes;
        b.grow(std::max(chunkBytes, carry.size()) + chunkBytes / 8 + 1);
        std::memcpy(b.data.get(), carry.data(), carry.size());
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
            const long r = source.read(b.data.get() + b.size, b.capacity - b.size);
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
        carry.assign(b.data.get() + cut, b.size - cut);
        b.size = cut;
        job->last = ended && carry.empty();
        job->part = std::make_unique<ChunkPart>();
        return job;
    };
    // A line longer than the memory left ends the reading there: the chunks
    // before it are still taken, as one thread takes the lines before it.
    const auto nextChunk = [&]() -> std::unique_ptr<Job> {
        try {
            return readNext();
        } catch (const std::bad_alloc&) {
            memoryOut = true;
            ended = true;
            return nullptr;
        }
    };

    std::mutex lock;
    std::condition_variable wake, finished;
    std::deque<Job*> queue;
    bool quit = false;
    const auto work = [&] {
        std::unique_lock<std::mutex> hold(lock);
        for (;;) {
            wake.wait(hold, [&] { return quit || !queue.empty(); });
            if (queue.empty())
                return;
            Job* job = queue.front();
            queue.pop_front();
            hold.unlock();
            readChunk(job->bytes.view(), options, chunked, maxBytes, maxLines, *job->part);
            hold.lock();
            job->done = true;
            finished.notify_all();
        }
    };
    std::vector<std::thread> pool;
    try {
        pool.reserve(chunked.threads);
        for (unsigned t = 0; t < chunked.threads; ++t)
            pool.emplace_back(work);
    } catch (const std::exception&) {
    }
    // The job done here when no worker could be started.
    const auto await = [&](Job& job) {
        std::unique_lock<std::mutex> hold(lock);
        if (pool.empty() && !job.done) {
            queue.erase(std::find(queue.begin(), queue.end(), &job));
            hold.unlock();
            readChunk(job.bytes.view(), options, chunked, maxBytes, maxLines, *job.part);
            job.done = true;
            return;
        }
        finished.wait(hold, [&] { return job.done; });
    };

    const std::size_t inFlight = std::size_t(chunked.threads) * 2;
    std::deque<std::unique_ptr<Job>> jobs;
    LineEndCounts ends;
    std::uint64_t lines = 0;
    std::uint64_t bytes = 0;
    bool lastHadEnd = false;
    int number = options.first;
    const std::uint64_t linesBefore = reader.linesConsumed();
    try {
        for (;;) {
            while (!ended && jobs.size() < inFlight) {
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
            await(front);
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
                    {
                        std::unique_lock<std::mutex> hold(lock);
                        const auto queued = std::find(queue.begin(), queue.end(), &next);
                        if (queued != queue.end())
                            queue.erase(queued);
                        else
                            finished.wait(hold, [&] { return next.done; });
                    }
                    front.bytes.append(next.bytes);
                    front.last = next.last;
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
            jobs.pop_front();
            if (!go || stopped)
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
    for (std::thread& t : pool)
        t.join();
    reader.readElsewhere(ends, lines, lastHadEnd, bytes, failed, memoryOut);
    return number;
}

} // namespace csv
