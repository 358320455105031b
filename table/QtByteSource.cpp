#include "table/QtByteSource.h"

#include "base/FileFailure.h"
#include "base/Ui.h"
#include "res/Strings.h"
#include "table/PlatformMemory.h"

#include <QFile>
#include <QFileDevice>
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
    total_ += n;
    if (limit_ >= 0 && total_ > limit_) {
        failed_ = true;
        error_ = QString::fromLocal8Bit(std::strerror(EOPNOTSUPP));
        return -1;
    }
    return long(n);
}

std::int64_t QtByteSource::offset() const
{
    // A limited source must be read in turn to see where the limit falls.
    const auto* file = qobject_cast<const QFileDevice*>(&device_);
    if (limit_ >= 0 || !file || file->handle() < 0 || device_.isSequential() || !platform::readsAtOffsets())
        return -1;
    return device_.pos();
}

long QtByteSource::readAt(char* buf, std::size_t max, std::uint64_t at)
{
    const auto* file = qobject_cast<const QFileDevice*>(&device_);
    return platform::readAt(file->handle(), buf, std::min<std::size_t>(max, std::numeric_limits<int>::max()), at);
}

void QtByteSource::readAtFailed(int error)
{
    failed_ = true;
    error_ = QString::fromLocal8Bit(std::strerror(error));
}

FileLineReader::FileLineReader(QIODevice& device, const QString& path, qint64 length)
    : source_(device), reader_(source_), path_(path), length_(length)
{
    // An ordinary file that claims no bytes and still gives some is one of
    // the system's information files; some of them never end.
    if (length == 0)
        source_.setLimit(MaxBytesOfEmptyFile);
}

bool openForReading(QFile& file, QString& reason)
{
    const QString path = file.fileName();
    // Opening a directory may succeed on some systems and then fail at the
    // first read; refuse it up front with the system's own words.
    const QFileInfo info(path);
    if (info.isDir()) {
        reason = QString::fromLocal8Bit(std::strerror(EISDIR));
        return false;
    }
    // Devices, pipes and sockets never end (or block the open itself): only
    // ordinary files are tables.
    if (info.exists() && !info.isFile()) {
        reason = QString::fromLocal8Bit(std::strerror(EOPNOTSUPP));
        return false;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        reason = file.errorString();
        return false;
    }
    return true;
}

bool openForReading(QFile& file)
{
    QString reason;
    if (openForReading(file, reason))
        return true;
    showFileFailure(file.fileName(), reason);
    return false;
}
