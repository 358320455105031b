#pragma once
// The conversions between field bytes and what the screen shows or the user
// typed: in the system locale's encoding (UTF-8 on Linux) by default, or in
// a document's own encoding (text::Encoding).

#include "table/CaseFold.h"
#include "table/Utf16.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <memory>
#include <string>
#include <string_view>

namespace text {

// Bytes -> text for showing; undecodable bytes become replacement characters.
QString toDisplay(std::string_view bytes);
// Typed text -> bytes.
std::string fromDisplay(const QString& text);
// The first at most maxBytes bytes of a field for display, shortened further
// so that no multi-byte UTF-8 character is split.
std::string_view cutForDisplay(std::string_view bytes, std::size_t maxBytes = 254);

// The text encoding of one document: UTF-8 or a single-byte code page, or
// UTF-16 (little or big endian), whose fields are held as UTF-8 and whose
// file is read and written as UTF-16. Copies are cheap (the code page's
// table is shared).
class Encoding {
public:
    // UTF-8.
    Encoding();
    // By name as the text converters spell it ("windows-1251", "KOI8-R",
    // "IBM866", "windows-1252", "ISO-8859-5", "UTF-8", "UTF-16LE",
    // "UTF-16BE"); UTF-8 for a name that is not one the converters know.
    static Encoding fromName(const QByteArray& name);
    // By Windows code page number (1251, 20866, 866, 1252, 2859x, 65001);
    // UTF-8 for an unknown number.
    static Encoding fromCodePage(int codePage);

    QByteArray name() const { return name_; }
    int codePage() const;
    // The field bytes are UTF-8 (in a UTF-8 or a UTF-16 document).
    bool isUtf8() const { return !table_; }
    // The file is UTF-16, of this byte order; None for byte encodings.
    csv::Utf16 utf16() const { return utf16_; }

    QString decode(std::string_view bytes) const;
    // Appends the text's bytes to out; false (out unchanged) when a character
    // cannot be written in this encoding, with that character in *missing.
    bool encode(const QString& text, std::string& out, QString* missing = nullptr) const;
    // The character of one byte of a single-byte code page (U+FFFD where the
    // page defines none); for UTF-8 the byte's Latin-1 value.
    char16_t charOf(unsigned char byte) const;
    bool isDefined(unsigned char byte) const;
    // The case folding of this encoding's letters, for the case-insensitive
    // search, comparison and sort of its documents.
    const CaseFold& caseFold() const noexcept;
    // At most maxBytes bytes, never splitting a character.
    std::string_view cut(std::string_view bytes, std::size_t maxBytes) const;

    friend bool operator==(const Encoding& a, const Encoding& b) { return a.name_ == b.name_; }

    // The encodings a user can choose, in menu order.
    static QList<QByteArray> choices();

private:
    struct Table;
    QByteArray name_;
    std::shared_ptr<const Table> table_;
    csv::Utf16 utf16_ = csv::Utf16::None;
};

// A cell's text: decoded, with every line break (CR LF, LF, CR) shown as one
// visible mark.
QString toCellText(std::string_view bytes, const Encoding& encoding);
inline constexpr char16_t LineBreakMark = u'\u21B5';

} // namespace text
