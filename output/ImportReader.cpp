/*
 * Takes the split records of an import from the reading loops and appends them to the view's
 * table, warning once about overlong fields. Records arrive either one by one, built in the
 * table's arena and gathered in a batch that flush appends, or as whole parts read on worker
 * threads, which takePart appends directly or rebuilds through the same batch when the encodings
 * differ. Both ways share one sink, whose failed_ flag, once set, makes further building and
 * appending return false. A full list also ends the reading but is no failure: what was appended
 * stays.
 */
#include "output/ImportReader.h"

#include "base/CProgressDlg.h"
#include "base/Ui.h"
#include "output/ImportCommands.h"
#include "res/Strings.h"
#include "table/CRowvexView.h"
#include "table/ChunkedReader.h"
#include "table/RecordArena.h"
#include "table/RecordModel.h"
#include "table/TableReader.h"
#include "table/ViewTurn.h"

#include <climits>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace {

// A field of 255 bytes passes quietly and one of 256 is reported, but it is still imported whole.
// The length counts bytes in the table's encoding.
constexpr std::size_t MaxFieldBytes = 255;
// A message box cannot show a field of many megabytes.
constexpr std::size_t MaxShownBytes = 1000;

// Import's end of the reading loops: each record built in the table's arena
// (its fields first converted when the file has another encoding), batched
// per run and appended after the table's rows; the first overlong field is
// reported once.
class ImportSink : public csv::RecordSink {
public:
    // Two encodings that differ as objects but are both UTF-8 need no conversion, so their fields
    // can be taken byte for byte. Both encodings are held by reference and must outlive the sink.
    ImportSink(CRowvexView& view, CProgressDlg& progress, const text::Encoding& from, const text::Encoding& to,
               std::size_t columns)
        : view_(view),
          progress_(progress),
          from_(from),
          to_(to),
          convert_(!(from == to) && !(from.isUtf8() && to.isUtf8())),
          columns_(columns)
    {
    }

    void lineRead(std::string_view line) override { advance(line.size()); }
    bool record(int number, const std::vector<std::string_view>& fields) override { return add(number, fields); }
    bool runRecord(int number, const csv::RunRecord& r) override
    {
        // Without a base the record comes as a list of fields, not as offsets into one block of
        // bytes.
        if (!r.base)
            return add(number, *r.fields);
        // The slower way through add is needed only to convert or to report the first long field.
        // Once warned_ is set, later long fields are built straight from the offsets again.
        if (convert_ || (!warned_ && r.longest > MaxFieldBytes)) {
            views_.resize(columns_);
            for (std::size_t i = 0; i < columns_; ++i)
                views_[i] = std::string_view(r.base + r.begin[i], r.end[i] - r.begin[i]);
            return add(number, views_);
        }
        return build(number, [&] {
            return r.padded ? model_.buildPaddedRecord(r.base, r.begin, r.end, columns_, r.total)
                            : model_.buildRecord(r.base, r.begin, r.end, columns_, r.total);
        });
    }
    // The end of a run is where batched records reach the table; the false of a failed or full
    // append is passed on to the reading loop.
    bool runEnded(std::size_t bytes) override
    {
        advance(bytes);
        return flush();
    }
    void expectRecords(std::size_t count) override
    {
        // Reserving only saves regrowth, so running out of memory here does not set failed_.
        try {
            model_.reserveRecords(std::size_t(model_.recordCount()) + count);
        } catch (const std::exception&) {
            // Then the index grows as it goes.
        }
    }
    void outOfMemory(int) override { fail(); }

    // A chunk read on a worker: its long field reported, its records into
    // the table (rebuilt in the table's encoding when that differs).
    bool takePart(csv::ChunkPart& part, int first, std::uint64_t inputBytes)
    {
        if (failed_)
            return false;
        // The first part with records serves as a sample for the whole input. With 10,000 records
        // in 1,000,000 bytes of a 5,000,000 byte input, the other 4,000,000 bytes promise 40,000
        // more; with 2 percent and 64 added, about 50,864 are reserved.
        if (!expected_ && !part.records.empty() && part.bytes > 0) {
            expected_ = true;
            const double perRecord = double(part.bytes) / double(part.records.size());
            const double rest = double(inputBytes) - double(part.bytes);
            if (rest > 0)
                expectRecords(part.records.size() + std::size_t(rest / perRecord * 1.02) + 64);
        }
        advance(part.bytes);
        // The worker's records are still in the file's encoding, so each is taken apart and built
        // anew through add. That also measures the converted fields, which is why part.longAt is
        // not looked at on this path.
        if (convert_) {
            for (std::size_t k = 0; k < part.records.size(); ++k) {
                const Record& r = part.records[k];
                views_.resize(columns_);
                for (std::size_t i = 0; i < columns_; ++i)
                    views_[i] = r.field(i);
                if (!add(first + int(k), views_))
                    return false;
            }
            if (!flush())
                return false;
        } else {
            // longAt counts from 1 inside the part, 0 meaning no long field: with first 101 and
            // longAt 3 the message names record 103.
            if (part.longAt && !warned_) {
                for (const std::string& f : part.longFields)
                    warn(first + part.longAt - 1, f);
                warned_ = true;
            }
            if (!part.records.empty()) {
                const std::size_t room = std::size_t(INT_MAX - 1) - std::size_t(model_.recordCount());
                const bool full = part.records.size() > room;
                // The footprints of the records that do not fit must come off the byte count
                // before resize drops them, or the table would be told of bytes it does not hold.
                if (full) {
                    for (std::size_t i = room; i < part.records.size(); ++i)
                        part.arenaBytes -= RecordArena::footprint(part.records[i]);
                    part.records.resize(room);
                }
                try {
                    model_.appendRecords(part.records, part.arenaBytes, part.arena);
                } catch (const std::exception&) {
                    return fail();
                }
                if (full)
                    return listFull(first + int(room));
            }
        }
        // Looked at only after the part's records are in, so those read before the stopping point
        // are counted and the number in the message follows on from them.
        switch (part.stop) {
        case csv::ChunkPart::Stop::NotAdded: return notAdded(first + part.stopAt - 1);
        case csv::ChunkPart::Stop::OutOfMemory: return fail();
        case csv::ChunkPart::Stop::None: break;
        }
        return keepsViewRoom();
    }

    // The records batched so far into the table.
    bool flush()
    {
        // An empty batch is no error; only an earlier failure makes this return false.
        if (failed_ || batch_.empty())
            return !failed_;
        // The list holds at most INT_MAX - 1 rows; past that it refuses.
        const std::size_t room = std::size_t(INT_MAX - 1) - std::size_t(model_.recordCount());
        const bool full = batch_.size() > room;
        // Everything the arena handed out since the batch began belongs to the batch. When the
        // batch is cut short that difference is too large, and the kept records are summed one by
        // one.
        std::size_t bytes = model_.arenaBytesUsed() - batchArenaStart_;
        if (full) {
            batch_.resize(room);
            bytes = 0;
            for (const Record& r : batch_)
                bytes += RecordArena::footprint(r);
        }
        // The number of the first record left out: a batch starting at 501 with 20 records kept
        // gives 521.
        const int next = batchFirst_ + int(batch_.size());
        try {
            model_.appendRecords(batch_, bytes);
        } catch (const std::exception&) {
            batch_.clear();
            return fail();
        }
        if (full)
            return listFull(next);
        return keepsViewRoom();
    }

    bool failed() const { return failed_; }
    bool memoryShown() const { return memoryShown_; }

private:
    bool add(int number, const std::vector<std::string_view>& fields)
    {
        const std::vector<std::string_view>* shown = &fields;
        if (convert_) {
            try {
                // Both vectors get their full size before any view is taken, since a later growth
                // could move the strings and leave the views dangling.
                converted_.resize(fields.size());
                convertedViews_.resize(fields.size());
                for (std::size_t i = 0; i < fields.size(); ++i) {
                    converted_[i] = ImportCommands::transcode(fields[i], from_, to_);
                    convertedViews_[i] = converted_[i];
                }
            } catch (const std::bad_alloc&) {
                return notAdded(number);
            }
            shown = &convertedViews_;
        }
        if (!warned_) {
            for (std::string_view f : *shown)
                if (f.size() > MaxFieldBytes) {
                    warn(number, f);
                    warned_ = true; // later records stay quiet; this one's other long fields still speak
                }
        }
        return build(number, [&] { return model_.buildRecord(*shown); });
    }
    template <class Make>
    bool build(int number, const Make& make)
    {
        if (failed_)
            return false;
        // The arena's mark is taken before the batch's first record is built, so that flush counts
        // that record's bytes too.
        if (batch_.empty()) {
            batchFirst_ = number;
            batchArenaStart_ = model_.arenaBytesUsed();
        }
        try {
            batch_.push_back(make());
        } catch (const std::bad_alloc&) {
            return notAdded(number);
        } catch (const std::length_error&) {
            return notAdded(number);
        }
        return true;
    }
    void warn(int number, std::string_view f)
    {
        showMessage(Strings::format(Strings::text(Strings::FieldTooLong),
                                    {QString::number(number), view_.displayText(f.substr(0, MaxShownBytes))}));
    }
    void advance(std::size_t bytes)
    {
        // The progress window is the window's own: its turn.
        ViewTurn turn;
        progress_.advance(qint64(bytes));
    }
    // Memory ran out: the reading stops, the caller takes every record back.
    bool fail()
    {
        // Returns false in every case, so callers can end with it directly. Records already
        // appended are left for the caller of read to remove.
        failed_ = true;
        batch_.clear();
        return false;
    }
    // The record could not be built: the message names it.
    bool notAdded(int number)
    {
        // Only the first failure speaks, and memoryShown_ tells the caller that the user has seen
        // a memory message.
        if (!failed_) {
            showMessage(Strings::text(Strings::MemoryError) + u' '
                        + Strings::format(Strings::text(Strings::RecordDNotAdded), {QString::number(number)}));
            memoryShown_ = true;
        }
        return fail();
    }
    // Memory is too short to keep the view's share free (see
    // RecordModel::keepsViewRoom).
    bool keepsViewRoom() { return model_.keepsViewRoom() || fail(); }
    // The list is full: the records before `number` stay imported.
    bool listFull(int number)
    {
        // failed_ stays unset here, so read reports Outcome::Read and nothing is taken back.
        showMessage(Strings::text(Strings::InsertError) + u' '
                    + Strings::format(Strings::text(Strings::RecordDNotAdded), {QString::number(number)}));
        return false;
    }

    CRowvexView& view_;
    CProgressDlg& progress_;
    const text::Encoding& from_;
    const text::Encoding& to_;
    const bool convert_;
    const std::size_t columns_;
    // Initialised from view_, so it must stay declared after it.
    RecordModel& model_ = *view_.recordModel();
    std::vector<std::string> converted_;
    // Kept apart from views_, because add may be reading views_ as its input while it fills this
    // one.
    std::vector<std::string_view> convertedViews_;
    std::vector<std::string_view> views_;
    std::vector<Record> batch_;
    int batchFirst_ = 0;
    std::size_t batchArenaStart_ = 0;
    bool warned_ = false;
    bool expected_ = false;
    bool failed_ = false;
    bool memoryShown_ = false;
};

} // namespace

ImportReader::ImportReader(CRowvexView& view, CProgressDlg& progress, const text::Encoding& from,
                           const text::Encoding& to)
    : view_(view), progress_(progress), from_(from), to_(to)
{
}

ImportReader::Outcome ImportReader::read(csv::LineReader& reader, const csv::ReadOptions& options)
{
    ImportSink sink(view_, progress_, from_, to_, options.columns);
    csv::ChunkedOptions chunked;
    chunked.threads = csv::readThreadsFor(options.inputBytes, threads_);
    chunked.chunkBytes = chunkBytes_ ? chunkBytes_ : csv::chunkBytesFor(options.inputBytes, chunked.threads);
    chunked.longField = MaxFieldBytes;
    chunked.kept = csv::ChunkedOptions::Kept::Nothing;
    if (csv::readsInChunks(reader, options, chunked)) {
        const std::uint64_t input = options.inputBytes;
        const int next =
            csv::readRecordsInChunks(reader, options, chunked, [&](csv::ChunkPart& part, int first, std::uint64_t) {
                return sink.takePart(part, first, input);
            });
        // The reader itself can run out of memory without the sink noticing; that must count as a
        // failure too, or a partial import would pass as complete.
        if (reader.outOfMemory() && !sink.failed())
            sink.outOfMemory(next);
    } else {
        csv::readRecords(reader, options, sink);
        // Appends whatever is still batched after the last run. Its result can be ignored because
        // a failure is remembered in the sink.
        sink.flush();
    }
    memoryShown_ = sink.memoryShown();
    return sink.failed() ? Outcome::OutOfMemory : Outcome::Read;
}
