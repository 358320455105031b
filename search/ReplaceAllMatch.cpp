/*
 * Matches a run of records in chunks on several threads and hands the results back in record
 * order. Each worker first packs the changes of its chunk into one byte string, then decodes that
 * string again to build the new records in the chunk's own arena. The packed string is the shared
 * format: building, visiting and the journal runs all read it, so writer and readers must agree on
 * the order of its numbers. A run comes first, then the totals and the visit, and the journal runs
 * last, because taking them empties the strings.
 */
#include "search/ReplaceAllMatch.h"

#include "search/FieldSkip.h"
#include "search/ParallelMatch.h"
#include "search/TextMatch.h"

#include <algorithm>
#include <memory>

namespace {

// Seven bits a byte, lowest first, the top bit set while more bytes follow: 300 becomes AC 02, and
// a value below 128 takes one byte.
void putNumber(std::string& out, std::size_t v)
{
    while (v >= 0x80) {
        out.push_back(char(0x80 | (v & 0x7F)));
        v >>= 7;
    }
    out.push_back(char(v));
}

// Leaves at just past the number. There is no check against the end of in, so at must stand on the
// first byte of a number that putNumber wrote.
std::size_t getNumber(std::string_view in, std::size_t& at)
{
    std::size_t v = 0;
    for (int shift = 0;; shift += 7) {
        const auto b = static_cast<unsigned char>(in[at++]);
        v |= std::size_t(b & 0x7F) << shift;
        if (b < 0x80)
            return v;
    }
}

} // namespace

ReplaceAllMatch::ReplaceAllMatch(const ReplaceRequest& request, const Regex* regex, std::vector<int> columns,
                                 bool scanAll)
    : request_(request)
    , regex_(regex)
    , columns_(std::move(columns))
    , scanAll_(scanAll)
{
    // The caller's matcher is dropped here; run() puts the working thread's own matcher into a
    // copy of the request.
    request_.regex = nullptr;
}

void ReplaceAllMatch::run(std::size_t count, std::size_t fields, const RecordAt& recordAt, const BuildEdited& build)
{
    chunks_.clear();
    const ChunkedPass pass(count);
    chunks_.resize(pass.chunks());
    begins_.resize(pass.chunks());
    for (std::size_t k = 0; k < pass.chunks(); ++k)
        begins_[k] = pass.begin(k);
    // The first record (in record order) a pattern failed on: later chunks
    // are not wanted, earlier ones run on to find an earlier one.
    std::atomic<std::ptrdiff_t> stopAt{std::ptrdiff_t(count)};
    // A matcher per thread; the compiled pattern is only read.
    std::vector<std::unique_ptr<RegexMatcher>> matchers(pass.threads());
    pass.run([&](std::size_t k, unsigned t) {
        // Strictly greater: the chunk that holds the failed record begins at or before it and is
        // still wanted. With no failure stopAt is count, which no chunk's begin exceeds.
        if (std::ptrdiff_t(pass.begin(k)) > stopAt.load(std::memory_order_relaxed))
            return;
        ReplaceRequest request = request_;
        if (regex_) {
            if (!matchers[t])
                matchers[t] = std::make_unique<RegexMatcher>(*regex_);
            request.regex = matchers[t].get();
        }
        Chunk& chunk = chunks_[k];
        matchChunk(chunk, pass.begin(k), pass.end(k), request, recordAt, &stopAt);
        // Also after a failure, since visit() still gives the changes found up to that record.
        buildChunk(chunk, pass.begin(k), fields, recordAt, build);
        if (chunk.failedAt >= 0) {
            std::ptrdiff_t seen = stopAt.load();
            // Keeps the smallest index: a failed exchange reloads seen, and the loop ends once the
            // stored index is no larger. With failures at 5000 and 3000, 3000 remains whichever
            // thread comes first.
            while (chunk.failedAt < seen && !stopAt.compare_exchange_weak(seen, chunk.failedAt)) {
            }
        }
    });
}

void ReplaceAllMatch::matchChunk(Chunk& chunk, std::size_t begin, std::size_t end, const ReplaceRequest& request,
                                 const RecordAt& recordAt, const std::atomic<std::ptrdiff_t>* stopAt) const
{
    const SearchText search(request.search, request.caseSensitive, *request.fold);
    int answer = AnswerReplaceAll;
    const ReplaceQuestion never; // "all" asks nothing
    std::size_t last = begin;
    std::vector<int> fields;
    std::vector<std::string> values;
    for (std::size_t i = begin; i < end; ++i) {
        // Looked at on every 1024th record only. Leaving here drops the rest of the chunk without
        // setting failedAt; visit() does not get this far, as the failure lies in an earlier
        // chunk.
        if ((i & 1023) == 0 && std::ptrdiff_t(i) > stopAt->load(std::memory_order_relaxed))
            return;
        const Record& record = recordAt(i);
        FieldSkip skip(record, search, request.search.size(), scanAll_);
        std::size_t changed = 0;
        bool failed = false;
        for (int c : columns_) {
            const std::string_view field = record.field(std::size_t(c));
            const FieldSkip::Verdict verdict = skip.check(field);
            if (verdict == FieldSkip::NoneLeft)
                break;
            if (verdict == FieldSkip::NotHere)
                continue;
            FieldReplaceResult r = replaceInField(field, request, answer, never);
            if (r.changed) {
                fields.push_back(c);
                values.push_back(std::move(r.text));
                ++changed;
            }
            if (r.result < 0) {
                // Only a pattern stops a run that asks nothing; the fields
                // replaced before it in this record stay, as on one thread.
                chunk.failedAt = std::ptrdiff_t(i);
                chunk.failure = std::move(r.failure);
                failed = true;
                break;
            }
        }
        if (changed) {
            // Distance from the last changed record, the first one from the chunk's begin: in a
            // chunk from 4096, changes at 4100 and 4107 are packed as 4 and 7.
            putNumber(chunk.changes, i - last);
            last = i;
            putNumber(chunk.changes, changed);
            // The new block: the old one with the changed fields' bytes
            // exchanged (a kept line's too), and room for wider offsets.
            chunk.estimate += record.blockSize() + 8;
            ++chunk.changed;
            for (std::size_t f = 0; f < changed; ++f) {
                putNumber(chunk.changes, std::size_t(fields[f]));
                putNumber(chunk.changes, values[f].size());
                chunk.changes.append(values[f]);
                const std::size_t before = record.field(std::size_t(fields[f])).size();
                // Only growth counts, and twice: a field going from 10 to 25 bytes adds 30, a
                // shorter one adds nothing.
                chunk.estimate += values[f].size() > before ? 2 * (values[f].size() - before) : 0;
            }
            fields.clear();
            values.clear();
        }
        if (failed)
            return;
    }
}

void ReplaceAllMatch::buildChunk(Chunk& chunk, std::size_t begin, std::size_t fields, const RecordAt& recordAt,
                                 const BuildEdited& build) const
{
    if (chunk.changed == 0)
        return;
    // About what the chunk's new records take. The arena fills its chunks
    // when it maps them: rounded up to huge pages, the rest would cost as
    // much filling as a quarter of the records do.
    constexpr std::size_t Small = std::size_t(64) << 10;
    // An estimate of 100000 gives 105658 with the margin, rounded up to two steps of 64 KiB,
    // 131072. The size is set before the first record is built.
    const std::size_t need = chunk.estimate + chunk.estimate / 64 + 4096;
    chunk.arena.setChunkBytes((need + Small - 1) / Small * Small);
    chunk.indexes.reserve(chunk.changed);
    chunk.records.reserve(chunk.changed);
    const std::string_view in(chunk.changes);
    std::vector<int> columns;
    std::vector<std::string_view> views(fields);
    std::size_t at = 0;
    std::size_t index = begin;
    while (at < in.size()) {
        index += getNumber(in, at);
        const Record& old = recordAt(index);
        // Filled anew for every record, because the views of the last one point into its own
        // fields and values. Unchanged columns view the old record, changed ones the packed
        // string, which must stay unmodified until build returns.
        for (std::size_t c = 0; c < fields; ++c)
            views[c] = old.field(c);
        columns.resize(getNumber(in, at));
        for (int& column : columns) {
            column = int(getNumber(in, at));
            const std::size_t length = getNumber(in, at);
            views[std::size_t(column)] = in.substr(at, length);
            at += length;
        }
        chunk.records.push_back(build(chunk.arena, old, views));
        chunk.indexes.push_back(std::uint32_t(index - begin));
    }
    // The unused end of the arena's last chunk goes back here, off the window's thread.
    chunk.arena.releaseRest();
}

// After a failure this can exceed what visit() gives, as later chunks may have built records too;
// it is an upper bound for reserving room.
std::size_t ReplaceAllMatch::changedRecords() const
{
    std::size_t n = 0;
    for (const Chunk& chunk : chunks_)
        n += chunk.records.size();
    return n;
}

// Counts the packed numbers along with the values, and must be asked before takeRuns() empties the
// strings.
std::size_t ReplaceAllMatch::changedBytes() const
{
    std::size_t n = 0;
    for (const Chunk& chunk : chunks_)
        n += chunk.changes.size();
    return n;
}

std::ptrdiff_t ReplaceAllMatch::visit(const TakeArena& take, const Visit& visitor, std::string& failure)
{
    std::vector<int> columns;
    for (std::size_t k = 0; k < chunks_.size(); ++k) {
        Chunk& chunk = chunks_[k];
        if (!chunk.records.empty())
            take(chunk.arena);
        const std::string_view in(chunk.changes);
        std::size_t at = 0;
        for (std::size_t j = 0; j < chunk.records.size(); ++j) {
            // The distance is read only to get past it; indexes already holds the place within the
            // chunk.
            getNumber(in, at);
            columns.resize(getNumber(in, at));
            for (int& column : columns) {
                column = int(getNumber(in, at));
                // getNumber first moves at past the length, then the length itself skips the
                // value's bytes.
                at += getNumber(in, at);
            }
            visitor(begins_[k] + chunk.indexes[j], std::move(chunk.records[j]), columns);
        }
        // Checked after the chunk's records, so the changes before the failure, and those made in
        // the failed record itself, are handed out first.
        if (chunk.failedAt >= 0) {
            failure = chunk.failure;
            return chunk.failedAt;
        }
    }
    return -1;
}

// Call it after visit(), which still reads the strings moved out here. With first 50, a chunk
// beginning at 4096 gives a run starting at 4146, and its packed distances count from there.
std::vector<journal::FieldRun> ReplaceAllMatch::takeRuns(std::size_t first)
{
    std::vector<journal::FieldRun> runs;
    runs.reserve(chunks_.size());
    for (std::size_t k = 0; k < chunks_.size(); ++k) {
        if (!chunks_[k].changes.empty())
            runs.push_back(journal::FieldRun{std::uint32_t(first + begins_[k]), std::move(chunks_[k].changes)});
        chunks_[k].changes.clear();
        // Ends at the same chunk as visit(), so the runs cover the same records.
        if (chunks_[k].failedAt >= 0)
            break;
    }
    return runs;
}
