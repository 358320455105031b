#pragma once
// Record order by up to three typed keys, and the fast stable order of a
// whole table under that comparison.

#include "table/CaseFold.h"
#include "table/Record.h"
#include "table/SortKeys.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

// Threads a sort may use: by default as many as the machine runs at once;
// 1 sorts on the calling thread only. The order never depends on it.
void setSortThreads(unsigned threads);
unsigned sortThreads();

// Negative, zero or positive as a orders before, equal to or after b. Keys are
// compared in turn up to the first one whose column is -1; a column the
// record does not have reads as the empty field.
// General keys fold by fold, the document's letters.
int compareRecords(const Record& a, const Record& b, const SortKeys& d,
                   const CaseFold& fold = CaseFold::utf8()) noexcept;

// The stable order of rows under compareRecords: result[i] is the index of
// the row that goes to position i. Equal to std::stable_sort of the indices
// with compareRecords, also where the numeric comparison (text fallback at
// zero) is not a consistent order; every index appears exactly once. Each
// key field is parsed once per call, not once per comparison.
// Throws std::bad_alloc; at most 2^32 - 1 rows.
std::vector<std::uint32_t> sortedOrder(std::span<const Record> rows, const SortKeys& d,
                                       const CaseFold& fold = CaseFold::utf8());
// The same for a store that does not keep its records contiguous.
std::vector<std::uint32_t> sortedOrder(std::size_t count, const std::function<const Record&(std::size_t)>& recordAt,
                                       const SortKeys& d, const CaseFold& fold = CaseFold::utf8());

// Whether every key's comparison is a consistent order (all but the
// numeric one): then sorting rows already sorted moves none.
bool consistentOrder(const SortKeys& d) noexcept;

// Whether sortedOrder would leave every row where it is: each row orders no
// later than the next. Known only where every key's comparison is a
// consistent order (all but the numeric one); false otherwise, and false
// as soon as one pair is out of order. prefetch(i), when given, is told
// ahead of reading row i (rows scattered in memory after a sort).
bool inSortedOrder(std::size_t count, const std::function<const Record&(std::size_t)>& recordAt,
                   const SortKeys& d, const CaseFold& fold = CaseFold::utf8(),
                   const std::function<void(std::size_t)>& prefetch = {});
