#pragma once
// What a file on disk looks like at one moment: whether it exists, its size,
// its modification time and its identity (device and inode where the system
// has them), so that a change by another program can be told apart.

#include <QString>
#include <QtGlobal>

struct FileStamp {
    bool known = false;  // taken at all
    bool exists = false;
    qint64 size = -1;
    qint64 modifiedNs = 0;   // modification time in nanoseconds
    quint64 device = 0;
    quint64 inode = 0;

    static FileStamp of(const QString& path);

    // Same file, same size, same time (both taken and existing).
    bool sameAs(const FileStamp& other) const
    {
        return exists == other.exists && size == other.size && modifiedNs == other.modifiedNs
            && device == other.device && inode == other.inode;
    }
};
