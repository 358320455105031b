#pragma once
// The report: the records that meet up to three conditions, copied into a
// new, untitled document with the columns in display order.

#include "base/CommandTarget.h"
#include "search/ReportQuery.h"

class CRowvexView;

class ReportCommands : public CommandTarget {
public:
    explicit ReportCommands(CRowvexView& view);

    bool hasCommand(int id) const override;
    void runCommand(int id) override;

    const ReportSettings& settings() const { return settings_; }
    void setSettings(const ReportSettings& settings) { settings_ = settings; }

    // Dialog 153, then the report.
    void reportCommand();
    // Runs the report with the stored settings; returns the new document's
    // view, or nullptr when nothing matched or no document could be made.
    CRowvexView* runReport();

private:
    CRowvexView& view_;
    ReportSettings settings_;
};
