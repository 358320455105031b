#pragma once
// The file an export writes: a QSaveFile, so a failed export leaves an
// existing file as it was, and a sink over it that keeps the disk busy while
// the writer is still producing. Every write is checked.
//
// A sync before the commit makes the new file durable before it replaces the
// old one. Left to the end, that sync would wait for every byte of a file of
// hundreds of megabytes; the sink instead asks the system to start writing
// each few megabytes back as soon as they are handed over, so the sync finds
// little left. Replacing a large file also frees the old one's pages and
// blocks, which the system does when the last reference goes: the export
// keeps one across the rename and lets it go off the user's wait.

#include "output/ByteSink.h"

#include <QSaveFile>
#include <QString>

#include <cstddef>

namespace output {

class SaveFileSink : public ByteSink {
public:
    explicit SaveFileSink(const QString& path);
    ~SaveFileSink() override;

    // Creates the temporary file; false with errorString() set.
    bool open();
    bool write(std::string_view bytes) override;

    // Syncs the new file and puts it in place of the old one; false (the old
    // file left alone) with errorString() set.
    bool commit();
    // Drops what was written; the old file stays as it was.
    void cancel();
    QString errorString() const { return file_.errorString(); }

    // How often writeback is started (bytes).
    static constexpr std::size_t WritebackStep = std::size_t(8) << 20;

private:
    QSaveFile file_;
    QString path_;
    std::size_t written_ = 0;
    std::size_t started_ = 0; // writeback asked for up to here
};

} // namespace output
