#pragma once
// The handed-over files that could not be opened, for one message box that
// lists them (and grows while it is shown) instead of one box per file: a
// file manager or a script may hand over hundreds at once.

#include <QList>
#include <QString>

class OpenFailureList {
public:
    // Files named in the message; the rest are only counted.
    static constexpr int MaxListed = 64;

    void add(const QString& path, const QString& reason);
    bool isEmpty() const { return listed_.isEmpty(); }
    // Every file added, the ones only counted included.
    int count() const { return int(listed_.size()) + more_; }
    void clear();

    // One file: its path, a blank line and the reason, as every open failure
    // reads. Several: the paths of each reason in turn, each group followed
    // by a blank line and its reason, then how many more failed.
    QString text() const;

private:
    struct Failure {
        QString path;
        QString reason;
    };
    QList<Failure> listed_;
    int more_ = 0;
};
