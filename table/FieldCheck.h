#pragma once
// Whether a table can be written without quoting and read back with the same
// columns: without a quote character, a field that holds the data delimiter
// splits into two on the next load.

class RecordModel;

// Table position (from 0) of the first record, listed or not, with a field
// that holds byte c; -1 when none does.
int firstRecordHolding(const RecordModel& model, char c);
