#include "app/Platform.h"

#include <QFile>

#if defined(Q_OS_UNIX)
#include <cerrno>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>
#else
#include <QDir>
#include <QFileInfo>
#endif

namespace Platform {

#if defined(Q_OS_UNIX)

QString userKey()
{
    return QString::number(qulonglong(::geteuid()));
}

bool isPrivateFolder(const QString& path)
{
    if (path.isEmpty())
        return false;
    struct stat st {};
    // lstat: a link could point anywhere, at a folder of someone else's choosing.
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return false;
    return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & (S_IRWXG | S_IRWXO)) == 0
        && (st.st_mode & S_IRWXU) == S_IRWXU;
}

bool makePrivateFolder(const QString& path)
{
    if (path.isEmpty())
        return false;
    const QByteArray encoded = QFile::encodeName(path);
    if (::mkdir(encoded.constData(), S_IRWXU) == 0) {
        // The umask may have taken bits away; the folder is new and ours.
        ::chmod(encoded.constData(), S_IRWXU);
    } else if (errno != EEXIST) {
        return false;
    }
    return isPrivateFolder(path);
}

bool peerIsCurrentUser(qintptr socketDescriptor)
{
    if (socketDescriptor < 0)
        return false;
#if defined(Q_OS_LINUX)
    struct ucred cred {};
    socklen_t length = sizeof cred;
    if (::getsockopt(int(socketDescriptor), SOL_SOCKET, SO_PEERCRED, &cred, &length) != 0
        || length != sizeof cred)
        return false;
    return cred.uid == ::geteuid();
#else
    uid_t uid = 0;
    gid_t gid = 0;
    if (::getpeereid(int(socketDescriptor), &uid, &gid) != 0)
        return false;
    return uid == ::geteuid();
#endif
}

#else

QString userKey()
{
    return qEnvironmentVariable("USERNAME");
}

// Named pipes live in no folder; the pipe's own access list (the server's
// user-only option) keeps other users out.
bool isPrivateFolder(const QString& path)
{
    return !path.isEmpty() && QFileInfo(path).isDir();
}

bool makePrivateFolder(const QString& path)
{
    return !path.isEmpty() && QDir().mkpath(path);
}

bool peerIsCurrentUser(qintptr)
{
    return true;
}

#endif

bool standardErrorIsTerminal()
{
    return ::isatty(STDERR_FILENO) == 1;
}

} // namespace Platform
