#pragma once
// What the undo steps write into the recovery journal (table/JournalFormat.h):
// records of the table at their table positions, read from the model.

#include "table/JournalFormat.h"
#include "table/EditCommand.h"
#include "table/RecordModel.h"

#include <cstdint>
#include <string>
#include <vector>

namespace journal {

// A frame already made.
JournalFrame ready(std::string frame);
// Field changes: encoded on the writer thread.
JournalFrame fieldsLater(FieldBatch batch, std::int64_t timeMs);
// The records (listed or not) with their fields, ascending by table position;
// records no longer in the table are passed over. positions: theirs when the
// caller knows them (else looked up). Their blocks are copied as they are,
// into memory mapped for them when large; the frame is made on the writer.
JournalFrame recordsLater(Kind kind, const RecordModel& model, const std::vector<RecordModel::RecordId>& ids,
                          std::vector<int> positions, std::int64_t timeMs);
// The whole table: its titles and every record in table order.
std::string contentFrame(const RecordModel& model, std::int64_t timeMs);

} // namespace journal
