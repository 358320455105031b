#pragma once
// Replace (dialog 184): the search text or pattern replaced inside fields
// from the focused record on (or in the selected records), one column or
// all, asking at every occurrence in dialog 185 until "replace all".

#include "base/CommandTarget.h"
#include "table/RecordModel.h"
#include "search/FieldReplace.h"
#include "search/ReplaceSettings.h"

#include <functional>
#include <string>
#include <vector>

class CRowvexView;
class CReplaceConfirmDlg;

class ReplaceCommands : public CommandTarget {
public:
    explicit ReplaceCommands(CRowvexView& view);

    bool hasCommand(int id) const override;
    void runCommand(int id) override;

    // Dialog 184, then the run.
    void replaceCommand();
    // Runs with the program's replace settings on one column index, or on
    // every column with -1. Returns false when the run was cancelled.
    bool replaceRun(int column);
    // What the last run changed: records, and the first of them (-1: none).
    int changedRecords() const { return changedRecords_; }
    int firstChanged() const { return firstChanged_; }

private:
    bool replaceRun(int column, RecordModel::Rewrite& rewrite);
    // Puts the record at row with the field's new value into the table at
    // once (through the run's rewrite), for the question that shows it.
    void showReplaced(RecordModel::Rewrite& rewrite, int row, int column, std::string_view value);
    int confirm(int row, int column, std::string_view field, std::size_t offset, std::size_t length,
                const ReplaceRequest& request);

    CRowvexView& view_;
    int changedRecords_ = 0;
    int firstChanged_ = -1;
};
