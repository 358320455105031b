/*
 * Wraps the system calls for saving files and for keeping a journal on disk, with a second set of
 * bodies for systems that are not Unix. openJournal or takeJournal yields a descriptor, which the
 * caller owns and passes to the write, sync and truncate functions until closeFile gives it up.
 * Off Unix both openers return -1 and the writers return false, so no journal can be held there,
 * while fileIdentity still works through Qt. Failures come back as return values; the hints
 * startWriteBack and keepRoom report nothing.
 */
#include "base/PlatformFiles.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#if defined(Q_OS_LINUX)
#include <fcntl.h>
#endif

#if defined(Q_OS_UNIX)
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <time.h>
#include <unistd.h>
#endif

namespace PlatformFiles {

#if defined(Q_OS_UNIX)

bool keepOwner(int handle, const QString& oldPath)
{
    if (handle < 0)
        return false;
    struct stat old {};
    struct stat now {};
    // stat follows a link: the save replaces the file it points to.
    if (::stat(QFile::encodeName(oldPath).constData(), &old) != 0 || ::fstat(handle, &now) != 0)
        return true; // a new file: nothing to keep
    if (old.st_uid == now.st_uid && old.st_gid == now.st_gid)
        return true;
    if (::fchown(handle, old.st_uid, old.st_gid) == 0)
        return true;
    // Not the owner's to give: a member of the file's group may still keep that.
    if (old.st_gid != now.st_gid && ::fchown(handle, uid_t(-1), old.st_gid) == 0)
        return old.st_uid == now.st_uid;
    return false;
}

void ignoreFileSizeSignal()
{
#if defined(SIGXFSZ)
    std::signal(SIGXFSZ, SIG_IGN);
#endif
}

void startWriteBack(int handle, qint64 offset, qint64 length)
{
#if defined(Q_OS_LINUX)
    // Only a hint: a failure leaves the final sync to do all of it.
    if (handle >= 0 && length > 0)
        (void)::sync_file_range(handle, off64_t(offset), off64_t(length), SYNC_FILE_RANGE_WRITE);
#else
    (void)handle;
    (void)offset;
    (void)length;
#endif
}

#else

bool keepOwner(int, const QString&)
{
    // Replacing a file keeps its security settings on this system.
    return true;
}

void ignoreFileSizeSignal() {}

void startWriteBack(int, qint64, qint64) {}

#endif

// ---- the recovery journal's files ----

QString journalFolder()
{
    QString base = qEnvironmentVariable("XDG_STATE_HOME");
    // A relative value is ignored, as the XDG rules ask; the folder would otherwise move with the
    // current directory.
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = QDir::homePath() + QStringLiteral("/.local/state");
    const QString folder = base + QStringLiteral("/tabrix");
#if defined(Q_OS_UNIX)
    // Parents as mkdir -p makes them; the folder itself private to the user.
    if (!QDir().mkpath(base))
        return QString();
    const QByteArray name = QFile::encodeName(folder);
    // EEXIST also comes back when a plain file has this name, so the stat below must still confirm
    // a folder.
    if (::mkdir(name.constData(), 0700) != 0 && errno != EEXIST)
        return QString();
    struct stat st {};
    if (::stat(name.constData(), &st) != 0 || !S_ISDIR(st.st_mode))
        return QString();
    // A folder that was there before keeps its old mode through mkdir, 0755 for example, and is
    // narrowed here.
    if ((st.st_mode & 0777) != 0700)
        ::chmod(name.constData(), 0700);
#else
    if (!QDir().mkpath(folder))
        return QString();
#endif
    return folder;
}

#if defined(Q_OS_UNIX)

FileIdentity fileIdentity(const QString& path)
{
    FileIdentity id;
    struct stat st {};
    // On failure the identity stays all zeros with valid false. Two such results compare equal, so
    // a caller must look at valid before trusting a match.
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return id;
    id.size = std::uint64_t(st.st_size);
    // Seconds and nanoseconds become one number: 2 s and 5 ns give 2000000005.
    id.modifiedNs = std::int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    id.device = std::uint64_t(st.st_dev);
    id.inode = std::uint64_t(st.st_ino);
    id.valid = true;
    return id;
}

int openJournal(const QString& path, Lock lock)
{
    // O_APPEND sends each write to the current end of the file. O_CLOEXEC keeps the descriptor out
    // of programs started later, which would otherwise keep the lock alive. Nothing is truncated,
    // so losing the race for the lock leaves the holder's content as it was.
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0)
        return -1;
    if (lock == Lock::Exclusive && ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

int takeJournal(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_APPEND | O_CLOEXEC);
    if (fd < 0)
        return -1;
    // LOCK_NB makes a held lock fail at once instead of blocking until the other process ends.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

void closeFile(int handle)
{
    if (handle >= 0)
        ::close(handle);
}

bool writeAll(int handle, const char* data, std::size_t size)
{
    while (size > 0) {
        // write may take fewer bytes than asked: if it takes 4 of 10, the next round starts 4
        // bytes on with 6 left. A signal before any byte was taken (EINTR) just repeats the call.
        const ssize_t n = ::write(handle, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= std::size_t(n);
    }
    return true;
}

std::int64_t threadCpuNs()
{
    timespec t {};
    if (::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t) != 0)
        return 0;
    return std::int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
}

bool dataSync(int handle)
{
#if defined(Q_OS_LINUX)
    // fdatasync leaves out metadata not needed to read the data back, such as the modification
    // time, but does cover a changed file size.
    return ::fdatasync(handle) == 0;
#else
    return ::fsync(handle) == 0;
#endif
}

bool truncateFile(int handle, std::uint64_t size)
{
    return ::ftruncate(handle, off_t(size)) == 0;
}

bool writeAtEnd(int handle, std::uint64_t offset, const char* data, std::size_t size)
{
    // pwrite on an appending handle would append.
    const int flags = ::fcntl(handle, F_GETFL);
    // The flag stays cleared afterwards, and pwrite does not move the handle's offset, so a later
    // writeAll on this handle writes at that offset and no longer at the end.
    if (flags < 0 || ((flags & O_APPEND) && ::fcntl(handle, F_SETFL, flags & ~O_APPEND) < 0))
        return false;
    while (size > 0) {
        const ssize_t n = ::pwrite(handle, data, size, off_t(offset));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= std::size_t(n);
        offset += std::uint64_t(n);
    }
    // offset has advanced past the last byte written: 20 bytes at 100 leave a file of 120, with
    // older content beyond that cut off.
    return ::ftruncate(handle, off_t(offset)) == 0;
}

void keepRoom(int handle, std::size_t size)
{
#if defined(Q_OS_LINUX)
    const off_t at = ::lseek(handle, 0, SEEK_CUR);
    if (at >= 0)
        (void)::fallocate(handle, FALLOC_FL_KEEP_SIZE, at, off_t(size));
#else
    (void)handle;
    (void)size;
#endif
}

#else

FileIdentity fileIdentity(const QString& path)
{
    FileIdentity id;
    const QFileInfo info(path);
    if (!info.exists())
        return id;
    id.size = std::uint64_t(info.size());
    // Milliseconds scaled to the nanosecond field. Device and inode stay 0 here, so a comparison
    // rests on size and time alone.
    id.modifiedNs = info.lastModified().toMSecsSinceEpoch() * 1000000;
    id.valid = true;
    return id;
}

int openJournal(const QString&, Lock) { return -1; }
int takeJournal(const QString&) { return -1; }
void closeFile(int) {}
std::int64_t threadCpuNs() { return 0; }
bool writeAll(int, const char*, std::size_t) { return false; }
bool dataSync(int) { return false; }
bool truncateFile(int, std::uint64_t) { return false; }
bool writeAtEnd(int, std::uint64_t, const char*, std::size_t) { return false; }
void keepRoom(int, std::size_t) {}

#endif

} // namespace PlatformFiles
