#include "base/DialogFolder.h"

#include <QDir>
#include <QFileInfo>

namespace {
// Shared by every document's dialogs: what a table without a file starts in.
QString programLast;

// The folder when it still exists: a folder that went away would leave the
// dialog in an arbitrary place.
QString existing(const QString& folder)
{
    return !folder.isEmpty() && QFileInfo(folder).isDir() ? folder : QString();
}
} // namespace

QString DialogFolder::start(const QString& documentPath) const
{
    if (QString f = existing(last_); !f.isEmpty())
        return f;
    if (!documentPath.isEmpty()) {
        if (QString f = existing(QFileInfo(documentPath).absolutePath()); !f.isEmpty())
            return f;
    }
    return existing(programLast);
}

void DialogFolder::chosen(const QString& path)
{
    if (path.isEmpty())
        return;
    last_ = QFileInfo(path).absolutePath();
    programLast = last_;
}
