#pragma once
// Whether a table can be written without quoting and read back with the same
// columns: without a quote character, a field that holds the data delimiter
// splits into two on the next load.

class RecordModel;

enum class FieldsChecked {
    // Every field of every record, as a save in another order of columns writes them.
    Every,
    // What a save of the records as read writes: a record's own line is
    // written as it was read, and a delimiter in a line's last field (not at
    // its end) reads back as part of it.
    WrittenLinesOnly,
};

// Table position (from 0) of the first record, listed or not, with a field
// that holds byte c; -1 when none does.
int firstRecordHolding(const RecordModel& model, char c, FieldsChecked checked = FieldsChecked::Every);
