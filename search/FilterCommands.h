#pragma once
// The filter: per-column texts in the filter bar under the headers list only
// the records that match them. The filter is a view over the table: every
// record keeps its place in table order, the model lists the passing ones,
// and clearing the texts lists every record again where it was.

#include "base/CommandTarget.h"
#include "search/TextMatch.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <memory>
#include <string>
#include <vector>

class CFilterBar;
class CRowvexView;
class LateProgress;
class QTimer;
class Regex;

class FilterCommands : public QObject, public CommandTarget {
    Q_OBJECT
public:
    explicit FilterCommands(CRowvexView& view);
    ~FilterCommands() override;

    bool hasCommand(int id) const override;
    void runCommand(int id) override;
    void addState(CommandState& state) const override { state.filterOn = state.filterOn || filterOn_; }

    // The filter bar is shown (the check mark of the filter command).
    bool filterOn() const { return filterOn_; }
    const MatchOptions& options() const { return options_; }
    void setOptions(const MatchOptions& options) { options_ = options; }
    CFilterBar* bar() const { return bar_; }

    // Shows or hides the bar; either way every text is emptied and the
    // filter applied once, bringing every record back.
    void toggleFilter();
    // Dialog 171 alone.
    void optionsCommand();
    // The filter button of a column: dialog 171, then the filter.
    void filterButton(int column);
    // Lists the records that pass every non-empty text (all when none is).
    void applyFilter();
    // A text changed: applied now, or once a modal dialog or a long operation
    // that is running has ended.
    void requestApply();

private:
    struct RegexStop {};
    bool busy() const;
    // Matches the texts or patterns (one per used column) against every
    // record in table order, on every core for a large table; pass[p] tells
    // whether record p passes them all. Returns the first record's position
    // PCRE2 gave up on (failure its reason), or -1.
    int passes(const std::vector<int>& used, const std::vector<SearchText>& searches,
               const std::vector<std::unique_ptr<Regex>>& patterns, const MatchOptions& options,
               std::vector<char>& pass, std::string& failure, LateProgress& progress) const;

    CRowvexView& view_;
    QPointer<CFilterBar> bar_;
    bool filterOn_ = false;
    MatchOptions options_;
    bool pending_ = false;
    QTimer* retry_ = nullptr;
};
