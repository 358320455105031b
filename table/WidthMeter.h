#pragma once
// Text widths of fields from per-character widths: every byte of a
// single-byte code page has one width, and UTF-8's characters are looked up
// once each, so a million fields cost one pass over their bytes. A field is
// measured as the list shows it (cut to the display limit, a line break as
// one mark).

#include "table/TextCodec.h"

#include <QFontMetrics>
#include <QHash>
#include <array>
#include <string_view>

class WidthMeter {
public:
    WidthMeter(const QFont& font, const text::Encoding& encoding);

    int width(std::string_view field);

private:
    QFontMetrics metrics_;
    text::Encoding encoding_;
    bool utf8_;
    int mark_ = 0;
    std::array<int, 256> bytes_{};
    QHash<char32_t, int> cache_;
};
