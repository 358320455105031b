#include "sort/SortKey.h"

#include "sort/Compare.h"
#include "sort/SortKeyCompact.h"
#include "sort/SortKeyIntegers.h"
#include "sort/SortKeyTexts.h"
#include "sort/SortKeyThreads.h"

#include <stdexcept>
#include <thread>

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
        case Kind::Packed: packedFields(fields, count, recordAt, column, type, threads); break;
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
    return buildOrder(
        rows.size(), [&](std::size_t i) -> const Record& { return rows[i]; }, d, fold);
}

std::vector<std::uint32_t> sortedOrder(std::size_t count, const std::function<const Record&(std::size_t)>& recordAt,
                                       const SortKeys& d, const CaseFold& fold)
{
    return buildOrder(count, recordAt, d, fold);
}

bool consistentOrder(const SortKeys& d) noexcept
{
    // The numeric comparison can be inconsistent, and a merge sort may then
    // reorder rows whose neighbours are each in order.
    for (int k = 0; k < d.leadingKeys(); ++k)
        switch (d.type[k]) {
        case General:
        case CaseSensitive:
        case DateDMY:
        case DateMDY:
        case DateMY:
        case TimeHMS:
            break;
        default:
            return false;
        }
    return true;
}

bool inSortedOrder(std::size_t count, const std::function<const Record&(std::size_t)>& recordAt,
                   const SortKeys& d, const CaseFold& fold, const std::function<void(std::size_t)>& prefetch)
{
    // With a consistent order, a stable sort of rows already in order moves
    // none.
    if (!consistentOrder(d))
        return false;
    if (count < 2)
        return true;
    const std::size_t pairs = count - 1;
    const unsigned threads = threadsFor(pairs);
    std::atomic<bool> outOfOrder{false};
    onThreads(threads, [&](unsigned t) {
        const std::size_t begin = pairs * t / threads;
        const std::size_t end = pairs * (t + 1) / threads;
        for (std::size_t p = begin; p < end; ++p) {
            // Another share's disorder ends this one too.
            if ((p & 4095) == 0 && outOfOrder.load(std::memory_order_relaxed))
                return;
            if (prefetch)
                prefetch(p);
            if (compareRecords(recordAt(p), recordAt(p + 1), d, fold) > 0) {
                outOfOrder.store(true, std::memory_order_relaxed);
                return;
            }
        }
    });
    return !outOfOrder.load();
}
