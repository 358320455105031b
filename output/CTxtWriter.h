#pragma once
// Fixed-width text export: every field padded with spaces to its column's
// width, one space between columns. Widths and padding count characters in
// the table's encoding, so columns line up with multi-byte text; a field
// wider than its column is written whole and shifts the rest of its line.
// A tab in a field is written as a space: a reader would widen it to the
// next tab stop and push the columns out of line.

#include "output/ExportWriter.h"
#include "output/TextEncoding.h"

#include <cstdint>
#include <vector>

class CTxtWriter : public output::ExportWriter {
public:
    int open(output::ByteSink& sink, std::vector<std::uint32_t> widths,
             const output::TextEncoding& encoding = output::TextEncoding::utf8());
    int writeRecord(const output::FieldList& fields);
    // The same with the fields' character counts already known (as the width
    // pass counted them); CountUnknown where a field is counted again.
    int writeRecord(const output::FieldList& fields, const std::uint16_t* counts);
    static constexpr std::uint16_t CountUnknown = 0xFFFF;

private:
    std::vector<std::uint32_t> widths_;
    std::size_t widthSum_ = 0;
    output::TextEncoding encoding_;
};
