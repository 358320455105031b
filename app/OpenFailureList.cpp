/*
 * Gathers failed files with their reasons up to a limit, only counts the rest, and builds one
 * message grouped by reason on demand.
 */
#include "app/OpenFailureList.h"

#include "res/Strings.h"

#include <QStringList>

void OpenFailureList::add(const QString& path, const QString& reason)
{
    if (listed_.size() < MaxListed)
        listed_.append({path, reason});
    else
        ++more_;
}

void OpenFailureList::clear()
{
    listed_.clear();
    more_ = 0;
}

QString OpenFailureList::text() const
{
    // Reasons in the order they first came; a flood of missing files is one
    // list over one reason.
    QStringList reasons;
    for (const Failure& f : listed_)
        if (!reasons.contains(f.reason))
            reasons.append(f.reason);
    QStringList groups;
    // Files a and c missing and b locked give a and c over "missing", then b over "locked". This
    // rescans the list for each reason, which MaxListed keeps short.
    for (const QString& reason : reasons) {
        QStringList lines;
        for (const Failure& f : listed_)
            if (f.reason == reason)
                lines.append(f.path);
        groups.append(lines.join(u'\n') + QStringLiteral("\n\n") + reason);
    }
    QString out = groups.join(QStringLiteral("\n\n"));
    if (more_ > 0)
        out += QStringLiteral("\n\n")
            + Strings::format(Strings::text(Strings::HandOverMoreFailed), {QString::number(more_)});
    return out;
}
