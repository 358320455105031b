#pragma once
// The view's export command: the export dialog, the questions (a field that
// would split into two columns, overwriting a file) and the export itself in
// the format the file name's extension picks.

#include "base/CommandTarget.h"
#include "base/DialogFolder.h"
#include "output/ExportOptions.h"
#include "res/Commands.h"

class CRowvexView;

class ExportCommands : public CommandTarget {
public:
    static constexpr int ExportId = Commands::Export;

    explicit ExportCommands(CRowvexView& view) : view_(view) {}

    bool hasCommand(int id) const override { return id == ExportId; }
    void runCommand(int id) override;

    // The whole command; returns the export's result, 0 when the user
    // stopped before anything was written, -1 after a failure was shown.
    int exportCommand();
    // Without a quote character, a CSV export writes a text holding the data
    // delimiter as it is, so the file would not read back with the same
    // columns: asks first. False when the user declined.
    bool confirmDelimiterInFields() const;

    // The columns and records the next export takes.
    ExportOptions options;

private:
    CRowvexView& view_;
    DialogFolder folder_;
};
