#pragma once
// XML export: a declaration naming the encoding of the field bytes, a root
// element, and per record one element per column named after its title.
//
// Titles become valid element names: a space or any other character that may
// not stand in a name (":" included, as it would bind a namespace prefix) is
// replaced by "_", a name whose first character may not start a name gets a
// leading "_", and an empty title gives "_". Field texts are escaped; bytes
// that do not decode in the declared encoding and characters that XML does
// not allow (most control characters) are written as U+FFFD. A CR is written
// as a reference so a parser hands it back instead of turning it into LF.

#include "output/ExportWriter.h"
#include "output/TextEncoding.h"

#include <string>
#include <string_view>
#include <vector>

class CXmlWriter : public output::ExportWriter {
public:
    int open(output::ByteSink& sink, const std::vector<std::string>& titles,
             const output::TextEncoding& encoding = output::TextEncoding::utf8());
    int writeRecord(const output::FieldList& fields);

    // The element name made from a title (bytes in the given encoding).
    static std::string elementName(std::string_view title, const output::TextEncoding& encoding);
    // Appends field text as element content.
    static void appendContent(std::string& out, std::string_view text, const output::TextEncoding& encoding);

private:
    // The longest a byte of content becomes ("&#xFFFD;").
    static constexpr std::size_t MaxContentGrowth = 8;
    static char* contentInto(char* out, std::string_view text, const output::TextEncoding& encoding) noexcept;
    void writeEpilogue() override;

    // Per column "    <name>" and "</name>" with the line end.
    std::vector<std::string> openTags_;
    std::vector<std::string> closeTags_;
    std::size_t longestTags_ = 16;
    // The same tags joined into the pieces between a record's fields, with
    // where each starts (one more entry than pieces).
    std::string pieces_;
    std::vector<std::size_t> pieceAt_;
    output::TextEncoding encoding_;
};
