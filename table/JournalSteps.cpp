#include "table/JournalSteps.h"

#include <algorithm>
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
    return [held] { return std::move(*held); };
}

JournalFrame fieldsLater(FieldBatch batch, std::int64_t timeMs)
{
    auto held = std::make_shared<FieldBatch>(std::move(batch));
    return [held, timeMs] { return encodeFields(*held, timeMs); };
}

RecordBatch recordBatch(const RecordModel& model, const std::vector<RecordModel::RecordId>& ids,
                        std::vector<int> positions)
{
    if (positions.size() != ids.size())
        positions = model.positionsOf(ids);
    std::vector<std::uint32_t> order;
    order.reserve(positions.size());
    for (std::size_t i = 0; i < positions.size(); ++i)
        if (positions[i] >= 0)
            order.push_back(std::uint32_t(i));
    if (!std::is_sorted(order.begin(), order.end(),
                        [&](std::uint32_t a, std::uint32_t b) { return positions[a] < positions[b]; }))
        std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) { return positions[a] < positions[b]; });
    // Sized first, then each record's field bytes copied in one piece.
    std::size_t fields = 0;
    std::size_t bytes = 0;
    std::size_t widest = 0;
    for (std::uint32_t i : order) {
        const Record& r = model.tableRecord(positions[i]);
        fields += r.size();
        widest = std::max(widest, r.size());
        bytes += r.blockSize();
    }
    RecordBatch b;
    b.positions.reserve(order.size());
    b.fieldCounts.reserve(order.size());
    b.bytes.reserve(bytes);
    b.ends.reserve(fields);
    std::vector<std::uint32_t> ends(widest);
    for (std::uint32_t i : order) {
        const int p = positions[i];
        const Record& r = model.tableRecord(p);
        b.positions.push_back(std::uint32_t(p));
        b.fieldCounts.push_back(std::uint32_t(r.size()));
        if (r.size() == 0)
            continue;
        const std::size_t base = b.bytes.size();
        b.bytes.append(r.fieldBytes(ends.data()));
        for (std::size_t c = 0; c < r.size(); ++c)
            b.ends.push_back(base + ends[c]);
    }
    return b;
}

JournalFrame recordsLater(Kind kind, RecordBatch batch, std::int64_t timeMs)
{
    auto held = std::make_shared<RecordBatch>(std::move(batch));
    return [held, kind, timeMs] { return encodeRecords(kind, *held, timeMs); };
}

std::string contentFrame(const RecordModel& model, std::int64_t timeMs)
{
    std::vector<PlacedRecord> records(std::size_t(model.tableCount()));
    for (int p = 0; p < model.tableCount(); ++p)
        records[std::size_t(p)] = PlacedRecord{std::uint32_t(p), fieldsOf(model.tableRecord(p))};
    return encodeContent(model.titles(), records, timeMs);
}

} // namespace journal
