#include "output/SaveFileSink.h"

#include <QFile>

#include <thread>

#ifdef __linux__
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace output {

SaveFileSink::SaveFileSink(const QString& path) : file_(path), path_(path) {}

SaveFileSink::~SaveFileSink() = default; // an uncommitted QSaveFile removes its temporary file

bool SaveFileSink::open()
{
    written_ = started_ = 0;
    return file_.open(QIODevice::WriteOnly);
}

bool SaveFileSink::write(std::string_view bytes)
{
    if (file_.write(bytes.data(), qint64(bytes.size())) != qint64(bytes.size()))
        return false;
    written_ += bytes.size();
#ifdef __linux__
    // Asynchronous: it queues the range for writing and returns. A range
    // Qt still buffers is simply not written yet; the sync takes care of it.
    if (written_ - started_ >= WritebackStep) {
        const int fd = file_.handle();
        if (fd >= 0 && file_.flush())
            ::sync_file_range(fd, off_t(started_), off_t(written_ - started_), SYNC_FILE_RANGE_WRITE);
        started_ = written_;
    }
#endif
    return true;
}

bool SaveFileSink::commit()
{
#ifdef __linux__
    // The old file, held open over the rename so that freeing it happens at
    // this descriptor's close, on a thread of its own (for a file of hundreds
    // of megabytes that takes a good part of a second).
    const QByteArray name = QFile::encodeName(path_);
    int old = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    struct stat st;
    if (old >= 0 && (::fstat(old, &st) != 0 || !S_ISREG(st.st_mode))) {
        ::close(old);
        old = -1;
    }
    const bool ok = file_.commit();
    if (old >= 0) {
        try {
            std::thread([old] { ::close(old); }).detach();
        } catch (...) {
            ::close(old); // no thread to be had: pay for it here
        }
    }
    return ok;
#else
    return file_.commit();
#endif
}

void SaveFileSink::cancel()
{
    file_.cancelWriting();
}

} // namespace output
