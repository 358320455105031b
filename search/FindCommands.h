#pragma once
// Find (dialog 130) and find next: the view's find settings and the forward
// search through the records in list order, or the binary search within the
// first sort key.

#include "search/FindSettings.h"
#include "base/CommandTarget.h"

#include <QObject>
#include <string_view>

class CRowvexView;
class Regex;

class FindCommands : public QObject, public CommandTarget {
    Q_OBJECT
public:
    explicit FindCommands(CRowvexView& view);

    bool hasCommand(int id) const override;
    void runCommand(int id) override;

    const FindSettings& settings() const { return settings_; }
    void setSettings(const FindSettings& settings) { settings_ = settings; }

    // Dialog 130; on "Поиск" stores the settings and searches.
    void find();
    // Searches with the stored settings; selects the record found or says
    // "Конец файла".
    void findNext();

    // The first record at or after `from` whose field of column (every field
    // with column -1) passes the field test, or -1.
    int findRecord(int column, std::string_view text, int from) const;
    // The same with a regular expression searched anywhere in the field.
    // A record PCRE2 gives up on stops the search: its row is returned and
    // failure gets the reason (left empty otherwise).
    int findRegexRecord(int column, const Regex& regex, int from, std::string& failure) const;
    // The first record in list order whose key field the text does not order
    // after, compared by the first sort key's type and direction.
    int sortedSearchPosition(int column, std::string_view text) const;
    // True while the records stand in the order of the first sort key; checked
    // once after any change to the table, then remembered.
    bool sortedOrderHolds() const;

private:
    CRowvexView& view_;
    FindSettings settings_;
    mutable bool orderKnown_ = false;
    mutable int knownKey_[3] = {-1, 0, 0}; // column, type, reversed of the last check
};
