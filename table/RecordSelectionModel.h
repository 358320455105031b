#pragma once
// The view's selection, held as one selected mark per record (RecordModel)
// instead of a list of ranges. A list of ranges breaks into hundreds of
// thousands of pieces when a sort scatters a selected block, and every
// painted cell then searches all of them; marks follow their records through
// any reordering for free and answer "is this row selected" at once.
//
// Every selection command of the item view arrives here through select(),
// with Qt's meaning of the flags: the last Select/Deselect/Toggle range stays
// "current" (replaced by the next command that carries Current, as a mouse
// drag or Shift+arrow does) until a command without Current settles it into
// the marks.
//
// QItemSelectionModel's own queries (selection(), isSelected(),
// selectedRows(), hasSelection()) are not virtual and see nothing: read the
// selection through the functions below, or the view's (CRowvexView::
// isRowSelected, selectedRows, selectedCount, nextSelectedRow).

#include <QItemSelectionModel>
#include <vector>

class RecordModel;

class RecordSelectionModel : public QItemSelectionModel {
    Q_OBJECT
public:
    explicit RecordSelectionModel(RecordModel* model, QObject* parent = nullptr);

    bool isRowSelected(int row) const;
    int selectedCount() const;
    // Every selected row, ascending.
    std::vector<int> selectedRows() const;
    // The first selected row at or after from, or -1.
    int nextSelectedRow(int from) const;

    // Selects or deselects rows [first, last] (settled at once).
    void setRowsSelected(int first, int last, bool selected);
    // Selects the rows (ascending) with one notice of the change.
    void selectRows(const std::vector<int>& rows);
    // Deselects every row; the current index stays.
    void deselectAll();
    // Selects exactly the rows that were not selected.
    void invert();

    void select(const QModelIndex& index, QItemSelectionModel::SelectionFlags command) override;
    void select(const QItemSelection& selection, QItemSelectionModel::SelectionFlags command) override;
    void clear() override;
    void reset() override;

private:
    // Set while a column is removed (see RecordModel::columnAboutToGo).
    bool columnGoing_ = false;
    struct Span {
        int first, last;
    };
    // Applies the current command to the marks and forgets it.
    void settle();
    // The span of current_ holding row, or nullptr.
    const Span* currentSpanOf(int row) const;
    bool commandResult(bool marked) const;
    // Rows-changed notice for the view's repaint and the command states.
    void announce(const std::vector<Span>& changed, bool everything);

    RecordModel* records_;
    std::vector<Span> current_; // sorted, disjoint, not adjacent
    QItemSelectionModel::SelectionFlags currentCommand_;
    // selectedCount() minus the marks: what the current command adds.
    long long currentDelta_ = 0;
};
