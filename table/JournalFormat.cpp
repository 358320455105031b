/*
 * Turns the steps of a journal into checksummed frames and back. A journal is a start mark
 * followed by frames, each made of a four-byte length, a kind byte, a payload and an eight-byte
 * XXH3 checksum. The encode functions fill a FrameWriter and take the finished frame from it,
 * while decode checks each frame and hands its payload to a Reader. Payloads carry no field tags,
 * so every writer and its reading counterpart must agree on order and number form. Positions are
 * mostly stored as differences from the one before, which keeps ascending lists short.
 */
#include "table/JournalFormat.h"

#include "table/PlatformMemory.h"

#include <xxhash.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace journal {

namespace {

// The length counts the kind byte and the payload, but neither itself nor the checksum.
constexpr std::size_t LengthBytes = 4;
constexpr std::size_t ChecksumBytes = 8;
// No frame is larger (a guard against a damaged length).
constexpr std::size_t MaxFrame = std::size_t(1) << 34;

// Writes the low byte first whatever the machine's byte order, so a journal reads the same
// everywhere.
void putFixed(std::string& out, std::uint64_t v, std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i)
        out.push_back(char((v >> (8 * i)) & 0xFF));
}

// Does no bounds check: the caller makes sure that at + n lies within the input.
std::uint64_t getFixed(std::string_view in, std::size_t at, std::size_t n)
{
    std::uint64_t v = 0;
    for (std::size_t i = 0; i < n; ++i)
        v |= std::uint64_t(static_cast<unsigned char>(in[at + i])) << (8 * i);
    return v;
}

// Thrown while a payload is parsed and caught in decode, where it ends the reading.
struct BadFrame : std::runtime_error {
    BadFrame() : std::runtime_error("bad journal frame") {}
};

// Reads a frame's payload; throws BadFrame past its end.
class Reader {
public:
    explicit Reader(std::string_view in) : in_(in) {}
    std::uint64_t number()
    {
        std::uint64_t v = 0;
        // Seven bits a byte, low bits first, the high bit saying that another byte follows: AC 02
        // is 0x2C + (2 << 7) = 300. Ten bytes are the most a 64-bit number needs; if the tenth
        // still announces another, the frame is bad.
        for (int shift = 0; shift < 64; shift += 7) {
            if (at_ >= in_.size())
                throw BadFrame();
            const auto b = static_cast<unsigned char>(in_[at_++]);
            v |= std::uint64_t(b & 0x7F) << shift;
            if (!(b & 0x80))
                return v;
        }
        throw BadFrame();
    }
    std::int64_t signedNumber()
    {
        const std::uint64_t z = number();
        // Undoes the folding of the sign into the lowest bit: 0, 1, 2, 3 become 0, -1, 1, -2.
        return std::int64_t(z >> 1) ^ -std::int64_t(z & 1);
    }
    std::uint32_t small()
    {
        const std::uint64_t v = number();
        if (v > 0xFFFFFFFFu)
            throw BadFrame();
        return std::uint32_t(v);
    }
    // A count of items each at least `least` bytes long: never more than
    // the bytes left could hold.
    std::size_t count(std::size_t least = 1)
    {
        const std::uint64_t v = number();
        // Checked before callers resize by the count, so a damaged count cannot ask for memory far
        // beyond the input's size. The division rounds down and one is added, so a count slightly
        // too large may pass; reading its items then runs past the end and throws.
        if (v > (in_.size() - at_) / std::max<std::size_t>(least, 1) + 1)
            throw BadFrame();
        return std::size_t(v);
    }
    std::string bytes() { return std::string(view()); }
    // The view points into the input and lives only as long as that does; bytes() makes a copy.
    // Comparing n with the bytes left, rather than adding it to at_, avoids an overflow.
    std::string_view view()
    {
        const std::uint64_t n = number();
        if (n > in_.size() - at_)
            throw BadFrame();
        const std::string_view s = in_.substr(at_, std::size_t(n));
        at_ += std::size_t(n);
        return s;
    }
    char byte()
    {
        if (at_ >= in_.size())
            throw BadFrame();
        return in_[at_++];
    }
    bool atEnd() const { return at_ == in_.size(); }

private:
    std::string_view in_;
    std::size_t at_ = 0;
};

void readLayout(Reader& r, std::vector<std::uint32_t>& columns, std::vector<std::uint32_t>& widths)
{
    // An entry takes at least two bytes, one for the column and one for the width. All columns
    // come first, then all widths.
    const std::size_t n = r.count(2);
    columns.resize(n);
    widths.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        columns[i] = r.small();
        // The entries are indices into the same n columns, so a larger one cannot belong to this
        // layout.
        if (columns[i] >= n)
            throw BadFrame();
    }
    for (std::size_t i = 0; i < n; ++i)
        widths[i] = r.small();
}

// Reads the fields in exactly the order encodeHeader writes them; a change in one must be made in
// the other. The time before them is read by decode.
void readHeader(Reader& r, Header& h)
{
    h.path = r.bytes();
    h.title = r.bytes();
    h.size = r.number();
    h.modifiedNs = r.signedNumber();
    h.device = r.number();
    h.inode = r.number();
    h.checksum = r.number();
    h.encoding = r.bytes();
    h.data = r.byte();
    h.headerDelimiter = r.byte();
    h.quote = r.byte();
    h.startedMs = r.signedNumber();
    readLayout(r, h.columns, h.widths);
}

// Reads what putRecords and the encodeRecords functions write. Positions 5, 7 and 12 are stored as
// 5, 2, 5 and summed up again here.
void readRecords(Reader& r, Step& s)
{
    const std::size_t n = r.count(2);
    s.records.resize(n);
    std::uint32_t position = 0;
    for (std::size_t i = 0; i < n; ++i) {
        // This sum is 32 bits wide and wraps, unlike the one for Kind::Fields, which refuses a
        // position beyond 32 bits.
        position += r.small();
        s.records[i].position = position;
        const std::size_t fields = r.count();
        s.records[i].fields.resize(fields);
        for (std::size_t f = 0; f < fields; ++f)
            s.records[i].fields[f] = r.bytes();
    }
}

// The kind byte has already been taken off by decode. The time comes first for every kind, then
// the body of that kind, which must use up the payload exactly.
Step readStep(Kind kind, Reader& r)
{
    Step s;
    s.kind = kind;
    s.timeMs = r.signedNumber();
    switch (kind) {
    case Kind::Content: {
        const std::size_t t = r.count();
        s.texts.resize(t);
        for (std::size_t i = 0; i < t; ++i)
            s.texts[i] = r.bytes();
        readRecords(r, s);
        break;
    }
    case Kind::Fields: {
        // A run has at least three bytes: its base position, its column and the length of its
        // bytes.
        const std::size_t runs = r.count(3);
        for (std::size_t g = 0; g < runs; ++g) {
            std::uint64_t position = r.small();
            const std::uint64_t column = r.number(); // 0: every record names its own
            // A reader of its own confines the run to its stated length, so a bad entry cannot
            // read into the next run.
            Reader run(r.view());
            // Sums in 64 bits so that going past the 32-bit range is noticed instead of wrapping
            // to a low position.
            const auto next = [&] {
                position += run.small();
                if (position > 0xFFFFFFFFu)
                    throw BadFrame();
                return std::uint32_t(position);
            };
            while (!run.atEnd()) {
                const std::uint32_t at = next();
                // The column is stored plus one, because 0 marks a mixed run. Column 2 is
                // therefore stored as 3, and each entry is then just a difference and a value.
                if (column > 0) {
                    if (column > 0xFFFFFFFFu)
                        throw BadFrame();
                    s.fields.push_back(FieldChange{at, std::uint32_t(column - 1), run.bytes()});
                    continue;
                }
                // In a mixed run an entry is a difference, a count and that many pairs of column
                // and value. An entry without pairs changes nothing and is taken as damage.
                const std::size_t n = run.count(2);
                if (n == 0)
                    throw BadFrame();
                for (std::size_t f = 0; f < n; ++f) {
                    const std::uint32_t c = run.small();
                    s.fields.push_back(FieldChange{at, c, run.bytes()});
                }
            }
        }
        break;
    }
    case Kind::Inserted:
    case Kind::Pasted: readRecords(r, s); break;
    case Kind::Removed: {
        const std::size_t n = r.count();
        s.positions.resize(n);
        std::uint32_t position = 0;
        for (std::size_t i = 0; i < n; ++i) {
            position += r.small();
            s.positions[i] = position;
        }
        break;
    }
    case Kind::Swap:
        // A braced list is evaluated from left to right, so the two positions keep the order
        // encodeSwap wrote them in.
        s.positions = {r.small(), r.small()};
        break;
    case Kind::Column: {
        // Checked while still a plain number, before it becomes a ColumnOp.
        const auto op = r.number();
        if (op > std::uint64_t(ColumnOp::Rename))
            throw BadFrame();
        s.columnOp = ColumnOp(op);
        s.column = std::int32_t(r.signedNumber());
        s.title = r.bytes();
        break;
    }
    case Kind::Sort: {
        const std::size_t k = r.count();
        s.keys.resize(k);
        for (std::size_t i = 0; i < k; ++i)
            s.keys[i] = std::int16_t(r.signedNumber());
        // The order follows the keys. Each entry names one of the n records, so n itself or more
        // is refused.
        const std::size_t n = r.count();
        s.order.resize(n);
        for (std::size_t i = 0; i < n; ++i) {
            s.order[i] = r.small();
            if (s.order[i] >= n)
                throw BadFrame();
        }
        break;
    }
    case Kind::Filter: {
        const std::size_t t = r.count();
        s.texts.resize(t);
        for (std::size_t i = 0; i < t; ++i)
            s.texts[i] = r.bytes();
        break;
    }
    case Kind::Layout: readLayout(r, s.columns, s.widths); break;
    case Kind::Dialect:
        s.data = r.byte();
        s.headerDelimiter = r.byte();
        s.quote = r.byte();
        break;
    case Kind::Undo:
    case Kind::Redo: break;
    // Catches unknown kinds and also a second header frame, since a header is only read as the
    // first frame.
    default: throw BadFrame();
    }
    // Bytes left over mean that the payload does not have the layout of its kind, even though its
    // checksum matched.
    if (!r.atEnd())
        throw BadFrame();
    return s;
}

} // namespace

// Leaves four zero bytes for the length, which only take() knows, then writes the kind and the
// time that every frame starts with.
FrameWriter::FrameWriter(Kind kind, std::int64_t timeMs)
{
    payload_.assign(LengthBytes, '\0');
    payload_.push_back(char(kind));
    signedNumber(timeMs);
}

// The count is what is still to come, on top of what is already written. It is only an estimate:
// more may be appended than was reserved.
void FrameWriter::reserve(std::size_t bytes)
{
    payload_.reserve(payload_.size() + bytes);
    // A big frame is written once into fresh memory: huge pages fill it with
    // a few page faults.
    if (payload_.capacity() >= (std::size_t(4) << 20))
        platform::adviseHugePages(payload_.data() + payload_.size(), payload_.data() + payload_.capacity());
}

namespace {
// Wide enough for any length up to MaxFrame, which is 2^34.
constexpr std::size_t LengthSlot = 5; // seven bits a byte: up to 2^35
} // namespace

// Rewrites a filled slot in the shortest form and closes the gap: 85 80 80 80 00 becomes 05.
// Everything behind the slot moves forward, so offsets kept for later places are wrong afterwards.
void FrameWriter::shrinkLength(std::size_t at)
{
    std::uint64_t v = 0;
    for (std::size_t i = 0; i < LengthSlot; ++i)
        v |= std::uint64_t(static_cast<unsigned char>(payload_[at + i]) & 0x7F) << (7 * i);
    char canonical[LengthSlot];
    const std::size_t n = std::size_t(putNumber(canonical, v) - canonical);
    std::memcpy(payload_.data() + at, canonical, n);
    payload_.erase(at + n, LengthSlot - n);
}

// Makes the frame n bytes longer and returns where they start. The pointer holds only until the
// frame grows again, and the caller must report to used() where its writing ended.
char* FrameWriter::room(std::size_t n)
{
    const std::size_t at = payload_.size();
    // At least doubles the capacity, so that many small requests do not copy the frame each time.
    if (payload_.capacity() - at < n)
        payload_.reserve(std::max(payload_.capacity() * 2, at + n));
    payload_.resize(at + n);
    return payload_.data() + at;
}

// Returns an offset, not a pointer, because the frame may move in memory while the run behind the
// slot is written.
std::size_t FrameWriter::openLength()
{
    const std::size_t at = payload_.size();
    payload_.append(LengthSlot, '\0');
    return at;
}

// The length is what was appended after the slot, so this must be called before anything that does
// not belong to it is written.
void FrameWriter::closeLength(std::size_t at)
{
    putLength(at, payload_.size() - at - LengthSlot);
}

// Pads a number to the full slot: 3 becomes 83 80 80 80 00. Reader::number takes this form as
// well, since it stops at the first byte without the high bit.
void FrameWriter::putLength(std::size_t at, std::uint64_t v)
{
    // Every byte but the last says another follows, whatever the value.
    for (std::size_t i = 0; i < LengthSlot; ++i)
        payload_[at + i] = char(((v >> (7 * i)) & 0x7F) | (i + 1 < LengthSlot ? 0x80 : 0));
}

void FrameWriter::number(std::uint64_t v)
{
    while (v >= 0x80) {
        payload_.push_back(char((v & 0x7F) | 0x80));
        v >>= 7;
    }
    payload_.push_back(char(v));
}

void FrameWriter::signedNumber(std::int64_t v)
{
    // The shift by 63 gives all ones for a negative value, so small numbers of either sign stay
    // short: -1 is stored as 1, 1 as 2 and -2 as 3.
    number((std::uint64_t(v) << 1) ^ std::uint64_t(v >> 63));
}

void FrameWriter::bytes(std::string_view b)
{
    number(b.size());
    payload_.append(b);
}

// Finishes the frame and leaves the writer empty, without the place for a length, so a writer
// serves for one frame only.
std::string FrameWriter::take()
{
    const std::size_t body = payload_.size() - LengthBytes; // kind and payload
    for (std::size_t i = 0; i < LengthBytes; ++i)
        payload_[i] = char((body >> (8 * i)) & 0xFF);
    // Covers the kind and the payload but not the length. The body size was taken before, as the
    // checksum makes payload_ longer.
    putFixed(payload_, XXH3_64bits(payload_.data() + LengthBytes, body), ChecksumBytes);
    std::string out;
    out.swap(payload_);
    return out;
}

namespace {

void putLayout(FrameWriter& w, const std::vector<std::uint32_t>& order, const std::vector<std::uint32_t>& widths)
{
    w.reserve(order.size() * 4 + 8);
    w.number(order.size());
    for (std::uint32_t c : order)
        w.number(c);
    // The reader expects as many widths as columns: missing ones are written as 0 and surplus ones
    // are dropped.
    for (std::size_t c = 0; c < order.size(); ++c)
        w.number(c < widths.size() ? widths[c] : 0);
}

} // namespace

// decode compares these bytes as a whole, so a journal with another version byte is not read.
std::string fileStart()
{
    std::string s(Magic);
    s.push_back(char(Version));
    return s;
}

std::string encodeHeader(const Header& h)
{
    // Every frame has a time, and here it is 0 and dropped on reading; startedMs holds the
    // header's real time.
    FrameWriter w(Kind::Header, 0);
    w.bytes(h.path);
    w.bytes(h.title);
    w.number(h.size);
    w.signedNumber(h.modifiedNs);
    w.number(h.device);
    w.number(h.inode);
    w.number(h.checksum);
    w.bytes(h.encoding);
    w.byte(h.data);
    w.byte(h.headerDelimiter);
    w.byte(h.quote);
    w.signedNumber(h.startedMs);
    putLayout(w, h.columns, h.widths);
    return w.take();
}

namespace {

// One run of a single column's fields, positions ascending.
class ColumnRun {
public:
    // Gathers the run in a buffer of its own, because its length has to stand before its bytes.
    // Nothing reaches the frame until finish().
    ColumnRun(FrameWriter& w, std::size_t column) : w_(w), column_(column) {}
    void add(std::uint32_t position, std::string_view value)
    {
        // Positions must not go down within a run: the difference is unsigned, and readStep
        // refuses a sum beyond 32 bits.
        putNumber(bytes_, position - previous_);
        previous_ = position;
        putNumber(bytes_, value.size());
        bytes_.append(value);
    }
    void reserve(std::size_t n) { bytes_.reserve(n); }
    void finish()
    {
        // The base is 0, as the first difference already holds the whole first position. The
        // column goes in plus one, 0 being kept for mixed runs.
        w_.number(0);
        w_.number(column_ + 1);
        w_.bytes(bytes_);
    }

private:
    static void putNumber(std::string& out, std::uint64_t v)
    {
        while (v >= 0x80) {
            out.push_back(char((v & 0x7F) | 0x80));
            v >>= 7;
        }
        out.push_back(char(v));
    }
    FrameWriter& w_;
    std::size_t column_;
    std::uint32_t previous_ = 0;
    std::string bytes_;
};

} // namespace

std::string encodeFields(std::vector<FieldChange> changes, std::int64_t timeMs)
{
    // Puts the fields of a column side by side in ascending position, as ColumnRun needs them.
    std::sort(changes.begin(), changes.end(), [](const FieldChange& a, const FieldChange& b) {
        return a.column != b.column ? a.column < b.column : a.position < b.position;
    });
    std::size_t total = 0;
    std::size_t groups = 0;
    for (std::size_t i = 0; i < changes.size(); ++i) {
        total += changes[i].value.size() + 3;
        // Adds one wherever a column differs from the one before it; the number of runs has to be
        // written ahead of the runs.
        groups += i == 0 || changes[i].column != changes[i - 1].column;
    }
    FrameWriter w(Kind::Fields, timeMs);
    w.reserve(total + 16);
    w.number(groups);
    // The inner loop moves i on to the end of the group, so there is no step here.
    for (std::size_t i = 0; i < changes.size();) {
        std::size_t end = i;
        while (end < changes.size() && changes[end].column == changes[i].column)
            ++end;
        ColumnRun run(w, changes[i].column);
        for (; i < end; ++i)
            run.add(changes[i].position, changes[i].value);
        run.finish();
    }
    return w.take();
}

// The batch holds parallel lists, one entry per change. The values lie end to end in b.bytes,
// value i reaching from ends[i - 1], or 0 for the first, up to ends[i].
std::string encodeFields(const FieldBatch& b, std::int64_t timeMs)
{
    const std::size_t n = b.positions.size();
    // Grouped by column (counting, the columns are few), positions ascending
    // within each: already so for a step made in table order.
    std::uint32_t columns = 0;
    for (std::uint32_t c : b.columns)
        columns = std::max(columns, c + 1);
    // Counts each column one place further on, so that the sums below turn counts into starts.
    // Columns 1, 0, 1 give 0, 1, 2 and then 0, 1, 3: column 0 owns slot 0 of order, column 1 owns
    // slots 1 and 2.
    std::vector<std::size_t> start(std::size_t(columns) + 1, 0);
    for (std::uint32_t c : b.columns)
        ++start[std::size_t(c) + 1];
    for (std::size_t c = 0; c < columns; ++c)
        start[c + 1] += start[c];
    std::vector<std::uint32_t> order(n);
    {
        // A copy is moved along while filling, as start is still needed for the group limits
        // below.
        std::vector<std::size_t> next(start.begin(), start.end() - 1);
        for (std::size_t i = 0; i < n; ++i)
            order[next[b.columns[i]]++] = std::uint32_t(i);
    }
    std::size_t groups = 0;
    for (std::size_t c = 0; c < columns; ++c) {
        const auto first = order.begin() + std::ptrdiff_t(start[c]);
        const auto last = order.begin() + std::ptrdiff_t(start[c + 1]);
        groups += first != last;
        // The check takes one pass and usually spares a sort of input already in order. When
        // sorting is needed, entries with equal positions keep the order they were given in.
        if (!std::is_sorted(first, last, [&](std::uint32_t x, std::uint32_t y) { return b.positions[x] < b.positions[y]; }))
            std::stable_sort(first, last, [&](std::uint32_t x, std::uint32_t y) { return b.positions[x] < b.positions[y]; });
    }
    FrameWriter w(Kind::Fields, timeMs);
    w.reserve(b.bytes.size() + 3 * n + 16);
    w.number(groups);
    for (std::size_t c = 0; c < columns; ++c) {
        if (start[c] == start[c + 1])
            continue;
        ColumnRun run(w, c);
        std::size_t bytes = 0;
        for (std::size_t k = start[c]; k < start[c + 1]; ++k) {
            const std::uint32_t i = order[k];
            // Four bytes are allowed per value for its difference and its length; this only sizes
            // the buffer.
            bytes += b.ends[i] - (i == 0 ? 0 : b.ends[i - 1]) + 4;
        }
        run.reserve(bytes);
        for (std::size_t k = start[c]; k < start[c + 1]; ++k) {
            const std::uint32_t i = order[k];
            const std::size_t from = i == 0 ? 0 : b.ends[i - 1];
            run.add(b.positions[i], std::string_view(b.bytes).substr(from, b.ends[i] - from));
        }
        run.finish();
    }
    return w.take();
}

// Writes changes straight into the frame as visit hands them over, without gathering or sorting
// them. The bytes argument is an estimate, used for reserving and for deciding whether the frame
// is small.
std::string encodeFields(const std::function<void(const FieldChangeSink&)>& visit, std::size_t bytes,
                         std::int64_t timeMs)
{
    constexpr std::size_t SmallFrameSlots = 64;
    constexpr std::size_t SmallFrameBytes = 4096;
    // One walk: each run's length goes in when the run is over. The count of
    // runs comes first, so it is counted in a slot of its own too.
    FrameWriter w(Kind::Fields, timeMs);
    w.reserve(bytes + 64);
    // Holds the count's slot and those of the first runs. While runs is below SmallFrameSlots
    // every slot is in the list: 63 runs and the count make 64.
    std::vector<std::size_t> slots;
    const std::size_t count = w.openLength();
    slots.push_back(count);
    std::size_t runs = 0;
    std::size_t open = 0;
    std::uint32_t column = 0;
    std::uint32_t previous = 0;
    visit([&](std::uint32_t position, std::uint32_t c, std::string_view value) {
        // A new column or a lower position starts a new run. Positions 4, 9, 3 in one column
        // become a run with 4 and 5 and another with 3, since a difference cannot be negative.
        if (runs == 0 || c != column || position < previous) {
            if (runs > 0)
                w.closeLength(open);
            w.number(0);
            w.number(std::uint64_t(c) + 1);
            open = w.openLength();
            if (slots.size() < SmallFrameSlots)
                slots.push_back(open);
            column = c;
            previous = 0;
            ++runs;
        }
        w.number(position - previous);
        w.bytes(value);
        previous = position;
    });
    // A run is otherwise closed only by the next one, so the last is still open here. Without any
    // change there is none to close.
    if (runs > 0)
        w.closeLength(open);
    // All lengths must be in place before the slots are cut. A run's own bytes contain no slot, so
    // its length stays right after the cutting.
    w.putLength(count, runs);
    // A small frame (a typed edit) is not made bigger by the slots: they are
    // cut to size, last first, so the places before stay.
    if (runs < SmallFrameSlots && bytes < SmallFrameBytes)
        for (auto at = slots.rbegin(); at != slots.rend(); ++at)
            w.shrinkLength(*at);
    return w.take();
}

// Writes runs whose entries already have the mixed form: a difference, a count and pairs of column
// and value. Without positionOf the offset shifts each run through its base alone; with it the
// looked-up positions are used as they are and offset plays no part.
std::string encodeFieldRuns(const std::vector<FieldRun>& runs, std::uint32_t offset,
                            const std::vector<std::uint32_t>* positionOf, std::int64_t timeMs)
{
    std::size_t total = 16;
    std::size_t used = 0;
    for (const FieldRun& run : runs) {
        total += run.bytes.size() + 16;
        // Empty runs are left out below, so they must not be counted either.
        used += !run.bytes.empty();
    }
    FrameWriter w(Kind::Fields, timeMs);
    if (!positionOf) {
        // The gathered bytes are the frame's: copied as they stand.
        w.reserve(total);
        w.number(used);
        for (const FieldRun& run : runs) {
            if (run.bytes.empty())
                continue;
            w.number(std::uint64_t(offset) + run.base);
            w.number(0);
            w.bytes(run.bytes);
        }
        return w.take();
    }
    // Indices stand for positions looked up: the differences are made again,
    // and a position below the one before starts a run of its own.
    struct Out {
        std::uint32_t base;
        std::string bytes;
    };
    std::vector<Out> out;
    const auto put = [](std::string& s, std::uint64_t v) {
        while (v >= 0x80) {
            s.push_back(char((v & 0x7F) | 0x80));
            v >>= 7;
        }
        s.push_back(char(v));
    };
    // Reads without checking the end, so a run's bytes must consist of whole entries.
    const auto get = [](std::string_view in, std::size_t& at) {
        std::uint64_t v = 0;
        for (int shift = 0;; shift += 7) {
            const auto b = static_cast<unsigned char>(in[at++]);
            v |= std::uint64_t(b & 0x7F) << shift;
            if (!(b & 0x80))
                return v;
        }
    };
    std::uint32_t previous = 0;
    for (const FieldRun& run : runs) {
        const std::string_view in(run.bytes);
        std::size_t at = 0;
        std::uint64_t index = run.base;
        while (at < in.size()) {
            index += get(in, at);
            // The index is the run's base plus the differences so far, and positionOf must have an
            // entry for it.
            const std::uint32_t position = (*positionOf)[std::size_t(index)];
            // The new run takes the position as its base, so its first difference is 0. Positions
            // 8, 10, 4 give base 8 with 0 and 2, then base 4 with 0.
            if (out.empty() || position < previous) {
                out.push_back(Out{position, {}});
                previous = position;
            }
            put(out.back().bytes, position - previous);
            previous = position;
            // From the count onwards the entry does not depend on its position, so it is only
            // measured here and then copied as it stands.
            const std::size_t begin = at;
            const std::uint64_t n = get(in, at);
            for (std::uint64_t f = 0; f < n; ++f) {
                get(in, at);
                // The right side is evaluated first, so at already stands behind the length when
                // the value's size is added.
                at += std::size_t(get(in, at));
            }
            out.back().bytes.append(in.substr(begin, at - begin));
        }
    }
    w.reserve(total);
    w.number(out.size());
    for (const Out& o : out) {
        w.number(o.base);
        w.number(0);
        w.bytes(o.bytes);
    }
    return w.take();
}

std::string encodeRecords(Kind kind, const RecordBatch& b, std::int64_t timeMs)
{
    FrameWriter w(kind, timeMs);
    w.reserve(b.bytes.size() + 2 * b.ends.size() + 3 * b.positions.size() + 16);
    w.number(b.positions.size());
    std::uint32_t previous = 0;
    // Runs on through the fields of all records and is not reset for each, because b.ends lists
    // them in one sequence.
    std::size_t field = 0;
    for (std::size_t r = 0; r < b.positions.size(); ++r) {
        w.number(b.positions[r] - previous);
        previous = b.positions[r];
        w.number(b.fieldCounts[r]);
        for (std::uint32_t f = 0; f < b.fieldCounts[r]; ++f, ++field) {
            const std::size_t from = field == 0 ? 0 : b.ends[field - 1];
            w.bytes(std::string_view(b.bytes).substr(from, b.ends[field] - from));
        }
    }
    return w.take();
}

// Asks fieldsOf for one record at a time. The views it gives are copied into the frame before the
// next call, so they need not outlive it.
std::string encodeRecords(Kind kind, const std::vector<std::uint32_t>& positions, const FieldsOf& fieldsOf,
                          std::size_t bytes, std::int64_t timeMs)
{
    FrameWriter w(kind, timeMs);
    w.reserve(bytes + 3 * positions.size() + 16);
    w.number(positions.size());
    std::uint32_t previous = 0;
    std::vector<std::string_view> fields;
    for (std::size_t r = 0; r < positions.size(); ++r) {
        fields.clear();
        fieldsOf(r, fields);
        // An upper bound: a number takes at most ten bytes, so 20 cover the difference and the
        // field count, and 10 more cover each field's length. The writes below can then go without
        // checks.
        std::size_t most = 20;
        for (const std::string_view f : fields)
            most += f.size() + 10;
        char* p = w.room(most);
        p = FrameWriter::putNumber(p, positions[r] - previous);
        previous = positions[r];
        p = FrameWriter::putNumber(p, fields.size());
        for (const std::string_view f : fields) {
            p = FrameWriter::putNumber(p, f.size());
            // An empty view may have a null pointer, which memcpy must not be given even for zero
            // bytes.
            if (!f.empty())
                std::memcpy(p, f.data(), f.size());
            p += f.size();
        }
        // The room asked for is usually more than was filled; p marks where the record really
        // ends.
        w.used(p);
    }
    return w.take();
}

namespace {

// Writes the count, then for each record the difference in position, the number of fields and the
// fields, as readRecords expects.
void putRecords(FrameWriter& w, const std::vector<PlacedRecord>& records)
{
    w.number(records.size());
    std::uint32_t previous = 0;
    for (const PlacedRecord& r : records) {
        w.number(r.position - previous);
        previous = r.position;
        w.number(r.fields.size());
        for (const std::string& f : r.fields)
            w.bytes(f);
    }
}

} // namespace

std::string encodeRecords(Kind kind, const std::vector<PlacedRecord>& records, std::int64_t timeMs)
{
    FrameWriter w(kind, timeMs);
    putRecords(w, records);
    return w.take();
}

// The titles go before the records, the order in which readStep takes them for Kind::Content.
std::string encodeContent(const std::vector<std::string>& titles, const std::vector<PlacedRecord>& records,
                          std::int64_t timeMs)
{
    FrameWriter w(Kind::Content, timeMs);
    w.number(titles.size());
    for (const std::string& t : titles)
        w.bytes(t);
    putRecords(w, records);
    return w.take();
}

std::string encodeRemoved(const std::vector<std::uint32_t>& positions, std::int64_t timeMs)
{
    FrameWriter w(Kind::Removed, timeMs);
    w.reserve(positions.size() * 2 + 16);
    w.number(positions.size());
    std::uint32_t previous = 0;
    for (std::uint32_t p : positions) {
        // Positions 3, 4, 9 are stored as 3, 1, 5.
        w.number(p - previous);
        previous = p;
    }
    return w.take();
}

std::string encodeSwap(std::uint32_t a, std::uint32_t b, std::int64_t timeMs)
{
    FrameWriter w(Kind::Swap, timeMs);
    w.number(a);
    w.number(b);
    return w.take();
}

std::string encodeColumn(ColumnOp op, std::int32_t column, std::string_view title, std::int64_t timeMs)
{
    FrameWriter w(Kind::Column, timeMs);
    w.number(std::uint64_t(op));
    // Written as a signed number, so a negative column stays one byte long if it is small.
    w.signedNumber(column);
    w.bytes(title);
    return w.take();
}

std::string encodeSort(const std::vector<std::uint32_t>& order, const std::vector<std::int16_t>& keys,
                       std::int64_t timeMs)
{
    FrameWriter w(Kind::Sort, timeMs);
    w.reserve(order.size() * 3 + 16);
    w.number(keys.size());
    for (std::int16_t k : keys)
        w.signedNumber(k);
    // Each entry of order must be below its size, or readStep refuses the frame.
    w.number(order.size());
    for (std::uint32_t o : order)
        w.number(o);
    return w.take();
}

std::string encodeFilter(const std::vector<std::string>& texts, std::int64_t timeMs)
{
    FrameWriter w(Kind::Filter, timeMs);
    w.number(texts.size());
    for (const std::string& t : texts)
        w.bytes(t);
    return w.take();
}

// The frame has nothing but its kind and time. readStep accepts such a frame for Undo and Redo
// only.
std::string encodeMark(Kind undoOrRedo, std::int64_t timeMs)
{
    FrameWriter w(undoOrRedo, timeMs);
    return w.take();
}

// The same body as the layout at the end of the header frame, so both are read by readLayout.
std::string encodeLayout(const std::vector<std::uint32_t>& order, const std::vector<std::uint32_t>& widths,
                         std::int64_t timeMs)
{
    FrameWriter w(Kind::Layout, timeMs);
    putLayout(w, order, widths);
    return w.take();
}

std::string encodeDialect(char data, char headerDelimiter, char quote, std::int64_t timeMs)
{
    FrameWriter w(Kind::Dialect, timeMs);
    w.byte(data);
    w.byte(headerDelimiter);
    w.byte(quote);
    return w.take();
}

// Reads frames until the input ends or one does not hold up, and keeps all steps before that
// point. Damage is reported through the result's fields and not by an exception for a bad frame.
Decoded decode(std::string_view in)
{
    Decoded d;
    const std::string start = fileStart();
    if (in.substr(0, start.size()) != start) {
        // The mark is right but the byte after it is not Version. Input too short to have that
        // byte counts as merely damaged.
        d.otherVersion = in.size() >= start.size() && in.substr(0, Magic.size()) == Magic;
        d.damagedBytes = in.size();
        return d;
    }
    std::size_t at = start.size();
    bool first = true;
    while (at < in.size()) {
        // The smallest frame has 4 + 1 + 8 = 13 bytes. This also keeps the subtraction in the next
        // check from wrapping.
        if (in.size() - at < LengthBytes + 1 + ChecksumBytes)
            break;
        const std::uint64_t body = getFixed(in, at, LengthBytes);
        if (body == 0 || body > MaxFrame || body > in.size() - at - LengthBytes - ChecksumBytes)
            break;
        const std::string_view frame = in.substr(at + LengthBytes, std::size_t(body));
        // Compared before anything is parsed, so a frame that was cut short or changed ends the
        // reading here.
        if (getFixed(in, at + LengthBytes + std::size_t(body), ChecksumBytes) != XXH3_64bits(frame.data(), frame.size()))
            break;
        const auto kind = Kind(static_cast<unsigned char>(frame[0]));
        Reader r(frame.substr(1));
        try {
            // Without a good header nothing else is read. If this fails part way, d.header may be
            // partly filled, and validStart stays false.
            if (first) {
                if (kind != Kind::Header)
                    break;
                r.signedNumber(); // the time slot every frame has
                readHeader(r, d.header);
                if (!r.atEnd())
                    break;
                d.validStart = true;
                first = false;
            } else if (kind == Kind::Stopped) {
                d.stoppedMs = r.signedNumber();
                d.stopReason = StopReason(r.small() & 0xFF);
                d.stopped = true;
                // Nothing after it belongs to the journal.
                at = in.size();
                break;
            } else {
                // readStep throws before anything is added, so a bad frame leaves no half-read
                // step behind.
                d.steps.push_back(readStep(kind, r));
                d.steps.back().frameBytes = LengthBytes + std::size_t(body) + ChecksumBytes;
            }
        } catch (const BadFrame&) {
            break;
        }
        // Reached only after a good frame. On a break, at still marks the start of the frame that
        // failed, and the damaged bytes are counted from there.
        at += LengthBytes + std::size_t(body) + ChecksumBytes;
    }
    d.damagedBytes = d.validStart ? in.size() - at : in.size();
    return d;
}

// Builds by hand the same frame a FrameWriter would, but in the caller's buffer and without
// allocating. The buffer needs room for StoppedFrameBytes; the return value is the number of bytes
// used.
std::size_t encodeStopped(char* out, StopReason reason, std::int64_t timeMs) noexcept
{
    std::size_t at = LengthBytes;
    out[at++] = char(Kind::Stopped);
    // The time with its sign folded in comes first, then the reason, as decode reads them.
    for (std::uint64_t v : {(std::uint64_t(timeMs) << 1) ^ std::uint64_t(timeMs >> 63), std::uint64_t(reason)}) {
        while (v >= 0x80) {
            out[at++] = char((v & 0x7F) | 0x80);
            v >>= 7;
        }
        out[at++] = char(v);
    }
    const std::size_t body = at - LengthBytes;
    for (std::size_t i = 0; i < LengthBytes; ++i)
        out[i] = char((body >> (8 * i)) & 0xFF);
    const std::uint64_t sum = XXH3_64bits(out + LengthBytes, body);
    for (std::size_t i = 0; i < ChecksumBytes; ++i)
        out[at++] = char((sum >> (8 * i)) & 0xFF);
    return at;
}

// The longest case is 4 + 1 + 10 + 2 + 8 = 25 bytes: up to ten for the time and two for a reason
// of at most 255.
static_assert(LengthBytes + 1 + 10 + 2 + ChecksumBytes <= StoppedFrameBytes);

// Counts the changes among the first steps of the journal. Content is left out, as is a sort
// without an order, while an undo or redo counts as a change of its own.
std::size_t userChanges(const Decoded& journal, std::size_t steps)
{
    std::size_t n = 0;
    std::vector<std::uint32_t> order = journal.header.columns;
    for (std::size_t i = 0; i < steps && i < journal.steps.size(); ++i) {
        const Step& s = journal.steps[i];
        switch (s.kind) {
        case Kind::Content: break;
        case Kind::Layout:
            // Counts only a new order of the same number of columns: a change of widths alone, or
            // a layout of another size, adds nothing. The order is remembered either way for the
            // next comparison.
            n += !order.empty() && s.columns.size() == order.size() && s.columns != order;
            order = s.columns;
            break;
        case Kind::Sort: n += !s.order.empty(); break;
        default: ++n; break;
        }
    }
    return n;
}

std::uint64_t checksum(std::string_view bytes)
{
    return XXH3_64bits(bytes.data(), bytes.size());
}

// The state belongs to this object and is freed by the destructor. It has to be reset before the
// first bytes are added.
Checksum::Checksum() : state_(XXH3_createState())
{
    if (!state_)
        throw std::bad_alloc();
    XXH3_64bits_reset(static_cast<XXH3_state_t*>(state_));
}

Checksum::~Checksum()
{
    XXH3_freeState(static_cast<XXH3_state_t*>(state_));
}

// How the bytes are split over calls makes no difference: the value equals checksum() of all of
// them joined.
void Checksum::add(std::string_view bytes)
{
    XXH3_64bits_update(static_cast<XXH3_state_t*>(state_), bytes.data(), bytes.size());
}

// Leaves the state as it is, so more bytes may be added afterwards.
std::uint64_t Checksum::value() const
{
    return XXH3_64bits_digest(static_cast<const XXH3_state_t*>(state_));
}

} // namespace journal
