#include "table/QtByteSource.h"

#include "base/FileFailure.h"
#include "base/Ui.h"
#include "res/Strings.h"

#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

long QtByteSource::read(char* buf, std::size_t max)
{
    const qint64 limit = qint64(std::min<std::size_t>(max, std::numeric_limits<int>::max()));
    const qint64 n = device_.read(buf, limit);
    if (n < 0) {
        failed_ = true;
        error_ = device_.errorString();
        return -1;
    }
    return long(n);
}

namespace {
// Readers live on the stack of the one user-interface thread, innermost last.
FileLineReader* innermost = nullptr;
} // namespace

FileLineReader::FileLineReader(QIODevice& device, const QString& path, qint64 length)
    : source_(device), reader_(source_), path_(path), length_(length), outer_(innermost)
{
    innermost = this;
}

FileLineReader::~FileLineReader()
{
    // Readers end in reverse order of their start; unlink this one wherever it is.
    FileLineReader** link = &innermost;
    while (*link && *link != this)
        link = &(*link)->outer_;
    if (*link)
        *link = outer_;
}

const FileLineReader* FileLineReader::fileOf(const csv::LineReader& reader)
{
    for (const FileLineReader* r = innermost; r; r = r->outer_)
        if (&r->reader_ == &reader)
            return r;
    return nullptr;
}

bool openForReading(QFile& file)
{
    const QString path = file.fileName();
    // Opening a directory may succeed on some systems and then fail at the
    // first read; refuse it up front with the system's own words.
    const QFileInfo info(path);
    if (info.isDir()) {
        showFileFailure(path, QString::fromLocal8Bit(std::strerror(EISDIR)));
        return false;
    }
    // Devices, pipes and sockets never end (or block the open itself): only
    // ordinary files are tables.
    if (info.exists() && !info.isFile()) {
        showFileFailure(path, QString::fromLocal8Bit(std::strerror(EOPNOTSUPP)));
        return false;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        showFileFailure(path, file.errorString());
        return false;
    }
    return true;
}
