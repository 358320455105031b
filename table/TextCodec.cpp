#include "table/TextCodec.h"

namespace text {

QString toDisplay(std::string_view bytes)
{
    return QString::fromLocal8Bit(bytes.data(), qsizetype(bytes.size()));
}

std::string fromDisplay(const QString& text)
{
    const QByteArray b = text.toLocal8Bit();
    return std::string(b.constData(), std::size_t(b.size()));
}

std::string_view cutForDisplay(std::string_view bytes, std::size_t maxBytes)
{
    if (bytes.size() <= maxBytes)
        return bytes;
    std::size_t end = maxBytes;
    // Back off over continuation bytes; if the byte at the cut starts a new
    // character (or is plain ASCII) the cut is already clean.
    auto cont = [&](std::size_t i) { return (static_cast<unsigned char>(bytes[i]) & 0xC0) == 0x80; };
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
        if (lead < 0xC0)
            end = maxBytes;
    }
    return bytes.substr(0, end);
}

} // namespace text
