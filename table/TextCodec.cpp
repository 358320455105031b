/*
 * Turns field bytes into text and typed text back into bytes, either through the system locale or
 * through a document's Encoding. An Encoding with a table works byte by byte; one without a table
 * treats the bytes as UTF-8, which covers UTF-16 documents too. Encoding::fromName is where a
 * table is built and shared, and decode, encode, charOf, isDefined, cut and caseFold then branch
 * on whether the table is there. toCellText builds on decode and replaces line breaks.
 */
#include "table/TextCodec.h"

#include <QHash>
#include <QStringDecoder>
#include <array>
#include <mutex>
#include <map>

namespace text {

QString toDisplay(std::string_view bytes)
{
    // The length is passed explicitly, so a zero byte inside the field does not end the text.
    return QString::fromLocal8Bit(bytes.data(), qsizetype(bytes.size()));
}

std::string fromDisplay(const QString& text)
{
    // Unlike Encoding::encode, this gives the caller no sign that a character had no form in the
    // locale's encoding.
    const QByteArray b = text.toLocal8Bit();
    return std::string(b.constData(), std::size_t(b.size()));
}

std::string_view cutForDisplay(std::string_view bytes, std::size_t maxBytes)
{
    // Past this return bytes[maxBytes] exists, so the test of the byte just after the cut stays in
    // range.
    if (bytes.size() <= maxBytes)
        return bytes;
    std::size_t end = maxBytes;
    // Back off over continuation bytes; if the byte at the cut starts a new
    // character (or is plain ASCII) the cut is already clean.
    auto cont = [&](std::size_t i) { return (static_cast<unsigned char>(bytes[i]) & 0xC0) == 0x80; };
    // A UTF-8 character has at most three continuation bytes, so three steps back are enough to
    // reach its lead. With 'a' E2 82 AC and maxBytes 3, the cut moves from 3 over AC and 82 to E2
    // at 1, and only 'a' is kept.
    std::size_t back = 0;
    while (end > 0 && back < 3 && cont(end)) {
        --end;
        ++back;
    }
    // When the bytes before the cut are not valid UTF-8 (no lead byte found
    // within three steps), fall back to the plain byte cut.
    if (back == 3 && end > 0 && cont(end))
        end = maxBytes;
    else if (back > 0 && end < bytes.size()) {
        const auto lead = static_cast<unsigned char>(bytes[end]);
        // Stopping on a byte below 0xC0 means the continuation bytes passed over belong to no
        // lead. For 'a' 'b' 80 80 and maxBytes 3 the walk ends at 'b', and the cut returns to 3.
        if (lead < 0xC0)
            end = maxBytes;
    }
    return bytes.substr(0, end);
}

// ---- Encoding ----

namespace {

struct Known {
    const char* name;
    int codePage;
};

// The order here is the order choices() hands out. The names are also given to QStringDecoder and
// compared exactly by codePage().
constexpr std::array<Known, 19> known = {{
    {"UTF-8", 65001},
    {"windows-1251", 1251},
    {"KOI8-R", 20866},
    {"IBM866", 866},
    {"windows-1252", 1252},
    {"ISO-8859-5", 28595},
    {"ISO-8859-2", 28592},
    {"ISO-8859-3", 28593},
    {"ISO-8859-4", 28594},
    {"ISO-8859-6", 28596},
    {"ISO-8859-7", 28597},
    {"ISO-8859-8", 28598},
    {"ISO-8859-9", 28599},
    {"ISO-8859-10", 28600},
    {"ISO-8859-13", 28603},
    {"ISO-8859-14", 28604},
    {"ISO-8859-15", 28605},
    {"UTF-16LE", 1200},
    {"UTF-16BE", 1201},
}};

} // namespace

// A single-byte code page: the character of every byte, and the way back.
struct Encoding::Table {
    // Indexed by byte value; where defined is false the entry holds U+FFFD, and bytes has no entry
    // leading back to that byte.
    std::array<char16_t, 256> chars{};
    std::array<bool, 256> defined{};
    QHash<char16_t, unsigned char> bytes;
    // A placeholder until fromName has filled the three members above, from which foldOf computes
    // the real folding.
    CaseFold fold{std::array<unsigned char, 256>{}};
};

namespace {

// Each letter to the byte of its folded form where the code page has it;
// ASCII as ASCII, and never a byte above 0x7F onto one below.
CaseFold foldOf(const std::array<char16_t, 256>& chars, const std::array<bool, 256>& defined,
                const QHash<char16_t, unsigned char>& bytes)
{
    // Starts as the identity, so a byte with no usable folded form maps to itself. In
    // windows-1251, 0xC0 (U+0410) folds to U+0430, which the page has at 0xE0, so lower[0xC0]
    // becomes 0xE0.
    std::array<unsigned char, 256> lower{};
    for (int b = 0; b < 256; ++b) {
        lower[std::size_t(b)] = static_cast<unsigned char>(b);
        if (b < 0x80) {
            if (b >= 'A' && b <= 'Z')
                lower[std::size_t(b)] = static_cast<unsigned char>(b + 32);
            continue;
        }
        if (!defined[std::size_t(b)])
            continue;
        const char16_t folded = QChar::toCaseFolded(chars[std::size_t(b)]);
        const auto it = bytes.constFind(folded);
        if (folded != chars[std::size_t(b)] && it != bytes.constEnd() && it.value() >= 0x80)
            lower[std::size_t(b)] = it.value();
    }
    return CaseFold(lower);
}

} // namespace

Encoding::Encoding()
    : name_("UTF-8")
{
}

// Matches the name without regard to case, then gives back either a plain UTF-8 value, a UTF-16
// value without a table, or one holding the shared table of its code page.
Encoding Encoding::fromName(const QByteArray& name)
{
    // Tables are built once per code page and shared by every document.
    static std::mutex lock;
    static std::map<QByteArray, std::shared_ptr<const Table>> tables;
    Encoding e;
    const Known* match = nullptr;
    for (const Known& k : known)
        if (name.compare(k.name, Qt::CaseInsensitive) == 0)
            match = &k;
    if (!match || match->codePage == 65001)
        return e;
    if (match->codePage == 1200 || match->codePage == 1201) {
        e.name_ = match->name;
        e.utf16_ = match->codePage == 1200 ? csv::Utf16::Le : csv::Utf16::Be;
        return e;
    }
    // Held through both lookup and building, so two threads asking for the same page cannot build
    // it twice or change the map together.
    std::lock_guard guard(lock);
    auto it = tables.find(match->name);
    if (it == tables.end()) {
        QStringDecoder decoder(match->name);
        // Nothing is stored in this case, so the caller gets UTF-8 and a later call tries the
        // converter again.
        if (!decoder.isValid())
            return e;
        auto table = std::make_shared<Table>();
        for (int b = 0; b < 256; ++b) {
            const char byte = static_cast<char>(b);
            const QString s = decoder.decode(QByteArrayView(&byte, 1));
            // Each byte is decoded on its own; state left by one byte must not colour the next.
            decoder.resetState();
            const bool ok = s.size() == 1 && s[0] != QChar::ReplacementCharacter;
            table->chars[std::size_t(b)] = ok ? s[0].unicode() : char16_t(QChar::ReplacementCharacter);
            table->defined[std::size_t(b)] = ok;
            // When two bytes decode to the same character, the lower byte is the one encode
            // writes.
            if (ok && !table->bytes.contains(s[0].unicode()))
                table->bytes.insert(s[0].unicode(), static_cast<unsigned char>(b));
        }
        table->fold = foldOf(table->chars, table->defined, table->bytes);
        it = tables.emplace(QByteArray(match->name), std::move(table)).first;
    }
    // Takes the spelling from known, not the caller's, because operator== and codePage() compare
    // names exactly.
    e.name_ = match->name;
    e.table_ = it->second;
    return e;
}

// For a code page the reference points into the shared table. The map in fromName never drops an
// entry, so the reference does not depend on this Encoding's lifetime.
const CaseFold& Encoding::caseFold() const noexcept
{
    return table_ ? table_->fold : CaseFold::utf8();
}

Encoding Encoding::fromCodePage(int codePage)
{
    for (const Known& k : known)
        if (k.codePage == codePage)
            return fromName(k.name);
    return Encoding();
}

int Encoding::codePage() const
{
    for (const Known& k : known)
        if (name_ == k.name)
            return k.codePage;
    return 65001;
}

QList<QByteArray> Encoding::choices()
{
    QList<QByteArray> out;
    for (const Known& k : known)
        out.append(QByteArray(k.name));
    return out;
}

QString Encoding::decode(std::string_view bytes) const
{
    if (!table_)
        return QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
    // One byte gives exactly one UTF-16 unit, so the size is known beforehand and position i in
    // the text is byte i of the field.
    QString s(qsizetype(bytes.size()), Qt::Uninitialized);
    QChar* out = s.data();
    for (const char c : bytes)
        *out++ = QChar(table_->chars[static_cast<unsigned char>(c)]);
    return s;
}

bool Encoding::encode(const QString& text, std::string& out, QString* missing) const
{
    // The whole text is checked before anything is appended, which keeps out unchanged on failure.
    if (!table_) {
        // Only a lone surrogate has no UTF-8 form.
        for (qsizetype i = 0; i < text.size(); ++i) {
            const QChar c = text[i];
            if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
                ++i;
            } else if (c.isSurrogate()) {
                if (missing)
                    *missing = QString(c);
                return false;
            }
        }
        const QByteArray b = text.toUtf8();
        out.append(b.constData(), std::size_t(b.size()));
        return true;
    }
    // Collected apart from out, so a character missing halfway through leaves no partial text
    // behind.
    std::string bytes;
    bytes.reserve(std::size_t(text.size()));
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        // Skips the hash lookup for ASCII, but only where the page maps that byte to itself.
        if (c < 0x80 && table_->chars[c] == c) {
            bytes.push_back(static_cast<char>(c));
            continue;
        }
        const auto it = table_->bytes.constFind(c);
        if (it == table_->bytes.constEnd()) {
            if (missing) {
                // A character beyond U+FFFF takes two units; both are reported, since half a pair
                // is not a readable character.
                const bool pair = text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate();
                *missing = text.mid(i, pair ? 2 : 1);
            }
            return false;
        }
        bytes.push_back(static_cast<char>(*it));
    }
    out += bytes;
    return true;
}

char16_t Encoding::charOf(unsigned char byte) const
{
    return table_ ? table_->chars[byte] : char16_t(byte);
}

bool Encoding::isDefined(unsigned char byte) const
{
    // In UTF-8 a byte from 0x80 up is only part of a character, so alone it counts as undefined.
    return table_ ? table_->defined[byte] : byte < 0x80;
}

std::string_view Encoding::cut(std::string_view bytes, std::size_t maxBytes) const
{
    // In a single-byte page any position is a character boundary, and substr accepts a maxBytes
    // beyond the end.
    if (table_)
        return bytes.substr(0, maxBytes);
    return cutForDisplay(bytes, maxBytes);
}

QString toCellText(std::string_view bytes, const Encoding& encoding)
{
    QString s = encoding.decode(bytes);
    if (!s.contains(u'\n') && !s.contains(u'\r'))
        return s;
    QString out;
    out.reserve(s.size());
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        if (c == u'\r' || c == u'\n') {
            out.append(QChar(LineBreakMark));
            // Skips the LF of a CR LF pair, so "a\r\nb" becomes three characters with one mark,
            // while LF followed by CR gives two.
            if (c == u'\r' && i + 1 < s.size() && s[i + 1] == u'\n')
                ++i;
        } else {
            out.append(c);
        }
    }
    return out;
}

} // namespace text
