#pragma once
// Part of SortKey.cpp and included there alone, so that its names keep
// the internal linkage they have there: the ranks of a text key by a
// most-significant-first radix sort.

#include "sort/SortKeyThreads.h"

namespace {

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

} // namespace
