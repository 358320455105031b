#pragma once
// The recent-file list: the files last opened or saved under a new name,
// newest first, kept in the settings' "Recent File List" section. The
// application owns it; the main frame is given it for its menus.

#include <QObject>
#include <QStringList>

class RecentFiles : public QObject {
    Q_OBJECT
public:
    // Entries the list can hold at most, whatever "MaxMRU" says.
    static constexpr int MaxLimit = 16;

    explicit RecentFiles(QObject* parent = nullptr);

    // Reads the stored list, at most `maximum` entries (clamped to
    // 0..MaxLimit); 0 keeps no list at all.
    void load(int maximum);
    int maximum() const { return maximum_; }

    QStringList files() const { return files_; }
    bool isEmpty() const { return files_.isEmpty(); }
    // Puts the file (its clean path) first, once, and stores the list.
    void add(const QString& path);
    void remove(int index);

signals:
    void changed();

private:
    void save() const;

    QStringList files_;
    int maximum_ = 4;
};
