#include "sort/SortKey.h"

#include "sort/Compare.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string_view>

// sortedOrder parses every key field once into a compact key whose
// comparison answers, pair by pair, exactly what compareFieldValues answers
// for the two texts. std::stable_sort then makes the same comparisons in the
// same sequence as a stable sort of indices with compareRecords, so both give
// the same permutation, even for the numeric comparison, which is not a
// consistent order (" 7" < "!" < "7" as text, yet " 7" = "7" as numbers). A
// merge sort also stays safe with such an order, where std::sort would not.

namespace {

std::string_view fieldOf(const Record& r, short column) noexcept
{
    return column < 0 ? std::string_view() : r.field(static_cast<std::size_t>(column));
}

// How a key's compact form is built and compared.
enum class Kind : unsigned char {
    Folded, // 12-byte big-endian prefix, letters folded; ties compare the rest
    Exact,  // the same without folding
    Number, // order-preserving bits of the float; k1 = 1 when it is zero
    Packed, // dates and times: integers in comparison order, all of the value
};

Kind kindOf(int type) noexcept
{
    switch (type) {
    case CaseSensitive:
        return Kind::Exact;
    case Numeric:
        return Kind::Number;
    case DateDMY:
    case DateMDY:
    case DateMY:
    case TimeHMS:
        return Kind::Packed;
    default:
        return Kind::Folded;
    }
}

struct Key {
    std::uint64_t k0 = 0;
    std::uint32_t k1 = 0;
};

// The sorted element: the first key inline, so that most comparisons touch
// only the 16 bytes being merged.
struct Item {
    std::uint64_t k0;
    std::uint32_t k1;
    std::uint32_t row;
};

constexpr std::size_t prefixBytes = 12;

template <bool Fold>
Key textKey(std::string_view text) noexcept
{
    // Short texts are padded with zero bytes: where padding meets a real byte
    // the shorter text is a prefix and orders first, as the full comparison
    // says; padding against a real zero byte ties and goes to the full text.
    unsigned char b[prefixBytes] = {};
    const std::size_t n = std::min(text.size(), prefixBytes);
    for (std::size_t i = 0; i < n; ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if constexpr (Fold)
            if (c >= 'A' && c <= 'Z')
                c = static_cast<unsigned char>(c + ('a' - 'A'));
        b[i] = c;
    }
    Key k;
    for (std::size_t i = 0; i < 8; ++i)
        k.k0 = (k.k0 << 8) | b[i];
    for (std::size_t i = 8; i < prefixBytes; ++i)
        k.k1 = (k.k1 << 8) | b[i];
    return k;
}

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

Key makeKey(Kind kind, int type, std::string_view text) noexcept
{
    switch (kind) {
    case Kind::Folded:
        return textKey<true>(text);
    case Kind::Exact:
        return textKey<false>(text);
    case Kind::Number:
        return numberKey(text);
    case Kind::Packed:
        break;
    }
    return packedKey(type, text);
}

template <typename T>
int sign3(T a, T b) noexcept
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

template <Kind K>
int compareKey(std::uint64_t a0, std::uint32_t a1, std::uint64_t b0, std::uint32_t b1,
               const std::string_view* text, std::uint32_t ra, std::uint32_t rb) noexcept
{
    if constexpr (K == Kind::Number) {
        if (a1 | b1)
            return compareGeneral(text[ra], text[rb]);
        return sign3(a0, b0);
    } else {
        if (a0 != b0)
            return a0 < b0 ? -1 : 1;
        if (a1 != b1)
            return a1 < b1 ? -1 : 1;
        if constexpr (K == Kind::Packed) {
            return 0;
        } else {
            // Equal prefixes: the leading bytes both texts have are equal.
            const std::string_view a = text[ra], b = text[rb];
            const std::size_t skip = std::min({prefixBytes, a.size(), b.size()});
            return K == Kind::Folded ? compareGeneral(a.substr(skip), b.substr(skip))
                                     : compareExact(a.substr(skip), b.substr(skip));
        }
    }
}

struct KeyData {
    Kind kind = Kind::Folded;
    std::vector<Key> keys;               // per row; empty for the inline first key
    std::vector<std::string_view> text;  // per row; empty where the key is all of the value
};

struct Plan {
    KeyData first;
    std::vector<KeyData> rest;

    int compareRest(std::uint32_t a, std::uint32_t b) const noexcept
    {
        for (const KeyData& k : rest) {
            const Key& x = k.keys[a];
            const Key& y = k.keys[b];
            const std::string_view* t = k.text.data();
            int r = 0;
            switch (k.kind) {
            case Kind::Folded:
                r = compareKey<Kind::Folded>(x.k0, x.k1, y.k0, y.k1, t, a, b);
                break;
            case Kind::Exact:
                r = compareKey<Kind::Exact>(x.k0, x.k1, y.k0, y.k1, t, a, b);
                break;
            case Kind::Number:
                r = compareKey<Kind::Number>(x.k0, x.k1, y.k0, y.k1, t, a, b);
                break;
            case Kind::Packed:
                r = compareKey<Kind::Packed>(x.k0, x.k1, y.k0, y.k1, t, a, b);
                break;
            }
            if (r != 0)
                return r;
        }
        return 0;
    }
};

template <Kind K, bool Reversed>
struct ItemLess {
    const Plan* plan;
    bool operator()(const Item& a, const Item& b) const noexcept
    {
        int r = compareKey<K>(a.k0, a.k1, b.k0, b.k1, plan->first.text.data(), a.row, b.row);
        if (r == 0)
            r = plan->compareRest(a.row, b.row);
        return Reversed ? r > 0 : r < 0;
    }
};

template <Kind K>
void sortItems(std::vector<Item>& items, const Plan& plan, bool reversed)
{
    if (reversed)
        std::stable_sort(items.begin(), items.end(), ItemLess<K, true>{&plan});
    else
        std::stable_sort(items.begin(), items.end(), ItemLess<K, false>{&plan});
}

template <typename RecordAt>
std::vector<std::uint32_t> buildOrder(std::size_t count, const RecordAt& recordAt,
                                      const SortDescriptor& d)
{
    if (count > 0xFFFFFFFFu)
        throw std::length_error("too many rows to sort");
    int keys = 0;
    while (keys < 3 && d.column[keys] != -1)
        ++keys;

    if (keys == 0) {
        // Every pair compares equal: the stable order is the present one.
        std::vector<std::uint32_t> order(count);
        for (std::size_t i = 0; i < count; ++i)
            order[i] = static_cast<std::uint32_t>(i);
        return order;
    }

    std::vector<Item> items(count);
    Plan plan;
    plan.rest.resize(static_cast<std::size_t>(keys - 1));
    for (int k = 0; k < keys; ++k) {
        KeyData& data = k == 0 ? plan.first : plan.rest[static_cast<std::size_t>(k - 1)];
        const short column = d.column[k];
        const int type = d.type[k];
        data.kind = kindOf(type);
        if (data.kind != Kind::Packed)
            data.text.resize(count);
        if (k > 0)
            data.keys.resize(count);
        for (std::size_t i = 0; i < count; ++i) {
            const std::string_view f = fieldOf(recordAt(i), column);
            const Key key = makeKey(data.kind, type, f);
            if (data.kind != Kind::Packed)
                data.text[i] = f;
            if (k == 0)
                items[i] = Item{key.k0, key.k1, static_cast<std::uint32_t>(i)};
            else
                data.keys[i] = key;
        }
    }

    const bool reversed = d.reversed != 0;
    switch (plan.first.kind) {
    case Kind::Folded:
        sortItems<Kind::Folded>(items, plan, reversed);
        break;
    case Kind::Exact:
        sortItems<Kind::Exact>(items, plan, reversed);
        break;
    case Kind::Number:
        sortItems<Kind::Number>(items, plan, reversed);
        break;
    case Kind::Packed:
        sortItems<Kind::Packed>(items, plan, reversed);
        break;
    }

    std::vector<std::uint32_t> order(count);
    for (std::size_t i = 0; i < count; ++i)
        order[i] = items[i].row;
    return order;
}

} // namespace

int compareRecords(const Record& a, const Record& b, const SortDescriptor& d) noexcept
{
    int r = 0;
    for (int k = 0; k < 3 && d.column[k] != -1; ++k) {
        r = compareFieldValues(fieldOf(a, d.column[k]), fieldOf(b, d.column[k]), d.type[k]);
        if (r != 0)
            break;
    }
    return d.reversed ? -r : r;
}

std::vector<std::uint32_t> sortedOrder(std::span<const Record> rows, const SortDescriptor& d)
{
    return buildOrder(rows.size(), [&](std::size_t i) -> const Record& { return rows[i]; }, d);
}

std::vector<std::uint32_t> sortedOrder(std::size_t count,
                                       const std::function<const Record&(std::size_t)>& recordAt,
                                       const SortDescriptor& d)
{
    return buildOrder(count, recordAt, d);
}
