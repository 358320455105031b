#include "base/PlatformFiles.h"

#include <QFile>

#if defined(Q_OS_LINUX)
#include <fcntl.h>
#endif

#if defined(Q_OS_UNIX)
#include <csignal>
#include <sys/stat.h>
#include <sys/types.h>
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

} // namespace PlatformFiles
