#include "search/ReplaceCommands.h"

#include "base/LateProgress.h"
#include "base/RecordCounter.h"
#include "base/Ui.h"
#include "base/WaitCursor.h"
#include "res/Commands.h"
#include "res/Strings.h"
#include "search/CReplaceConfirmDlg.h"
#include "search/CReplaceDlg.h"
#include "search/FieldSkip.h"
#include "search/RegexText.h"
#include "search/ReplaceAllMatch.h"
#include "search/ReplaceEdit.h"
#include "search/TextMatch.h"
#include "table/CRowvexView.h"
#include "table/RecordModel.h"
#include "table/TableEdits.h"
#include "table/UndoStack.h"

#include "table/ViewTurn.h"

#include <optional>

ReplaceCommands::ReplaceCommands(CRowvexView& view)
    : view_(view)
{
}

bool ReplaceCommands::hasCommand(int id) const
{
    return id == Commands::Replace;
}

void ReplaceCommands::runCommand(int id)
{
    if (id == Commands::Replace)
        replaceCommand();
}

void ReplaceCommands::replaceCommand()
{
    // The dialogs are the window's own, built in its turn with room checked free.
    view_.recordModel()->requireViewRoom(std::size_t(view_.rowCount()));
    int column = -1;
    {
        InTurn<CReplaceDlg> dlg(view_, ReplaceSettings::shared(), &view_);
        if (Ui::instance().execDialog(*dlg) != QDialog::Accepted)
            return;
        column = dlg->column();
    }
    replaceRun(column);
}

void ReplaceCommands::showReplaced(RecordModel::Rewrite& rewrite, int row, int column, std::string_view value)
{
    RecordModel& model = *view_.recordModel();
    const Record& old = model.record(row);
    std::vector<std::string_view> fields(old.size());
    for (std::size_t i = 0; i < fields.size(); ++i)
        fields[i] = i == std::size_t(column) ? value : old.field(i);
    rewrite.put(model.idAt(row), model.editedRecord(old, fields));
    model.recordChanged(row);
}

int ReplaceCommands::confirm(int row, int column, std::string_view field, std::size_t offset, std::size_t length,
                             const ReplaceRequest& request)
{
    {
        ViewTurn turn;
        if (!ReplaceSettings::shared().onlySelected)
            view_.clearSelection();
        view_.selectRow(row);
    }
    CReplaceConfirmDlg::Occurrence o;
    o.recordNumber = row + 1;
    const Record& record = view_.recordAt(row);
    const int n = view_.columnCount();
    for (int p = 0; p < n; ++p) {
        const int c = view_.columnAtPosition(p);
        o.titles.push_back(view_.columnTitle(p));
        o.fields.emplace_back(c == column ? field : record.field(std::size_t(c)));
        if (c == column)
            o.position = p;
    }
    o.offset = offset;
    o.length = length;
    o.search = request.search;
    o.pattern = request.mode == ReplaceMode::Pattern;
    // A regular expression is held as UTF-8; shown in the document's letters.
    if (request.mode == ReplaceMode::Regex) {
        o.search.clear();
        if (!view_.format().encoding.encode(QString::fromStdString(request.search), o.search))
            o.search = request.search;
    }
    o.replacement = request.replacement;
    o.encoding = view_.format().encoding;
    view_.recordModel()->requireViewRoom(std::size_t(view_.rowCount()));
    InTurn<CReplaceConfirmDlg> dlg(o, &view_);
    const int answer = Ui::instance().execDialog(*dlg);
    switch (answer) {
    case AnswerReplace:
    case AnswerReplaceAll:
    case AnswerSkip:
    case AnswerSkipField:
        return answer;
    default:
        return AnswerCancel;
    }
}

bool ReplaceCommands::replaceRun(int column)
{
    // The run changes records as it goes (they are shown while the user is
    // asked); memory that runs out on the way puts every one of them back.
    {
        RecordModel::Rewrite rewrite(*view_.recordModel());
        try {
            return replaceRun(column, rewrite);
        } catch (const std::bad_alloc&) {
        } catch (const std::length_error&) {
        }
    }
    UndoStack::showMemoryMessage();
    return false;
}

bool ReplaceCommands::replaceRun(int column, RecordModel::Rewrite& rewrite)
{
    const ReplaceSettings& s = ReplaceSettings::shared();
    ReplaceRequest request{s.searchText, s.replacementText, s.caseSensitive, s.wholeWord, s.mode,
                           &view_.format().encoding.caseFold()};
    std::unique_ptr<Regex> regex;
    std::optional<RegexMatcher> matcher;
    std::optional<RegexReplacement> regexReplacement;
    if (s.mode == ReplaceMode::Regex) {
        regex = compileRegex(s.searchText, s.caseSensitive ? RegexCase::Sensitive : RegexCase::Ignored,
                             Strings::text(Strings::Replace));
        if (!regex)
            return false;
        matcher.emplace(*regex);
        regexReplacement.emplace(s.replacementText);
        request.regex = &*matcher;
        request.regexReplacement = &*regexReplacement;
        request.utf8 = fieldUtf8Of(view_.format().encoding);
    }
    std::string failure;
    int failedRow = -1;
    const SearchText search(request.search, request.caseSensitive, *request.fold);
    const int columns = view_.columnCount();
    std::vector<int> work;
    if (column >= 0 && column < columns) {
        work.push_back(column);
    } else {
        for (int c = 0; c < columns; ++c)
            work.push_back(c);
    }

    // Over every field, with no question left to ask, one search over the
    // record's bytes (the fields lie one after another in it, in column
    // order) finds the fields worth a look; most fields of a record hold no
    // occurrence.
    const bool scanAll = work.size() > 1 && !request.search.empty() && s.mode != ReplaceMode::Regex &&
                         !(s.mode == ReplaceMode::Pattern && patternOf(request.search) != ReplacePattern::None);

    // The records, in list order.
    std::vector<int> rows;
    if (s.onlySelected) {
        rows = view_.selectedRows();
    } else {
        const int first = std::max(view_.focusedRow(), 0);
        rows.resize(std::size_t(std::max(view_.rowCount() - first, 0)));
        for (std::size_t k = 0; k < rows.size(); ++k)
            rows[k] = first + int(k);
    }

    RecordModel& model = *view_.recordModel();
    int answer = AnswerReplace;
    bool stop = false;
    int lastChanged = -1;
    std::vector<int> changedRows;
    // One question object for the run: it reads the record and column it is
    // asked about from here.
    int askRow = 0, askColumn = 0;
    // A long run (replace all on a large table) shows the progress window;
    // it goes away while a question is asked.
    LateProgress progress(view_.progressOwner(), qint64(rows.size()));
    // The wait cursor while the run works (also telling a delayed filter
    // change to wait), not while the user answers.
    std::optional<WaitCursor> wait(std::in_place);
    const ReplaceQuestion ask = [&](std::string_view current, std::size_t offset, std::size_t length) {
        progress.pause();
        wait.reset();
        const int answer = confirm(askRow, askColumn, current, offset, length, request);
        wait.emplace();
        return answer;
    };
    // New values of the fields of one record; the record is rebuilt once.
    std::vector<std::string> replaced(static_cast<std::size_t>(columns));
    std::vector<char> isReplaced(static_cast<std::size_t>(columns), 0);
    std::vector<std::string_view> fields(static_cast<std::size_t>(columns));
    std::vector<int> changedColumns;
    // The former values of the changed fields only.
    auto undo = std::make_unique<ReplaceEdit>(view_);
    // The new ones for the recovery journal, as they are gathered (indices:
    // places in rows), when the stack is watched by one.
    const bool journaled = view_.undoStack().observer() != nullptr;
    std::vector<journal::FieldRun> newValues;
    journal::FieldRun asked; // the records changed one by one
    std::size_t askedLast = 0;
    {
        RecordCounter counter;
        int processed = 0;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            if (stop)
                break;
            if (answer == AnswerReplaceAll) {
                // Nothing is asked any more: the rest is matched on every
                // core, then applied here in list order.
                ReplaceAllMatch all(request, regex.get(), work, scanAll);
                const RecordStore& store = model.store();
                // The workers only read: through the const model, which
                // counts no change (a count bumped from every thread would
                // be a race and one contended cache line).
                const RecordModel& reading = model;
                all.run(
                    rows.size() - i, std::size_t(columns),
                    [&](std::size_t k) -> const Record& { return reading.record(rows[i + k]); },
                    [&store](RecordArena& arena, const Record& old, const std::vector<std::string_view>& values) {
                        return store.editedRecordIn(arena, old, values);
                    });
                // Room first, so that what follows the first change cannot fail.
                const std::size_t changed = all.changedRecords();
                rewrite.reserve(changed);
                undo->reserve(changed, all.changedBytes());
                changedRows.reserve(changedRows.size() + changed);
                const auto take = [&](RecordArena& arena) { model.takeArena(arena); };
                const auto apply = [&](std::size_t k, Record&& record, const std::vector<int>& columnsChanged) {
                    const int row = rows[i + k];
                    progress.reach(qint64(i + k));
                    if (!s.onlySelected)
                        counter.reach(row);
                    const RecordModel::RecordId id = model.idAt(row);
                    undo->add(id, columnsChanged, model.record(row));
                    // The old record stays until the run is over, so that it can come back.
                    rewrite.put(id, std::move(record));
                    lastChanged = row;
                    changedRows.push_back(row);
                };
                const std::ptrdiff_t failed = all.visit(take, apply, failure);
                if (journaled) {
                    std::vector<journal::FieldRun> runs = all.takeRuns(i);
                    newValues.insert(newValues.end(), std::make_move_iterator(runs.begin()),
                                     std::make_move_iterator(runs.end()));
                }
                if (failed >= 0) {
                    stop = true;
                    failedRow = rows[i + std::size_t(failed)];
                }
                break;
            }
            const int row = rows[i];
            progress.reach(qint64(i));
            // Progress: the record number at every 1024th record (or every
            // 1024th selected record) processed.
            if (!s.onlySelected)
                counter.reach(row);
            else if (++processed % 1024 == 0)
                counter.show(row + 1);
            const Record& record = model.record(row);
            bool changedHere = false;
            bool copied = false;
            Record before;
            askRow = row;
            // The record is not changed in place while the answer is "all".
            FieldSkip skip(record, search, request.search.size(), scanAll && answer == AnswerReplaceAll);
            for (int c : work) {
                if (stop)
                    break;
                askColumn = c;
                const std::string_view field = record.field(std::size_t(c));
                const FieldSkip::Verdict verdict = skip.check(field);
                if (verdict == FieldSkip::NoneLeft)
                    break;
                if (verdict == FieldSkip::NotHere)
                    continue;
                FieldReplaceResult r = replaceInField(field, request, answer, ask);
                if (r.changed) {
                    // Shown at once while the user is asked: the former state
                    // is then copied before the record changes.
                    if (!changedHere && answer != AnswerReplaceAll) {
                        before = Record(model.record(row));
                        copied = true;
                    }
                    replaced[std::size_t(c)] = std::move(r.text);
                    isReplaced[std::size_t(c)] = 1;
                    changedHere = true;
                    // The confirmation shows the record as it stands.
                    if (answer != AnswerReplaceAll)
                        showReplaced(rewrite, row, c, replaced[std::size_t(c)]);
                }
                if (r.result < 0) {
                    stop = true;
                    if (!r.failure.empty()) {
                        failure = std::move(r.failure);
                        failedRow = row;
                    }
                }
            }
            if (!changedHere)
                continue;
            const Record& slot = model.record(row);
            // Shown while asking, the record holds the replacements made so
            // far; the former values are then in the copy.
            changedColumns.clear();
            for (int c = 0; c < columns; ++c) {
                const bool mine = isReplaced[std::size_t(c)] != 0;
                fields[std::size_t(c)] = mine ? std::string_view(replaced[std::size_t(c)]) : slot.field(std::size_t(c));
                if (mine)
                    changedColumns.push_back(c);
            }
            undo->add(model.idAt(row), changedColumns, copied ? before : slot);
            if (journaled) {
                edits::putNumber(asked.bytes, i - askedLast);
                askedLast = i;
                edits::putNumber(asked.bytes, changedColumns.size());
                for (int c : changedColumns) {
                    edits::putNumber(asked.bytes, std::size_t(c));
                    edits::putNumber(asked.bytes, fields[std::size_t(c)].size());
                    asked.bytes.append(fields[std::size_t(c)]);
                }
            }
            // Built in the table's arena; the old record stays until the run
            // is over, so that it can come back.
            rewrite.put(model.idAt(row), model.editedRecord(copied ? before : slot, fields));
            std::fill(isReplaced.begin(), isReplaced.end(), 0);
            lastChanged = row;
            changedRows.push_back(row);
        }
    }
    progress.finish();
    wait.reset();
    changedRecords_ = int(changedRows.size());
    firstChanged_ = changedRows.empty() ? -1 : changedRows.front();
    if (!changedRows.empty()) {
        // The whole run is one step: undo gives every changed record back,
        // also after a cancel (the replacements made so far stay until then).
        undo->finish();
        if (journaled) {
            if (!asked.bytes.empty())
                newValues.insert(newValues.begin(), std::move(asked));
            undo->keepNewValues(std::move(newValues), std::move(rows));
        }
        model.requireViewRoom(std::size_t(model.recordCount()));
        std::vector<int> shown = changedRows;
        view_.undoStack().push(std::move(undo));
        rewrite.commit();
        model.recordsChanged(std::move(shown));
    }
    // Done: the window follows in its turn.
    ViewTurn turn;
    if (lastChanged >= 0) {
        if (!s.onlySelected)
            view_.clearSelection();
        view_.selectRow(lastChanged);
    }
    view_.viewport()->update();
    if (failedRow >= 0)
        showRegexFailure(failedRow + 1, failure, Strings::text(Strings::Replace));
    else if (!stop)
        showMessage(Strings::text(Strings::EndOfFile), Ui::Ok, Ui::Information, Strings::text(Strings::Replace));
    return !stop;
}
