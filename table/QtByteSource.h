#pragma once
// Reading table files through Qt: a LineReader byte source over a QIODevice,
// a reader that remembers which file it reads (its path and length are what
// the messages and the progress window of loading and import show), and the
// opening of a file for reading shared by everything that reads one.

#include "table/LineReader.h"

#include <QString>
#include <QtGlobal>

class QFile;
class QIODevice;

// Bytes of a Qt device; a failed read is remembered with the device's reason.
class QtByteSource : public csv::ByteSource {
public:
    explicit QtByteSource(QIODevice& device) : device_(device) {}
    long read(char* buf, std::size_t max) override;
    std::int64_t offset() const override;
    long readAt(char* buf, std::size_t max, std::uint64_t at) override;
    void readAtFailed(int error) override;

    bool failed() const { return failed_; }
    // The system's text for the failed read.
    QString errorString() const { return error_; }

    // Reading more than limit bytes fails as a device does (the files of the
    // process and kernel information systems: size 0, data without end).
    void setLimit(qint64 limit) { limit_ = limit; }

private:
    QIODevice& device_;
    bool failed_ = false;
    QString error_;
    qint64 limit_ = -1;
    qint64 total_ = 0;
};

// A line reader over an open file, with the path and size that messages and
// the progress window show.
class FileLineReader {
public:
    static constexpr qint64 MaxBytesOfEmptyFile = 16 * 1024 * 1024;

    // path: the file's full path as the user should see it; length: its size
    // in bytes. A file that claims no bytes may give at most
    // MaxBytesOfEmptyFile before its reading fails.
    FileLineReader(QIODevice& device, const QString& path, qint64 length);
    FileLineReader(const FileLineReader&) = delete;
    FileLineReader& operator=(const FileLineReader&) = delete;

    csv::LineReader& reader() { return reader_; }
    QString path() const { return path_; }
    qint64 length() const { return length_; }
    bool failed() const { return source_.failed() || reader_.hasError(); }
    QString errorString() const { return source_.errorString(); }

private:
    QtByteSource source_;
    csv::LineReader reader_;
    QString path_;
    qint64 length_;
};

// Opens a file for reading (shared with other readers, which is what the
// platform allows). A directory, a device or a pipe counts as a file that
// cannot be opened. On failure the open-failure message is shown and false
// returned.
bool openForReading(QFile& file);
// The same without the message: the reason in the system's words instead.
bool openForReading(QFile& file, QString& reason);
