/*
 * Adds up a field's width from pieces measured beforehand or on first sight. The constructor fills
 * a table by byte value, and width() turns to the hash only where that table has no answer. Both
 * hold the widths of one font and encoding, so a change of either needs a new meter.
 */
#include "table/WidthMeter.h"

#include "table/RecordModel.h"

#include <algorithm>

WidthMeter::WidthMeter(const QFont& font, const text::Encoding& encoding)
    : metrics_(font), encoding_(encoding), utf8_(encoding.isUtf8())
{
    mark_ = metrics_.horizontalAdvance(QChar(text::LineBreakMark));
    for (int b = 0; b < 256; ++b) {
        if (utf8_ && b >= 0x80) {
            // Sends width() to the hash, as such a byte has no width of its own in UTF-8.
            bytes_[std::size_t(b)] = -1;
            continue;
        }
        const char c = char(b);
        const QString s = utf8_ ? QString(QChar(b)) : encoding.decode(std::string_view(&c, 1));
        bytes_[std::size_t(b)] = metrics_.horizontalAdvance(s);
    }
}

int WidthMeter::width(std::string_view field)
{
    field = encoding_.cut(field, RecordModel::DisplayLimit);
    int w = 0;
    const auto* p = reinterpret_cast<const unsigned char*>(field.data());
    const std::size_t n = field.size();
    for (std::size_t i = 0; i < n;) {
        const unsigned char b = p[i];
        if (b == '\r' || b == '\n') {
            w += mark_;
            i += (b == '\r' && i + 1 < n && p[i + 1] == '\n') ? 2 : 1;
            continue;
        }
        const int bw = bytes_[b];
        if (bw >= 0) {
            w += bw;
            ++i;
            continue;
        }
        // The lead byte gives the length; a stray continuation byte counts as 1, and a character
        // broken off at the end takes what is left.
        const std::size_t len = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
        const std::size_t take = std::min(len, n - i);
        const std::string_view ch(field.data() + i, take);
        // The bytes packed in order make the key: C3 A9 gives 0xC3A9.
        char32_t key = 0;
        for (std::size_t k = 0; k < take; ++k)
            key = (key << 8) | p[i + k];
        auto it = cache_.find(key);
        if (it == cache_.end())
            it = cache_.insert(key, metrics_.horizontalAdvance(encoding_.decode(ch)));
        w += it.value();
        i += take;
    }
    return w;
}
