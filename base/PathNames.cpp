/*
 * Turns paths into absolute, cleaned text and compares that text; links are not resolved, so a
 * link and its target differ.
 */
#include "base/PathNames.h"

#include <QDir>
#include <QFileInfo>

QString cleanPath(const QString& path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

Qt::CaseSensitivity pathCase()
{
#if defined(Q_OS_WIN)
    return Qt::CaseInsensitive;
#else
    return Qt::CaseSensitive;
#endif
}

bool samePath(const QString& a, const QString& b)
{
    return cleanPath(a).compare(cleanPath(b), pathCase()) == 0;
}
