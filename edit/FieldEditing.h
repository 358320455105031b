#pragma once
// Editing single fields of one view: the in-place editor laid over a cell
// (command 32832, double click with "SubEdit" 1) that the user walks from
// cell to cell with Tab, arrows and page keys, and the field window (dialog
// 187, command 32873, "SubEdit" 2). Every store is an undoable step.

#include "base/CommandTarget.h"
#include "table/CellEditing.h"
#include "table/RecordModel.h"

#include <QModelIndex>
#include <QObject>
#include <QPointer>
#include <string>

class CCellEdit;
class CRowvexView;
class RecordCommands;

class FieldEditing : public QObject, public CommandTable, public CellEditing {
    Q_OBJECT
public:
    // records: opens the record form for a double click with "SubEdit" 0.
    explicit FieldEditing(CRowvexView& view, RecordCommands* records = nullptr);
    ~FieldEditing() override;

    // The open editor is the command state's "an edit open".
    void addState(CommandState& state) const override;

    // CellEditing
    void editCellInPlace(int row, int column) override;
    void editFieldInWindow(int row, int column) override;
    void editRecord(int row) override;
    bool isCellEditOpen() const override;
    void finishCellEdit() override;

    // The open in-place editor, nullptr when none is open.
    CCellEdit* cellEditor() const;
    // Stores bytes into a field of a record as one undoable step; false when
    // they equal the field's.
    bool storeField(RecordModel::RecordId id, int column, const std::string& bytes);

private:
    // Scrolls the list so that the cell's row is entirely visible and the
    // cell comes into view across.
    void bringIntoView(const QModelIndex& cell);
    void editorFinished(CCellEdit* editor);
    // Opens the next editor as the key that ended the last one says.
    void moveOn(int row, int column, int key, bool shift, bool ctrl);

    CRowvexView& view_;
    RecordCommands* records_;
    QPointer<CCellEdit> editor_;
    RecordModel::RecordId editorRecord_ = RecordModel::NoRecord;
    int editorColumn_ = -1;
    std::string editorBytes_;
};
