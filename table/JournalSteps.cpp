#include "table/JournalSteps.h"

#include <algorithm>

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

std::vector<PlacedRecord> placedRecords(const RecordModel& model, const std::vector<RecordModel::RecordId>& ids)
{
    const std::vector<int> positions = model.positionsOf(ids);
    std::vector<PlacedRecord> out;
    out.reserve(ids.size());
    for (int p : positions)
        if (p >= 0)
            out.push_back(PlacedRecord{std::uint32_t(p), fieldsOf(model.tableRecord(p))});
    std::sort(out.begin(), out.end(), [](const PlacedRecord& a, const PlacedRecord& b) { return a.position < b.position; });
    return out;
}

std::string contentFrame(const RecordModel& model, std::int64_t timeMs)
{
    std::vector<PlacedRecord> records(std::size_t(model.tableCount()));
    for (int p = 0; p < model.tableCount(); ++p)
        records[std::size_t(p)] = PlacedRecord{std::uint32_t(p), fieldsOf(model.tableRecord(p))};
    return encodeContent(model.titles(), records, timeMs);
}

std::string fieldsFrame(const RecordModel& model, std::vector<IdentifiedField> changes, std::int64_t timeMs)
{
    std::vector<RecordModel::RecordId> ids(changes.size());
    for (std::size_t i = 0; i < changes.size(); ++i)
        ids[i] = changes[i].id;
    const std::vector<int> positions = model.positionsOf(ids);
    std::vector<FieldChange> out;
    out.reserve(changes.size());
    for (std::size_t i = 0; i < changes.size(); ++i)
        if (positions[i] >= 0)
            out.push_back(FieldChange{std::uint32_t(positions[i]), changes[i].column, std::move(changes[i].value)});
    return encodeFields(std::move(out), timeMs);
}

} // namespace journal
