#include "search/ReplaceAllMatch.h"

#include "search/ParallelMatch.h"
#include "search/TextMatch.h"

#include <memory>
#include <optional>

ReplaceAllMatch::ReplaceAllMatch(const ReplaceRequest& request, const Regex* regex, std::vector<int> columns,
                                 bool scanAll)
    : request_(request)
    , regex_(regex)
    , columns_(std::move(columns))
    , scanAll_(scanAll)
{
    request_.regex = nullptr;
}

void ReplaceAllMatch::run(std::size_t count, const RecordAt& recordAt)
{
    chunks_.clear();
    const ChunkedPass pass(count);
    chunks_.resize(pass.chunks());
    // The first record (in record order) a pattern failed on: later chunks
    // are not wanted, earlier ones run on to find an earlier one.
    std::atomic<std::ptrdiff_t> stopAt{std::ptrdiff_t(count)};
    // A matcher per thread; the compiled pattern is only read.
    std::vector<std::unique_ptr<RegexMatcher>> matchers(pass.threads());
    pass.run([&](std::size_t k, unsigned t) {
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
        if (chunk.failedAt >= 0) {
            std::ptrdiff_t seen = stopAt.load();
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
    for (std::size_t i = begin; i < end; ++i) {
        if ((i & 1023) == 0 && std::ptrdiff_t(i) > stopAt->load(std::memory_order_relaxed))
            return;
        const Record& record = recordAt(i);
        const bool scan = scanAll_ && record.size() > 0;
        std::string_view bytes;
        if (scan) {
            const std::string_view first = record.field(0);
            const std::string_view last = record.field(record.size() - 1);
            bytes = std::string_view(first.data(), std::size_t(last.data() + last.size() - first.data()));
        }
        std::ptrdiff_t hit = -1; // first occurrence in bytes at or after the field's start
        const std::size_t firstField = chunk.fields.size();
        bool failed = false;
        for (int c : columns_) {
            const std::string_view field = record.field(std::size_t(c));
            if (scan) {
                const auto at = std::ptrdiff_t(field.data() - bytes.data());
                if (hit < at)
                    hit = findInField(bytes, search, std::size_t(at), false);
                if (hit < 0)
                    break; // none in the rest of the record
                // The first occurrence from here ends past this field: so
                // does every later one, none lies inside it.
                if (std::size_t(hit) + request.search.size() > std::size_t(at) + field.size())
                    continue;
            }
            FieldReplaceResult r = replaceInField(field, request, answer, never);
            if (r.changed) {
                chunk.fields.push_back({c, std::uint32_t(r.text.size())});
                chunk.bytes.append(r.text);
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
        if (chunk.fields.size() > firstField)
            chunk.changes.push_back({i, chunk.fields.size() - firstField});
        if (failed)
            return;
    }
}

std::ptrdiff_t ReplaceAllMatch::visit(const Visit& visitor, std::string& failure) const
{
    std::vector<int> columns;
    std::vector<std::string_view> values;
    for (const Chunk& chunk : chunks_) {
        std::size_t field = 0, at = 0;
        for (const Change& change : chunk.changes) {
            columns.clear();
            values.clear();
            for (std::size_t f = 0; f < change.fields; ++f, ++field) {
                const Field& fd = chunk.fields[field];
                columns.push_back(fd.column);
                values.push_back(std::string_view(chunk.bytes).substr(at, fd.length));
                at += fd.length;
            }
            visitor(change.index, columns, values);
        }
        if (chunk.failedAt >= 0) {
            failure = chunk.failure;
            return chunk.failedAt;
        }
    }
    return -1;
}

std::size_t ReplaceAllMatch::changes() const
{
    std::size_t n = 0;
    for (const Chunk& chunk : chunks_)
        n += chunk.changes.size();
    return n;
}
