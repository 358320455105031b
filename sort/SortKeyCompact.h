#pragma once
// Part of SortKey.cpp and included there alone, so that its names keep
// the internal linkage they have there: the stable comparison sort on
// compact keys, for a numeric key that is not a consistent order.

#include "sort/SortKeyIntegers.h"

namespace {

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
        return {(std::uint64_t(t.hours) << 32) | (std::uint64_t(t.minutes) << 16) | std::uint64_t(t.seconds), 0};
    }
    const DateOrder order = type == DateDMY ? DateOrder::DMY : type == DateMDY ? DateOrder::MDY : DateOrder::MY;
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
int compareKey(std::uint64_t a0, std::uint32_t a1, std::uint64_t b0, std::uint32_t b1, const KeyData& data,
               std::uint32_t ra, std::uint32_t rb) noexcept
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
            const int r = k.kind == Kind::Number ? compareKey<true>(x.k0, x.k1, y.k0, y.k1, k, a, b)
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
    if (zeros * 32 > count) {
        const Scratch<std::uint32_t> rank = ranksOf(count, recordAt, column, General, fold, threads);
        data.generalRank.assign(rank.begin(), rank.end());
    } else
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

} // namespace
