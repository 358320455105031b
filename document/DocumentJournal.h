#pragma once
// The recovery journal of one document (table/JournalFormat.h for its bytes):
// from the first change on, every step the view's undo stack adds, undoes or
// redoes, and every sort and filter change, is handed to a writer thread
// (document/JournalWriter.h) that puts it into a file of its own in the
// journal folder (base/PlatformFiles.h), locked while this program runs.
// Saving, closing without saving and reading the file again end the journal
// (the file goes); a crash leaves it for the next start to offer.
//
// A journal that cannot be written, or that memory ran out for, is told once
// and then left: editing goes on as without it, and the file, closed with a
// Stopped frame where one still fits, tells recovery that later changes
// are not in it.
//
// The columns' display order and widths are not undo steps: the header
// carries them as they stood at the start, and a Layout frame follows each
// change of them that saving could show (an order the header edit dialog or
// a drag made, widths while they are saved in the header line), a run of
// changes a few milliseconds apart as one. A step that moves or adds columns
// makes its change again when replayed; the Layout frame after it settles
// what depends on the screen (a new column's width). The separators the
// table is saved with go as Dialect frames.

#include "base/PlatformFiles.h"
#include "table/CsvCodec.h"
#include "table/JournalFormat.h"
#include "table/SortKeys.h"
#include "table/UndoStack.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <atomic>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>

class CRowvexView;
class JournalWriter;

class DocumentJournal : public QObject, public UndoObserver {
    Q_OBJECT
public:
    // What the table stands on: the file it was read from (its identity
    // taken before the read), or nothing for a new document.
    struct Source {
        QString path;
        QString title;
        PlatformFiles::FileIdentity identity;
    };
    // Starts observing the view; the table as it is now is the base the
    // journal's steps apply to.
    DocumentJournal(CRowvexView& view, Source source, QObject* parent = nullptr);
    // The journal goes with the document (closed, saved, read again).
    ~DocumentJournal() override;

    QString fileName() const { return fileName_; }
    bool isWriting() const { return writer_ != nullptr; }
    // Waits until every change so far is on the disk (tests, the benchmark).
    void flush();
    std::uint64_t bytesWritten() const;
    // The writer thread's time spent writing and syncing so far.
    double writerSeconds() const;
    // Of that, the writer's processor time.
    double writerCpuSeconds() const;
    // The window thread's time spent describing steps and handing them over.
    double handOffSeconds() const { return handOffNs_ / 1e9; }

    // How many bytes of a write of `size` the disk takes (tests: a disk
    // that fills up); fewer than all fails the write.
    using WriteSeam = std::function<std::size_t(std::size_t size)>;
    static void setWriteSeam(WriteSeam seam);

    void stepAdded(const EditCommand& step) noexcept override;
    void stepUndone() noexcept override;
    void stepRedone() noexcept override;

signals:
    // Writing failed (told once).
    void writeFailed();

private:
    struct Layout {
        std::vector<std::uint32_t> order;  // column at each display position
        std::vector<std::uint32_t> widths; // by column
        bool operator==(const Layout&) const = default;
    };
    Layout currentLayout() const;
    // Whether saving could tell the two apart.
    static bool savedDiffer(const Layout& a, const Layout& b);

    // Hands the frame make() describes to the writer (make runs here, and
    // the function it returns on the writer), after the column changes made
    // before it and before those it made.
    void record(const std::function<JournalFrame()>& make) noexcept;
    // The columns as they now stand, when they differ from the last written.
    void writeLayout();
    // A change of the header outside a step.
    void onSectionMoved() noexcept;
    void onSectionResized(int column, int width) noexcept;
    void onLayoutTimer() noexcept;
    // The timer that writes what waits (column changes, sort keys).
    void armTimer() noexcept;
    void onFormatChanged();
    void onSortKeysChanged() noexcept;
    // Sort keys set outside a sort and a step, before the frame that follows.
    void writeSortKeys();
    bool start();
    void stop(bool removeFile);
    void reportFailure();
    // Tells the failure in the window's turn; memory that ran out while a
    // step was described ends the journal as a failed write does.
    void postFailure() noexcept;
    void lostForMemory() noexcept;
    // The journal follows no more changes: its file, as far as written,
    // says that it stopped.
    void end(journal::StopReason reason) noexcept;
    void onSorted(const std::vector<std::uint32_t>& order, const SortKeys& keys);
    void onFiltered(const std::vector<std::string>& texts);

    QPointer<CRowvexView> view_;
    Source source_;
    journal::Header header_;
    std::string content_; // a new document's base, until the journal starts
    std::shared_future<std::uint64_t> checksum_;
    QString fileName_;
    int handle_ = -1;
    std::unique_ptr<JournalWriter> writer_;
    // The columns the header will carry, as they last stood, and as last
    // written (valid once the journal runs).
    Layout base_;
    Layout known_;
    Layout written_;
    bool headerTouched_ = false; // by the step being applied
    QTimer layoutTimer_;
    csv::Dialect dialect_;
    // The sort keys as the journal's frames leave them, and keys set since
    // outside a sort and a step (written before the next frame).
    SortKeys keys_;
    std::optional<SortKeys> pendingKeys_;
    bool dead_ = false;     // could not be written: nothing more is tried
    bool reported_ = false;
    std::atomic<bool> reportLater_{false}; // the failure could not even be posted
    double handOffNs_ = 0;
};
