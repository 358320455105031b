#pragma once
// The recovery journal of one document (table/JournalFormat.h for its bytes):
// from the first change on, every step the view's undo stack adds, undoes or
// redoes, and every sort and filter change, is handed to a writer thread
// (document/JournalWriter.h) that puts it into a file of its own in the
// journal folder (base/PlatformFiles.h), locked while this program runs.
// Saving, closing without saving and reading the file again end the journal
// (the file goes); a crash leaves it for the next start to offer.
//
// A journal that cannot be written is told once and then left: editing goes
// on as without it.

#include "base/PlatformFiles.h"
#include "table/JournalFormat.h"
#include "table/SortKeys.h"
#include "table/UndoStack.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <future>
#include <memory>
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
    // The window thread's time spent describing steps and handing them over.
    double handOffSeconds() const { return handOffNs_ / 1e9; }

    // Where writes go instead of the file (tests: a disk that fills up).
    using WriteSeam = std::function<bool(const char*, std::size_t)>;
    static void setWriteSeam(WriteSeam seam);

    void stepAdded(const EditCommand& step) noexcept override;
    void stepUndone() noexcept override;
    void stepRedone() noexcept override;

signals:
    // Writing failed (told once).
    void writeFailed();

private:
    // Hands the frame make() describes to the writer (make runs here, and
    // the function it returns on the writer).
    void record(const std::function<JournalFrame()>& make) noexcept;
    bool start();
    void stop(bool removeFile);
    void reportFailure();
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
    bool dead_ = false;     // could not be written: nothing more is tried
    bool reported_ = false;
    double handOffNs_ = 0;
};
