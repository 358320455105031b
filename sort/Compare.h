#pragma once
// Typed comparison of field texts and the containment test. Pure functions on
// bytes; letters and digits (dates, numbers, whole words) are ASCII only, and
// case folding is the document's (table/CaseFold.h, UTF-8 by default).

#include "table/CaseFold.h"

#include <string_view>

enum SortType : int {
    General = 1,
    CaseSensitive = 2,
    Numeric = 3,
    DateDMY = 4,
    DateMDY = 5,
    DateMY = 6,
    TimeHMS = 7,
    NoSort = 8,
};

enum class DateOrder { DMY, MDY, MY };

struct DateFields {
    int first = 0, second = 0, third = 0;
    bool operator==(const DateFields&) const = default;
};
struct TimeFields {
    int hours = 0, minutes = 0, seconds = 0;
    bool operator==(const TimeFields&) const = default;
};

// Negative, zero or positive as a orders before, equal to or after b.
// General orders the folded texts bytewise.
int compareGeneral(std::string_view a, std::string_view b, const CaseFold& fold = CaseFold::utf8()) noexcept;
int compareExact(std::string_view a, std::string_view b) noexcept;
// Pairs where a side reads as zero compare as General.
int compareNumeric(std::string_view a, std::string_view b, const CaseFold& fold = CaseFold::utf8()) noexcept;
int compareDate(std::string_view a, std::string_view b, DateOrder order) noexcept;
int compareTime(std::string_view a, std::string_view b) noexcept;
// Dispatch by SortType; codes outside 2..7 compare as General.
int compareFieldValues(std::string_view a, std::string_view b, int sortType,
                       const CaseFold& fold = CaseFold::utf8()) noexcept;

// The locale-independent leading-number conversion (point as decimal
// separator, exponent e/E/d/D), 0 when the text has no number prefix.
// Accepted: white space, sign, digits with optional point and fraction (at
// least one digit), then an exponent letter with optional sign and digits;
// no hexadecimal, "inf" or "nan" forms. The result is correctly rounded;
// overflow gives an infinity, underflow zero.
double parseLeadingNumber(std::string_view text) noexcept;
// The value compareNumeric compares: parseLeadingNumber rounded to float.
float numericKey(std::string_view text) noexcept;
// Leading integer as atoi reads it (white space, sign, digits); values
// beyond the int range saturate at INT_MAX or INT_MIN.
int parseLeadingInt(std::string_view text) noexcept;

DateFields parseDateFields(std::string_view text) noexcept;
// The fields of a parsed date rearranged into the sequence compareDate
// compares them in (most significant first).
DateFields dateSortFields(const DateFields& date, DateOrder order) noexcept;
TimeFields parseTimeFields(std::string_view text) noexcept;

// Finds pattern in field (folded unless caseSensitive); with
// wholeWord an occurrence inside a word is passed over and the search goes
// on: "category cat" contains the word "cat".
bool containsText(std::string_view field, std::string_view pattern, bool caseSensitive,
                  bool wholeWord, const CaseFold& fold = CaseFold::utf8()) noexcept;
bool isWholeWordAt(std::string_view text, std::size_t start, std::size_t length) noexcept;
