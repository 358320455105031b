#include "sort/SortKey.h"

#include "sort/Compare.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <exception>
#include <limits>
#include <new>
#include <stdexcept>
#include <string_view>
#include <thread>
#include <type_traits>
#include <utility>

// sortedOrder turns every key field, once per sort, into a compact key whose
// order answers, pair by pair, exactly what compareFieldValues answers for
// the two texts: the rank of a text, the bits of a number, the integers of a
// date or time. Where those keys form a consistent order, the stable order
// is unique, so any stable sort reaches it: the keys are packed into as few
// unsigned integers as they fit and the rows radix sorted on them, least
// significant first (a radix pass keeps the order of equal keys, hence ties
// stay in row order).
//
// The numeric comparison alone can fail to be a consistent order: a value
// that reads as zero compares as text (" 7" < "!" < "7" as text, yet " 7" =
// "7" as numbers). Where the zeros of a column sit consistently among its
// numbers (the usual case: empty fields, a real 0), they get a place in the
// integer key; otherwise the rows go through std::stable_sort on compact keys,
// which makes the same comparisons in the same sequence as a stable sort of
// indices with compareRecords and so gives the same permutation (a merge sort
// also stays safe with such an order, where std::sort would not).

namespace {

unsigned threadSetting = 0; // 0: the machine's count

unsigned threadsFor(std::size_t n)
{
    // Below this a thread costs more than it saves.
    constexpr std::size_t perThread = 1 << 15;
    const unsigned want = sortThreads();
    const std::size_t most = n / perThread;
    return unsigned(std::max<std::size_t>(1, std::min<std::size_t>(want, most)));
}

// Runs work(t) for every t below `threads`, t = 0 on the calling thread. A
// thread that cannot be started leaves its share, and those after it, to the
// calling thread. Should a share throw (out of memory), every thread is
// joined first and the first exception is then thrown on the caller.
template <typename Work>
void onThreads(unsigned threads, const Work& work)
{
    if (threads <= 1) {
        work(0u);
        return;
    }
    std::exception_ptr failure;
    std::atomic_flag failed = ATOMIC_FLAG_INIT;
    const auto share = [&](unsigned t) {
        try {
            work(t);
        } catch (...) {
            if (!failed.test_and_set())
                failure = std::current_exception();
        }
    };
    std::vector<std::thread> pool;
    unsigned started = 1;
    try {
        pool.reserve(threads - 1);
        for (; started < threads; ++started)
            pool.emplace_back([&share, started] { share(started); });
    } catch (const std::exception&) {
    }
    share(0u);
    for (unsigned t = started; t < threads; ++t)
        share(t);
    for (std::thread& th : pool)
        th.join();
    if (failure)
        std::rethrow_exception(failure);
}

// Uninitialised storage for the large per-row arrays of one sort. Every
// element is written before it is read; zeroing them first, as a vector
// does, would cost a pass over memory on one thread before the threads
// start.
template <typename T>
class Scratch {
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);

public:
    Scratch() = default;
    explicit Scratch(std::size_t n)
        : data_(n ? static_cast<T*>(::operator new(n * sizeof(T))) : nullptr)
        , size_(n)
    {
    }
    Scratch(Scratch&& o) noexcept { swap(o); }
    Scratch& operator=(Scratch&& o) noexcept
    {
        Scratch(std::move(o)).swap(*this);
        return *this;
    }
    ~Scratch() { ::operator delete(data_); }
    void swap(Scratch& o) noexcept
    {
        std::swap(data_, o.data_);
        std::swap(size_, o.size_);
    }
    T* data() noexcept { return data_; }
    const T* data() const noexcept { return data_; }
    std::size_t size() const noexcept { return size_; }
    T& operator[](std::size_t i) noexcept { return data_[i]; }
    const T& operator[](std::size_t i) const noexcept { return data_[i]; }
    T* begin() noexcept { return data_; }
    T* end() noexcept { return data_ + size_; }
    const T* begin() const noexcept { return data_; }
    const T* end() const noexcept { return data_ + size_; }

private:
    T* data_ = nullptr;
    std::size_t size_ = 0;
};

// The t-th of `parts` nearly equal slices of [0, n) (n below 2^32, so the
// product cannot overflow).
std::size_t sliceBegin(std::size_t n, unsigned t, unsigned parts)
{
    return n * t / parts;
}

template <typename Fill>
void forRows(std::size_t n, unsigned threads, const Fill& fill)
{
    onThreads(threads, [&](unsigned t) {
        const std::size_t e = sliceBegin(n, t + 1, threads);
        for (std::size_t i = sliceBegin(n, t, threads); i < e; ++i)
            fill(i);
    });
}

std::string_view fieldOf(const Record& r, short column) noexcept
{
    return column < 0 ? std::string_view() : r.field(static_cast<std::size_t>(column));
}

// How a key's compact form is built and compared.
enum class Kind : unsigned char {
    Text,   // dense rank of the text among all the key's texts
    Number, // order-preserving bits of the float; zeros compare as text
    Packed, // dates and times: integers in comparison order, all of the value
};

Kind kindOf(int type) noexcept
{
    switch (type) {
    case Numeric:
        return Kind::Number;
    case DateDMY:
    case DateMDY:
    case DateMY:
    case TimeHMS:
        return Kind::Packed;
    default:
        return Kind::Text;
    }
}

// ---- Text ranks ------------------------------------------------------------
// The text comparisons are consistent orders, so each text can be replaced by
// its rank among all texts of the key (equal texts, equal ranks) without
// changing any comparison. The ranks come from a most-significant-first radix
// sort on 15-byte chunks: each round reads the next chunk of every text still
// tied with another, in row order (so memory is walked forwards), instead of
// every comparison chasing two texts.

constexpr std::size_t chunkBytes = 15;

// Fifteen text bytes from `offset` (zero padded) and, in the last byte, how
// many of them are real. Where one text ends and the other goes on, the
// shorter compares lower even against a real zero byte, as the byte
// comparison wants.
struct Chunk {
    std::uint64_t hi = 0, lo = 0;
    bool operator==(const Chunk&) const = default;
    bool operator<(const Chunk& o) const noexcept { return hi != o.hi ? hi < o.hi : lo < o.lo; }
    bool full() const noexcept { return (lo & 0xFF) == chunkBytes; }
};

// Up to seven bytes as the high bytes of a big-endian word.
inline std::uint64_t leadingBytes(const unsigned char* p, std::size_t k) noexcept
{
    std::uint64_t v = 0;
    for (std::size_t i = 0; i < k; ++i)
        v = (v << 8) | p[i];
    return k ? v << (8 * (8 - k)) : 0;
}

inline std::uint64_t bigEndianWord(const unsigned char* p) noexcept
{
    std::uint64_t v;
    std::memcpy(&v, p, sizeof v);
    return __builtin_bswap64(v);
}

// ASCII upper-case letters to lower case in all eight bytes at once.
inline std::uint64_t foldWord(std::uint64_t x) noexcept
{
    constexpr std::uint64_t ones = 0x0101010101010101u;
    const std::uint64_t low7 = x & (ones * 0x7F);
    const std::uint64_t atLeastA = low7 + ones * (0x80 - 'A');
    const std::uint64_t pastZ = low7 + ones * (0x80 - 'Z' - 1);
    const std::uint64_t upper = atLeastA & ~pastZ & ~x & (ones * 0x80);
    return x | (upper >> 2);
}

template <bool Fold>
Chunk chunkAt(std::string_view text, std::size_t offset, const CaseFold& fold) noexcept
{
    const std::size_t available = text.size() > offset ? text.size() - offset : 0;
    const std::size_t real = std::min(available, chunkBytes);
    const auto* p = reinterpret_cast<const unsigned char*>(text.data()) + offset;
    const auto load = [real](const unsigned char* q) {
        Chunk c;
        if (real >= 8) {
            c.hi = bigEndianWord(q);
            c.lo = leadingBytes(q + 8, real - 8);
        } else {
            c.hi = leadingBytes(q, real);
        }
        return c;
    };
    Chunk c = load(p);
    if constexpr (Fold) {
        constexpr std::uint64_t high = 0x8080808080808080u;
        if (((c.hi | c.lo) & high) == 0) {
            // ASCII only: every encoding folds it so.
            c.hi = foldWord(c.hi);
            c.lo = foldWord(c.lo);
        } else {
            unsigned char folded[chunkBytes + 1];
            fold.fold(text, offset, real, folded);
            c = load(folded);
        }
    }
    // The count (at most 15) is no letter, so it may go in after folding too.
    c.lo |= real;
    return c;
}

struct Slot {
    Chunk chunk;
    std::uint32_t row;
    std::uint32_t startsClass; // 1 where a new class of equal texts begins
};

// Byte `pos` (0 = most significant) of a chunk in its comparison order.
inline unsigned byteOf(const Chunk& c, unsigned pos) noexcept
{
    const std::uint64_t w = pos < 8 ? c.hi : c.lo;
    return unsigned(w >> (56 - 8 * (pos & 7))) & 0xFF;
}

// Stable sort of slots by chunk where all agree on the bytes before `pos`;
// `spare` holds as many slots. Equal chunks keep their order.
void msdSort(Slot* a, Slot* spare, std::size_t n, unsigned pos)
{
    constexpr std::size_t small = 48;
    for (;;) {
        if (n <= small) {
            for (std::size_t i = 1; i < n; ++i) {
                const Slot x = a[i];
                std::size_t j = i;
                for (; j > 0 && x.chunk < a[j - 1].chunk; --j)
                    a[j] = a[j - 1];
                a[j] = x;
            }
            return;
        }
        // A run of one text (common with few distinct values) ends here; the
        // scan stops at the first difference otherwise.
        std::size_t same = 1;
        while (same < n && a[same].chunk == a[0].chunk)
            ++same;
        if (same == n)
            return;
        // Not all equal, so some byte from `pos` on differs: pos stays below 16.
        std::size_t count[256] = {};
        for (std::size_t i = 0; i < n; ++i)
            ++count[byteOf(a[i].chunk, pos)];
        if (count[byteOf(a[0].chunk, pos)] == n) {
            ++pos;
            continue;
        }
        std::size_t next[256];
        std::size_t sum = 0;
        for (unsigned k = 0; k < 256; ++k) {
            next[k] = sum;
            sum += count[k];
        }
        for (std::size_t i = 0; i < n; ++i)
            spare[next[byteOf(a[i].chunk, pos)]++] = a[i];
        std::memcpy(static_cast<void*>(a), spare, n * sizeof(Slot));
        std::size_t begin = 0;
        for (unsigned k = 0; k < 256; ++k) {
            if (count[k] > 1)
                msdSort(a + begin, spare + begin, count[k], pos + 1);
            begin += count[k];
        }
        return;
    }
}

struct Group {
    std::size_t begin, end;
};

// Marks where classes of equal chunks begin in the sorted slots [begin, end)
// and adds the runs of equal full chunks, which need the next round, to
// `runs`.
void markClasses(Slot* slots, std::size_t begin, std::size_t end, std::vector<Group>& runs)
{
    slots[begin].startsClass = 1; // a group always begins a class
    std::size_t run = begin;
    for (std::size_t i = begin + 1; i <= end; ++i) {
        if (i < end) {
            slots[i].startsClass = !(slots[i].chunk == slots[run].chunk);
            if (!slots[i].startsClass)
                continue;
        }
        if (i - run > 1 && slots[run].chunk.full())
            runs.push_back({run, i});
        run = i;
    }
}

// Stable sort of all slots by chunk with the classes marked: one pass on the
// first two bytes (its counts and moves split among the threads by row, so
// equal keys keep their order), then the buckets sorted and marked on their
// own, shared out to the threads. Returns the runs for the next round.
std::vector<Group> sortSlots(Scratch<Slot>& slots, Scratch<Slot>& spare, unsigned threads)
{
    const std::size_t n = slots.size();
    std::vector<Group> runs;
    constexpr std::size_t buckets = 1 << 16;
    if (n < buckets) {
        msdSort(slots.data(), spare.data(), n, 0);
        if (n > 0)
            markClasses(slots.data(), 0, n, runs);
        return runs;
    }
    const auto bucketOf = [](const Slot& s) { return std::size_t(s.chunk.hi >> 48); };
    std::vector<std::uint32_t> place(std::size_t(threads) * buckets);
    onThreads(threads, [&](unsigned t) {
        std::uint32_t* count = place.data() + std::size_t(t) * buckets;
        const std::size_t e = sliceBegin(n, t + 1, threads);
        for (std::size_t i = sliceBegin(n, t, threads); i < e; ++i)
            ++count[bucketOf(slots[i])];
    });
    std::vector<std::uint32_t> bucketBegin(buckets + 1);
    std::uint32_t sum = 0;
    for (std::size_t k = 0; k < buckets; ++k) {
        bucketBegin[k] = sum;
        for (unsigned t = 0; t < threads; ++t) {
            std::uint32_t& c = place[std::size_t(t) * buckets + k];
            const std::uint32_t here = c;
            c = sum;
            sum += here;
        }
    }
    bucketBegin[buckets] = sum;
    onThreads(threads, [&](unsigned t) {
        std::uint32_t* next = place.data() + std::size_t(t) * buckets;
        const std::size_t e = sliceBegin(n, t + 1, threads);
        for (std::size_t i = sliceBegin(n, t, threads); i < e; ++i)
            spare[next[bucketOf(slots[i])]++] = slots[i];
    });
    place = {};
    std::vector<std::vector<Group>> found(threads);
    std::atomic<std::size_t> claimed{0};
    onThreads(threads, [&](unsigned t) {
        constexpr std::size_t batch = 256;
        for (;;) {
            const std::size_t first = claimed.fetch_add(batch, std::memory_order_relaxed);
            if (first >= buckets)
                return;
            for (std::size_t k = first; k < first + batch; ++k) {
                const std::size_t b = bucketBegin[k], e = bucketBegin[k + 1];
                if (e == b)
                    continue;
                msdSort(spare.data() + b, slots.data() + b, e - b, 2);
                markClasses(spare.data(), b, e, found[t]);
            }
        }
    });
    slots.swap(spare);
    for (const std::vector<Group>& f : found)
        runs.insert(runs.end(), f.begin(), f.end());
    return runs;
}

// The slots of all texts in text order, equal texts by row, with the
// classes of equal texts marked.
template <bool Fold, typename RecordAt>
Scratch<Slot> sortTexts(std::size_t n, const RecordAt& recordAt, short column, const CaseFold& fold, unsigned threads)
{
    // Later rounds read the few texts still tied again from their records
    // rather than keeping a view of every text through the sort.
    const auto textOf = [&](std::size_t row) { return fieldOf(recordAt(row), column); };
    Scratch<Slot> slots(n);
    Scratch<Slot> spare(n);
    forRows(n, threads, [&](std::size_t i) {
        slots[i] = Slot{chunkAt<Fold>(textOf(i), 0, fold), static_cast<std::uint32_t>(i), 0};
    });
    std::vector<Group> current, next = sortSlots(slots, spare, threads);

    std::vector<Chunk> chunkOfRow;
    std::vector<unsigned char> wanted;
    for (std::size_t offset = chunkBytes; !next.empty(); offset += chunkBytes) {
        current.swap(next);
        next.clear();
        std::size_t tied = 0;
        for (const Group& g : current)
            tied += g.end - g.begin;
        if (tied * 8 >= n) {
            // Many rows: read the texts in row order, then hand the chunks out.
            chunkOfRow.resize(n);
            wanted.assign(n, 0);
            for (const Group& g : current)
                for (std::size_t i = g.begin; i < g.end; ++i)
                    wanted[slots[i].row] = 1;
            forRows(n, threads, [&](std::size_t row) {
                if (wanted[row])
                    chunkOfRow[row] = chunkAt<Fold>(textOf(row), offset, fold);
            });
            for (const Group& g : current)
                for (std::size_t i = g.begin; i < g.end; ++i)
                    slots[i].chunk = chunkOfRow[slots[i].row];
        } else {
            for (const Group& g : current)
                for (std::size_t i = g.begin; i < g.end; ++i)
                    slots[i].chunk = chunkAt<Fold>(textOf(slots[i].row), offset, fold);
        }
        // Each group is one class so far, its rows in order; the stable
        // sort keeps equal texts so.
        for (const Group& g : current) {
            bool allEqual = true;
            for (std::size_t i = g.begin + 1; i < g.end && allEqual; ++i)
                allEqual = slots[i].chunk == slots[g.begin].chunk;
            if (!allEqual) {
                msdSort(slots.data() + g.begin, spare.data(), g.end - g.begin, 0);
                markClasses(slots.data(), g.begin, g.end, next);
            } else if (slots[g.begin].chunk.full()) {
                next.push_back(g); // a long shared run: read on
            }
        }
    }
    return slots;
}

// Rank by row (1 for the lowest class) from the sorted, marked slots.
Scratch<std::uint32_t> ranksOfSlots(const Scratch<Slot>& slots, unsigned threads)
{
    const std::size_t n = slots.size();
    Scratch<std::uint32_t> rank(n);
    std::vector<std::uint32_t> before(threads + 1, 0);
    onThreads(threads, [&](unsigned t) {
        std::uint32_t classes = 0;
        const std::size_t e = sliceBegin(n, t + 1, threads);
        for (std::size_t i = sliceBegin(n, t, threads); i < e; ++i)
            classes += slots[i].startsClass;
        before[t + 1] = classes;
    });
    for (unsigned t = 0; t < threads; ++t)
        before[t + 1] += before[t];
    onThreads(threads, [&](unsigned t) {
        std::uint32_t r = before[t];
        const std::size_t e = sliceBegin(n, t + 1, threads);
        for (std::size_t i = sliceBegin(n, t, threads); i < e; ++i) {
            r += slots[i].startsClass;
            rank[slots[i].row] = r;
        }
    });
    return rank;
}

// The stable order of one text key from its sorted, marked slots; reversed:
// the classes from the last, each in row order.
std::vector<std::uint32_t> orderOfSlots(const Scratch<Slot>& slots, bool reversed, unsigned threads)
{
    const std::size_t n = slots.size();
    std::vector<std::uint32_t> order(n);
    if (!reversed) {
        forRows(n, threads, [&](std::size_t i) { order[i] = slots[i].row; });
        return order;
    }
    std::size_t out = 0;
    for (std::size_t end = n; end > 0;) {
        std::size_t begin = end - 1;
        while (!slots[begin].startsClass)
            --begin;
        for (std::size_t i = begin; i < end; ++i)
            order[out++] = slots[i].row;
        end = begin;
    }
    return order;
}

template <typename RecordAt>
Scratch<Slot> sortTexts(std::size_t n, const RecordAt& recordAt, short column, int type, const CaseFold& fold,
                        unsigned threads)
{
    return type == CaseSensitive ? sortTexts<false>(n, recordAt, column, fold, threads)
                                 : sortTexts<true>(n, recordAt, column, fold, threads);
}

template <typename RecordAt>
Scratch<std::uint32_t> ranksOf(std::size_t n, const RecordAt& recordAt, short column, int type, const CaseFold& fold,
                               unsigned threads)
{
    return ranksOfSlots(sortTexts(n, recordAt, column, type, fold, threads), threads);
}

template <typename RecordAt>
std::vector<std::string_view> keyTexts(std::size_t count, const RecordAt& recordAt, short column, unsigned threads)
{
    std::vector<std::string_view> text(count);
    forRows(count, threads, [&](std::size_t i) { text[i] = fieldOf(recordAt(i), column); });
    return text;
}

// ---- Integer keys and the radix sort ---------------------------------------
// Each key becomes one or more fields, an unsigned integer per row, most
// significant first; comparing the fields in turn answers what the key's
// comparison answers.

std::uint32_t numberBits(float v) noexcept
{
    // No NaN comes out of the conversion, and zeros are kept apart by the
    // caller, so unsigned order of these bits is the float order and equal
    // floats have equal bits. A non-zero float never maps to 0.
    std::uint32_t bits;
    static_assert(sizeof bits == sizeof v);
    std::memcpy(&bits, &v, sizeof bits);
    return (bits & 0x80000000u) ? ~bits : (bits | 0x80000000u);
}

std::uint32_t biased(int v) noexcept
{
    return static_cast<std::uint32_t>(v) ^ 0x80000000u;
}

struct Field {
    Scratch<std::uint32_t> value;
    std::uint32_t low = 0, high = 0; // range of the values

    void measure()
    {
        if (value.size() == 0)
            return;
        const auto [lo, hi] = std::minmax_element(value.begin(), value.end());
        low = *lo;
        high = *hi;
    }
};

template <typename RecordAt>
void packedFields(std::vector<Field>& out, std::size_t count, const RecordAt& recordAt, short column, int type,
                  unsigned threads)
{
    Field f[3];
    for (Field& x : f)
        x.value = Scratch<std::uint32_t>(count);
    const DateOrder order = type == DateDMY ? DateOrder::DMY : type == DateMDY ? DateOrder::MDY : DateOrder::MY;
    forRows(count, threads, [&](std::size_t i) {
        const std::string_view text = fieldOf(recordAt(i), column);
        if (type == TimeHMS) {
            // Each part has at most four digits.
            const TimeFields t = parseTimeFields(text);
            f[0].value[i] = std::uint32_t(t.hours);
            f[1].value[i] = std::uint32_t(t.minutes);
            f[2].value[i] = std::uint32_t(t.seconds);
        } else {
            const DateFields s = dateSortFields(parseDateFields(text), order);
            f[0].value[i] = biased(s.first);
            f[1].value[i] = biased(s.second);
            f[2].value[i] = biased(s.third);
        }
    });
    for (Field& x : f) {
        x.measure();
        out.push_back(std::move(x));
    }
}

// The first byte of a text as the general comparison sees it (folded),
// 1-256; 0 for the empty text.
unsigned firstByte(std::string_view t, const CaseFold& fold) noexcept
{
    if (t.empty())
        return 0;
    unsigned char c = static_cast<unsigned char>(t[0]);
    if (c < 0x80)
        return 1u + fold.byte(c);
    fold.fold(t, 0, 1, &c);
    return 1u + c;
}

// A number key as fields: the float's bits, then for the zeros (their pairs
// compare as text) their rank as text. A zero's bits are those of the
// greatest number below it as text, so it follows that number and its
// equals. That is the comparison's own answer for every pair only when no
// number below a zero as text is equal to or greater than one above it; if
// that fails for some zero, the order is not consistent and false comes back.
template <typename RecordAt>
bool numberFields(std::vector<Field>& out, std::size_t n, const RecordAt& recordAt, short column, const CaseFold& fold,
                  unsigned threads)
{
    const auto textOf = [&](std::size_t i) { return fieldOf(recordAt(i), column); };
    Field bits;
    bits.value = Scratch<std::uint32_t>(n);
    // Kept so that the zeros' places below rarely need the texts again.
    Scratch<std::uint16_t> first(n);
    forRows(n, threads, [&](std::size_t i) {
        const std::string_view t = textOf(i);
        const float v = numericKey(t);
        bits.value[i] = v == 0 ? 0 : numberBits(v);
        first[i] = static_cast<std::uint16_t>(firstByte(t, fold));
    });
    std::vector<std::uint32_t> zeros;
    for (std::size_t i = 0; i < n; ++i)
        if (bits.value[i] == 0)
            zeros.push_back(static_cast<std::uint32_t>(i));
    if (zeros.empty()) {
        bits.measure();
        out.push_back(std::move(bits));
        return true;
    }

    // The zeros' classes of equal text, in text order.
    std::vector<std::string_view> zeroText(zeros.size());
    for (std::size_t z = 0; z < zeros.size(); ++z)
        zeroText[z] = textOf(zeros[z]);
    std::vector<std::uint32_t> byText(zeros.size());
    for (std::size_t z = 0; z < zeros.size(); ++z)
        byText[z] = static_cast<std::uint32_t>(z);
    std::sort(byText.begin(), byText.end(),
              [&](std::uint32_t a, std::uint32_t b) { return compareGeneral(zeroText[a], zeroText[b], fold) < 0; });
    std::vector<std::string_view> classText;
    std::vector<std::uint32_t> zeroClass(zeros.size());
    for (const std::uint32_t z : byText) {
        const std::string_view t = zeroText[z];
        if (classText.empty() || compareGeneral(classText.back(), t, fold) != 0)
            classText.push_back(t);
        zeroClass[z] = static_cast<std::uint32_t>(classText.size() - 1);
    }

    // Numbers by the gap between zero classes their text falls into: gap j
    // lies after class j - 1 and before class j. The first byte mostly
    // decides, so a number's text is read again only where a class shares
    // its first byte.
    std::vector<std::uint32_t> fromByte(258);
    for (unsigned b = 0, c = 0; b < 258; ++b) {
        while (c < classText.size() && firstByte(classText[c], fold) < b)
            ++c;
        fromByte[b] = c;
    }
    const std::size_t gaps = classText.size() + 1;
    std::vector<std::uint32_t> gapMax(std::size_t(threads) * gaps, 0);
    std::vector<std::uint32_t> gapMin(std::size_t(threads) * gaps, std::numeric_limits<std::uint32_t>::max());
    std::atomic<bool> textTie{false};
    onThreads(threads, [&](unsigned t) {
        std::uint32_t* most = gapMax.data() + std::size_t(t) * gaps;
        std::uint32_t* least = gapMin.data() + std::size_t(t) * gaps;
        const std::size_t e = sliceBegin(n, t + 1, threads);
        for (std::size_t i = sliceBegin(n, t, threads); i < e; ++i) {
            const std::uint32_t b = bits.value[i];
            if (b == 0)
                continue;
            std::size_t j = fromByte[first[i]];
            const std::size_t end = fromByte[first[i] + 1u];
            if (j < end) {
                const std::string_view text = textOf(i);
                j = std::size_t(std::lower_bound(classText.begin() + std::ptrdiff_t(j),
                                                 classText.begin() + std::ptrdiff_t(end), text,
                                                 [&fold](std::string_view a, std::string_view b) {
                                                     return compareGeneral(a, b, fold) < 0;
                                                 })
                                - classText.begin());
                // Texts equal when folded read as the same number, so a
                // number never ties with a zero as text; should one, keep to
                // the plain comparison.
                if (j < end && compareGeneral(classText[j], text, fold) == 0)
                    textTie = true;
            }
            most[j] = std::max(most[j], b);
            least[j] = std::min(least[j], b);
        }
    });
    if (textTie)
        return false;
    for (unsigned t = 1; t < threads; ++t)
        for (std::size_t j = 0; j < gaps; ++j) {
            gapMax[j] = std::max(gapMax[j], gapMax[std::size_t(t) * gaps + j]);
            gapMin[j] = std::min(gapMin[j], gapMin[std::size_t(t) * gaps + j]);
        }
    std::vector<std::uint32_t> aboveMin(gaps + 1, std::numeric_limits<std::uint32_t>::max());
    for (std::size_t j = gaps; j-- > 0;)
        aboveMin[j] = std::min(aboveMin[j + 1], gapMin[j]);
    std::vector<std::uint32_t> place(classText.size());
    std::uint32_t belowMax = 0; // no number: before every one
    for (std::size_t c = 0; c < classText.size(); ++c) {
        belowMax = std::max(belowMax, gapMax[c]);
        if (belowMax >= aboveMin[c + 1])
            return false;
        place[c] = belowMax;
    }

    // The zeros' field: 0 for a number, 1 + the class for a zero.
    Field zero;
    zero.value = Scratch<std::uint32_t>(n);
    std::fill(zero.value.begin(), zero.value.end(), 0u);
    for (std::size_t z = 0; z < zeros.size(); ++z) {
        const std::uint32_t row = zeros[z];
        bits.value[row] = place[zeroClass[z]];
        zero.value[row] = 1 + zeroClass[z];
    }
    for (Field* f : {&bits, &zero}) {
        f->measure();
        out.push_back(std::move(*f));
    }
    return true;
}

template <typename K>
struct Pair {
    K key;
    std::uint32_t row;
};

// Stable least-significant-first radix sort of the pairs on the key's low
// `bits` bits. Digits every row shares cost no pass. On several threads each
// takes a slice of the rows in order and moves it to places counted for its
// slice, so equal keys keep their order as on one.
template <typename K>
void radixSort(Scratch<Pair<K>>& a, unsigned bits, unsigned threads)
{
    const std::size_t n = a.size();
    if (n < 2 || bits == 0)
        return;
    const unsigned passes = (bits + 10) / 11;
    const unsigned digit = (bits + passes - 1) / passes;
    const std::size_t buckets = std::size_t(1) << digit;
    const K mask = K(buckets - 1);
    // count[(t * passes + p) * buckets + d]: rows of slice t with digit d in pass p.
    std::vector<std::uint32_t> count(std::size_t(threads) * passes * buckets);
    const auto countSlice = [&](const Pair<K>* from, unsigned t, unsigned firstPass, unsigned lastPass) {
        const std::size_t e = sliceBegin(n, t + 1, threads);
        for (std::size_t i = sliceBegin(n, t, threads); i < e; ++i) {
            const K k = from[i].key;
            for (unsigned p = firstPass; p < lastPass; ++p)
                ++count[(std::size_t(t) * passes + p) * buckets + std::size_t((k >> (p * digit)) & mask)];
        }
    };
    onThreads(threads, [&](unsigned t) { countSlice(a.data(), t, 0, passes); });
    Scratch<Pair<K>> spare(n);
    Pair<K>* from = a.data();
    Pair<K>* to = spare.data();
    bool moved = false;
    for (unsigned p = 0; p < passes; ++p) {
        const unsigned shift = p * digit;
        const std::size_t first = std::size_t((from[0].key >> shift) & mask);
        std::size_t same = 0;
        for (unsigned t = 0; t < threads; ++t)
            same += count[(std::size_t(t) * passes + p) * buckets + first];
        if (same == n)
            continue;
        // After a move the slices hold other rows: count them again.
        if (moved && threads > 1) {
            for (unsigned t = 0; t < threads; ++t)
                std::fill_n(count.begin() + std::ptrdiff_t((std::size_t(t) * passes + p) * buckets), buckets, 0u);
            onThreads(threads, [&](unsigned t) { countSlice(from, t, p, p + 1); });
        }
        std::uint32_t sum = 0;
        for (std::size_t d = 0; d < buckets; ++d)
            for (unsigned t = 0; t < threads; ++t) {
                std::uint32_t& c = count[(std::size_t(t) * passes + p) * buckets + d];
                const std::uint32_t here = c;
                c = sum;
                sum += here;
            }
        onThreads(threads, [&](unsigned t) {
            std::uint32_t* next = count.data() + (std::size_t(t) * passes + p) * buckets;
            const std::size_t e = sliceBegin(n, t + 1, threads);
            for (std::size_t i = sliceBegin(n, t, threads); i < e; ++i)
                to[next[std::size_t((from[i].key >> shift) & mask)]++] = from[i];
        });
        std::swap(from, to);
        moved = true;
    }
    if (from != a.data())
        a.swap(spare);
}

unsigned bitWidth(std::uint64_t v) noexcept
{
    return v == 0 ? 0u : 64u - unsigned(__builtin_clzll(v));
}

struct FieldGroup {
    std::size_t first, last; // fields [first, last)
    std::uint64_t values;    // how many values the group takes
};

// Sorts `order` stably by one group of fields packed into one integer
// (mixed radix over their ranges), reversed when `reversed`.
template <typename K>
void sortByGroup(std::vector<std::uint32_t>& order, const std::vector<Field>& fields, const FieldGroup& group,
                 bool reversed, unsigned threads)
{
    const std::size_t n = order.size();
    const std::uint64_t most = group.values - 1;
    Scratch<Pair<K>> pairs(n);
    forRows(n, threads, [&](std::size_t i) {
        const std::uint32_t row = order[i];
        std::uint64_t v = 0;
        for (std::size_t f = group.first; f < group.last; ++f) {
            const Field& x = fields[f];
            v = v * (std::uint64_t(x.high - x.low) + 1) + (x.value[row] - x.low);
        }
        pairs[i] = Pair<K>{static_cast<K>(reversed ? most - v : v), row};
    });
    radixSort(pairs, bitWidth(most), threads);
    forRows(n, threads, [&](std::size_t i) { order[i] = pairs[i].row; });
}

// The stable order by the fields (most significant first), each reversed
// when `reversed`: the fields are packed into 64-bit groups, then the rows
// are sorted by the groups from the last to the first.
std::vector<std::uint32_t> orderByFields(std::vector<Field>& fields, std::size_t n, bool reversed, unsigned threads)
{
    fields.erase(std::remove_if(fields.begin(), fields.end(), [](const Field& f) { return f.low == f.high; }),
                 fields.end());
    std::vector<FieldGroup> groups;
    for (std::size_t f = 0; f < fields.size(); ++f) {
        const std::uint64_t range = std::uint64_t(fields[f].high - fields[f].low) + 1;
        if (groups.empty() || groups.back().values > std::numeric_limits<std::uint64_t>::max() / range)
            groups.push_back({f, f + 1, range});
        else {
            groups.back().last = f + 1;
            groups.back().values *= range;
        }
    }

    std::vector<std::uint32_t> order(n);
    for (std::size_t i = 0; i < n; ++i)
        order[i] = static_cast<std::uint32_t>(i);
    for (std::size_t g = groups.size(); g-- > 0;) {
        if (bitWidth(groups[g].values - 1) <= 32)
            sortByGroup<std::uint32_t>(order, fields, groups[g], reversed, threads);
        else
            sortByGroup<std::uint64_t>(order, fields, groups[g], reversed, threads);
    }
    return order;
}

// ---- Comparison sort on compact keys (an inconsistent numeric key) ---------

struct Key {
    std::uint64_t k0 = 0;
    std::uint32_t k1 = 0;
};

// The sorted element: the first key inline, so that comparisons touch only
// the 16 bytes being merged.
struct Item {
    std::uint64_t k0;
    std::uint32_t k1;
    std::uint32_t row;
};

Key numberKey(std::string_view text) noexcept
{
    const float v = numericKey(text);
    if (v == 0)
        return {0, 1};
    return {numberBits(v), 0};
}

Key packedKey(int type, std::string_view text) noexcept
{
    if (type == TimeHMS) {
        // Each part has at most four digits, so 16 bits hold it.
        const TimeFields t = parseTimeFields(text);
        return {(std::uint64_t(t.hours) << 32) | (std::uint64_t(t.minutes) << 16)
                    | std::uint64_t(t.seconds),
                0};
    }
    const DateOrder order = type == DateDMY ? DateOrder::DMY
        : type == DateMDY                   ? DateOrder::MDY
                                            : DateOrder::MY;
    const DateFields s = dateSortFields(parseDateFields(text), order);
    return {(std::uint64_t(biased(s.first)) << 32) | biased(s.second), biased(s.third)};
}

template <typename T>
int sign3(T a, T b) noexcept
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

// One key's data for all rows.
struct KeyData {
    Kind kind = Kind::Text;
    std::vector<Key> keys; // per row; handed to the items for the first key
    // Numeric keys only, for pairs with a zero: the texts, or their general
    // ranks when zeros are common enough to pay for ranking.
    std::vector<std::string_view> text;
    std::vector<std::uint32_t> generalRank;
    const CaseFold* fold = &CaseFold::utf8();

    int numberFallback(std::uint32_t a, std::uint32_t b) const noexcept
    {
        if (!generalRank.empty())
            return sign3(generalRank[a], generalRank[b]);
        return compareGeneral(text[a], text[b], *fold);
    }
};

template <bool IsNumber>
int compareKey(std::uint64_t a0, std::uint32_t a1, std::uint64_t b0, std::uint32_t b1,
               const KeyData& data, std::uint32_t ra, std::uint32_t rb) noexcept
{
    if constexpr (IsNumber) {
        // Zero cannot be told from "no number": such pairs compare as text.
        if (a1 | b1)
            return data.numberFallback(ra, rb);
        return sign3(a0, b0);
    } else {
        (void)data, (void)ra, (void)rb;
        if (a0 != b0)
            return a0 < b0 ? -1 : 1;
        return sign3(a1, b1);
    }
}

struct Plan {
    KeyData first;
    std::vector<KeyData> rest;

    int compareRest(std::uint32_t a, std::uint32_t b) const noexcept
    {
        for (const KeyData& k : rest) {
            const Key& x = k.keys[a];
            const Key& y = k.keys[b];
            const int r = k.kind == Kind::Number
                ? compareKey<true>(x.k0, x.k1, y.k0, y.k1, k, a, b)
                : compareKey<false>(x.k0, x.k1, y.k0, y.k1, k, a, b);
            if (r != 0)
                return r;
        }
        return 0;
    }
};

template <bool IsNumber, bool Reversed>
struct ItemLess {
    const Plan* plan;
    bool operator()(const Item& a, const Item& b) const noexcept
    {
        int r = compareKey<IsNumber>(a.k0, a.k1, b.k0, b.k1, plan->first, a.row, b.row);
        if (r == 0)
            r = plan->compareRest(a.row, b.row);
        return Reversed ? r > 0 : r < 0;
    }
};

template <bool IsNumber>
void sortItems(std::vector<Item>& items, const Plan& plan, bool reversed)
{
    if (reversed)
        std::stable_sort(items.begin(), items.end(), ItemLess<IsNumber, true>{&plan});
    else
        std::stable_sort(items.begin(), items.end(), ItemLess<IsNumber, false>{&plan});
}

template <typename RecordAt>
void fillKey(KeyData& data, std::size_t count, const RecordAt& recordAt, short column, int type, const CaseFold& fold,
             unsigned threads)
{
    data.kind = kindOf(type);
    data.fold = &fold;
    data.keys.resize(count);
    if (data.kind == Kind::Packed) {
        forRows(count, threads, [&](std::size_t i) { data.keys[i] = packedKey(type, fieldOf(recordAt(i), column)); });
        return;
    }
    if (data.kind == Kind::Text) {
        const Scratch<std::uint32_t> rank = ranksOf(count, recordAt, column, type, fold, threads);
        for (std::size_t i = 0; i < count; ++i)
            data.keys[i] = Key{rank[i], 0};
        return;
    }
    std::vector<std::string_view> text = keyTexts(count, recordAt, column, threads);
    std::size_t zeros = 0;
    for (std::size_t i = 0; i < count; ++i) {
        data.keys[i] = numberKey(text[i]);
        zeros += data.keys[i].k1;
    }
    if (zeros * 32 > count)
    {
        const Scratch<std::uint32_t> rank = ranksOf(count, recordAt, column, General, fold, threads);
        data.generalRank.assign(rank.begin(), rank.end());
    }
    else
        data.text = std::move(text);
}

template <typename RecordAt>
std::vector<std::uint32_t> comparisonOrder(std::size_t count, const RecordAt& recordAt, const SortKeys& d, int keys,
                                           const CaseFold& fold, unsigned threads)
{
    Plan plan;
    plan.rest.resize(static_cast<std::size_t>(keys - 1));
    for (int k = 0; k < keys; ++k)
        fillKey(k == 0 ? plan.first : plan.rest[static_cast<std::size_t>(k - 1)], count, recordAt, d.column[k],
                d.type[k], fold, threads);

    std::vector<Item> items(count);
    for (std::size_t i = 0; i < count; ++i)
        items[i] = Item{plan.first.keys[i].k0, plan.first.keys[i].k1, static_cast<std::uint32_t>(i)};
    plan.first.keys = {};

    // One thread: the merge sequence must be std::stable_sort's own.
    if (plan.first.kind == Kind::Number)
        sortItems<true>(items, plan, d.reversed);
    else
        sortItems<false>(items, plan, d.reversed);

    std::vector<std::uint32_t> order(count);
    for (std::size_t i = 0; i < count; ++i)
        order[i] = items[i].row;
    return order;
}

// ---- The whole order -------------------------------------------------------

template <typename RecordAt>
std::vector<std::uint32_t> buildOrder(std::size_t count, const RecordAt& recordAt, const SortKeys& d,
                                      const CaseFold& fold)
{
    if (count > 0xFFFFFFFFu)
        throw std::length_error("too many rows to sort");
    const int keys = d.leadingKeys();
    const unsigned threads = threadsFor(count);

    if (keys == 0) {
        // Every pair compares equal: the stable order is the present one.
        std::vector<std::uint32_t> order(count);
        for (std::size_t i = 0; i < count; ++i)
            order[i] = static_cast<std::uint32_t>(i);
        return order;
    }

    const bool reversed = d.reversed != 0;
    if (keys == 1 && kindOf(d.type[0]) == Kind::Text) {
        // One text key: the ranking already sorts the rows, ties by row; no
        // second sort by rank.
        return orderOfSlots(sortTexts(count, recordAt, d.column[0], d.type[0], fold, threads), reversed, threads);
    }

    std::vector<Field> fields;
    for (int k = 0; k < keys; ++k) {
        const short column = d.column[k];
        const int type = d.type[k];
        switch (kindOf(type)) {
        case Kind::Text: {
            Field f;
            f.value = ranksOf(count, recordAt, column, type, fold, threads);
            f.measure();
            fields.push_back(std::move(f));
            break;
        }
        case Kind::Packed:
            packedFields(fields, count, recordAt, column, type, threads);
            break;
        case Kind::Number:
            if (!numberFields(fields, count, recordAt, column, fold, threads))
                return comparisonOrder(count, recordAt, d, keys, fold, threads);
            break;
        }
    }
    return orderByFields(fields, count, reversed, threads);
}

} // namespace

void setSortThreads(unsigned threads)
{
    threadSetting = threads;
}

unsigned sortThreads()
{
    if (threadSetting > 0)
        return threadSetting;
    const unsigned hw = std::thread::hardware_concurrency();
    return hw > 0 ? hw : 1;
}

int compareRecords(const Record& a, const Record& b, const SortKeys& d, const CaseFold& fold) noexcept
{
    int r = 0;
    for (int k = 0; k < 3 && d.column[k] != -1; ++k) {
        r = compareFieldValues(fieldOf(a, d.column[k]), fieldOf(b, d.column[k]), d.type[k], fold);
        if (r != 0)
            break;
    }
    return d.reversed ? -r : r;
}

std::vector<std::uint32_t> sortedOrder(std::span<const Record> rows, const SortKeys& d, const CaseFold& fold)
{
    return buildOrder(rows.size(), [&](std::size_t i) -> const Record& { return rows[i]; }, d, fold);
}

std::vector<std::uint32_t> sortedOrder(std::size_t count,
                                       const std::function<const Record&(std::size_t)>& recordAt,
                                       const SortKeys& d, const CaseFold& fold)
{
    return buildOrder(count, recordAt, d, fold);
}
