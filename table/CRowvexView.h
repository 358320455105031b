#pragma once
// The table view of one document: a list of records in display order whose
// header items are the columns. It owns the table through its RecordModel.

#include "base/CommandTarget.h"
#include "table/DocumentFormat.h"
#include "table/Record.h"

#include <QItemSelectionModel>
#include <QPersistentModelIndex>
#include <QPixmap>
#include <QTableView>
#include <array>
#include <string>
#include <string_view>
#include <vector>

class CRowvexHeader;
class FormatSniffer;
class QIODevice;
class QMenu;
class RecordModel;
class RecordSelectionModel;
class UndoStack;
struct SortDescriptor;
namespace csv {
class LineReader;
}

class CRowvexView : public QTableView, public CommandTarget {
    Q_OBJECT
public:
    static constexpr int MaxColumns = 250;
    static constexpr int MaxTitleBytes = 254;

    explicit CRowvexView(QWidget* parent = nullptr);
    ~CRowvexView() override;

    // ---- table operations used everywhere ----
    const Record& recordAt(int row) const;
    Record& recordAt(int row);
    int rowCount() const;
    int columnCount() const;
    // Display position -> column index (the header's visual order).
    int columnAtPosition(int position) const;
    // Title shown at a display position, at most 254 bytes.
    std::string columnTitle(int position) const;
    // Width of the text in the list font plus 20.
    int titleWidth(const QString& text) const;
    int titleWidth(std::string_view bytes) const;
    // 0 inserted; -1 out of memory; -2 the list refused the row (messages shown).
    int insertRecord(int row, const std::vector<std::string>& fields);
    int insertRecord(int row, const std::vector<std::string_view>& fields);
    void clearTable();
    void createColumns(const std::vector<std::string>& titles);
    // Display position of sort key k (0..2), or -1 when the key is not in use.
    int sortKeyPosition(int k) const;
    // 1 data delimiter (and any other kind), 2 header delimiter, 3 quote (0: none).
    char delimiter(int kind) const;
    void setModified(bool modified);
    // The selection is one mark per record (RecordSelectionModel): read and
    // change it through these, never through selectionModel()->selection(),
    // isSelected() or selectedRows(), which see nothing. selectionModel()->
    // select() and setCurrentIndex() work as usual.
    // Deselects every row; focus and selection mark stay.
    void clearSelection();
    // Scrolls to the row, selects and focuses it and makes it the selection mark.
    void selectRow(int row);
    int focusedRow() const;
    bool isRowSelected(int row) const;
    int selectedCount() const;
    // Every selected row, ascending.
    std::vector<int> selectedRows() const;
    // The first selected row at or after from, or -1.
    int nextSelectedRow(int from) const;
    // Selects or deselects rows [first, last]; focus and selection mark stay.
    void setRowsSelected(int first, int last, bool selected);
    RecordSelectionModel* recordSelection() const { return selection_; }
    // Column widths in pixels by column index.
    int columnWidthAt(int column) const;
    void setColumnWidthAt(int column, int width);

    RecordModel* recordModel() const { return model_; }
    CRowvexHeader* header() const { return header_; }
    // Every change of the table's records goes through this stack; the
    // document's modified flag follows its clean index (see UndoStack.h).
    UndoStack& undoStack() const { return *undoStack_; }

    // Suspends redrawing and view notifications while many rows go in; the
    // batch is shown at once when the last guard ends.
    void beginBulkInsert();
    void endBulkInsert();
    // The window that owns progress windows: the main window the view sits
    // in, nullptr for a view on its own.
    QWidget* progressOwner() const;

    // ---- view state shared with other parts of the program ----
    bool tableLoaded = false;
    int sortKeyColumn[3] = {-1, -1, -1};
    unsigned char sortKeyType[3] = {1, 1, 1};
    bool sortReversed = false;
    bool resortAfterEdit = false;
    std::array<bool, MaxColumns> printColumns;
    std::array<bool, MaxColumns> exportColumns;
    bool exportSelectedOnly = true;
    int listFontSize = 90;
    int screenDpiX = 96;
    int screenDpiY = 96;
    int contextRow = -1;
    int contextColumn = -1;
    bool contextCtrlHeld = false;

    // Header pictures: 0 blank, 1 triangle down, 2 triangle up, 3 digit 2, 4 digit 3.
    const std::array<QPixmap, 5>& headerImages() const { return headerImages_; }
    // Image index shown by a column's header item, -1 for none.
    int headerImageIndex(int column) const;

    // ---- sorting (sort/SortCommands.cpp) ----
    enum class SortChange { Single, Add, SetType, Remove, Keep };
    // The single place the sort state changes. keys == nullptr clears the sort.
    // direction: -1 reversed, +1 not reversed, 0 as the rules make it.
    void setSortState(const int* keys, int direction, SortDescriptor* descriptor = nullptr);
    void sortByColumn(SortChange change, int column, int type, int direction);
    // Re-orders every record by the current keys; selection and focus move
    // with their records.
    void sortRun();
    void refreshHeaderImages();
    void headerClicked(int column, bool ctrlHeld);
    void sortTypeCommand(int commandId);
    bool sortTypeEnabled(int commandId) const;
    bool sortTypeChecked(int commandId) const;
    void resort();
    void noSort();
    void sortHelp();
    void advancedSort();
    // The "Сортировка" submenu of the column popup (ids 32874..32881).
    QMenu* createSortMenu(QWidget* parent);

    // ---- loading (table/Loading.cpp) ----
    // 1 loaded; 0 empty header line; -3 too many columns; -7 empty file; -99 cannot open.
    int loadFile(const QString& path);
    int readHeader(csv::LineReader& reader, bool full);
    int readRecords(csv::LineReader& reader);

    // ---- the file's form (table/FileForm.cpp) ----
    // Encoding, line ends and separators of the document; new views take the
    // program's separators.
    const DocumentFormat& format() const { return format_; }
    // The separators the table is saved with (the table is not split again).
    void setDialect(const csv::Dialect& dialect);
    // How the bytes are shown; the bytes themselves stay.
    void setEncoding(const text::Encoding& encoding);
    void setLineEnd(LineEnd end, bool byteOrderMark);
    // Taken as given by the next load instead of being found out.
    void setLoadOptions(const LoadOptions& options) { loadOptions_ = options; }
    // Field or title bytes as text, in the document's encoding.
    QString displayText(std::string_view bytes) const;
    // Typed text as bytes in the document's encoding. A character the
    // encoding cannot hold is refused with a message: false, out unchanged.
    bool bytesFromTyped(const QString& text, std::string& out) const;
    // Converts every field and title (of records the filter hides too) to
    // another encoding. firstUnconvertible returns 0, or the 1-based number
    // in table order of the first record that cannot be converted (-1: a
    // title), with the character.
    long long firstUnconvertible(const text::Encoding& to, QString* character = nullptr) const;
    void convertTable(const text::Encoding& to);

    // ---- saving (table/Saving.cpp) ----
    // With `form`, the file is written in that encoding, line end and mark
    // (the fields converted on the way; firstUnconvertible said they can be).
    int writeFile(QIODevice& file, const DocumentFormat* form = nullptr);
    int writeHeader(QIODevice& file, const DocumentFormat* form = nullptr);
    int writeRecords(QIODevice& file, const DocumentFormat* form = nullptr);

    // ---- command routing ----
    bool hasCommand(int id) const override;
    void runCommand(int id) override;

signals:
    // Selection, focus, rows or sort state changed: command states may change.
    void stateChanged();
    // The table was changed (true) or now matches its file (false); the
    // document connects this when the view is attached to it.
    void documentModified(bool modified);
    // The encoding, line ends or separators changed (or a load found them out).
    void formatChanged();

protected:
    bool viewportEvent(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                         const QEvent* event = nullptr) const override;

private:
    void buildHeaderImages();
    int insertBuilt(int row, Record&& record);
    void applyListLook();

    RecordModel* model_ = nullptr;
    RecordSelectionModel* selection_ = nullptr;
    // The mouse press that started the present click or drag.
    QPersistentModelIndex pressedRow_;
    Qt::KeyboardModifiers pressedModifiers_;
    // Select or Deselect: what a Ctrl+drag does, from the row it started on.
    mutable QItemSelectionModel::SelectionFlags ctrlDragCommand_ = QItemSelectionModel::NoUpdate;
    UndoStack* undoStack_ = nullptr;
    CRowvexHeader* header_ = nullptr;
    std::array<QPixmap, 5> headerImages_;
    std::vector<int> headerImageOf_; // by column index
    int bulkDepth_ = 0;
    DocumentFormat format_;
    LoadOptions loadOptions_;
    FormatSniffer* sniffer_ = nullptr; // while loadFile reads records

    friend class CRowvexHeader;
};
