#pragma once
// The view's import command: the data lines of another CSV file appended to
// the table, split into the table's columns with the current delimiters by
// the same reading as loading. The file's header line is only counted.

#include "base/CommandTarget.h"

#include <QString>

class CRowvexView;
class QIODevice;

class ImportCommands : public CommandTarget {
public:
    static constexpr int ImportId = 32776;

    explicit ImportCommands(CRowvexView& view) : view_(view) {}

    bool hasCommand(int id) const override { return id == ImportId; }
    void runCommand(int id) override;

    // The open dialog, then importFile.
    void importCommand();
    // -99 the file could not be opened or read (a read error part-way takes
    // back every record this import added); -7 empty file; -3 too many
    // columns; 0 the user declined a header that does not fit the table;
    // 1 imported. Every outcome but -99 and 0 ends with the count message.
    int importFile(const QString& path);
    // The same on an open device; path names it in the messages.
    int importFrom(QIODevice& file, const QString& path);

    static QString fileFilter();

private:
    CRowvexView& view_;
};
