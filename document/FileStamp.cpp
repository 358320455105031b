#include "document/FileStamp.h"

#include <QFile>
#include <QFileInfo>

#if defined(Q_OS_UNIX)
#include <sys/stat.h>
#endif

FileStamp FileStamp::of(const QString& path)
{
    FileStamp s;
    s.known = true;
#if defined(Q_OS_UNIX)
    // The one system call here: Qt names no file identity, and its times
    // stop at milliseconds, which two saves in a row can share.
    struct stat st;
    const QByteArray name = QFile::encodeName(path);
    if (::stat(name.constData(), &st) != 0)
        return s;
    s.exists = true;
    s.size = qint64(st.st_size);
    s.modifiedNs = qint64(st.st_mtim.tv_sec) * 1000000000LL + qint64(st.st_mtim.tv_nsec);
    s.device = quint64(st.st_dev);
    s.inode = quint64(st.st_ino);
#else
    const QFileInfo info(path);
    if (!info.exists())
        return s;
    s.exists = true;
    s.size = info.size();
    s.modifiedNs = info.lastModified().toMSecsSinceEpoch() * 1000000LL;
    s.inode = quint64(info.birthTime().toMSecsSinceEpoch());
#endif
    return s;
}
