#include "search/ReportCommands.h"

#include "base/CProgressDlg.h"
#include "base/Ui.h"
#include "base/WaitCursor.h"
#include "res/Commands.h"
#include "res/Strings.h"
#include "search/CReportDlg.h"
#include "search/RegexText.h"
#include "table/CRowvexView.h"
#include "table/NewTable.h"
#include "table/RecordModel.h"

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
    const int focused = source.focusedRow();
    source.setUpdatesEnabled(false);
    source.clearSelection();

    std::vector<int> order(static_cast<std::size_t>(columns));
    std::vector<std::string> titles;
    titles.reserve(std::size_t(columns));
    for (int p = 0; p < columns; ++p) {
        order[std::size_t(p)] = source.columnAtPosition(p);
        titles.push_back(source.recordModel()->title(order[std::size_t(p)]));
    }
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
    // With a regular expression the matching records are found first: a
    // record PCRE2 gives up on stops the report before any table is made.
    const bool prematch = query.pattern(0) || query.pattern(1) || query.pattern(2);
    std::vector<int> matching;
    for (int r = 0; prematch && r < n; ++r) {
        const Record& record = source.recordAt(r);
        if (query.matches([&record](int c) { return record.field(std::size_t(c)); }))
            matching.push_back(r);
        if (query.failed()) {
            progress.finish();
            showRegexFailure(r + 1, query.failure(), Strings::text(Strings::Report));
            source.setUpdatesEnabled(true);
            if (focused >= 0)
                source.selectRow(focused);
            return nullptr;
        }
        progress.advance(1);
    }
    std::vector<std::string_view> fields(static_cast<std::size_t>(columns));
    const int walk = prematch ? int(matching.size()) : n;
    for (int i = 0; i < walk; ++i) {
        const int r = prematch ? matching[std::size_t(i)] : i;
        const Record& record = source.recordAt(r);
        if (prematch || query.matches([&record](int c) { return record.field(std::size_t(c)); })) {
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
            if (target->insertRecord(next, fields) < 0) {
                showMessage(Strings::text(Strings::AddRecordError), Ui::Ok, Ui::Warning,
                            Strings::text(Strings::AppTitle));
                break;
            }
            ++next;
        }
        if (!prematch)
            progress.advance(1);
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
