#pragma once
// The column commands of one view: add, rename, duplicate and delete a
// column (each an undoable step), the column widths (by data, by title,
// exact size, align, flush left), the header edit dialog and the file's
// properties. The view owns one; the document manager installs it.

#include "base/CommandTarget.h"
#include "edit/CColumnNameDlg.h"

#include <QString>
#include <string>

class CRowvexView;
class QWidget;

class ColumnCommands : public CommandTable {
public:
    // Longest title a column name becomes, in bytes.
    static constexpr int MaxNameBytes = 255;

    explicit ColumnCommands(CRowvexView& view);

    // Runs the column name dialog on a column index (-1 for add); true when
    // the operation was carried out.
    bool runNameDialog(CColumnNameDlg::Mode mode, int column, QWidget* parent = nullptr);

    // The operations themselves, each one step on the undo stack. A name is
    // refused (false, with a message) when it holds a separator or a line
    // break or cannot be written in the document's encoding.
    bool addColumn(const QString& name);
    bool duplicateColumn(int column, const QString& name);
    bool renameColumn(int column, const QString& name);
    bool deleteColumn(int column);
    // The same step on title bytes as they stand, unchecked (the recovery
    // journal's replay of a step once made): op as journal::ColumnOp.
    bool replayColumnStep(int op, int column, std::string title);

    // Pixel width of the widest field of the column over every listed row,
    // with the list's cell margins.
    int dataWidth(int column) const;
    // Title width plus room for the sort mark when the column is a sort key.
    int titleWidthWithMark(int column) const;

    void widthByData();
    void widthByTitle();
    void exactSize();
    void align();
    void alignLeft();
    void editHeader();

private:
    // The name as title bytes: checked, cut to MaxNameBytes on a character
    // boundary; false (message shown) when refused.
    bool titleBytes(const QString& name, std::string& out) const;

    CRowvexView& view_;
};
