#pragma once
// Part of SortKey.cpp and included there alone, so that its names keep
// the internal linkage they have there: typed keys packed into integers
// and radix sorted, least significant first.

#include "sort/SortKeyTexts.h"

namespace {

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

} // namespace
