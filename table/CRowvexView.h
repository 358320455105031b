#pragma once
// The table view of one document: a list of records in display order whose
// header items are the columns. It owns the table through its RecordModel.

#include "base/CommandTarget.h"
#include "table/DocumentFormat.h"
#include "table/HeaderAsRead.h"
#include "table/Record.h"
#include "table/SortKeys.h"

#include <QItemSelectionModel>
#include <QPersistentModelIndex>
#include <QTableView>
#include <array>
#include <climits>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <vector>

class CellEditing;
class CRowvexHeader;
class FormatSniffer;
class QIODevice;
class QMenu;
class RecordModel;
class RecordSelectionModel;
class UndoStack;
namespace csv {
class LineReader;
}

class CRowvexView : public QTableView, public CommandTarget {
    Q_OBJECT
public:
    static constexpr int MaxColumns = 16384;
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
    // The width that shows the widest field of a column (in its first
    // `records` records) whole, in the list font.
    int dataWidth(int column, int records = INT_MAX) const;
    // Makes every column as wide as the widest of its title and its fields
    // on the first `records` records, the data counting for at most half
    // the window.
    void fitColumnsToData(int records);
    // 0 inserted; -1 out of memory; -2 the list refused the row (messages shown).
    int insertRecord(int row, const std::vector<std::string>& fields);
    // With `kept`, the record keeps that much of the line it was read from.
    int insertRecord(int row, const std::vector<std::string_view>& fields, const KeptLine* kept = nullptr);
    // During a long load: shows the records read so far (user input stays
    // excluded, as under the progress window).
    void showLoadedSoFar();
    // The same with the fields given as bounds in a line (field i is
    // base[begin[i], end[i]), `total` bytes in all): the loader's one pass.
    int insertRecord(int row, const char* base, const std::size_t* begin, const std::size_t* end, std::size_t n,
                     std::size_t total, const KeptLine* kept = nullptr);
    void clearTable();
    void createColumns(const std::vector<std::string>& titles);
    // Display position of sort key k (0..2), or -1 when the key is not in use.
    int sortKeyPosition(int k) const;
    // The data delimiter (also for any other value), the header delimiter or
    // the quote character (0: none).
    char delimiter(DelimiterKind kind) const;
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
    // The field editing above the table (not owned): double clicks open its
    // editors, and scrolls and clicks off the rows end an open edit.
    void setCellEditing(CellEditing* editing) { cellEditing_ = editing; }
    CellEditing* cellEditing() const { return cellEditing_; }
    bool isCellEditOpen() const;
    // Stores and closes an open in-place edit.
    void finishCellEdit();

    // Suspends redrawing and view notifications while many rows go in; the
    // batch is shown at once when the last guard ends.
    void beginBulkInsert();
    void endBulkInsert();
    // The window that owns progress windows: the main window the view sits
    // in, nullptr for a view on its own.
    QWidget* progressOwner() const;

    // Column indexes in display order (the header's visual order): what
    // save, export, print and the clipboard walk.
    std::vector<int> displayOrder() const;

    // ---- view state ----
    // Set once the table holds a file's content or the new table's column.
    bool isTableLoaded() const { return tableLoaded_; }
    void setTableLoaded(bool loaded) { tableLoaded_ = loaded; }
    // The sort state. Setting it marks the table modified and shows its
    // pictures in the header; it does not reorder records (the sort commands do).
    const SortKeys& sortKeys() const { return sortKeys_; }
    void setSortKeys(const SortKeys& keys);
    // List font size in tenths of a point.
    int listFontSize() const { return listFontSize_; }
    void setListFontSize(int tenths);
    // The screen resolution read at the view's initial update.
    int screenDpiX() const { return screenDpiX_; }
    int screenDpiY() const { return screenDpiY_; }
    void readScreenResolution();
    void setScreenResolution(int dpiX, int dpiY)
    {
        screenDpiX_ = dpiX;
        screenDpiY_ = dpiY;
    }
    // Where the last context menu was asked for: row (-2 the header, -1
    // none), column index (-1 none), and whether Ctrl was held.
    int contextRow() const { return contextRow_; }
    int contextColumn() const { return contextColumn_; }
    bool contextCtrlHeld() const { return contextCtrlHeld_; }
    void setContext(int row, int column, bool ctrlHeld);

    // ---- loading (table/Loading.cpp) ----
    // A LoadResult (table/LoadResult.h): Loaded (also when it stopped at a
    // record it could not add, see loadStoppedEarly); NoColumns, an empty
    // header line; OutOfMemory, a line did not fit in memory (the table is
    // cleared); TooManyColumns; Refused, not text; EmptyFile; CannotRead.
    int loadFile(const QString& path);
    // Header cells, or OutOfMemory, TooManyColumns, EmptyFile, CannotRead (read error).
    int readHeader(csv::LineReader& reader, bool full);
    // Loaded, also when an insertion stopped the reading; OutOfMemory when a line did not
    // fit in memory (the message is shown, the rows before it stay).
    int readRecords(csv::LineReader& reader);
    // The last load (or readRecords) stopped at a record it could not add
    // (or, for readRecords alone, at a line that did not fit in memory): the
    // table holds only the records before it, not the whole file. A load
    // that clears its table is not counted here.
    bool loadStoppedEarly() const { return stoppedEarly_; }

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
    // Rows each thread formats at a time when a large table is saved on
    // several threads (0: the default); tests make them few.
    static void setSaveRowsPerThread(int rows);
    int writeHeader(QIODevice& file, const DocumentFormat* form = nullptr);
    // The header line a save writes when it does not write the file's own
    // back (without line end): titles in display order, quoted as fields
    // are, with widths and keys when SaveWidth is on.
    std::string headerLine(const DocumentFormat* form = nullptr) const;
    // The line end a save writes after the header line (none for a file of
    // a header alone that had none).
    std::string_view headerLineEnd(const DocumentFormat* form = nullptr) const;
    // Saving (in form, or the document's own) writes the header line back as
    // the file had it: the titles, their order and what the file's metadata
    // said are unchanged, and SaveWidth does not ask for metadata.
    bool headerWrittenAsRead(const DocumentFormat* form = nullptr) const;
    // Without a quote character, the first display position whose title
    // would be written holding the data delimiter or a line break (it would
    // not read back as one title), or 0 for a sole empty title (a blank
    // header line), or -1.
    int titleNotReadBack() const;
    // Saving (in form, or the document's own) writes the records as they
    // were read, but for the edited and new ones: the same separators,
    // encoding and line ends as the load, the columns in their places.
    bool recordsWrittenAsRead(const DocumentFormat* form = nullptr) const;
    // Without a quote character, the table position of the first record
    // that would be written holding the data delimiter in a field other than
    // the line's last one (it would not read back with the same fields), or -1.
    int recordNotReadBack(const DocumentFormat* form = nullptr) const;
    int writeRecords(QIODevice& file, const DocumentFormat* form = nullptr);

    // ---- commands ----
    // The feature command objects (sort, find, ...) the view owns and routes
    // its commands to, in the order added; the document manager installs them.
    void addCommands(std::unique_ptr<CommandTarget> commands);
    // The command object of type T, or nullptr.
    template <class T>
    T* commands() const
    {
        for (const auto& c : commands_)
            if (auto* t = dynamic_cast<T*>(c.get()))
                return t;
        return nullptr;
    }
    bool hasCommand(int id) const override;
    void runCommand(int id) override;
    // Runs what a command runs outside runCommand (a header click) under its
    // guard: memory that runs out ends it with the message.
    template <class F>
    void runGuarded(F&& f)
    {
        try {
            f();
        } catch (const std::bad_alloc&) {
            memoryRanOut();
        }
    }
    // The facts the main frame's enabling rules read: the view's own, then
    // what each command object adds.
    CommandState commandState() const;
    // The popup of a right click on the header (the caller deletes it), or
    // nullptr for none; installed by the command object that owns it.
    void setHeaderMenu(std::function<QMenu*(QWidget* parent)> make) { headerMenu_ = std::move(make); }

signals:
    // Selection, focus, rows or sort state changed: command states may change.
    void stateChanged();
    // The table was changed (true) or now matches its file (false); the
    // document connects this when the view is attached to it.
    void documentModified(bool modified);
    // The encoding, line ends or separators changed (or a load found them out).
    void formatChanged();
    // Changes outside the undo stack, for the recovery journal: a sort ran
    // with these keys (new table position i holds old order[i]; empty when
    // nothing moved), the filter now lists by these texts (one a column).
    void tableSorted(const std::vector<std::uint32_t>& order, const SortKeys& keys);
    void filterApplied(const std::vector<std::string>& texts);
    // The sort keys were set (by a sort, a step, or dropped on their own:
    // "no sort", an import); they are saved in the header line.
    void sortKeysChanged();

protected:
    bool viewportEvent(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    // Home and End go to the first and last record, as in a list.
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                         const QEvent* event = nullptr) const override;

private:
    static void memoryRanOut();
    void moveSelectionToFocus();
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
    CellEditing* cellEditing_ = nullptr;
    CRowvexHeader* header_ = nullptr;
    int bulkDepth_ = 0;
    DocumentFormat format_;
    HeaderAsRead headerAsRead_; // of the last load; saving compares against it
    RecordsAsRead recordsAsRead_; // of the last load
    // Set while a save runs: the header line is written with its quotes
    // closed (see OpenQuotes).
    bool headerQuoteClosed_ = false;
    LoadOptions loadOptions_;
    unsigned readThreads_ = 0;       // of the load under way (0: the program's count)
    std::size_t readChunkBytes_ = 0; // the same for its chunk size
    FormatSniffer* sniffer_ = nullptr; // while loadFile reads records
    // The file loadFile reads: its path for the messages, its size for the
    // progress window (empty and 0 for other readers).
    struct Reading {
        QString path;
        qint64 length = 0;
        bool rowNames = false; // the header has no title over the rows' names
    } reading_;

    bool tableLoaded_ = false;
    bool stoppedEarly_ = false;
    SortKeys sortKeys_;
    int listFontSize_ = 90;
    int screenDpiX_ = 96;
    int screenDpiY_ = 96;
    int contextRow_ = -1;
    int contextColumn_ = -1;
    bool contextCtrlHeld_ = false;

    std::vector<std::unique_ptr<CommandTarget>> commands_;
    std::function<QMenu*(QWidget*)> headerMenu_;

};
