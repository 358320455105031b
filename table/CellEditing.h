#pragma once
// What the view asks of the field editing that lives above it (edit/): open
// an editor on a cell for a double click, and end an open in-place edit
// before anything else changes the table (a scroll, a click off the rows, a
// command from a menu, key or toolbar).

class CellEditing {
public:
    virtual ~CellEditing() = default;
    // The in-place editor on (row, column index).
    virtual void editCellInPlace(int row, int column) = 0;
    // The field window on (row, column index).
    virtual void editFieldInWindow(int row, int column) = 0;
    // The record form on a row; -1 for a new record.
    virtual void editRecord(int row) = 0;
    virtual bool isCellEditOpen() const = 0;
    // Stores the pending text (unless Esc was pressed) and closes the editor.
    virtual void finishCellEdit() = 0;
};
