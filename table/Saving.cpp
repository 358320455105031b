// Writing the view's table as a CSV file: the header line, then every record
// in table order with the columns in display order, each line ended by the
// document's line end (CR LF for new tables), in the document's encoding.
// Saved in the separators, encoding and line ends the file was read with, a
// record that was not edited is written as it was read (see KeptLine).

#include "table/CRowvexView.h"

#include "base/CProgressDlg.h"
#include "base/FrameSettings.h"
#include "base/PlatformFiles.h"
#include "base/WaitCursor.h"
#include "table/CsvCodec.h"
#include "table/FieldCheck.h"
#include "table/KeptLine.h"
#include "table/OpenQuotes.h"
#include "table/RecordModel.h"
#include "table/Workers.h"

#include <QApplication>
#include <QBuffer>
#include <QFileDevice>
#include <QIODevice>
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace {

// Lines are gathered and written in large blocks: one write per line would
// cost a system call per row.
constexpr std::size_t WriteChunk = 1 << 20;

// Writes all of bytes or reports the failure. A file that takes only part
// of a block (a full disk, the file-size limit) says nothing about why; the
// next write fails at once with the system's reason, which the failure
// message then shows.
bool writeAll(QIODevice& file, const std::string& bytes)
{
    const char* p = bytes.data();
    qint64 left = qint64(bytes.size());
    while (left > 0) {
        const qint64 n = file.write(p, left);
        if (n == left)
            return true;
        if (n <= 0)
            return false;
        const auto* f = qobject_cast<const QFileDevice*>(&file);
        if (!f || f->error() != QFileDevice::NoError)
            return false;
        p += n;
        left -= n;
    }
    return true;
}

// Hands what was written to the disk a few blocks at a time (see
// PlatformFiles::startWriteBack), for files only.
class WriteBack {
public:
    explicit WriteBack(QIODevice& device)
    {
        const auto* f = qobject_cast<const QFileDevice*>(&device);
        handle_ = f ? f->handle() : -1;
        from_ = to_ = handle_ >= 0 ? device.pos() : 0;
    }
    void wrote(qint64 bytes)
    {
        to_ += bytes;
        if (handle_ < 0 || to_ - from_ < Every)
            return;
        PlatformFiles::startWriteBack(handle_, from_, to_ - from_);
        from_ = to_;
    }

private:
    static constexpr qint64 Every = qint64(1) << 20;
    int handle_ = -1;
    qint64 from_ = 0;
    qint64 to_ = 0;
};

// Lines with each line end (CR LF, LF, CR) replaced by `end`.
std::string withLineEnds(std::string_view lines, std::string_view end)
{
    std::string out;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const char c = lines[i];
        if (c != '\r' && c != '\n') {
            out.push_back(c);
            continue;
        }
        if (c == '\r' && i + 1 < lines.size() && lines[i + 1] == '\n')
            ++i;
        out += end;
    }
    return out;
}

// Rows a thread formats at a time in a parallel save: a slice of under a
// megabyte of text, so that the first write starts a moment after the save
// does and the slices waiting to be written stay few.
constexpr int DefaultRowsPerThread = 8192;
int rowsPerThread = DefaultRowsPerThread;

// What writeInSlices gives when no thread could be started for it: nothing
// was written, and one thread writes the table instead.
constexpr int NotStarted = 1;

// Writes rows [0, r) formatted by format(buffer, row) on `threads` threads
// while this thread writes: the rows are cut into slices, which the workers
// take in order and format into a ring of a few slices per thread, and this
// thread writes each slice as soon as it is formatted, in order, freeing its
// place in the ring for a slice further on. No worker waits for the others,
// and the writing never waits for more than the slice it writes. A worker
// that runs out of memory stops the save; its exception is thrown here after
// every worker is joined.
template <class Format>
int writeInSlices(QIODevice& file, WriteBack& writeBack, CProgressDlg& progress, int r, unsigned threads,
                  const Format& format)
{
    const int per = rowsPerThread;
    const int count = int((std::int64_t(r) + per - 1) / per);
    struct Slot {
        std::string bytes;
        int slice = -1; // the slice it holds once formatted
    };
    std::vector<Slot> ring(std::min(std::size_t(count), std::size_t(threads) * 4));
    const int places = int(ring.size());

    std::mutex lock;
    std::condition_variable formatted; // a slice is ready, or the save stops
    std::condition_variable freed;     // a slice was written, or the save stops
    int written = 0;                   // slices written, under lock
    bool stop = false;                 // under lock
    std::exception_ptr failure;
    std::atomic<int> next{0};
    const auto halt = [&] {
        {
            const std::lock_guard<std::mutex> hold(lock);
            stop = true;
        }
        formatted.notify_all();
        freed.notify_all();
    };
    const auto formatSlices = [&](unsigned) {
        try {
            for (;;) {
                const int i = next.fetch_add(1, std::memory_order_relaxed);
                if (i >= count)
                    return;
                // The place is this worker's once the slice a round before
                // it was written.
                Slot& slot = ring[std::size_t(i % places)];
                {
                    std::unique_lock<std::mutex> hold(lock);
                    freed.wait(hold, [&] { return stop || written > i - places; });
                    if (stop)
                        return;
                }
                slot.bytes.clear();
                const int to = int(std::min(std::int64_t(r), std::int64_t(i + 1) * per));
                for (int row = i * per; row < to; ++row)
                    format(slot.bytes, row);
                {
                    const std::lock_guard<std::mutex> hold(lock);
                    slot.slice = i;
                }
                formatted.notify_one();
            }
        } catch (...) {
            {
                const std::lock_guard<std::mutex> hold(lock);
                if (!failure)
                    failure = std::current_exception();
            }
            halt();
        }
    };
    std::thread workers;
    try {
        workers = std::thread([&] { work::onThreads(threads, formatSlices); });
    } catch (const std::system_error&) {
        return NotStarted;
    }

    int result = 0;
    for (int i = 0; i < count; ++i) {
        Slot& slot = ring[std::size_t(i % places)];
        {
            std::unique_lock<std::mutex> hold(lock);
            formatted.wait(hold, [&] { return stop || slot.slice == i; });
            if (slot.slice != i)
                break;
        }
        if (!writeAll(file, slot.bytes)) {
            result = -1;
            halt();
            break;
        }
        writeBack.wrote(qint64(slot.bytes.size()));
        {
            const std::lock_guard<std::mutex> hold(lock);
            written = i + 1;
        }
        freed.notify_all();
        progress.advance(int(std::min(std::int64_t(r), std::int64_t(i + 1) * per) - std::int64_t(i) * per));
    }
    workers.join();
    if (failure)
        std::rethrow_exception(failure);
    return result;
}

} // namespace

namespace {

// The field bytes to write: as they are, or converted to the target encoding.
class Converter {
public:
    Converter(const text::Encoding& from, const DocumentFormat* form)
        : from_(from), to_(form ? form->encoding : from), active_(!(to_ == from_))
    {
    }
    bool active() const { return active_; }
    std::string operator()(std::string_view bytes) const
    {
        std::string out;
        to_.encode(from_.decode(bytes), out);
        return out;
    }

private:
    text::Encoding from_;
    text::Encoding to_;
    bool active_;
};

} // namespace

void CRowvexView::setSaveRowsPerThread(int rows)
{
    rowsPerThread = rows > 0 ? rows : DefaultRowsPerThread;
}

int CRowvexView::writeFile(QIODevice& file, const DocumentFormat* form)
{
    WaitCursor wait;
    const DocumentFormat& target = form ? *form : format_;
    const csv::Utf16 utf16 = target.encoding.utf16();
    headerQuoteClosed_ = false;
    // Where the load met a quote never closed, whether the header line may
    // stay as read depends on the lines after it (see OpenQuotes): the
    // records are made first.
    const bool recordsFirst = delimiter(DelimiterKind::Quote) != 0 && recordsAsRead_.quoteLeftOpen;
    if (utf16 == csv::Utf16::None && !recordsFirst) {
        int r = writeHeader(file, form);
        if (r >= 0)
            r = writeRecords(file, form);
        return r;
    }
    // UTF-16: the UTF-8 bytes are made first, then written in UTF-16.
    QBuffer head;
    QBuffer records;
    head.open(QIODevice::WriteOnly);
    records.open(QIODevice::WriteOnly);
    int r = recordsFirst ? writeRecords(records, form) : writeHeader(head, form);
    if (r >= 0)
        r = recordsFirst ? writeHeader(head, form) : writeRecords(records, form);
    if (r < 0)
        return r;
    QByteArray& bytes = head.buffer();
    bytes += records.data();
    records.buffer().clear();
    if (utf16 == csv::Utf16::None)
        return writeAll(file, std::string(bytes.constData(), std::size_t(bytes.size()))) ? 0 : -1;
    std::string out;
    if (target.byteOrderMark)
        out = utf16 == csv::Utf16::Le ? "\xFF\xFE" : "\xFE\xFF";
    csv::utf8ToUtf16(std::string_view(bytes.constData(), std::size_t(bytes.size())), utf16, out);
    return writeAll(file, out) ? 0 : -1;
}

std::string CRowvexView::headerLine(const DocumentFormat* form) const
{
    const Converter convert(format_.encoding, form);
    const char d = delimiter(DelimiterKind::Data);
    const char h = delimiter(DelimiterKind::Header);
    const char q = delimiter(DelimiterKind::Quote);
    const bool saveWidth = FrameSettings::current().saveWidth != 0;
    const int n = columnCount();
    const RecordModel& model = *recordModel();
    std::vector<std::string> cells(std::size_t(n > 0 ? n : 0));
    for (int p = 0; p < n; ++p) {
        std::string& cell = cells[std::size_t(p)];
        const int c = columnAtPosition(p);
        cell = convert.active() ? convert(model.title(c)) : model.title(c);
        if (!saveWidth)
            continue;
        int key = 0;
        int type = 0;
        const SortKeys& keys = sortKeys();
        for (int k = 0; k < SortKeys::Count; ++k) {
            if (sortKeyPosition(k) == p) {
                key = k + 1;
                type = keys.type[k];
                if (k == 0 && keys.reversed)
                    type = -type;
                break;
            }
        }
        cell = csv::headerCellWithMetadata(cell, h, columnWidthAt(c), key, type);
    }
    // Titles holding the delimiter, the quote or a line break are quoted as fields are.
    // One empty title would make a blank line, which reads back as a line
    // before the header: quoted, it reads back as that title.
    if (q && cells.size() == 1 && cells[0].empty())
        return std::string(2, q);
    return q ? csv::joinRecordQuoted(cells, cells.size(), d, q) : csv::joinRecordPlain(cells, cells.size(), d);
}

bool CRowvexView::headerWrittenAsRead(const DocumentFormat* form) const
{
    if (FrameSettings::current().saveWidth != 0)
        return false;
    const text::Encoding& target = form ? form->encoding : format_.encoding;
    if (!(target == format_.encoding))
        return false;
    const RecordModel& model = *recordModel();
    std::vector<int> widths(static_cast<std::size_t>(columnCount()));
    for (int c = 0; c < columnCount(); ++c)
        widths[std::size_t(c)] = columnWidthAt(c);
    return headerAsRead_.saysTheSame(model.titles(), widths, displayOrder(), sortKeys(), format_.dialect,
                                     format_.encoding);
}

int CRowvexView::titleNotReadBack() const
{
    if (delimiter(DelimiterKind::Quote) != 0 || headerWrittenAsRead(nullptr))
        return -1;
    const char d = delimiter(DelimiterKind::Data);
    // A sole empty title: a blank header line (widths give it some text).
    if (columnCount() == 1 && recordModel()->title(0).empty() && FrameSettings::current().saveWidth == 0)
        return 0;
    for (int p = 0; p < columnCount(); ++p) {
        const std::string& t = recordModel()->title(columnAtPosition(p));
        if (t.find_first_of(std::string{d, '\r', '\n'}) != std::string::npos)
            return p;
    }
    return -1;
}

bool CRowvexView::recordsWrittenAsRead(const DocumentFormat* form) const
{
    const DocumentFormat& target = form ? *form : format_;
    const RecordsAsRead& asRead = recordsAsRead_;
    if (!asRead.read || delimiter(DelimiterKind::Data) != asRead.delimiter
        || delimiter(DelimiterKind::Quote) != asRead.quote || !(target.encoding == asRead.encoding)
        || !(format_.encoding == asRead.encoding) || int(target.lineEnd) != asRead.documentLineEnd)
        return false;
    const std::vector<int> order = displayOrder();
    for (std::size_t p = 0; p < order.size(); ++p)
        if (order[p] != int(p))
            return false;
    return true;
}

int CRowvexView::recordNotReadBack(const DocumentFormat* form) const
{
    if (delimiter(DelimiterKind::Quote) != 0)
        return -1;
    const bool asRead = recordsWrittenAsRead(form);
    return firstRecordHolding(*recordModel(), delimiter(DelimiterKind::Data),
                              asRead ? FieldsChecked::WrittenLinesOnly : FieldsChecked::Every);
}

int CRowvexView::writeHeader(QIODevice& file, const DocumentFormat* form)
{
    const DocumentFormat& target = form ? *form : format_;

    std::string line;
    if (target.byteOrderMark && target.encoding.isUtf8() && target.encoding.utf16() == csv::Utf16::None)
        line = "\xEF\xBB\xBF";
    const std::size_t leadingAt = line.size();
    const bool otherEnds = form && form->lineEnd != format_.lineEnd;
    line += otherEnds ? withLineEnds(headerAsRead_.leading, lineEndBytes(target.lineEnd)) : headerAsRead_.leading;
    // A "sep=X" line names the delimiter the records are written with.
    if (headerAsRead_.sepLine)
        line[leadingAt + 4] = delimiter(DelimiterKind::Data);
    // A header line that leaves a quote open some line after it would close
    // is written with its titles quoted as they need (its line end kept).
    line += headerWrittenAsRead(form) && !headerQuoteClosed_ ? headerAsRead_.line : headerLine(form);
    line += headerLineEnd(form);
    return writeAll(file, line) ? 0 : -1;
}

std::string_view CRowvexView::headerLineEnd(const DocumentFormat* form) const
{
    const DocumentFormat& target = form ? *form : format_;
    const bool hasRecords = recordModel()->tableCount() > 0;
    if (headerWrittenAsRead(form)) {
        // Its own line end, unless the copy asks for other line ends.
        if (!headerAsRead_.lineEnd.empty())
            return form && form->lineEnd != format_.lineEnd ? lineEndBytes(target.lineEnd)
                                                           : std::string_view(headerAsRead_.lineEnd);
        return hasRecords ? lineEndBytes(target.lineEnd) : std::string_view();
    }
    // A file whose last line had no line end gets none after it again.
    return hasRecords || target.lastLineEnded ? lineEndBytes(target.lineEnd) : std::string_view();
}

int CRowvexView::writeRecords(QIODevice& file, const DocumentFormat* form)
{
    const char d = delimiter(DelimiterKind::Data);
    const char q = delimiter(DelimiterKind::Quote);
    const DocumentFormat& target = form ? *form : format_;
    const Converter convert(format_.encoding, form);
    const std::string_view lineEnd = lineEndBytes(target.lineEnd);

    CProgressDlg progress;
    // Every record of the table in table order: records the filter hides
    // are data too and are written in their places.
    const RecordModel& model = *recordModel();
    const int r = model.tableCount();
    progress.start(progressOwner(), r);

    const int n = columnCount();
    const std::vector<int> order = displayOrder();
    // Columns in their own places need no reordering (the join is faster so).
    bool moved = false;
    for (std::size_t p = 0; p < order.size() && !moved; ++p)
        moved = order[p] != int(p);
    const std::vector<int>* shown = moved ? &order : nullptr;

    const bool keptLines = recordsWrittenAsRead(form);
    const std::string_view keptEnd = csv::lineEndingBytes(recordsAsRead_.lineEnd);

    // The line end row is written with, given what its record keeps of its
    // line (but for a blank line's, see below).
    const auto endOf = [&](int row, const KeptLine* kept) {
        if (kept) {
            const std::string_view own = csv::lineEndingBytes(csv::LineEnding(kept->lineEnd));
            // A last line without a line end gets one once another follows it.
            if (!own.empty() || row + 1 == r)
                return own;
        }
        if (row + 1 < r || target.lastLineEnded)
            return keptLines ? keptEnd : lineEnd;
        return std::string_view();
    };
    const auto endsInLoneCr = [&](int row) {
        const Record& record = model.tableRecord(row);
        if (!keptLines || !record.keepsLine())
            return endOf(row, nullptr) == "\r";
        const KeptLine kept = record.keptLine();
        return endOf(row, &kept) == "\r";
    };
    const bool afterLoneCr = headerLineEnd(form) == "\r";
    // Rows written in the dialect although they keep their line (see below).
    std::vector<bool> quoteClosed;

    // One record and its line end, appended to out; pure, so that slices of
    // the table may be formatted on several threads at once.
    const auto formatRow = [&](std::string& buffer, int row) {
        model.prefetchTable(row);
        const std::size_t start = buffer.size();
        std::string_view end;
        if (keptLines) {
            const Record& record = model.tableRecord(row);
            KeptLine kept;
            bool keeps = true;
            if (!quoteClosed.empty() && quoteClosed[std::size_t(row)]) {
                // Its quotes closed (see below): in the dialect, with its own line end.
                kept = record.keptLine();
                csv::appendRecord(buffer, record, std::size_t(n), d, q);
            } else {
                keeps = csv::appendAsKept(buffer, record, std::size_t(n), d, q, kept);
            }
            end = endOf(row, keeps ? &kept : nullptr);
        } else if (convert.active()) {
            const Record& source = model.tableRecord(row);
            std::vector<std::string> fields;
            fields.reserve(source.size());
            for (std::size_t i = 0; i < source.size(); ++i)
                fields.push_back(convert(source.field(i)));
            buffer += q ? csv::joinRecordQuoted(fields, std::size_t(n), d, q, &order)
                        : csv::joinRecordPlain(fields, std::size_t(n), d, &order);
        } else {
            csv::appendRecord(buffer, model.tableRecord(row), std::size_t(n), d, q, shown);
        }
        if (!keptLines)
            end = endOf(row, nullptr);
        if (buffer.size() == start) {
            // A blank line is a record only with its line end: the last one
            // keeps it. And an LF right after a lone CR would read back as
            // one CR LF line end with it: CR LF ends the blank line then.
            if (end.empty())
                end = keptLines ? keptEnd : lineEnd;
            if (end == "\n" && (row == 0 ? afterLoneCr : endsInLoneCr(row - 1)))
                end = "\r\n";
        }
        buffer += end;
    };

    // Where the load met a quote never closed, the lines that leave a quote
    // open stay as read only where they are read back alone; the others,
    // and a header line so, are written with their quotes closed. Decided
    // from the last line to the first, each on the lines as they are written
    // after it.
    if (q && recordsAsRead_.quoteLeftOpen) {
        csv::OpenQuotes open(std::size_t(r), d, q);
        quoteClosed.assign(std::size_t(r), false);
        // What each line is as read: its bytes, whether a reader inside a
        // quote takes it and goes on, and whether it leaves a quote open
        // itself; found on several threads, as the save formats.
        constexpr unsigned char StaysOpen = 1, LeavesOpen = 2;
        std::vector<std::uint32_t> sizes(static_cast<std::size_t>(r));
        std::vector<unsigned char> facts(static_cast<std::size_t>(r));
        const auto look = [&](std::string& line, int row) {
            line.clear();
            formatRow(line, row);
            std::size_t size = line.size();
            if (size > 0 && line[size - 1] == '\n')
                --size;
            if (size > 0 && line[size - 1] == '\r' && (size == line.size() || line[size] == '\n'))
                --size;
            const std::string_view text = std::string_view(line).substr(0, size);
            sizes[std::size_t(row)] = std::uint32_t(std::min<std::size_t>(line.size(), 0xFFFFFFFFu));
            facts[std::size_t(row)] = (open.staysOpenInside(text) ? StaysOpen : 0)
                                      | (keptLines && model.tableRecord(row).keepsLine() && open.leavesOpen(text)
                                             ? LeavesOpen
                                             : 0);
        };
        const unsigned lookThreads = convert.active() ? 1u : std::max(1u, std::min(work::threads(), 8u));
        work::onThreads(lookThreads, [&](unsigned t) {
            std::string line;
            const int b = int(std::int64_t(r) * t / lookThreads), e = int(std::int64_t(r) * (t + 1) / lookThreads);
            for (int row = b; row < e; ++row)
                look(line, row);
        });
        std::string line;
        for (int row = r - 1; row >= 0; --row) {
            const std::size_t i = std::size_t(row);
            if ((facts[i] & LeavesOpen) && !open.staysAlone(i + 1, sizes[i])) {
                quoteClosed[i] = true;
                look(line, row);
            }
            open.written(i, sizes[i], facts[i] & StaysOpen);
        }
        const std::string_view headerEnd = headerLineEnd(form);
        headerQuoteClosed_ = headerWrittenAsRead(form) && !headerEnd.empty() && open.leavesOpen(headerAsRead_.line)
                             && !open.staysAlone(0, headerAsRead_.line.size() + headerEnd.size());
    }

    int result = 0;
    WriteBack writeBack(file);
    // Converting goes through the text codecs, which stay on this thread.
    const unsigned threads = convert.active() ? 1u : work::threads();
    if (threads > 1 && r >= 2 * rowsPerThread) {
        result = writeInSlices(file, writeBack, progress, r, threads, formatRow);
        if (result != NotStarted) {
            progress.finish();
            return result;
        }
        result = 0;
    }
    std::string buffer;
    buffer.reserve(WriteChunk + WriteChunk / 4);
    for (int row = 0; row < r; ++row) {
        formatRow(buffer, row);
        if (buffer.size() >= WriteChunk) {
            if (!writeAll(file, buffer)) {
                result = -1;
                break;
            }
            writeBack.wrote(qint64(buffer.size()));
            buffer.clear();
        }
        progress.advance(1);
    }
    if (result == 0 && !writeAll(file, buffer))
        result = -1;
    progress.finish();
    return result;
}
