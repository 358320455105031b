/*
 * Normalises inclusive row ranges by sorting and joining them, then walks the result once to list
 * the gaps.
 */
#include "search/RowRanges.h"

#include <algorithm>

std::vector<RowRange> mergeRanges(std::vector<RowRange> ranges)
{
    std::sort(ranges.begin(), ranges.end());
    std::vector<RowRange> out;
    out.reserve(ranges.size());
    for (const RowRange& r : ranges) {
        if (r.second < r.first)
            continue;
        // The + 1 joins neighbours too: {0,2} and {3,5} become {0,5}.
        if (!out.empty() && r.first <= out.back().second + 1)
            out.back().second = std::max(out.back().second, r.second);
        else
            out.push_back(r);
    }
    return out;
}

std::vector<RowRange> complementRanges(std::vector<RowRange> ranges, int count)
{
    std::vector<RowRange> out;
    int next = 0; // first row not yet accounted for
    // With count 10, ranges {2,3} and {8,12} give {0,1} and {4,7}; next then stands at 13, so no
    // tail is added.
    for (const RowRange& r : mergeRanges(std::move(ranges))) {
        if (next >= count)
            break;
        if (r.first > next)
            out.emplace_back(next, std::min(r.first, count) - 1);
        next = std::max(next, r.second + 1);
    }
    if (next < count)
        out.emplace_back(next, count - 1);
    return out;
}
