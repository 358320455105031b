/*
 * Joins path and reason into one warning and shows it through showMessage, so an installed Ui
 * receives it.
 */
#include "base/FileFailure.h"

#include "base/Ui.h"
#include "res/Strings.h"

#include <cerrno>
#include <cstring>

void showFileFailure(const QString& path, QString reason)
{
    if (reason.isEmpty())
        reason = QString::fromLocal8Bit(std::strerror(EIO));
    showMessage(path + QStringLiteral("\n\n") + reason, Ui::Ok, Ui::Warning, Strings::text(Strings::Error));
}
