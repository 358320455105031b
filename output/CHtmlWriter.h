#pragma once
// HTML export: a page with a title, a style sheet and one table whose header
// row holds the column titles. The page's own markup is fixed; the page
// title, the titles and the fields are text, so "&", "<", ">" and '"' in
// them are written as character references, and the page declares the
// encoding of the field bytes. Control bytes, which no HTML text may hold
// (tab, line feed and carriage return may), become U+FFFD as in the XML
// export, written as a reference so that every encoding can hold it.

#include "output/ExportWriter.h"
#include "output/TextEncoding.h"

#include <string>
#include <string_view>
#include <vector>

class CHtmlWriter : public output::ExportWriter {
public:
    // pageTitle: the exported file's name without directory and last
    // extension, in the table's encoding. One header cell per pixel width.
    int open(output::ByteSink& sink, std::string_view pageTitle, const std::vector<std::string>& titles,
             const std::vector<int>& pixelWidths,
             const output::TextEncoding& encoding = output::TextEncoding::utf8());
    int writeRecord(const output::FieldList& fields);

    // Appends text with the markup characters and control bytes replaced by references.
    static void appendEscaped(std::string& out, std::string_view text);

private:
    // The longest reference a byte becomes ("&#xFFFD;").
    static constexpr std::size_t MaxEscapedGrowth = 8;
    // Writes text escaped at out (room for MaxEscapedGrowth bytes a byte); returns the end.
    static char* escapeInto(char* out, std::string_view text) noexcept;
    void writeEpilogue() override;
};
