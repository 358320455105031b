#pragma once
// Rules out the fields of one record that cannot hold a plain search text
// with one search over the record's bytes, instead of one search per field
// (the fields lie back to back in the record's block).

#include "search/TextMatch.h"
#include "table/Record.h"

#include <cstddef>
#include <string_view>

class FieldSkip {
public:
    enum Verdict { MayHold, NotHere, NoneLeft };

    // With scan false (or an empty record) every field may hold the text.
    FieldSkip(const Record& record, const SearchText& search, std::size_t searchLength, bool scan) noexcept
        : search_(search), length_(searchLength), scan_(scan && record.size() > 0)
    {
        if (scan_) {
            const std::string_view first = record.field(0);
            const std::string_view last = record.field(record.size() - 1);
            bytes_ = std::string_view(first.data(), std::size_t(last.data() + last.size() - first.data()));
        }
    }

    // Fields must be asked about in the order they lie in the record.
    Verdict check(std::string_view field) noexcept
    {
        if (!scan_)
            return MayHold;
        const auto at = std::ptrdiff_t(field.data() - bytes_.data());
        if (hit_ < at)
            hit_ = findInField(bytes_, search_, std::size_t(at), false);
        if (hit_ < 0)
            return NoneLeft; // none in the rest of the record
        // The first occurrence from here ends past this field: so does every
        // later one, none lies inside it.
        if (std::size_t(hit_) + length_ > std::size_t(at) + field.size())
            return NotHere;
        return MayHold;
    }

private:
    const SearchText& search_;
    std::size_t length_;
    bool scan_;
    std::string_view bytes_;
    std::ptrdiff_t hit_ = -1; // first occurrence in bytes_ at or after the field asked about
};
