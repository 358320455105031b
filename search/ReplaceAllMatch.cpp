#include "search/ReplaceAllMatch.h"

#include "search/FieldSkip.h"
#include "search/ParallelMatch.h"
#include "search/TextMatch.h"

#include <memory>

namespace {

void putNumber(std::string& out, std::size_t v)
{
    while (v >= 0x80) {
        out.push_back(char(0x80 | (v & 0x7F)));
        v >>= 7;
    }
    out.push_back(char(v));
}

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
    request_.regex = nullptr;
}

void ReplaceAllMatch::run(std::size_t count, const RecordAt& recordAt)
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
    std::size_t last = begin;
    std::vector<int> fields;
    std::vector<std::string> values;
    for (std::size_t i = begin; i < end; ++i) {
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
            putNumber(chunk.changes, i - last);
            last = i;
            putNumber(chunk.changes, changed);
            for (std::size_t f = 0; f < changed; ++f) {
                putNumber(chunk.changes, std::size_t(fields[f]));
                putNumber(chunk.changes, values[f].size());
                chunk.changes.append(values[f]);
            }
            fields.clear();
            values.clear();
        }
        if (failed)
            return;
    }
}

std::ptrdiff_t ReplaceAllMatch::visit(const Visit& visitor, std::string& failure) const
{
    std::vector<int> columns;
    std::vector<std::string_view> values;
    for (std::size_t k = 0; k < chunks_.size(); ++k) {
        const Chunk& chunk = chunks_[k];
        const std::string_view in(chunk.changes);
        std::size_t at = 0;
        std::size_t index = begins_[k];
        while (at < in.size()) {
            index += getNumber(in, at);
            columns.resize(getNumber(in, at));
            values.resize(columns.size());
            for (std::size_t f = 0; f < columns.size(); ++f) {
                columns[f] = int(getNumber(in, at));
                const std::size_t length = getNumber(in, at);
                values[f] = in.substr(at, length);
                at += length;
            }
            visitor(index, columns, values);
        }
        if (chunk.failedAt >= 0) {
            failure = chunk.failure;
            return chunk.failedAt;
        }
    }
    return -1;
}

std::vector<journal::FieldRun> ReplaceAllMatch::takeRuns(std::size_t first)
{
    std::vector<journal::FieldRun> runs;
    runs.reserve(chunks_.size());
    for (std::size_t k = 0; k < chunks_.size(); ++k) {
        if (!chunks_[k].changes.empty())
            runs.push_back(journal::FieldRun{std::uint32_t(first + begins_[k]), std::move(chunks_[k].changes)});
        chunks_[k].changes.clear();
        if (chunks_[k].failedAt >= 0)
            break;
    }
    return runs;
}
