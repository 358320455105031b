#include "sort/SortKey.h"

#include "sort/Compare.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string_view>
#include <thread>

// sortedOrder turns every key field, once per sort, into a compact key (the
// rank of a text, the float of a number, the integers of a date or time)
// whose comparison answers, pair by pair, exactly what compareFieldValues
// answers for the two texts. std::stable_sort then makes the same comparisons
// in the same sequence as a stable sort of indices with compareRecords, so
// both give the same permutation, even for the numeric comparison, which is
// not a consistent order (" 7" < "!" < "7" as text, yet " 7" = "7" as
// numbers). A merge sort also stays safe with such an order, where std::sort
// would not.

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

// Sorts [first, first + n) with cmp on up to `threads` threads: each sorts a
// contiguous part, then neighbouring parts are merged, taking from the left
// part on ties. With a consistent order this is exactly what one
// std::stable_sort (or, for an order without ties, std::sort) gives.
template <typename T, typename Cmp>
void parallelSort(T* first, std::size_t n, Cmp cmp, bool stable, unsigned threads)
{
    if (threads <= 1 || n < 2) {
        if (stable)
            std::stable_sort(first, first + n, cmp);
        else
            std::sort(first, first + n, cmp);
        return;
    }
    std::vector<std::size_t> bounds(threads + 1);
    for (unsigned t = 0; t <= threads; ++t)
        bounds[t] = n * t / threads;
    {
        std::vector<std::thread> pool;
        pool.reserve(threads - 1);
        const auto part = [&](unsigned t) {
            T* b = first + bounds[t];
            T* e = first + bounds[t + 1];
            if (stable)
                std::stable_sort(b, e, cmp);
            else
                std::sort(b, e, cmp);
        };
        for (unsigned t = 1; t < threads; ++t)
            pool.emplace_back(part, t);
        part(0);
        for (std::thread& th : pool)
            th.join();
    }
    std::vector<T> buffer(n);
    T* from = first;
    T* to = buffer.data();
    while (bounds.size() > 2) {
        std::vector<std::size_t> merged;
        std::vector<std::thread> pool;
        for (std::size_t i = 0; i + 1 < bounds.size(); i += 2) {
            const std::size_t b = bounds[i];
            const std::size_t m = bounds[i + 1];
            const std::size_t e = i + 2 < bounds.size() ? bounds[i + 2] : m;
            merged.push_back(b);
            pool.emplace_back([=] { std::merge(from + b, from + m, from + m, from + e, to + b, cmp); });
        }
        merged.push_back(n);
        for (std::thread& th : pool)
            th.join();
        bounds.swap(merged);
        std::swap(from, to);
    }
    if (from != first)
        std::copy(from, from + n, first);
}

std::string_view fieldOf(const Record& r, short column) noexcept
{
    return column < 0 ? std::string_view() : r.field(static_cast<std::size_t>(column));
}

// How a key's compact form is built and compared.
enum class Kind : unsigned char {
    Text,   // dense rank of the text among all the key's texts
    Number, // order-preserving bits of the float; k1 = 1 when it is zero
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

// ---- Text ranks ------------------------------------------------------------
// The text comparisons are consistent orders, so each text can be replaced by
// its rank among all texts of the key (equal texts, equal ranks) without
// changing any comparison. The ranks come from a most-significant-first sort
// on 15-byte chunks: each round reads the next chunk of every text still tied
// with another, in row order (so memory is walked forwards), instead of every
// comparison chasing two texts.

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

template <bool Fold>
Chunk chunkAt(std::string_view text, std::size_t offset) noexcept
{
    const std::size_t available = text.size() > offset ? text.size() - offset : 0;
    const std::size_t real = std::min(available, chunkBytes);
    unsigned char b[16] = {};
    if (real)
        std::memcpy(b, text.data() + offset, real);
    if constexpr (Fold)
        for (std::size_t i = 0; i < real; ++i)
            b[i] = static_cast<unsigned char>(b[i] + (unsigned(b[i] - 'A') < 26u ? 'a' - 'A' : 0));
    b[15] = static_cast<unsigned char>(real);
    Chunk c;
    for (std::size_t i = 0; i < 8; ++i) {
        c.hi = (c.hi << 8) | b[i];
        c.lo = (c.lo << 8) | b[8 + i];
    }
    return c;
}

struct Slot {
    Chunk chunk;
    std::uint32_t row;
    std::uint32_t startsClass; // 1 where a new class of equal texts begins
};

// Ranks of the texts; with `order`, also the rows in text order, equal
// texts by row: the whole stable order of a single text key.
template <bool Fold>
std::vector<std::uint32_t> textRanks(const std::vector<std::string_view>& text,
                                     std::vector<std::uint32_t>* order = nullptr)
{
    const std::size_t n = text.size();
    std::vector<Slot> slots(n);
    for (std::size_t i = 0; i < n; ++i)
        slots[i] = Slot{chunkAt<Fold>(text[i], 0), static_cast<std::uint32_t>(i), 0};

    struct Group {
        std::size_t begin, end;
    };
    std::vector<Group> current, next;
    // Rows break ties, so that every class of equal texts ends in row order.
    const auto byChunk = [](const Slot& a, const Slot& b) {
        return a.chunk < b.chunk || (a.chunk == b.chunk && a.row < b.row);
    };
    bool firstSplit = true;
    // Sorts [begin, end) by the chunks in place, marks where classes begin
    // and queues the runs of equal full chunks, which need the next round.
    const auto split = [&](std::size_t begin, std::size_t end) {
        if (firstSplit)
            parallelSort(slots.data() + begin, end - begin, byChunk, false, threadsFor(end - begin));
        else
            std::sort(slots.begin() + std::ptrdiff_t(begin), slots.begin() + std::ptrdiff_t(end), byChunk);
        firstSplit = false;
        slots[begin].startsClass = 1; // a group always begins a class
        std::size_t run = begin;
        for (std::size_t i = begin + 1; i <= end; ++i) {
            if (i < end) {
                slots[i].startsClass = !(slots[i].chunk == slots[run].chunk);
                if (!slots[i].startsClass)
                    continue;
            }
            if (i - run > 1 && slots[run].chunk.full())
                next.push_back({run, i});
            run = i;
        }
    };
    if (n > 0)
        split(0, n);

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
            for (std::size_t row = 0; row < n; ++row)
                if (wanted[row])
                    chunkOfRow[row] = chunkAt<Fold>(text[row], offset);
            for (const Group& g : current)
                for (std::size_t i = g.begin; i < g.end; ++i)
                    slots[i].chunk = chunkOfRow[slots[i].row];
        } else {
            for (const Group& g : current)
                for (std::size_t i = g.begin; i < g.end; ++i)
                    slots[i].chunk = chunkAt<Fold>(text[slots[i].row], offset);
        }
        for (const Group& g : current) {
            bool allEqual = true;
            for (std::size_t i = g.begin + 1; i < g.end && allEqual; ++i)
                allEqual = slots[i].chunk == slots[g.begin].chunk;
            if (!allEqual)
                split(g.begin, g.end);
            else if (slots[g.begin].chunk.full())
                next.push_back(g); // a long shared run: read on
        }
    }

    std::vector<std::uint32_t> rank(n);
    std::uint32_t r = 0;
    for (std::size_t i = 0; i < n; ++i) {
        r += slots[i].startsClass;
        rank[slots[i].row] = r;
    }
    if (order) {
        order->resize(n);
        for (std::size_t i = 0; i < n; ++i)
            (*order)[i] = slots[i].row;
    }
    return rank;
}

// ---- Compact keys ----------------------------------------------------------

Key numberKey(std::string_view text) noexcept
{
    const float v = numericKey(text);
    if (v == 0)
        return {0, 1};
    // No NaN can come out of the conversion, and zeros are flagged, so
    // unsigned order of these bits is the float order and equal floats have
    // equal bits.
    std::uint32_t bits;
    static_assert(sizeof bits == sizeof v);
    std::memcpy(&bits, &v, sizeof bits);
    bits = (bits & 0x80000000u) ? ~bits : (bits | 0x80000000u);
    return {bits, 0};
}

std::uint32_t biased(int v) noexcept
{
    return static_cast<std::uint32_t>(v) ^ 0x80000000u;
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
    // A zero among the numbers: its pairs compare as text, and the order is
    // then not consistent.
    bool hasZero = false;

    int numberFallback(std::uint32_t a, std::uint32_t b) const noexcept
    {
        if (!generalRank.empty())
            return sign3(generalRank[a], generalRank[b]);
        return compareGeneral(text[a], text[b]);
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

// threads > 1 only where the comparison is a consistent order: the stable
// order is then the same whichever way it is reached.
template <bool IsNumber>
void sortItems(std::vector<Item>& items, const Plan& plan, bool reversed, unsigned threads)
{
    if (reversed)
        parallelSort(items.data(), items.size(), ItemLess<IsNumber, true>{&plan}, true, threads);
    else
        parallelSort(items.data(), items.size(), ItemLess<IsNumber, false>{&plan}, true, threads);
}

template <typename RecordAt>
void fillKey(KeyData& data, std::size_t count, const RecordAt& recordAt, short column, int type)
{
    data.kind = kindOf(type);
    data.keys.resize(count);
    if (data.kind == Kind::Packed) {
        for (std::size_t i = 0; i < count; ++i)
            data.keys[i] = packedKey(type, fieldOf(recordAt(i), column));
        return;
    }
    std::vector<std::string_view> text(count);
    for (std::size_t i = 0; i < count; ++i)
        text[i] = fieldOf(recordAt(i), column);
    if (data.kind == Kind::Text) {
        const std::vector<std::uint32_t> rank =
            type == CaseSensitive ? textRanks<false>(text) : textRanks<true>(text);
        for (std::size_t i = 0; i < count; ++i)
            data.keys[i] = Key{rank[i], 0};
        return;
    }
    std::size_t zeros = 0;
    for (std::size_t i = 0; i < count; ++i) {
        data.keys[i] = numberKey(text[i]);
        zeros += data.keys[i].k1;
    }
    data.hasZero = zeros > 0;
    if (zeros * 32 > count)
        data.generalRank = textRanks<true>(text);
    else
        data.text = std::move(text);
}

template <typename RecordAt>
std::vector<std::uint32_t> buildOrder(std::size_t count, const RecordAt& recordAt,
                                      const SortKeys& d)
{
    if (count > 0xFFFFFFFFu)
        throw std::length_error("too many rows to sort");
    int keys = 0;
    while (keys < 3 && d.column[keys] != -1)
        ++keys;

    std::vector<std::uint32_t> order(count);
    if (keys == 0) {
        // Every pair compares equal: the stable order is the present one.
        for (std::size_t i = 0; i < count; ++i)
            order[i] = static_cast<std::uint32_t>(i);
        return order;
    }

    const bool reversed = d.reversed != 0;
    if (keys == 1 && kindOf(d.type[0]) == Kind::Text) {
        // One text key: the ranking already sorts the rows, ties by row; no
        // second sort by rank.
        std::vector<std::string_view> text(count);
        for (std::size_t i = 0; i < count; ++i)
            text[i] = fieldOf(recordAt(i), d.column[0]);
        std::vector<std::uint32_t> ranked;
        const std::vector<std::uint32_t> rank = d.type[0] == CaseSensitive ? textRanks<false>(text, &ranked)
                                                                           : textRanks<true>(text, &ranked);
        if (!reversed)
            return ranked;
        // Reversed: the classes of equal texts from the last, each in row order.
        std::size_t out = 0;
        std::size_t end = count;
        while (end > 0) {
            std::size_t begin = end - 1;
            while (begin > 0 && rank[ranked[begin - 1]] == rank[ranked[end - 1]])
                --begin;
            for (std::size_t i = begin; i < end; ++i)
                order[out++] = ranked[i];
            end = begin;
        }
        return order;
    }

    Plan plan;
    plan.rest.resize(static_cast<std::size_t>(keys - 1));
    for (int k = 0; k < keys; ++k)
        fillKey(k == 0 ? plan.first : plan.rest[static_cast<std::size_t>(k - 1)], count, recordAt,
                d.column[k], d.type[k]);

    std::vector<Item> items(count);
    for (std::size_t i = 0; i < count; ++i)
        items[i] = Item{plan.first.keys[i].k0, plan.first.keys[i].k1, static_cast<std::uint32_t>(i)};
    plan.first.keys = {};

    bool consistent = !plan.first.hasZero;
    for (const KeyData& k : plan.rest)
        consistent = consistent && !k.hasZero;
    const unsigned threads = consistent ? threadsFor(count) : 1;
    if (plan.first.kind == Kind::Number)
        sortItems<true>(items, plan, reversed, threads);
    else
        sortItems<false>(items, plan, reversed, threads);

    for (std::size_t i = 0; i < count; ++i)
        order[i] = items[i].row;
    return order;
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

int compareRecords(const Record& a, const Record& b, const SortKeys& d) noexcept
{
    int r = 0;
    for (int k = 0; k < 3 && d.column[k] != -1; ++k) {
        r = compareFieldValues(fieldOf(a, d.column[k]), fieldOf(b, d.column[k]), d.type[k]);
        if (r != 0)
            break;
    }
    return d.reversed ? -r : r;
}

std::vector<std::uint32_t> sortedOrder(std::span<const Record> rows, const SortKeys& d)
{
    return buildOrder(rows.size(), [&](std::size_t i) -> const Record& { return rows[i]; }, d);
}

std::vector<std::uint32_t> sortedOrder(std::size_t count,
                                       const std::function<const Record&(std::size_t)>& recordAt,
                                       const SortKeys& d)
{
    return buildOrder(count, recordAt, d);
}
