#include "search/FilterCommands.h"

#include "base/CProgressDlg.h"
#include "base/LateProgress.h"
#include "base/Ui.h"
#include "base/WaitCursor.h"
#include "res/Commands.h"
#include "res/Strings.h"
#include "search/CFilterBar.h"
#include "search/CFilterOptionsDlg.h"
#include "search/ParallelMatch.h"
#include "search/RegexText.h"
#include "sort/SortCommands.h"
#include "table/CRowvexHeader.h"
#include "table/CRowvexView.h"
#include "table/RecordModel.h"
#include "table/TextCodec.h"

#include <QApplication>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace {

// A filter of a few million records takes long enough to be seen: its
// window comes up well before the user could take the program for hung.
constexpr int ProgressDelay = 50; // ms
// Listing every record again is one step that cannot show how far it came:
// from this size on its window comes up before it.
constexpr int ListAllWindowFrom = 5000000;

// Redrawing stays off while the listing changes.
class NoUpdates {
public:
    // The former state is kept and put back, so a widget that was already frozen stays frozen when
    // this object goes.
    explicit NoUpdates(QWidget& w)
        : w_(w)
        , was_(w.updatesEnabled())
    {
        w_.setUpdatesEnabled(false);
    }
    ~NoUpdates() { w_.setUpdatesEnabled(was_); }

private:
    QWidget& w_;
    bool was_;
};

} // namespace

int FilterCommands::passes(const std::vector<int>& used, const std::vector<SearchText>& searches,
                           const std::vector<std::unique_ptr<Regex>>& patterns, const MatchOptions& options,
                           std::vector<char>& pass, std::string& failure, LateProgress& progress) const
{
    const RecordModel& model = *view_.recordModel();
    const int total = model.tableCount();
    pass.assign(std::size_t(total), 0);
    const FieldUtf8 encoding = fieldUtf8Of(view_.format().encoding);
    const ChunkedPass chunks{std::size_t(total)};
    // The first record (in table order) PCRE2 gave up on; later chunks stop
    // early, earlier ones still run to find an earlier failure.
    std::atomic<int> failedAt{total};
    std::vector<std::string> reasons(chunks.chunks());
    // Each thread matches with its own matchers; the records and the
    // compiled patterns are only read, each chunk writes its own verdicts.
    std::vector<std::vector<std::unique_ptr<FieldRegexMatcher>>> matchers(chunks.threads());
    chunks.run([&](std::size_t k, unsigned t) {
        std::vector<std::unique_ptr<FieldRegexMatcher>>& mine = matchers[t];
        if (mine.empty())
            for (const auto& p : patterns)
                mine.push_back(std::make_unique<FieldRegexMatcher>(*p, encoding));
        const int end = int(chunks.end(k));
        for (int p = int(chunks.begin(k)); p < end && p < failedAt.load(std::memory_order_relaxed); ++p) {
            // The window's thread shows how far its own chunks have come.
            if (t == 0)
                progress.reach(p);
            // After a sort, table order jumps about the memory.
            model.prefetchTable(p);
            const Record& r = model.tableRecord(p);
            bool ok = true;
            for (std::size_t u = 0; ok && u < used.size(); ++u) {
                const std::string_view field = r.field(std::size_t(used[u]));
                if (!options.regex) {
                    ok = fieldPasses(field, searches[u], options);
                    continue;
                }
                const RegexResult result = mine[u]->matches(field);
                if (result == RegexResult::Failed) {
                    int seen = failedAt.load();
                    while (p < seen && !failedAt.compare_exchange_weak(seen, p)) {
                    }
                    reasons[k] = mine[u]->errorText();
                    return;
                }
                ok = result == RegexResult::Match;
            }
            pass[std::size_t(p)] = ok;
        }
    });
    const int at = failedAt.load();
    if (at < total) {
        for (std::size_t k = 0; k < chunks.chunks(); ++k)
            if (std::size_t(at) >= chunks.begin(k) && std::size_t(at) < chunks.end(k))
                failure = reasons[k];
        return at;
    }
    return -1;
}

FilterCommands::FilterCommands(CRowvexView& view)
    : QObject(&view)
    , view_(view)
{
    bar_ = new CFilterBar(view.header(), view.recordModel());
    connect(bar_, &CFilterBar::textChanged, this, [this](int) { requestApply(); });
    connect(bar_, &CFilterBar::buttonClicked, this, &FilterCommands::filterButton);
    retry_ = new QTimer(this);
    retry_->setSingleShot(true);
    retry_->setInterval(200);
    connect(retry_, &QTimer::timeout, this, [this] {
        // A direct run clears pending_ without stopping the timer; a late timeout then finds
        // nothing to do.
        if (pending_)
            requestApply();
    });
}

FilterCommands::~FilterCommands() = default;

bool FilterCommands::hasCommand(int id) const
{
    return id == Commands::Filter || id == Commands::FilterOptions;
}

void FilterCommands::runCommand(int id)
{
    if (id == Commands::Filter)
        toggleFilter();
    else if (id == Commands::FilterOptions)
        optionsCommand();
}

void FilterCommands::toggleFilter()
{
    filterOn_ = !filterOn_;
    // bar_ turns null by itself if the bar is deleted elsewhere; applyFilter then takes each text
    // as empty.
    if (bar_) {
        bar_->clearTexts();
        bar_->setChangeDelay(CFilterBar::DefaultDelay);
        bar_->setShown(filterOn_);
    }
    // Applied once, directly: with every text empty every record comes back.
    pending_ = false;
    applyFilter();
    view_.viewport()->update();
}

void FilterCommands::optionsCommand()
{
    CFilterOptionsDlg dlg(options_, &view_);
    if (Ui::instance().execDialog(dlg) == QDialog::Accepted)
        options_ = dlg.options();
}

void FilterCommands::filterButton(int)
{
    CFilterOptionsDlg dlg(options_, &view_);
    if (Ui::instance().execDialog(dlg) != QDialog::Accepted)
        return;
    options_ = dlg.options();
    // The run below already uses the current texts and the new options, so a waiting retry is
    // dropped.
    pending_ = false;
    applyFilter();
}

// applyFilter holds a wait cursor itself, so a text change that arrives during a run is put off as
// well.
bool FilterCommands::busy() const
{
    // A modal dialog is open, or a long operation shows the wait cursor.
    return QApplication::activeModalWidget() != nullptr || QApplication::overrideCursor() != nullptr;
}

void FilterCommands::requestApply()
{
    if (busy()) {
        pending_ = true;
        // Starting the timer again moves the next try 200 ms on, so several changes during one
        // dialog end in a single run with the texts as they are by then. The timeout comes back
        // through requestApply and waits again if still busy.
        retry_->start();
        return;
    }
    pending_ = false;
    applyFilter();
}

void FilterCommands::applyFilter()
{
    RecordModel& model = *view_.recordModel();
    // Records are only read here: a writable access would count as a change
    // and cost the sort after the filter its knowledge that nothing moved.
    const RecordModel& table = model;
    const int columns = view_.columnCount();
    std::vector<std::string> texts(std::size_t(std::max(columns, 0)));
    std::vector<int> used;
    // A typed character the document's encoding cannot hold stands in no
    // field: that text lists no record (no message while the user types).
    bool nothingPasses = false;
    const text::Encoding& encoding = view_.format().encoding;
    // Regular expressions are matched as UTF-8, whatever the encoding.
    std::vector<std::unique_ptr<Regex>> patterns;
    for (int c = 0; c < columns; ++c) {
        const QString typed = bar_ ? bar_->text(c) : QString();
        if (options_.regex) {
            if (typed.isEmpty())
                continue;
            // An invalid pattern is named and the listing stays as it is.
            const RegexCase mode = options_.caseSensitive ? RegexCase::Sensitive : RegexCase::Ignored;
            auto regex = compileRegex(typed, mode, Strings::text(Strings::FilterTitle));
            if (!regex)
                return;
            patterns.push_back(std::move(regex));
            used.push_back(c);
        } else if (!encoding.encode(typed, texts[std::size_t(c)]))
            nothingPasses = true;
        else if (!texts[std::size_t(c)].empty())
            used.push_back(c);
    }
    std::string failure;
    int failedAt = -1;

    WaitCursor wait;
    bool changed = false;
    int focus = -1;
    {
        NoUpdates frozen(view_);
        const int f = view_.focusedRow();
        const Record* focused = f >= 0 && f < model.recordCount() ? &table.record(f) : nullptr;
        const int total = model.tableCount();
        try {
            if (!used.empty() || nothingPasses) {
                MatchOptions options = options_;
                options.fold = &encoding.caseFold();
                std::vector<SearchText> searches;
                searches.reserve(used.size());
                for (const int c : used)
                    searches.emplace_back(texts[std::size_t(c)], options.caseSensitive, *options.fold);
                // The fields are matched first, on every core; the pass
                // below only reads their verdicts.
                std::vector<char> matched;
                // One window over the matching and the listing after it, up
                // early enough that the window's thread is never seen frozen.
                LateProgress progress(view_.progressOwner(), 2 * qint64(total), ProgressDelay);
                if (!nothingPasses) {
                    failedAt = passes(used, searches, patterns, options, matched, failure, progress);
                    if (failedAt >= 0)
                        throw RegexStop{};
                }
                std::vector<bool> keep(std::size_t(total), false);
                int listedBefore = 0; // walks the listed rows along the table
                int kept = 0;
                const int rows = model.recordCount();
                for (int p = 0; p < total; ++p) {
                    progress.reach(qint64(total) + p);
                    const Record& r = table.tableRecord(p);
                    const bool wasListed = listedBefore < rows && &table.record(listedBefore) == &r;
                    if (wasListed)
                        ++listedBefore;
                    const bool pass = !nothingPasses && matched[std::size_t(p)] != 0;
                    if (pass) {
                        if (&r == focused)
                            focus = kept;
                        ++kept;
                    }
                    keep[std::size_t(p)] = pass;
                    changed = changed || pass != wasListed;
                }
                if (changed)
                    model.listSubset(keep);
            } else if (model.subsetListed()) {
                CProgressDlg progress;
                if (total >= ListAllWindowFrom)
                    progress.start(view_.progressOwner(), 1);
                model.listAll();
                changed = true;
                for (int r = 0; focused && r < model.recordCount(); ++r)
                    if (&table.record(r) == focused) {
                        focus = r;
                        break;
                    }
            } else {
                focus = f;
            }
        } catch (const RegexStop&) {
            // Nothing was listed anew: the listing stays as it was.
        } catch (const std::bad_alloc&) {
            // Never leave the table half listed: every record comes back.
            try {
                model.listAll();
            } catch (const std::bad_alloc&) {
            }
            showMessage(Strings::text(Strings::MemoryError));
            return;
        }
        if (!changed && focus < 0)
            focus = f;
        if (model.recordCount() > 0) {
            if (focus < 0)
                focus = 0;
            view_.clearSelection();
            view_.setFocus();
            view_.selectRow(focus);
        }
    }
    if (failedAt >= 0)
        showRegexFailure(failedAt + 1, failure, Strings::text(Strings::FilterTitle));
    if (changed) {
        emit view_.filterApplied(texts);
        if (SortCommands* sort = view_.commands<SortCommands>(); sort && view_.sortKeys().inUse())
            if (!sort->sortRun())
                showMessage(Strings::text(Strings::MemoryError));
        view_.setModified(true);
    }
    if (focus >= 0)
        view_.scrollTo(view_.currentIndex(), QAbstractItemView::EnsureVisible);
    emit view_.stateChanged();
}
