#pragma once
// What the undo steps write into the recovery journal (table/JournalFormat.h):
// records of the table at their table positions, read from the model.

#include "table/JournalFormat.h"
#include "table/RecordModel.h"

#include <cstdint>
#include <string>
#include <vector>

namespace journal {

// The records (listed or not) with their fields, ascending by table position;
// records no longer in the table are passed over.
std::vector<PlacedRecord> placedRecords(const RecordModel& model, const std::vector<RecordModel::RecordId>& ids);
// The whole table: its titles and every record in table order.
std::string contentFrame(const RecordModel& model, std::int64_t timeMs);
// A field change at a record named by identity, made positional by fieldsFrame.
struct IdentifiedField {
    RecordModel::RecordId id;
    std::uint32_t column;
    std::string value;
};
std::string fieldsFrame(const RecordModel& model, std::vector<IdentifiedField> changes, std::int64_t timeMs);

} // namespace journal
