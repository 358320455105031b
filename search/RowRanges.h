#pragma once
// Row ranges of a selection: merging, and the complement that inverting a
// selection selects (built once, so inverting costs one pass, not one
// selection change per row). Pure.

#include <utility>
#include <vector>

// Inclusive [first, last] row ranges.
using RowRange = std::pair<int, int>;

// Sorted, non-overlapping, non-adjacent ranges covering the same rows.
std::vector<RowRange> mergeRanges(std::vector<RowRange> ranges);
// The rows 0..count-1 not covered by ranges (which need not be merged).
std::vector<RowRange> complementRanges(std::vector<RowRange> ranges, int count);
