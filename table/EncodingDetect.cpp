#include "table/EncodingDetect.h"

#include <uchardet/uchardet.h>

#include <cctype>
#include <cstdint>
#include <cstring>

namespace csv {

bool startsWithUtf8Bom(std::string_view bytes) noexcept
{
    return bytes.substr(0, Utf8Bom.size()) == Utf8Bom;
}

bool isAscii(std::string_view bytes) noexcept
{
    const unsigned char* p = reinterpret_cast<const unsigned char*>(bytes.data());
    std::size_t n = bytes.size();
    std::uint64_t acc = 0;
    while (n >= 8) {
        std::uint64_t w;
        std::memcpy(&w, p, 8);
        acc |= w;
        p += 8;
        n -= 8;
    }
    while (n--)
        acc |= *p++;
    return (acc & 0x8080808080808080ull) == 0;
}

bool isValidUtf8(std::string_view bytes) noexcept
{
    const unsigned char* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const unsigned char* const e = p + bytes.size();
    while (p < e) {
        // Runs of ASCII go eight bytes at a time.
        while (e - p >= 8) {
            std::uint64_t w;
            std::memcpy(&w, p, 8);
            if (w & 0x8080808080808080ull)
                break;
            p += 8;
        }
        if (p == e)
            break;
        const unsigned c = *p;
        if (c < 0x80) {
            ++p;
            continue;
        }
        std::size_t len;
        unsigned lo = 0x80, hi = 0xBF; // bounds of the second byte
        if (c >= 0xC2 && c <= 0xDF) {
            len = 2;
        } else if (c >= 0xE0 && c <= 0xEF) {
            len = 3;
            if (c == 0xE0)
                lo = 0xA0; // overlong
            else if (c == 0xED)
                hi = 0x9F; // surrogates
        } else if (c >= 0xF0 && c <= 0xF4) {
            len = 4;
            if (c == 0xF0)
                lo = 0x90;
            else if (c == 0xF4)
                hi = 0x8F; // above U+10FFFF
        } else {
            return false;
        }
        if (std::size_t(e - p) < len)
            return false;
        if (p[1] < lo || p[1] > hi)
            return false;
        for (std::size_t i = 2; i < len; ++i)
            if ((p[i] & 0xC0) != 0x80)
                return false;
        p += len;
    }
    return true;
}

bool looksBinary(std::string_view head) noexcept
{
    if (head.empty())
        return false;
    if (std::memchr(head.data(), 0, head.size()))
        return true;
    std::size_t control = 0;
    for (const char ch : head) {
        const auto c = static_cast<unsigned char>(ch);
        if ((c < 0x20 && (c < 0x09 || c > 0x0D)) || c == 0x7F)
            ++control;
    }
    return control * 20 > head.size();
}

struct CharsetGuesser::Detector {
    uchardet_t handle = uchardet_new();
    ~Detector() { uchardet_delete(handle); }
};

CharsetGuesser::CharsetGuesser()
    : detector_(new Detector)
{
}

CharsetGuesser::~CharsetGuesser() = default;

void CharsetGuesser::feed(std::string_view bytes)
{
    if (bytes.empty() || !detector_->handle)
        return;
    uchardet_handle_data(detector_->handle, bytes.data(), bytes.size());
    fed_ += bytes.size();
}

std::string CharsetGuesser::result()
{
    if (!detector_->handle || fed_ == 0)
        return std::string();
    uchardet_data_end(detector_->handle);
    const char* name = uchardet_get_charset(detector_->handle);
    return acceptedName(name ? std::string_view(name) : std::string_view());
}

std::string CharsetGuesser::acceptedName(std::string_view detected)
{
    std::string upper;
    for (const char c : detected)
        upper.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
    if (upper == "WINDOWS-1251" || upper == "CP1251")
        return "windows-1251";
    // ISO-8859-1 is read as windows-1252: they agree on every printable
    // character and files labelled the one are nearly always the other.
    if (upper == "WINDOWS-1252" || upper == "CP1252" || upper == "ISO-8859-1")
        return "windows-1252";
    if (upper == "KOI8-R")
        return "KOI8-R";
    if (upper == "IBM866" || upper == "CP866")
        return "IBM866";
    constexpr std::string_view iso = "ISO-8859-";
    if (upper.size() > iso.size() && std::string_view(upper).substr(0, iso.size()) == iso) {
        const std::string_view tail = std::string_view(upper).substr(iso.size());
        int n = 0;
        for (const char c : tail) {
            if (c < '0' || c > '9')
                return std::string();
            n = n * 10 + (c - '0');
        }
        if (n >= 1 && n <= 16 && n != 12)
            return upper;
    }
    return std::string();
}

} // namespace csv
