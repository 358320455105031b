// Loading a CSV file into the view's table: the header line becomes the
// columns (titles, widths, sort keys), every further line one record.

#include "table/CRowvexView.h"

#include "base/CProgressDlg.h"
#include "base/FileFailure.h"
#include "base/Ui.h"
#include "res/Strings.h"
#include "table/ChunkedReader.h"
#include "table/CsvCodec.h"
#include "table/DialectDetect.h"
#include "table/EncodingDetect.h"
#include "table/FormatGuess.h"
#include "table/LoadResult.h"
#include "table/KeptLine.h"
#include "base/FrameSettings.h"
#include "table/QtByteSource.h"
#include "table/RecordArena.h"
#include "table/RecordModel.h"
#include "table/TableReader.h"
#include "table/TextCodec.h"

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <algorithm>
#include <climits>
#include <stdexcept>
#include <new>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr std::size_t MaxFieldBytes = 255;
// A message box cannot show a field of many megabytes; the rest is elided.
constexpr std::size_t MaxShownBytes = 1000;

// What is looked at before the first line is read: whether the file is text,
// its byte-order mark, its separators.
constexpr qint64 HeadBytes = 64 * 1024;
// Enough text for the code page guess (16 KB of non-ASCII lines tells the
// Cyrillic pages apart); more only costs load time.
constexpr std::size_t GuessBytes = 16 * 1024;
// The records a column's width on opening is measured on.
constexpr int WidthSampleRecords = 1000;

// The memory message of a line that could not be read or split; line 0 is
// the header, which is no record.
void showOutOfMemory(int line)
{
    QString text = Strings::text(Strings::MemoryError);
    if (line > 0)
        text += u' ' + Strings::format(Strings::text(Strings::RecordDNotAdded), {QString::number(line)});
    showMessage(text);
}

// A field as a message shows it; `size` is its whole size where bytes hold
// only its start (enough for what is shown).
QString shownText(std::string_view bytes, const text::Encoding& encoding, std::size_t size = 0)
{
    if (std::max(size, bytes.size()) <= MaxShownBytes)
        return encoding.decode(bytes);
    return encoding.decode(encoding.cut(bytes, MaxShownBytes)) + QChar(0x2026);
}

std::string_view bytesOf(const QByteArray& b)
{
    return std::string_view(b.constData(), std::size_t(b.size()));
}

} // namespace

// Looks at the lines of one load for the file's encoding: UTF-8 as long as
// every line is, else the code page the letters suggest.
class FormatSniffer {
public:
    void line(std::string_view l)
    {
        if (decided())
            return;
        if (csv::isAscii(l) || (utf8 && csv::isValidUtf8(l)))
            return;
        utf8 = false;
        guesser.feed(l);
    }

    // Nothing more to learn: not UTF-8, and the guess has its text.
    bool decided() const { return !utf8 && guesser.bytesFed() >= GuessBytes; }

    bool utf8 = true;
    csv::CharsetGuesser guesser;
};

int CRowvexView::loadFile(const QString& path)
{
    QFile file(path);
    if (!openForReading(file))
        return LoadResult::CannotRead;
    const LoadOptions options = std::exchange(loadOptions_, LoadOptions());
    readThreads_ = options.threads;
    readChunkBytes_ = options.chunkBytes;
    const FrameSettings& settings = FrameSettings::current();
    const bool detect = settings.detectFormat != 0;

    // A UTF-16 file is read as its UTF-8 form; one that is not UTF-16 after
    // all is read as bytes (and asked about as any binary file).
    QBuffer wide;
    QIODevice* source = &file;
    const csv::Utf16 mark = csv::utf16MarkOf(bytesOf(file.peek(qint64(csv::Utf16MarkBytes))));
    const csv::Utf16 asked
        = options.encoding ? text::Encoding::fromName(*options.encoding).utf16() : csv::Utf16::None;
    const csv::Utf16 utf16 = asked != csv::Utf16::None ? asked : mark;
    if (utf16 != csv::Utf16::None) {
        const QByteArray all = file.readAll();
        std::string_view bytes = bytesOf(all);
        if (mark == utf16)
            bytes.remove_prefix(csv::Utf16MarkBytes);
        std::string utf8;
        if (csv::utf16ToUtf8(bytes, utf16, utf8)) {
            wide.setData(QByteArray::fromStdString(utf8));
            wide.open(QIODevice::ReadOnly);
            source = &wide;
        } else {
            file.seek(0);
        }
    }
    const bool isWide = source == &wide;
    const qint64 length = source->size();

    const QByteArray head = source->peek(HeadBytes);
    if (csv::looksBinary(bytesOf(head))
        && showMessage(Strings::format(Strings::text(Strings::NotATextFile), {path}), Ui::YesNo, Ui::Warning,
                       QString(), Ui::AnswerNo)
            != Ui::AnswerYes)
        return LoadResult::Refused;

    // The byte-order mark, a first line "sep=X" (as spreadsheets write it)
    // and the separators, as the open-with-options dialog finds them too.
    const DelimiterSettings& def = settings.delimiters;
    const csv::FormatGuess guess = csv::guessSeparators(bytesOf(head), head.size() >= length,
                                                        csv::Dialect{def.data, def.header, def.quote}, detect);
    DocumentFormat form;
    std::string_view body = bytesOf(head);
    if (isWide) {
        form.byteOrderMark = mark == utf16;
    } else if (guess.byteOrderMark) {
        // The mark is no part of the first title; saving writes it back.
        form.byteOrderMark = true;
        body.remove_prefix(csv::Utf8Bom.size());
        source->skip(qint64(csv::Utf8Bom.size()));
    }
    if (options.dialect) {
        form.dialect = *options.dialect;
    } else {
        form.dialect = guess.dialect.dialect;
        form.delimiterDetected = guess.dialect.delimiterFound;
        form.quoteDetected = guess.dialect.quoteFound;
    }
    form.readDialect = form.dialect;

    // Until every line was seen, the first ones tell how to show messages.
    const bool sniff = detect && !options.encoding && !form.byteOrderMark && !isWide;
    if (isWide) {
        form.encoding = text::Encoding::fromName(utf16 == csv::Utf16::Le ? "UTF-16LE" : "UTF-16BE");
    } else if (options.encoding && asked == csv::Utf16::None) {
        form.encoding = text::Encoding::fromName(*options.encoding);
    } else if (form.byteOrderMark) {
        form.encoding = text::Encoding();
    } else if (sniff) {
        const std::size_t lastEnd = body.find_last_of("\r\n");
        const std::string_view whole = head.size() < HeadBytes || lastEnd == std::string_view::npos
            ? body : body.substr(0, lastEnd);
        form.encoding = csv::isValidUtf8(whole) ? text::Encoding() : text::Encoding::fromCodePage(settings.codePage);
    } else {
        form.encoding = text::Encoding::fromCodePage(settings.codePage);
    }
    // Bytes that are not UTF-16 are never saved as UTF-16.
    if (!isWide && form.encoding.utf16() != csv::Utf16::None)
        form.encoding = text::Encoding();
    format_ = form;
    model_->setEncoding(form.encoding);

    FileLineReader input(*source, path, length);
    // Only a file's own separators tell of row names; a chosen dialect reads as it is.
    const bool rowNames =
        detect && !options.dialect
        && csv::untitledRowNames(guess.sepLine ? body.substr(std::min(body.find_first_of("\r\n"), body.size())) : body,
                                 head.size() >= length, form.dialect);
    reading_ = {path, length, rowNames};
    if (form.dialect.quote)
        input.reader().setQuoting(form.dialect.data, form.dialect.quote);
    FormatSniffer sniffer;
    sniffer_ = sniff ? &sniffer : nullptr;

    tableLoaded_ = false;
    stoppedEarly_ = false;
    recordsAsRead_.quoteLeftOpen = false;
    beginBulkInsert();
    int r = readHeader(input.reader(), true);
    // Records whose lines end as the header line does keep no line end.
    recordsAsRead_.lineEnd = csv::lineEndingOf(headerAsRead_.lineEnd);
    model_->setKeptDialect(form.dialect.data, form.dialect.quote);
    if (r > 0) {
        r = readRecords(input.reader());
        setModified(false);
        tableLoaded_ = r > 0;
    }
    endBulkInsert();
    sniffer_ = nullptr;
    reading_ = {};

    // A line that did not fit in memory has been reported: the table is not
    // shown without it (it would be saved back short).
    if (r == LoadResult::OutOfMemory) {
        clearTable();
        tableLoaded_ = false;
        stoppedEarly_ = false;
        setModified(false);
        return r;
    }

    if (sniff) {
        if (sniffer.utf8) {
            format_.encoding = text::Encoding();
        } else {
            const std::string guessed = sniffer.guesser.result();
            format_.encoding = guessed.empty() ? text::Encoding::fromCodePage(settings.codePage)
                                               : text::Encoding::fromName(QByteArray::fromStdString(guessed));
        }
        format_.encodingDetected = true;
    }
    // The line end most lines of the file have is the one written back.
    const csv::LineEndCounts& ends = input.reader().lineEnds();
    if (ends.lf > ends.crlf && ends.lf >= ends.cr)
        format_.lineEnd = LineEnd::Lf;
    else if (ends.cr > ends.crlf && ends.cr > ends.lf)
        format_.lineEnd = LineEnd::Cr;
    else
        format_.lineEnd = LineEnd::CrLf;
    format_.lastLineEnded = input.reader().lastLineHadEnd() || input.reader().bytesConsumed() == 0;
    // A last line without a line end is not joined to anything, but it may
    // leave a quote open as well once another line follows it.
    const char quote = delimiter(DelimiterKind::Quote);
    if (!format_.lastLineEnded && quote && model_->tableCount() > 0) {
        const Record& last = model_->tableRecord(model_->tableCount() - 1);
        const char d = delimiter(DelimiterKind::Data);
        std::string line;
        KeptLine kept;
        if (last.keepsLine() && csv::appendAsKept(line, last, std::size_t(columnCount()), d, quote, kept)
            && csv::LineReader::endsInsideQuote(line, d, quote, false))
            recordsAsRead_.quoteLeftOpen = true;
    }
    setEncoding(format_.encoding);
    headerAsRead_.encoding = format_.encoding;
    recordsAsRead_.read = tableLoaded_;
    recordsAsRead_.delimiter = format_.dialect.data;
    recordsAsRead_.quote = format_.dialect.quote;
    recordsAsRead_.encoding = format_.encoding;
    recordsAsRead_.documentLineEnd = int(format_.lineEnd);
    if (recordsAsRead_.lineEnd == csv::LineEnding::None)
        recordsAsRead_.lineEnd = csv::lineEndingOf(lineEndBytes(format_.lineEnd));

    // A file that fails while it is read (a vanished network share, a bad
    // sector, a directory that slipped through) is not shown half-read: it
    // would be saved back shortened.
    if (input.failed()) {
        showFileFailure(path, input.errorString());
        clearTable();
        tableLoaded_ = false;
        stoppedEarly_ = false;
        setModified(false);
        return LoadResult::CannotRead;
    }
    // Widths the file stores win; else the columns take their data's width.
    if (settings.widthByData != 0 && !headerAsRead_.metadata && r == LoadResult::Loaded)
        fitColumnsToData(WidthSampleRecords);
    if (rowCount() > 0)
        selectRow(0);
    return r;
}

int CRowvexView::readHeader(csv::LineReader& reader, bool full)
{
    const char d = delimiter(DelimiterKind::Data);
    const char h = delimiter(DelimiterKind::Header);
    const char q = delimiter(DelimiterKind::Quote);
    const QString& path = reading_.path;

    // Blank lines and a spreadsheet's "sep=X" line before the header are no
    // part of the table; saving writes them back as they were.
    std::string leading;
    bool sepLine = false;
    std::string_view line;
    for (;;) {
        if (!reader.nextLine(line)) {
            if (reader.outOfMemory()) {
                showOutOfMemory(0);
                return LoadResult::OutOfMemory;
            }
            if (reader.hasError())
                return LoadResult::CannotRead;
            showMessage(Strings::format(Strings::text(Strings::EmptyFile), {path}));
            return LoadResult::EmptyFile;
        }
        const bool first = reader.lineNumber() == 1;
        if (!line.empty() && !(first && csv::separatorLine(line) == d))
            break;
        sepLine = sepLine || !line.empty();
        leading.append(line).append(reader.lastLineEnd());
    }
    if (sniffer_)
        sniffer_->line(line);
    if (reader.isUnterminated()) {
        recordsAsRead_.quoteLeftOpen = true;
        showMessage(Strings::format(Strings::text(Strings::QuoteNotClosed), {QString::number(reader.lineNumber())}));
    }

    const std::size_t cells = csv::countFields(line, d, q);
    const bool rowNames = full && reading_.rowNames;
    const std::size_t n = cells + (rowNames ? 1 : 0);
    if (n > std::size_t(MaxColumns)) {
        showMessage(Strings::format(Strings::text(Strings::TooManyColumns),
                                    {path, QString::number(qulonglong(n)), QString::number(MaxColumns)}));
        return LoadResult::TooManyColumns;
    }

    // Keys from the file, or none in count-only mode; nothing is sorted.
    SortKeys keys;
    if (full) {
        csv::HeaderLine header;
        try {
            header = csv::readHeaderLine(line, cells, d, h, q);
            // The rows' names come first, under no title.
            if (rowNames) {
                header.titles.insert(header.titles.begin(), std::string());
                header.widths.insert(header.widths.begin(), short(0));
                for (short& c : header.keys.column)
                    if (c >= 0)
                        ++c;
            }
        } catch (const std::bad_alloc&) {
            showOutOfMemory(0);
            return LoadResult::OutOfMemory;
        }
        keys = header.keys;
        // Titles stay as the file has them, empty and long ones too.
        createColumns(header.titles);
        for (std::size_t c = 0; c < n; ++c)
            if (header.widths[c] > 10)
                setColumnWidthAt(int(c), header.widths[c]);
        HeaderAsRead& as = headerAsRead_;
        as.leading = std::move(leading);
        as.sepLine = sepLine;
        as.line.assign(line);
        as.lineEnd.assign(reader.lastLineEnd());
        as.read = true;
        as.titles = std::move(header.titles);
        as.widths.resize(n);
        for (std::size_t c = 0; c < n; ++c)
            as.widths[c] = columnWidthAt(int(c));
        as.keys = keys;
        as.metadata = header.metadata;
        as.dialect = format_.dialect;
        as.encoding = format_.encoding;
    }
    setSortKeys(keys);
    return int(n);
}

namespace {

// Loading's sink: each record goes into the view's table; the progress
// window follows the bytes, and the first overlong field and the first
// unclosed quote are reported once a load (a broken file could raise
// thousands).
class ViewSink : public csv::RecordSink {
public:
    ViewSink(CRowvexView& view, CProgressDlg& progress, FormatSniffer* sniffer, const text::Encoding& encoding,
             std::size_t columns, char d, char q, csv::LineEnding reference)
        : view_(view), progress_(progress), sniffer_(sniffer), encoding_(encoding), columns_(columns), d_(d),
          q_(q), reference_(reference), lines_(columns > 0), begin_(columns), end_(columns)
    {
    }
    void lineRead(std::string_view line) override
    {
        progress_.advance(qint64(line.size()));
        // A few times a second the window shows how far the load is.
        if ((++lines_read_ & 0x3FFF) == 0 && clock_.elapsed() >= ShowEveryMs) {
            view_.showLoadedSoFar();
            clock_.restart();
        }
        // A line taken whole is looked at by the split, which tells whether it is ASCII.
        if (sniffer_ && !lines_)
            sniffer_->line(line);
    }
    bool takesLines() const override { return lines_; }
    bool recordLine(int number, std::string_view line, csv::LineEnding lineEnd) override
    {
        if (!keepsViewRoom(number))
            return false;
        // With quoting on, a line takes the one pass over delimiters and
        // quotes unless a quote stays open (or the like); that line goes
        // through the quoting splitter.
        csv::PlainSplit split;
        const bool quoted = q_ != 0;
        const char* base = line.data();
        if (quoted) {
            bool onePass;
            try {
                onePass = csv::splitQuotedBounds(line, columns_, d_, q_, begin_.data(), end_.data(), split,
                                                 scratch_);
                if (!onePass)
                    csv::splitRecordInto(line, columns_, d_, q_, fields_, scratch_);
            } catch (const std::bad_alloc&) {
                std::string().swap(scratch_);
                outOfMemory(number);
                return false;
            }
            if (!onePass) {
                if (sniffer_)
                    sniffer_->line(line);
                if (!warned_)
                    warnLong(number, fields_);
                KeptLine kept;
                const bool keeps = csv::keptLineOf(line, lineEnd, reference_, fields_.data(), columns_, d_, q_,
                                                   keptScratch_, kept);
                if (view_.insertRecord(number, fields_, keeps ? &kept : nullptr) < 0)
                    return stoppedShort();
                return true;
            }
            if (!scratch_.empty())
                base = scratch_.data(); // some field had QQ undone
        } else {
            split = csv::splitPlainBounds(line, columns_, d_, begin_.data(), end_.data());
        }
        if (sniffer_ && !split.ascii)
            sniff(line);
        warnLongBounds(number, split.longest, base, begin_.data(), end_.data());
        KeptLine kept;
        const bool keeps = keptOf(line, lineEnd, base, begin_.data(), end_.data(), split.total, kept);
        // The view has said why the record could not go in.
        if (view_.insertRecord(number, base, begin_.data(), end_.data(), columns_, split.total, keeps ? &kept : nullptr)
            < 0)
            return stoppedShort();
        return true;
    }
    // A record of a run: it waits in a batch until runEnded.
    bool runRecord(int number, const csv::RunRecord& r) override
    {
        if (sniffer_ && r.maybeHigh)
            sniff(r.bytes);
        if (batch_.empty()) {
            batchFirst_ = number;
            batchArenaStart_ = model_.arenaBytesUsed();
        }
        try {
            KeptLine kept;
            if (r.base) {
                warnLongBounds(number, r.longest, r.base, r.begin, r.end);
                const bool keepsLine =
                    r.quotes.regular ? csv::keptLineSeen(r.lineEnd, reference_, columns_, r.quotes, keptScratch_, kept)
                                     : keptOf(r.bytes, r.lineEnd, r.base, r.begin, r.end, r.total, kept);
                const KeptLine* keeps = keepsLine ? &kept : nullptr;
                batch_.push_back(r.padded
                                     ? model_.buildPaddedRecord(r.base, r.begin, r.end, columns_, r.total, keeps)
                                     : model_.buildRecord(r.base, r.begin, r.end, columns_, r.total, keeps));
            } else {
                if (!warned_)
                    warnLong(number, *r.fields);
                const bool keeps = csv::keptLineOf(r.bytes, r.lineEnd, reference_, r.fields->data(), columns_, d_,
                                                   q_, keptScratch_, kept);
                batch_.push_back(model_.buildRecord(*r.fields, keeps ? &kept : nullptr));
            }
        } catch (const std::bad_alloc&) {
            notAdded(Strings::MemoryError, number);
            return false;
        } catch (const std::length_error&) {
            notAdded(Strings::MemoryError, number);
            return false;
        }
        return true;
    }
    // The first run tells about how many records come: the index gets room
    // for them at once (it still grows past that).
    void expectRecords(std::size_t count) override
    {
        try {
            model_.reserveRecords(std::size_t(model_.recordCount()) + count);
        } catch (const std::exception&) {
            // Then it grows as it goes.
        }
    }
    // The records of the run go into the table; now and then the window
    // shows how far the load is. False: the load stops.
    bool runEnded(std::size_t bytes) override
    {
        progress_.advance(qint64(bytes));
        if (!batch_.empty()) {
            // The list holds at most INT_MAX - 1 rows; past that it refuses.
            const std::size_t room = std::size_t(INT_MAX - 1) - std::size_t(model_.recordCount());
            const bool full = batch_.size() > room;
            std::size_t bytes = model_.arenaBytesUsed() - batchArenaStart_;
            if (full) {
                batch_.resize(room);
                bytes = 0;
                for (const Record& r : batch_)
                    bytes += RecordArena::footprint(r);
            }
            nextNumber_ = batchFirst_ + int(batch_.size());
            try {
                model_.appendRecords(batch_, bytes);
            } catch (const std::exception&) {
                batch_.clear();
                notAdded(Strings::InsertError, batchFirst_);
                return false;
            }
            if (full) {
                notAdded(Strings::InsertError, batchFirst_ + int(room));
                return false;
            }
        }
        if (clock_.elapsed() >= ShowEveryMs) {
            view_.showLoadedSoFar();
            clock_.restart();
        }
        return keepsViewRoom(nextNumber_);
    }
    // A chunk read on a worker (csv::readRecordsInChunks): what this sink
    // says of its records, in their order, then its records into the table.
    bool takePart(csv::ChunkPart& part, int first, std::uint64_t linesBefore, std::uint64_t inputBytes)
    {
        if (!expected_ && !part.records.empty() && part.bytes > 0) {
            expected_ = true;
            const double perRecord = double(part.bytes) / double(part.records.size());
            const double rest = double(inputBytes) - double(part.bytes);
            if (rest > 0)
                expectRecords(part.records.size() + std::size_t(rest / perRecord * 1.02) + 64);
        }
        if (sniffer_)
            for (const std::string& line : sniffer_->utf8 ? part.fromInvalid : part.highLines) {
                sniff(line);
                if (!sniffer_)
                    break;
            }
        // The quote message comes before its record's, the memory message last.
        if (part.quoteAt && (!part.longAt || part.quoteAt <= part.longAt))
            quoteNotClosed(linesBefore + part.quoteLine);
        if (part.longAt && !warned_) {
            for (std::size_t i = 0; i < part.longFields.size(); ++i)
                showMessage(Strings::format(Strings::text(Strings::FieldTooLong),
                                            {QString::number(first + part.longAt - 1),
                                             shownText(part.longFields[i], encoding_, part.longSizes[i])}));
            warned_ = true;
        }
        if (part.quoteAt && part.longAt && part.quoteAt > part.longAt)
            quoteNotClosed(linesBefore + part.quoteLine);
        progress_.advance(qint64(part.bytes));
        if (!part.records.empty()) {
            // The list holds at most INT_MAX - 1 rows; past that it refuses.
            const std::size_t room = std::size_t(INT_MAX - 1) - std::size_t(model_.recordCount());
            const bool full = part.records.size() > room;
            if (full) {
                for (std::size_t i = room; i < part.records.size(); ++i)
                    part.arenaBytes -= RecordArena::footprint(part.records[i]);
                part.records.resize(room);
            }
            nextNumber_ = first + int(part.records.size());
            try {
                model_.appendRecords(part.records, part.arenaBytes, part.arena);
            } catch (const std::exception&) {
                notAdded(Strings::InsertError, first);
                return false;
            }
            if (full) {
                notAdded(Strings::InsertError, first + int(room));
                return false;
            }
        }
        switch (part.stop) {
        case csv::ChunkPart::Stop::NotAdded: notAdded(Strings::MemoryError, first + part.stopAt - 1); return false;
        case csv::ChunkPart::Stop::OutOfMemory: outOfMemory(first + part.stopAt - 1); return false;
        case csv::ChunkPart::Stop::None: break;
        }
        if (clock_.elapsed() >= ShowEveryMs) {
            view_.showLoadedSoFar();
            clock_.restart();
        }
        return keepsViewRoom(nextNumber_);
    }
    bool quoteLeftOpen() const { return quoteWarned_; }
    void quoteNotClosed(std::uint64_t lineNumber) override
    {
        if (quoteWarned_)
            return;
        quoteWarned_ = true;
        showMessage(Strings::format(Strings::text(Strings::QuoteNotClosed), {QString::number(lineNumber)}));
    }
    bool record(int number, const std::vector<std::string_view>& fields) override
    {
        if (!keepsViewRoom(number))
            return false;
        if (!warned_)
            warnLong(number, fields);
        if (view_.insertRecord(number, fields) < 0)
            return stoppedShort();
        return true;
    }
    void outOfMemory(int number) override
    {
        memoryFailed = true;
        showOutOfMemory(number);
    }

    bool memoryFailed = false;
    // A record could not go into the table and the load stopped there: the
    // records before it are shown, the rest of the file is not in the table.
    bool stoppedEarly = false;

private:
    // What a record read from `line` as the bounded fields keeps of it.
    bool keptOf(std::string_view line, csv::LineEnding end, const char* base, const std::size_t* begin,
                const std::size_t* ends, std::size_t total, KeptLine& kept)
    {
        return csv::keptLineOf(
            line, end, reference_, columns_, total, d_, q_,
            [&](std::size_t i) { return std::string_view(base + begin[i], ends[i] - begin[i]); }, keptScratch_,
            kept);
    }
    void notAdded(Strings::Id what, int number)
    {
        showMessage(Strings::text(what) + u' '
                    + Strings::format(Strings::text(Strings::RecordDNotAdded), {QString::number(number)}));
        stoppedShort();
    }
    bool stoppedShort()
    {
        stoppedEarly = true;
        return false;
    }
    // Memory is too short to keep the view's share free (see
    // RecordModel::keepsViewRoom): the load stops before record `number`
    // rather than leave the view none.
    bool keepsViewRoom(int number)
    {
        if (model_.keepsViewRoom())
            return true;
        notAdded(Strings::MemoryError, number);
        return false;
    }

    // The same for a record given as bounds into base (a cheap size check first).
    void warnLongBounds(int number, std::size_t longest, const char* base, const std::size_t* begin,
                        const std::size_t* end)
    {
        if (warned_ || longest <= MaxFieldBytes)
            return;
        std::vector<std::string_view> fields(columns_);
        for (std::size_t i = 0; i < columns_; ++i)
            fields[i] = std::string_view(base + begin[i], end[i] - begin[i]);
        warnLong(number, fields);
    }
    // Shows a line that may hold high bytes to the encoding sniffer, which is
    // let go once it has decided: the rest of the file is not looked at.
    void sniff(std::string_view line)
    {
        sniffer_->line(line);
        if (sniffer_->decided())
            sniffer_ = nullptr;
    }

    void warnLong(int number, const std::vector<std::string_view>& fields)
    {
        for (std::string_view f : fields) {
            if (f.size() > MaxFieldBytes) {
                showMessage(Strings::format(Strings::text(Strings::FieldTooLong),
                                            {QString::number(number), shownText(f, encoding_)}));
                warned_ = true; // later lines stay quiet; this line's other long fields still speak
            }
        }
    }

    static constexpr qint64 ShowEveryMs = 300;
    QElapsedTimer clock_ = started();
    static QElapsedTimer started()
    {
        QElapsedTimer t;
        t.start();
        return t;
    }
    std::uint64_t lines_read_ = 0;
    CRowvexView& view_;
    CProgressDlg& progress_;
    FormatSniffer* sniffer_;
    const text::Encoding& encoding_;
    std::size_t columns_;
    char d_;
    char q_;
    csv::LineEnding reference_;
    std::string keptScratch_;
    bool lines_;
    std::vector<std::string_view> fields_;
    std::string scratch_;
    std::vector<std::size_t> begin_, end_;
    RecordModel& model_ = *view_.recordModel();
    std::vector<Record> batch_;
    int batchFirst_ = 0;
    int nextNumber_ = 1; // the record after the last one the table took
    std::size_t batchArenaStart_ = 0;
    bool warned_ = false;
    bool quoteWarned_ = false;
    bool expected_ = false;
};

} // namespace

int CRowvexView::readRecords(csv::LineReader& reader)
{
    CProgressDlg progress;
    progress.start(progressOwner(), reading_.length);

    beginBulkInsert();
    const auto n = std::size_t(columnCount());
    const char d = delimiter(DelimiterKind::Data);
    const char q = delimiter(DelimiterKind::Quote);
    ViewSink sink(*this, progress, sniffer_, format_.encoding, n, d, q, recordsAsRead_.lineEnd);
    csv::ReadOptions options;
    options.columns = n;
    options.delimiter = d;
    options.quote = q;
    options.first = recordModel()->recordCount() + 1;
    options.inputBytes = std::uint64_t(std::max<qint64>(progress.total(), 0));
    csv::ChunkedOptions chunked;
    chunked.threads = csv::readThreadsFor(options.inputBytes, readThreads_);
    chunked.chunkBytes = readChunkBytes_ ? readChunkBytes_ : csv::chunkBytesFor(options.inputBytes, chunked.threads);
    chunked.longField = MaxFieldBytes;
    chunked.guessEncoding = sniffer_ != nullptr;
    chunked.reference = recordsAsRead_.lineEnd;
    if (csv::readsInChunks(reader, options, chunked)) {
        const std::uint64_t input = options.inputBytes;
        const int next = csv::readRecordsInChunks(reader, options, chunked,
                                                  [&](csv::ChunkPart& part, int first, std::uint64_t lines) {
                                                      return sink.takePart(part, first, lines, input);
                                                  });
        if (reader.outOfMemory() && !sink.memoryFailed && !sink.stoppedEarly)
            sink.outOfMemory(next);
    } else {
        csv::readRecords(reader, options, sink);
    }
    endBulkInsert();
    progress.finish();
    stoppedEarly_ = sink.stoppedEarly || sink.memoryFailed;
    recordsAsRead_.quoteLeftOpen = recordsAsRead_.quoteLeftOpen || sink.quoteLeftOpen();
    return sink.memoryFailed ? LoadResult::OutOfMemory : LoadResult::Loaded;
}
