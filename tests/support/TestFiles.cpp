/*
 * Writes and reads whole test files and redirects the settings folder through the environment.
 */
#include "support/TestFiles.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtGlobal>

namespace testfiles {

QString writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

void isolateSettings()
{
    // Static, because the folder is deleted with its QTemporaryDir and must last until the process
    // ends.
    static QTemporaryDir config;
    if (!config.isValid())
        qFatal("cannot create a settings folder");
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
}

QByteArray readBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

} // namespace testfiles
