/*
 * Writes records as XML in the table's own encoding, copying field bytes instead of converting
 * them. open turns the titles into tags once and also joins those tags into the pieces that stand
 * between fields. writeRecord then takes one of two ways: a record with nothing to escape is laid
 * down as alternating pieces and raw fields, any other goes field by field through contentInto.
 * Both ways reserve their largest possible size first and write through a bare pointer, so the
 * size sums must stay in step with what is written.
 */
#include "output/CXmlWriter.h"

#include "output/ByteScan.h"

#include <algorithm>
#include <array>

namespace {

// The characters that may start an XML name, without ":".
bool isNameStart(char32_t c)
{
    return (c >= 'A' && c <= 'Z') || c == '_' || (c >= 'a' && c <= 'z') || (c >= 0xC0 && c <= 0xD6)
        || (c >= 0xD8 && c <= 0xF6) || (c >= 0xF8 && c <= 0x2FF) || (c >= 0x370 && c <= 0x37D)
        || (c >= 0x37F && c <= 0x1FFF) || (c >= 0x200C && c <= 0x200D) || (c >= 0x2070 && c <= 0x218F)
        || (c >= 0x2C00 && c <= 0x2FEF) || (c >= 0x3001 && c <= 0xD7FF) || (c >= 0xF900 && c <= 0xFDCF)
        || (c >= 0xFDF0 && c <= 0xFFFC) || (c >= 0x10000 && c <= 0xEFFFF);
}

bool isNameChar(char32_t c)
{
    return isNameStart(c) || c == '-' || c == '.' || (c >= '0' && c <= '9') || c == 0xB7
        || (c >= 0x300 && c <= 0x36F) || (c >= 0x203F && c <= 0x2040);
}

// Leaves out the surrogates, U+FFFE, U+FFFF and the control characters below U+0020 other than
// tab, LF and CR.
bool isXmlChar(char32_t c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD)
        || (c >= 0x10000 && c <= 0x10FFFF);
}


} // namespace

// Goes through the title character by character: "2 kg" becomes "_2_kg", as the digit gets a "_"
// before it and the space turns into one. Different titles can give the same name, as "a b" and
// "a_b" do.
std::string CXmlWriter::elementName(std::string_view title, const output::TextEncoding& encoding)
{
    std::string name;
    bool first = true;
    for (std::size_t pos = 0; pos < title.size();) {
        const std::size_t from = pos;
        bool valid = true;
        const char32_t c = encoding.next(title, pos, &valid);
        // A character that may go on a name but not start it (a digit, "-",
        // ".") keeps its place behind a "_"; others become "_" anyway.
        if (first && valid && isNameChar(c) && !isNameStart(c))
            name.push_back('_');
        first = false;
        if (valid && c != output::TextEncoding::Replacement && isNameChar(c))
            name.append(title, from, pos - from);
        else
            name.push_back('_');
    }
    if (name.empty())
        name.push_back('_');
    return name;
}

// Writes the escaped text at out and returns the end. There is no bounds check: the caller must
// provide MaxContentGrowth bytes for each byte of text.
char* CXmlWriter::contentInto(char* out, std::string_view text, const output::TextEncoding& encoding) noexcept
{
    // Bytes that are written as they are: printable ASCII but the markup characters.
    static constexpr auto plain = [] {
        std::array<bool, 256> t {};
        for (int b = 0x20; b < 0x80; ++b)
            t[std::size_t(b)] = b != '&' && b != '<' && b != '>';
        return t;
    }();
    // A well-formed two-byte UTF-8 character (U+0080..U+07FF: Cyrillic, most
    // of Latin and Greek) is always allowed, so it is copied with the run.
    const bool utf8 = encoding.isUtf8();
    const std::size_t size = text.size();
    // Each round copies the longest run that needs no change, then handles the one character that
    // stopped it. Tab, LF and longer UTF-8 sequences also stop a run, but are copied unchanged
    // further down after decoding.
    for (std::size_t pos = 0; pos < size;) {
        const std::size_t run = pos;
        while (pos < size) {
            const auto b = static_cast<unsigned char>(text[pos]);
            if (plain[b])
                ++pos;
            else if (utf8 && b >= 0xC2 && b <= 0xDF && pos + 1 < size
                     && (static_cast<unsigned char>(text[pos + 1]) & 0xC0) == 0x80)
                pos += 2;
            else
                break;
        }
        out = copy(out, text.substr(run, pos - run));
        if (pos == size)
            break;
        const auto b = static_cast<unsigned char>(text[pos]);
        if (b == '&' || b == '<' || b == '>') {
            ++pos;
            out = copy(out, b == '&' ? std::string_view("&amp;") : b == '<' ? std::string_view("&lt;")
                                                                         : std::string_view("&gt;"));
            continue;
        }
        const std::size_t from = pos;
        bool valid = true;
        // Moves pos past the character or the undecodable bytes, which is what lets the outer loop
        // go on.
        const char32_t c = encoding.next(text, pos, &valid);
        if (c == '\r')
            out = copy(out, "&#13;");
        else if (valid && isXmlChar(c))
            out = copy(out, text.substr(from, pos - from));
        else if (encoding.isUtf8())
            out = copy(out, "\xEF\xBF\xBD"); // U+FFFD
        else
            out = copy(out, "&#xFFFD;"); // a single-byte code page has no byte for it
    }
    return out;
}

void CXmlWriter::appendContent(std::string& out, std::string_view text, const output::TextEncoding& encoding)
{
    const std::size_t at = out.size();
    // Grows the string to the worst case, writes in place and trims to the end reached. For "a&b"
    // that is 24 bytes reserved and 7 kept, "a&amp;b".
    out.resize(at + MaxContentGrowth * text.size());
    out.resize(std::size_t(contentInto(out.data() + at, text, encoding) - out.data()));
}

int CXmlWriter::open(output::ByteSink& sink, const std::vector<std::string>& titles,
                     const output::TextEncoding& encoding)
{
    if (isOpen())
        return -1;
    begin(sink);
    encoding_ = encoding;
    openTags_.clear();
    closeTags_.clear();
    // The unnamed tags take 7 + 6 = 13 bytes, so 16 covers them even when there are no titles.
    longestTags_ = 16; // the unnamed pair
    for (const std::string& t : titles) {
        const std::string name = elementName(t, encoding);
        openTags_.push_back("    <" + name + ">");
        closeTags_.push_back("</" + name + ">\r\n");
        longestTags_ = std::max(longestTags_, openTags_.back().size() + closeTags_.back().size());
    }
    // The markup around a plain record's fields, in n + 1 pieces: before the
    // first field, between two, after the last.
    pieces_.clear();
    // Piece i runs from pieceAt_[i] to pieceAt_[i + 1]. Titles A and B give three pieces: the
    // record start with <A>, then </A> with <B>, then </B> with the record end, and so four
    // offsets. Without titles only the first offset remains, and writeRecord does not use the
    // pieces.
    pieceAt_.assign(1, 0);
    for (std::size_t i = 0; i <= openTags_.size() && !openTags_.empty(); ++i) {
        pieces_ += i == 0 ? std::string("    <record>\r\n") : closeTags_[i - 1];
        pieces_ += i < openTags_.size() ? openTags_[i] : std::string("  </record>\r\n");
        pieceAt_.push_back(pieces_.size());
    }
    pieces_.append(CopySlack, '\0'); // the short copies read up to this far past a piece
    put("<?xml version=\"1.0\" encoding=\"" + encoding.name() + "\"?>\r\n<XML>\r\n");
    return result();
}

int CXmlWriter::writeRecord(const output::FieldList& fields)
{
    if (!isOpen() || failed())
        return -1;
    static constexpr std::string_view unnamedOpen = "    <_>";
    static constexpr std::string_view unnamedClose = "</_>\r\n";
    static constexpr std::string_view recordStart = "    <record>\r\n";
    static constexpr std::string_view recordEnd = "  </record>\r\n";
    const std::size_t n = fields.size();
    // Most records are printable ASCII without markup characters: then every
    // field is content as it is, and the markup between two fields is one
    // piece, each copied in one move.
    std::string_view all;
    // The count must match the titles because the pieces have a fixed number of gaps. allBytes has
    // to succeed too, since this way reads the fields straight from the record.
    if (n > 0 && n == openTags_.size() && fields.allBytes(all) && output::scan::xmlPlain(all)) {
        const Record& record = *fields.record();
        const std::vector<int>& columns = *fields.columns();
        // The ends of the readable bytes are handed to copyShort, which may read beyond the field
        // or piece it copies.
        const char* const readable = all.data() + all.size();
        const char* const pieces = pieces_.data();
        const char* const piecesEnd = pieces + pieces_.size();
        auto piece = [&](std::size_t i) {
            return std::string_view(pieces + pieceAt_[i], pieceAt_[i + 1] - pieceAt_[i]);
        };
        char* p = room(pieces_.size() + fields.byteBound() + CopySlack);
        for (std::size_t i = 0; i < n; ++i) {
            p = copyShort<32>(p, piece(i), piecesEnd);
            // A negative column has no field in the record; its element is left empty.
            if (columns[i] >= 0)
                p = copyShort(p, record.field(std::size_t(columns[i])), readable);
        }
        commit(copyShort<32>(p, piece(n), piecesEnd));
        flushIfFull();
        return result();
    }
    // The worst case for the general way: longestTags_ covers a named or an unnamed pair, and
    // every field byte may grow to MaxContentGrowth bytes.
    const std::size_t need =
        recordStart.size() + recordEnd.size() + n * longestTags_ + MaxContentGrowth * fields.byteBound();
    char* p = copy(room(need), recordStart);
    for (std::size_t i = 0; i < n; ++i) {
        // Fields beyond the last title are still written, in elements named "_".
        const bool named = i < openTags_.size();
        p = copy(p, named ? std::string_view(openTags_[i]) : unnamedOpen);
        p = contentInto(p, fields[i], encoding_);
        p = copy(p, named ? std::string_view(closeTags_[i]) : unnamedClose);
    }
    commit(copy(p, recordEnd));
    flushIfFull();
    return result();
}

// Closes the root element that open started; XML allows a comment after it.
void CXmlWriter::writeEpilogue()
{
    put("</XML>\r\n<!-- Generated by Vandrel Tabrix -->\r\n");
}
