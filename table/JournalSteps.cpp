/*
 * Turns changes of the table into journal frames, leaving the encoding until later where it can.
 * The calling thread gathers or copies what a frame needs, and the function it gets back does the
 * encoding when called. What such a function needs sits behind a shared_ptr it holds, so it never
 * reads the model, and edits made in the meantime do not reach the frame. The content frame is the
 * exception: it is encoded at once, in the call.
 */
#include "table/JournalSteps.h"

#include "table/PlatformMemory.h"
#include "table/RecordArena.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <memory>
#include <numeric>

namespace journal {

namespace {

std::vector<std::string> fieldsOf(const Record& r)
{
    std::vector<std::string> fields(r.size());
    for (std::size_t c = 0; c < fields.size(); ++c)
        fields[c] = std::string(r.field(c));
    return fields;
}

} // namespace

JournalFrame ready(std::string frame)
{
    auto held = std::make_shared<std::string>(std::move(frame));
    // The string is moved out, so the frame can be had once; copies of this function share the one
    // string.
    return [held] { return std::move(*held); };
}

JournalFrame fieldsLater(FieldBatch batch, std::int64_t timeMs)
{
    auto held = std::make_shared<FieldBatch>(std::move(batch));
    return [held, timeMs] { return encodeFields(*held, timeMs); };
}

namespace {

// Copies of record blocks side by side: in the heap when small, else in
// memory mapped for them (huge pages where there are, so that filling it
// costs a few page faults, not one per 4 kB), given back by the writer.
class Blocks {
public:
    explicit Blocks(std::size_t bytes)
    {
        // From 1 MiB up the size is rounded up to whole 2 MiB pages: 3 MiB becomes 4 MiB. size_
        // keeps the rounded figure because unmapping needs it.
        if (bytes >= MappedFrom) {
            size_ = (bytes + HugePage - 1) / HugePage * HugePage;
            bool tookSmall = false;
            data_ = static_cast<unsigned char*>(platform::mapChunk(size_, platform::HugeFill::AsLearned, tookSmall, true));
            if (!data_)
                throw std::bad_alloc();
        } else {
            // The spare bytes let the start move up to an aligned address: with an alignment of 8,
            // a start 3 bytes past a boundary moves up 5. They also keep heap_ from being empty
            // when bytes is 0, which is how the destructor tells heap memory from mapped memory.
            heap_.resize(bytes + Record::BlockAlignment);
            data_ = heap_.data();
            const auto misplaced = reinterpret_cast<std::uintptr_t>(data_) % Record::BlockAlignment;
            if (misplaced)
                data_ += Record::BlockAlignment - misplaced;
        }
    }
    ~Blocks()
    {
        if (heap_.empty() && data_)
            platform::unmapChunk(data_, size_);
    }
    // A copy would unmap the same memory a second time.
    Blocks(const Blocks&) = delete;
    Blocks& operator=(const Blocks&) = delete;
    unsigned char* data() { return data_; }

private:
    static constexpr std::size_t MappedFrom = std::size_t(1) << 20;
    static constexpr std::size_t HugePage = std::size_t(2) << 20;
    std::vector<unsigned char> heap_;
    unsigned char* data_ = nullptr;
    std::size_t size_ = 0;
};

} // namespace

JournalFrame recordsLater(Kind kind, const RecordModel& model, const std::vector<RecordModel::RecordId>& ids,
                          std::vector<int> positions, std::int64_t timeMs)
{
    if (positions.size() != ids.size())
        positions = model.positionsOf(ids);
    // Holds indices into positions, not the positions themselves, with negative ones (records gone
    // from the table) dropped. Positions {7, -1, 3} give {0, 2}, sorted to {2, 0}, so the frame
    // lists 3 and then 7.
    std::vector<std::uint32_t> order;
    order.reserve(positions.size());
    for (std::size_t i = 0; i < positions.size(); ++i)
        if (positions[i] >= 0)
            order.push_back(std::uint32_t(i));
    if (!std::is_sorted(order.begin(), order.end(),
                        [&](std::uint32_t a, std::uint32_t b) { return positions[a] < positions[b]; }))
        std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) { return positions[a] < positions[b]; });
    struct Copied {
        std::vector<std::uint32_t> positions;
        std::vector<std::size_t> offsets; // of each block in blocks
        std::unique_ptr<Blocks> blocks;
        std::size_t bytes = 0;
    };
    auto held = std::make_shared<Copied>();
    held->positions.reserve(order.size());
    held->offsets.reserve(order.size());
    // The first pass only adds up footprints, so that one allocation of the final size can hold
    // every block; the copying follows in a second pass.
    for (std::uint32_t i : order) {
        held->positions.push_back(std::uint32_t(positions[i]));
        held->offsets.push_back(held->bytes);
        held->bytes += RecordArena::footprint(model.tableRecord(positions[i]));
    }
    held->blocks = std::make_unique<Blocks>(held->bytes);
    unsigned char* to = held->blocks->data();
    for (std::size_t k = 0; k < order.size(); ++k) {
        const Record& r = model.tableRecord(int(held->positions[k]));
        if (!r.isNull())
            std::memcpy(to + held->offsets[k], r.blockData(), r.blockSize());
    }
    // Captures no reference to the model or to ids, so the table may change or go away before this
    // runs.
    return [held, kind, timeMs] {
        const unsigned char* from = held->blocks->data();
        const std::vector<std::size_t>& at = held->offsets;
        // Scratch shared by all records of the frame; it grows to the largest field count met and
        // is not allocated anew for each record.
        std::vector<std::uint32_t> ends;
        return encodeRecords(
            kind, held->positions,
            [&](std::size_t i, std::vector<std::string_view>& fields) {
                // An empty record's copy took no bytes: its place may be the next one's.
                const bool empty = (i + 1 < at.size() ? at[i + 1] : held->bytes) == at[i];
                if (empty)
                    return;
                const Record r = Record::borrowed(from + at[i]);
                const std::size_t n = r.size();
                if (ends.size() < n)
                    ends.resize(n);
                const std::string_view all = r.fieldBytes(ends.data());
                fields.resize(n);
                for (std::size_t c = 0; c < n; ++c) {
                    // Ends are cumulative: fields "ab", "" and "cde" have ends 2, 2, 5 and so lie
                    // at [0,2), [2,2) and [2,5).
                    const std::uint32_t begin = c == 0 ? 0 : ends[c - 1];
                    fields[c] = all.substr(begin, ends[c] - begin);
                }
            },
            held->bytes, timeMs);
    };
}

std::string contentFrame(const RecordModel& model, std::int64_t timeMs)
{
    // Each field is copied into its own string, so this costs far more memory per record than the
    // block copies of recordsLater.
    std::vector<PlacedRecord> records(std::size_t(model.tableCount()));
    for (int p = 0; p < model.tableCount(); ++p)
        records[std::size_t(p)] = PlacedRecord{std::uint32_t(p), fieldsOf(model.tableRecord(p))};
    return encodeContent(model.titles(), records, timeMs);
}

} // namespace journal
