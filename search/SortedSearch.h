#pragma once
// The sorted search: a binary search over records that stand in the order of
// the first sort key. Pure; the caller supplies the comparison.

// orderOf(row) compares the search text with the key field of row in list
// order: negative when the text goes before the field, zero when equal,
// positive when after. Returns the first row whose field the text does not
// go after (0 when it goes before every field, count - 1 when after the
// last). count must be positive. orderOf must compare as the sort did: the
// key's type and the document's case folding, or the halving goes astray.
template <typename OrderOf>
int sortedSearchPosition(int count, const OrderOf& orderOf)
{
    if (orderOf(0) <= 0)
        return 0;
    if (orderOf(count - 1) >= 0)
        return count - 1;
    int low = 0, high = count - 1;
    while (high - low > 1) {
        const int mid = low + (high - low) / 2;
        if (orderOf(mid) <= 0)
            high = mid;
        else
            low = mid;
    }
    return high;
}
