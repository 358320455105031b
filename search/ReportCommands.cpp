/*
 * Takes a report from the dialog to a new document. Accepting the dialog stores its settings, and
 * runReport() works from the stored set. It checks the regular expressions, matches the records on
 * several threads into one list of row numbers per chunk, joins the lists, and only then copies
 * the matching records into a new table. The threads share the row of the earliest failure; making
 * the table and filling it stay outside the parallel pass.
 */
#include "search/ReportCommands.h"

#include "base/CProgressDlg.h"
#include "base/Ui.h"
#include "base/WaitCursor.h"
#include "res/Commands.h"
#include "res/Strings.h"
#include "search/CReportDlg.h"
#include "search/ParallelMatch.h"
#include "search/RegexText.h"
#include "table/CRowvexView.h"
#include "table/NewTable.h"
#include "table/RecordModel.h"

#include <atomic>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

ReportCommands::ReportCommands(CRowvexView& view)
    : view_(view)
{
}

bool ReportCommands::hasCommand(int id) const
{
    return id == Commands::Report;
}

void ReportCommands::runCommand(int id)
{
    if (id == Commands::Report)
        reportCommand();
}

void ReportCommands::reportCommand()
{
    CReportDlg dlg(view_, settings_, &view_);
    if (Ui::instance().execDialog(dlg) != QDialog::Accepted)
        return;
    settings_ = dlg.settings();
    runReport();
}

CRowvexView* ReportCommands::runReport()
{
    CRowvexView& source = view_;
    const int n = source.rowCount();
    const int columns = source.columnCount();
    if (n <= 0 || columns <= 0)
        return nullptr;

    WaitCursor wait;
    // Read before clearSelection(). Updates are off from here on, so each way out has to turn them
    // on again and select this row if there was one.
    const int focused = source.focusedRow();
    source.setUpdatesEnabled(false);
    source.clearSelection();

    // Maps a display position to a column index: columns 0, 1, 2 shown as 2, 0, 1 give {2, 0, 1}.
    // Titles and fields are both read through it, which keeps them in step.
    std::vector<int> order(static_cast<std::size_t>(columns));
    std::vector<std::string> titles;
    titles.reserve(std::size_t(columns));
    for (int p = 0; p < columns; ++p) {
        order[std::size_t(p)] = source.columnAtPosition(p);
        titles.push_back(source.recordModel()->title(order[std::size_t(p)]));
    }
    // Serves only to check the patterns, as the threads build their own queries. The check has to
    // come first: a pattern that did not compile gets no matcher, and matching would reach for
    // one.
    const ReportQuery query(settings_, columns, source.format().encoding.caseFold(),
                            fieldUtf8Of(source.format().encoding));
    if (const int bad = query.invalidCondition(); bad >= 0) {
        // Settings given without the dialog: the pattern is named as the dialog would.
        const Regex& r = *query.pattern(bad);
        showMessage(Strings::format(Strings::text(Strings::RegexInvalid),
                                    {QString::fromStdString(r.errorText()), QString::number(r.errorOffset() + 1)}),
                    Ui::Ok, Ui::Warning, Strings::text(Strings::Report));
        source.setUpdatesEnabled(true);
        if (focused >= 0)
            source.selectRow(focused);
        return nullptr;
    }

    CProgressDlg progress;
    progress.start(source.progressOwner(), n);
    CRowvexView* target = nullptr;
    bool failed = false;
    int next = 0;
    // The matching records are found first, on every core, each thread
    // with a query (and matchers) of its own: a record PCRE2 gives up on
    // stops the report before any table is made, naming the first such
    // record in list order.
    const RecordModel& model = *source.recordModel();
    const ChunkedPass pass{std::size_t(n)};
    // One slot per chunk or per thread, sized before the pass, so the threads write their results
    // without a lock.
    std::vector<std::vector<int>> found(pass.chunks());
    std::vector<std::string> reasons(pass.chunks());
    std::vector<std::unique_ptr<ReportQuery>> queries(pass.threads());
    std::atomic<int> failedAt{n};
    pass.run([&](std::size_t k, unsigned t) {
        const int end = int(pass.end(k));
        // A chunk that begins behind a known failure cannot hold an earlier one. A stale value
        // read here costs only needless matching.
        if (int(pass.begin(k)) > failedAt.load(std::memory_order_relaxed))
            return;
        if (!queries[t])
            queries[t] = std::make_unique<ReportQuery>(settings_, columns, source.format().encoding.caseFold(),
                                                       fieldUtf8Of(source.format().encoding));
        const ReportQuery& mine = *queries[t];
        for (int r = int(pass.begin(k)); r < end; ++r) {
            // Looked at once every 1024 rows. Rows before the known failure are still tested,
            // since one of them may fail too.
            if ((r & 1023) == 0 && r > failedAt.load(std::memory_order_relaxed))
                return;
            const Record& record = model.record(r);
            if (mine.matches([&record](int c) { return record.field(std::size_t(c)); }))
                found[k].push_back(r);
            if (mine.failed()) {
                reasons[k] = mine.failure();
                int seen = failedAt.load();
                // Lowers failedAt, never raises it: with 900 stored, a failure at 300 replaces it
                // and one at 1200 does not. A lost exchange reloads seen, and the comparison runs
                // again.
                while (r < seen && !failedAt.compare_exchange_weak(seen, r)) {
                }
                return;
            }
        }
        if (t == 0) // the window's own thread
            progress.advance(end - int(pass.begin(k)));
    });
    if (const int at = failedAt.load(); at < n) {
        progress.finish();
        showRegexFailure(at + 1, reasons[pass.chunkOf(std::size_t(at))], Strings::text(Strings::Report));
        source.setUpdatesEnabled(true);
        if (focused >= 0)
            source.selectRow(focused);
        return nullptr;
    }
    std::vector<int> matching;
    std::size_t total = 0;
    for (const std::vector<int>& f : found)
        total += f.size();
    matching.reserve(total);
    // Joining the chunks in order keeps the list order. Each list is freed once copied, so the row
    // numbers are not held twice.
    for (std::vector<int>& f : found) {
        matching.insert(matching.end(), f.begin(), f.end());
        std::vector<int>().swap(f);
    }
    std::vector<std::string_view> fields(static_cast<std::size_t>(columns));
    for (const int r : matching) {
        const Record& record = source.recordAt(r);
        {
            // Made at the first match, so a report that finds nothing leaves no empty document
            // behind.
            if (!target) {
                // The view of the document made here, whatever window is active.
                target = NewTable::make();
                if (!target) {
                    showMessage(Strings::text(Strings::NewDocumentError), Ui::Ok, Ui::Warning,
                                Strings::text(Strings::AppTitle));
                    failed = true;
                    break;
                }
                target->clearTable();
                target->createColumns(titles);
                // The records' bytes go over as they are, so their encoding and separators do too.
                target->setEncoding(source.format().encoding);
                target->setDialect(source.format().dialect);
                target->beginBulkInsert();
            }
            for (int j = 0; j < columns; ++j)
                fields[std::size_t(j)] = record.field(std::size_t(order[std::size_t(j)]));
            // A refused record ends the copying without setting failed: the rows inserted so far
            // stay, and the new view is still returned.
            if (target->insertRecord(next, fields) < 0) {
                showMessage(Strings::text(Strings::AddRecordError), Ui::Ok, Ui::Warning,
                            Strings::text(Strings::AppTitle));
                break;
            }
            ++next;
        }
    }
    if (target)
        target->endBulkInsert();
    progress.finish();

    if (!failed) {
        if (!target) {
            showMessage(Strings::text(Strings::NoRecordsFound), Ui::Ok, Ui::Information,
                        Strings::text(Strings::Report));
        } else {
            target->selectRow(0);
            target->setSortKeys(SortKeys());
            source.setModified(true);
        }
    }
    source.setUpdatesEnabled(true);
    if (focused >= 0)
        source.selectRow(focused);
    return failed ? nullptr : target;
}
