#include "document/DocumentJournal.h"

#include "base/FrameSettings.h"
#include "base/Ui.h"
#include "document/JournalWriter.h"
#include "res/Strings.h"
#include "table/CRowvexHeader.h"
#include "table/CRowvexView.h"
#include "table/JournalSteps.h"
#include "table/ViewTurn.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <atomic>
#include <chrono>

namespace {

DocumentJournal::WriteSeam& writeSeam()
{
    static DocumentJournal::WriteSeam seam;
    return seam;
}

// Sort keys as a Sort frame names them: column and type per key, then reversed.
std::vector<std::int16_t> keyNumbers(const SortKeys& keys)
{
    std::vector<std::int16_t> k;
    k.reserve(2 * SortKeys::Count + 1);
    for (int i = 0; i < SortKeys::Count; ++i) {
        k.push_back(keys.column[i]);
        k.push_back(keys.type[i]);
    }
    k.push_back(keys.reversed ? 1 : 0);
    return k;
}

std::int64_t nowMs()
{
    return QDateTime::currentMSecsSinceEpoch();
}

// The bytes of the file as read, hashed again off the window's thread.
std::uint64_t fileChecksum(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    journal::Checksum sum;
    std::string buffer(std::size_t(1) << 20, '\0');
    for (;;) {
        const qint64 n = f.read(buffer.data(), qint64(buffer.size()));
        if (n <= 0)
            break;
        sum.add(std::string_view(buffer.data(), std::size_t(n)));
    }
    return sum.value();
}

QString newJournalName(const QString& folder)
{
    static std::atomic<int> counter{0};
    return folder
        + QStringLiteral("/%1-%2-%3.tbxj")
              .arg(QCoreApplication::applicationPid())
              .arg(QDateTime::currentMSecsSinceEpoch())
              .arg(++counter);
}

} // namespace

void DocumentJournal::setWriteSeam(WriteSeam seam)
{
    writeSeam() = std::move(seam);
}

DocumentJournal::DocumentJournal(CRowvexView& view, Source source, QObject* parent)
    : QObject(parent)
    , view_(&view)
    , source_(std::move(source))
{
    const DocumentFormat& format = view.format();
    header_.path = source_.path.toStdString();
    header_.title = source_.title.toStdString();
    header_.size = source_.identity.size;
    header_.modifiedNs = source_.identity.modifiedNs;
    header_.device = source_.identity.device;
    header_.inode = source_.identity.inode;
    header_.encoding = format.encoding.name().toStdString();
    // The separators the file holds: read with, or saved in.
    header_.data = format.dialect.data;
    header_.headerDelimiter = format.dialect.header;
    header_.quote = format.dialect.quote;
    if (source_.path.isEmpty()) {
        try {
            content_ = journal::contentFrame(*view.recordModel(), nowMs());
        } catch (const std::bad_alloc&) {
            lostForMemory();
        }
    } else {
        const QString path = source_.path;
        checksum_ = std::async(std::launch::async, [path] { return fileChecksum(path); }).share();
    }
    try {
        known_ = base_ = currentLayout();
    } catch (const std::bad_alloc&) {
        lostForMemory();
    }
    dialect_ = format.dialect;
    keys_ = view.sortKeys();
    view.undoStack().setObserver(this);
    connect(&view, &CRowvexView::sortKeysChanged, this, &DocumentJournal::onSortKeysChanged);
    connect(&view, &CRowvexView::tableSorted, this, &DocumentJournal::onSorted);
    connect(&view, &CRowvexView::filterApplied, this, &DocumentJournal::onFiltered);
    connect(&view, &CRowvexView::formatChanged, this, &DocumentJournal::onFormatChanged);
    QHeaderView* header = view.header();
    connect(header, &QHeaderView::sectionMoved, this, &DocumentJournal::onSectionMoved);
    connect(header, &QHeaderView::sectionCountChanged, this, &DocumentJournal::onSectionMoved);
    connect(header, &QHeaderView::sectionResized, this,
            [this](int column, int, int width) { onSectionResized(column, width); });
    // A drag resizes a column many times a second: one frame for the lot,
    // well within the tenth of a second a change may wait.
    layoutTimer_.setSingleShot(true);
    layoutTimer_.setInterval(50);
    connect(&layoutTimer_, &QTimer::timeout, this, &DocumentJournal::onLayoutTimer);
}

DocumentJournal::Layout DocumentJournal::currentLayout() const
{
    Layout l;
    if (!view_)
        return l;
    const std::vector<int> order = view_->displayOrder();
    l.order.assign(order.begin(), order.end());
    l.widths.resize(order.size());
    for (std::size_t c = 0; c < order.size(); ++c)
        l.widths[c] = std::uint32_t(std::max(view_->columnWidthAt(int(c)), 0));
    return l;
}

bool DocumentJournal::savedDiffer(const Layout& a, const Layout& b)
{
    return a.order != b.order || (FrameSettings::current().saveWidth != 0 && a.widths != b.widths);
}

void DocumentJournal::onSectionMoved() noexcept
{
    if (dead_ || !view_)
        return;
    if (view_->undoStack().isApplying()) {
        headerTouched_ = true; // the step's replay makes it again
        return;
    }
    try {
        known_ = currentLayout();
    } catch (const std::bad_alloc&) {
        lostForMemory();
        return;
    }
    armTimer();
}

void DocumentJournal::onSectionResized(int column, int width) noexcept
{
    if (dead_ || !view_)
        return;
    if (view_->undoStack().isApplying()) {
        headerTouched_ = true;
        return;
    }
    // A command may size every column in turn: one width at a time here.
    if (column >= 0 && std::size_t(column) < known_.widths.size()
        && known_.widths.size() == std::size_t(view_->columnCount())) {
        known_.widths[std::size_t(column)] = std::uint32_t(std::max(width, 0));
    } else {
        try {
            known_ = currentLayout();
        } catch (const std::bad_alloc&) {
            lostForMemory();
            return;
        }
    }
    armTimer();
}

void DocumentJournal::armTimer() noexcept
{
    if (layoutTimer_.isActive())
        return;
    // Qt's own bookkeeping, as the window's turn after a change.
    ViewTurn turn;
    layoutTimer_.start();
}

void DocumentJournal::onLayoutTimer() noexcept
{
    if (dead_ || !view_)
        return;
    const bool keysChanged = pendingKeys_ && !(*pendingKeys_ == keys_);
    if (!writer_ && !keysChanged) {
        // Not a change saving would show: the header will carry it.
        if (!savedDiffer(base_, known_)) {
            base_ = known_;
            return;
        }
    }
    try {
        if (start()) {
            writeSortKeys();
            writeLayout();
        }
    } catch (const std::bad_alloc&) {
        lostForMemory();
    }
}

void DocumentJournal::writeLayout()
{
    if (known_ == written_)
        return;
    writer_->append(journal::encodeLayout(known_.order, known_.widths, nowMs()));
    written_ = known_;
}

void DocumentJournal::onSortKeysChanged() noexcept
{
    // A step sets them again when replayed; a sort's frame names them.
    if (dead_ || !view_ || view_->undoStack().isApplying())
        return;
    pendingKeys_ = view_->sortKeys();
    armTimer();
}

void DocumentJournal::writeSortKeys()
{
    if (!pendingKeys_)
        return;
    const SortKeys keys = *pendingKeys_;
    pendingKeys_.reset();
    if (keys == keys_)
        return;
    // A sort that moved nothing: only the keys.
    writer_->append(journal::encodeSort({}, keyNumbers(keys), nowMs()));
    keys_ = keys;
}

void DocumentJournal::onFormatChanged()
{
    if (!view_)
        return;
    const csv::Dialect d = view_->format().dialect;
    if (d == dialect_)
        return;
    dialect_ = d;
    record([&] { return journal::ready(journal::encodeDialect(d.data, d.header, d.quote, nowMs())); });
}

DocumentJournal::~DocumentJournal()
{
    if (view_ && view_->undoStack().observer() == this)
        view_->undoStack().setObserver(nullptr);
    stop(true);
}

void DocumentJournal::stop(bool removeFile)
{
    writer_.reset();
    PlatformFiles::closeFile(handle_);
    handle_ = -1;
    if (removeFile && !fileName_.isEmpty())
        QFile::remove(fileName_);
}

bool DocumentJournal::start()
{
    if (writer_)
        return true;
    if (dead_)
        return false;
    const QString folder = PlatformFiles::journalFolder();
    if (!folder.isEmpty()) {
        fileName_ = newJournalName(folder);
        handle_ = PlatformFiles::openJournal(fileName_, PlatformFiles::Lock::Exclusive);
    }
    if (handle_ < 0) {
        fileName_.clear();
        dead_ = true;
        postFailure();
        return false;
    }
    header_.startedMs = nowMs();
    header_.columns = base_.order;
    header_.widths = base_.widths;
    written_ = base_;
    std::string first = journal::fileStart();
    // The header waits on the writer for the checksum of the file's bytes.
    auto makeFirst = [first = std::move(first), header = header_, content = std::move(content_),
                      checksum = checksum_]() mutable {
        if (checksum.valid())
            header.checksum = checksum.get();
        return first + journal::encodeHeader(header) + content;
    };
    content_.clear();
    const int h = handle_;
    // Each write leaves room behind it for the frame that says the journal
    // stopped, should the next one find the disk full.
    auto write = [h, seam = writeSeam()](const char* d, std::size_t n) {
        const std::size_t taken = seam ? std::min(seam(n), n) : n;
        const bool ok = PlatformFiles::writeAll(h, d, taken) && taken == n;
        if (ok)
            PlatformFiles::keepRoom(h, journal::StoppedFrameBytes);
        return ok;
    };
    auto writeAtEnd = [h, seam = writeSeam()](std::uint64_t at, const char* d, std::size_t n) {
        return (!seam || seam(n) >= n) && PlatformFiles::writeAtEnd(h, at, d, n);
    };
    writer_ = std::make_unique<JournalWriter>(
        std::move(write), [h] { return PlatformFiles::dataSync(h); }, std::move(writeAtEnd), std::move(makeFirst),
        [this] { postFailure(); });
    return true;
}

void DocumentJournal::postFailure() noexcept
{
    // Told in the window's turn: the writer thread and a step's observer
    // may not show a message themselves.
    try {
        QMetaObject::invokeMethod(
            this, [this] { reportFailure(); }, Qt::QueuedConnection);
    } catch (const std::bad_alloc&) {
        reportLater_ = true; // at the next change, when there may be memory again
    }
}

void DocumentJournal::lostForMemory() noexcept
{
    end(journal::StopReason::OutOfMemory);
}

void DocumentJournal::end(journal::StopReason reason) noexcept
{
    dead_ = true;
    // What was written stays for a crash to recover, marked as ending here.
    if (writer_)
        writer_->stop(reason);
    postFailure();
}

void DocumentJournal::reportFailure()
{
    dead_ = true;
    if (reported_)
        return;
    reported_ = true;
    emit writeFailed();
    const QString where = fileName_.isEmpty() ? PlatformFiles::journalFolder() : fileName_;
    showMessage(Strings::format(Strings::text(Strings::JournalWriteFailed),
                                              {source_.title, where.isEmpty() ? source_.path : where}),
                Ui::Ok, Ui::Warning);
}

void DocumentJournal::record(const std::function<JournalFrame()>& make) noexcept
{
    if (reportLater_) {
        reportLater_ = false;
        postFailure();
    }
    if (dead_ || !view_)
        return;
    const auto started = std::chrono::steady_clock::now();
    try {
        JournalFrame frame = make();
        if (!frame) {
            // A step that cannot say what it did: the journal ends before it.
            end(journal::StopReason::Undescribed);
            return;
        }
        if (!start())
            return;
        // The columns and keys as they stood before this change, then the change.
        layoutTimer_.stop();
        writeSortKeys();
        writeLayout();
        writer_->append(std::move(frame));
        // A step sets its keys again when replayed, a sort names its own.
        keys_ = view_->sortKeys();
        // What the change did to the columns: a step that adds or moves
        // one does it again when replayed, but widths depend on the screen.
        if (headerTouched_ || known_.order.size() != std::size_t(view_->columnCount())) {
            headerTouched_ = false;
            known_ = currentLayout();
            writeLayout();
        }
    } catch (const std::bad_alloc&) {
        // The change stands; the journal cannot follow it.
        lostForMemory();
    }
    handOffNs_ += double(std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - started).count());
}

void DocumentJournal::stepAdded(const EditCommand& step) noexcept
{
    record([&] { return step.journalFrame(nowMs()); });
}

void DocumentJournal::stepUndone() noexcept
{
    record([]() -> JournalFrame { return [t = nowMs()] { return journal::encodeMark(journal::Kind::Undo, t); }; });
}

void DocumentJournal::stepRedone() noexcept
{
    record([]() -> JournalFrame { return [t = nowMs()] { return journal::encodeMark(journal::Kind::Redo, t); }; });
}

void DocumentJournal::onSorted(const std::vector<std::uint32_t>& order, const SortKeys& keys)
{
    pendingKeys_.reset(); // the sort's frame names its keys
    record([&]() -> JournalFrame {
        std::vector<std::int16_t> k = keyNumbers(keys);
        auto held = std::make_shared<std::vector<std::uint32_t>>(order);
        return [held, k, time = nowMs()] { return journal::encodeSort(*held, k, time); };
    });
}

void DocumentJournal::onFiltered(const std::vector<std::string>& texts)
{
    record([&] { return journal::ready(journal::encodeFilter(texts, nowMs())); });
}

void DocumentJournal::flush()
{
    if (layoutTimer_.isActive()) {
        layoutTimer_.stop();
        onLayoutTimer();
    }
    if (writer_)
        writer_->flush();
}

std::uint64_t DocumentJournal::bytesWritten() const
{
    return writer_ ? writer_->bytesWritten() : 0;
}

double DocumentJournal::writerSeconds() const
{
    return writer_ ? double(writer_->busyTime().count()) / 1e9 : 0.0;
}

double DocumentJournal::writerCpuSeconds() const
{
    return writer_ ? double(writer_->cpuTime().count()) / 1e9 : 0.0;
}
