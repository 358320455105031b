/*
 * Keeps the recent-file list in memory and writes it to the settings on each change, then emits
 * changed().
 */
#include "app/RecentFiles.h"

#include "base/PathNames.h"

#include <QSettings>
#include <algorithm>

namespace {

const QString RecentSection = QStringLiteral("Recent File List");

QString recentKey(int index)
{
    return QStringLiteral("File%1").arg(index + 1);
}

} // namespace

RecentFiles::RecentFiles(QObject* parent) : QObject(parent)
{
}

void RecentFiles::load(int maximum)
{
    // Also the limit for later add() calls; with 0, add() does nothing.
    maximum_ = std::clamp(maximum, 0, MaxLimit);
    files_.clear();
    QSettings s(QStringLiteral("Vandrel"), QStringLiteral("Tabrix"));
    s.beginGroup(RecentSection);
    for (int i = 0; i < maximum_; ++i) {
        const QString path = s.value(recentKey(i)).toString();
        // Empty or missing entries are skipped, so the files after a gap move up.
        if (!path.isEmpty())
            files_.append(path);
    }
}

void RecentFiles::save() const
{
    QSettings s(QStringLiteral("Vandrel"), QStringLiteral("Tabrix"));
    s.beginGroup(RecentSection);
    for (int i = 0; i < files_.size(); ++i)
        s.setValue(recentKey(i), files_.at(i));
    // Entries past the list would come back at the next start.
    for (int i = int(files_.size()); i < MaxLimit; ++i)
        s.remove(recentKey(i));
}

void RecentFiles::add(const QString& path)
{
    if (maximum_ <= 0 || path.isEmpty())
        return;
    const QString clean = cleanPath(path);
    // Removing the file before it is prepended moves a known path to the front instead of listing
    // it twice; pathCase() decides whether letter case counts.
    files_.removeIf([&clean](const QString& p) { return p.compare(clean, pathCase()) == 0; });
    files_.prepend(clean);
    while (files_.size() > maximum_)
        files_.removeLast();
    save();
    emit changed();
}

// An index outside the list is ignored, without a save or a signal.
void RecentFiles::remove(int index)
{
    if (index < 0 || index >= files_.size())
        return;
    files_.removeAt(index);
    save();
    emit changed();
}
