#pragma once
// The sort state of a table: up to three keys, each a column and a
// comparison kind, and whether the whole order is reversed. The view holds
// it, the sort commands change it, the header line stores it, and the
// comparison reads it. Plain data, no Qt.

struct SortKeys {
    static constexpr int Count = 3;

    // Column index of each key, -1 when the key is not in use.
    short column[Count] = {-1, -1, -1};
    // Comparison kind of each key: a SortType code (sort/Compare.h), 1 general.
    short type[Count] = {1, 1, 1};
    // The whole order is reversed (the first key's direction).
    bool reversed = false;

    // The first key is what makes a table sorted.
    bool inUse() const noexcept { return column[0] >= 0; }
    // The first key holding column c, or -1.
    int keyOf(int c) const noexcept
    {
        if (c < 0)
            return -1;
        for (int k = 0; k < Count; ++k)
            if (column[k] == c)
                return k;
        return -1;
    }
    // Number of keys in use before the first unused one.
    int leadingKeys() const noexcept
    {
        int m = 0;
        while (m < Count && column[m] != -1)
            ++m;
        return m;
    }

    friend bool operator==(const SortKeys&, const SortKeys&) = default;
};
