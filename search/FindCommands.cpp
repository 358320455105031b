/*
 * Answers the find and find next commands: the dialog leaves its settings here, and the search
 * then picks a regular expression scan, a binary search on the first sort key, or a plain text
 * scan. The two scans share chunks of rows among threads that only read the records, with the
 * calling thread taking part. The binary search is used only when the rows are found to stand in
 * key order, a result cached until the table or its format changes. A row found becomes the
 * selection; otherwise a message appears.
 */
#include "search/FindCommands.h"

#include "base/Ui.h"
#include "base/WaitCursor.h"
#include "res/Commands.h"
#include "res/Strings.h"
#include "search/CFindDlg.h"
#include "search/ParallelMatch.h"
#include "search/RegexText.h"
#include "search/SortedSearch.h"
#include "search/TextMatch.h"
#include "sort/Compare.h"
#include "table/CRowvexView.h"
#include "base/RecordCounter.h"
#include "table/RecordModel.h"
#include "table/TextCodec.h"

#include <memory>
#include <string>
#include <vector>

FindCommands::FindCommands(CRowvexView& view)
    : QObject(&view)
    , view_(view)
{
    // Any change to the records may break the order a sorted search relies on.
    RecordModel* model = view.recordModel();
    // Clearing the flag is enough: the remembered key is read only while the flag is set, and a
    // changed sort key shows up when the keys are compared.
    auto forget = [this] { orderKnown_ = false; };
    connect(model, &QAbstractItemModel::dataChanged, this, forget);
    connect(model, &QAbstractItemModel::rowsInserted, this, forget);
    connect(model, &QAbstractItemModel::rowsRemoved, this, forget);
    connect(model, &QAbstractItemModel::rowsMoved, this, forget);
    connect(model, &QAbstractItemModel::layoutChanged, this, forget);
    connect(model, &QAbstractItemModel::modelReset, this, forget);
    // Another encoding folds other letters alike.
    connect(&view, &CRowvexView::formatChanged, this, forget);
}

bool FindCommands::hasCommand(int id) const
{
    // These are the ids runCommand acts on; there any other id does nothing, so the two lists have
    // to agree.
    return id == Commands::Find || id == Commands::FindNext;
}

void FindCommands::runCommand(int id)
{
    if (id == Commands::Find)
        find();
    else if (id == Commands::FindNext)
        findNext();
}

void FindCommands::find()
{
    CFindDlg dlg(view_, settings_, &view_);
    if (Ui::instance().execDialog(dlg) != QDialog::Accepted)
        return;
    // findNext reads the stored copy, so the new settings have to be in place before it runs.
    settings_ = dlg.settings();
    findNext();
}

void FindCommands::findNext()
{
    const int n = view_.rowCount();
    if (n <= 0)
        return;
    const FindSettings& s = settings_;
    // A column removed since the dialog was confirmed: search every field.
    const bool all = s.allFields || s.column < 0 || s.column >= view_.columnCount();
    if (s.regex) {
        const auto regex = compileRegex(s.text, s.caseSensitive ? RegexCase::Sensitive : RegexCase::Ignored,
                                        Strings::text(Strings::Find));
        // compileRegex has already told the user what is wrong with the pattern.
        if (!regex)
            return;
        std::string failure;
        int result = -1;
        {
            // The inner scope ends the wait cursor before a message box can open.
            WaitCursor wait;
            result = findRegexRecord(all ? -1 : s.column, *regex, std::min(view_.focusedRow() + 1, n - 1), failure);
        }
        // Tested before the row, because a record that was given up on returns its row too; row 0
        // is reported as record 1.
        if (!failure.empty()) {
            showRegexFailure(result + 1, failure, Strings::text(Strings::Find));
        } else if (result >= 0) {
            view_.clearSelection();
            view_.selectRow(result);
        } else {
            showMessage(Strings::text(Strings::EndOfFile), Ui::Ok, Ui::Information, Strings::text(Strings::Find));
        }
        return;
    }
    // Typed for the document in another encoding (it was reopened since):
    // the same text in this one; a text it cannot hold is in no record.
    std::string text = s.text;
    bool possible = true;
    // Regular expressions have returned above, so only plain text is converted here.
    const text::Encoding& now = view_.format().encoding;
    if (!s.encoding.empty() && s.encoding != now.name().toStdString()) {
        text.clear();
        possible = now.encode(text::Encoding::fromName(QByteArray::fromStdString(s.encoding)).decode(s.text), text);
    }
    int result = -1;
    if (possible) {
        WaitCursor wait;
        // The order check comes last because it may walk the whole table; if any condition fails,
        // the plain scan runs instead.
        if (s.sortedSearch && !all && s.column == view_.sortKeys().column[0] && sortedOrderHolds()) {
            // Takes the whole list, whatever the focus, and does not use the case, anywhere and
            // whole-word options.
            result = sortedSearchPosition(s.column, text);
        } else {
            const int f = view_.focusedRow();
            // Starts after the focus but not past the end: with 10 rows, focus on row 3 gives 4,
            // and focus on row 9 stays at 9.
            const int from = std::min(f + 1, n - 1);
            result = findRecord(all ? -1 : s.column, text, from);
        }
    }
    if (result >= 0) {
        view_.clearSelection();
        view_.selectRow(result);
    } else {
        showMessage(Strings::text(Strings::EndOfFile), Ui::Ok, Ui::Information, Strings::text(Strings::Find));
    }
}

int FindCommands::findRecord(int column, std::string_view text, int from) const
{
    const CaseFold& fold = view_.format().encoding.caseFold();
    // The options keep only a pointer to the fold, so the fold has to outlive the pass.
    const MatchOptions options{settings_.caseSensitive, settings_.anywhere, settings_.wholeWord, &fold};
    const SearchText search(text, options.caseSensitive, fold);
    const RecordModel& model = *view_.recordModel();
    from = std::max(from, 0);
    const int n = view_.rowCount();
    const int columns = view_.columnCount();
    RecordCounter counter;
    // Ranges of records are searched on every core; the first record found
    // in list order wins, whichever thread found it.
    const ChunkedPass pass(std::size_t(std::max(n - from, 0)));
    const std::ptrdiff_t found = firstStop(pass, [&](std::size_t i, unsigned t, std::size_t) {
        // The pass counts from 0: in a search from row 40, index 5 is row 45. The return statement
        // adds the same offset back.
        const int r = from + int(i);
        if (t == 0) // the window's own thread
            counter.reach(r);
        const Record& record = model.record(r);
        if (column >= 0)
            return fieldPasses(record.field(std::size_t(column)), search, options);
        // A field that holds the text holds it somewhere in the record's
        // bytes, where the fields lie one after another: one scan rules out
        // most records at once.
        if (!text.empty() && record.size() > 0) {
            const std::string_view first = record.field(0);
            const std::string_view last = record.field(record.size() - 1);
            const std::string_view bytes(first.data(), std::size_t(last.data() + last.size() - first.data()));
            // A hit may straddle two fields, as "bc" does where "ab" lies next to "cd", so it only
            // lets the record through to the field tests below.
            if (!containsBytes(bytes, search))
                return false;
        }
        for (int c = 0; c < columns; ++c)
            if (fieldPasses(record.field(std::size_t(c)), search, options))
                return true;
        return false;
    });
    return found < 0 ? -1 : from + int(found);
}

int FindCommands::findRegexRecord(int column, const Regex& regex, int from, std::string& failure) const
{
    const FieldUtf8 encoding = fieldUtf8Of(view_.format().encoding);
    const RecordModel& model = *view_.recordModel();
    from = std::max(from, 0);
    const int n = view_.rowCount();
    const int columns = view_.columnCount();
    RecordCounter counter;
    const ChunkedPass pass(std::size_t(std::max(n - from, 0)));
    // A matcher per thread (the compiled pattern is only read); a record
    // PCRE2 gives up on stops the search as a match does, its reason kept
    // with its chunk.
    std::vector<std::unique_ptr<FieldRegexMatcher>> matchers(pass.threads());
    std::vector<std::string> reasons(pass.chunks());
    const std::ptrdiff_t found = firstStop(pass, [&](std::size_t i, unsigned t, std::size_t k) {
        const int r = from + int(i);
        if (t == 0)
            counter.reach(r);
        // Built by the thread that uses it, on its first record. Slot t is touched by thread t
        // alone, so no lock is needed.
        if (!matchers[t])
            matchers[t] = std::make_unique<FieldRegexMatcher>(regex, encoding);
        const Record& record = model.record(r);
        // Column 3 gives the single pass c = 3; column -1 runs through 0 to columns - 1.
        for (int c = column >= 0 ? column : 0; c < (column >= 0 ? column + 1 : columns); ++c) {
            switch (matchers[t]->matches(record.field(std::size_t(c)))) {
            case RegexResult::Match: return true;
            case RegexResult::NoMatch: break;
            // Returning true makes this row a stop, so an earlier match still wins over it and
            // later rows do not hide it.
            case RegexResult::Failed: reasons[k] = matchers[t]->errorText(); return true;
            }
        }
        return false;
    });
    if (found < 0)
        return -1;
    // A chunk ends at its first stop, so its slot can only speak of the row found. It is empty
    // after a real match, even if a later chunk noted a failure.
    failure = reasons[pass.chunkOf(std::size_t(found))];
    return from + int(found);
}

int FindCommands::sortedSearchPosition(int column, std::string_view text) const
{
    const int type = view_.sortKeys().type[0];
    const bool reversed = view_.sortKeys().reversed;
    // The fold the sort ordered the column by, or the search goes astray.
    const CaseFold& fold = view_.format().encoding.caseFold();
    // The leading colons reach the free function; inside the class the member of the same name
    // hides it.
    return ::sortedSearchPosition(view_.rowCount(), [&](int r) {
        // Positive means the text belongs further down the list. In a descending list c, b, a, the
        // text b compares below c, and the flipped sign sends the search on past it.
        const int c = compareFieldValues(text, view_.recordAt(r).field(std::size_t(column)), type, fold);
        return reversed ? -c : c;
    });
}

bool FindCommands::sortedOrderHolds() const
{
    const int column = view_.sortKeys().column[0];
    // Same layout as knownKey_, so a new column, type or direction fails the comparison and forces
    // a fresh check.
    const int key[3] = {column, int(view_.sortKeys().type[0]), view_.sortKeys().reversed ? 1 : 0};
    if (column < 0)
        return false;
    // Only success is remembered; a table found out of order is walked again at the next call.
    if (orderKnown_ && std::equal(key, key + 3, knownKey_))
        return true;
    const int n = view_.rowCount();
    const CaseFold& fold = view_.format().encoding.caseFold();
    // Neighbours are enough to prove the whole order, and a table of no or one record passes
    // without a comparison.
    for (int r = 0; r + 1 < n; ++r) {
        const int c = compareFieldValues(view_.recordAt(r).field(std::size_t(column)),
                                         view_.recordAt(r + 1).field(std::size_t(column)), key[1], fold);
        // Equal neighbours are fine in both directions; ascending fails on 5 before 3, descending
        // on 3 before 5.
        if (key[2] ? c < 0 : c > 0)
            return false;
    }
    orderKnown_ = true;
    std::copy(key, key + 3, knownKey_);
    return true;
}
