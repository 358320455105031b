#include "table/EncodingDetect.h"

#include <uchardet/uchardet.h>

#include <cctype>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

namespace {

// The sequence at p (p < e): the byte after it, or nullptr when it is no
// well-formed UTF-8.
const unsigned char* sequenceEnd(const unsigned char* p, const unsigned char* e) noexcept
{
    const unsigned c = *p;
    if (c < 0x80)
        return p + 1;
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
        return nullptr;
    }
    if (std::size_t(e - p) < len)
        return nullptr;
    if (p[1] < lo || p[1] > hi)
        return nullptr;
    for (std::size_t i = 2; i < len; ++i)
        if ((p[i] & 0xC0) != 0x80)
            return nullptr;
    return p + len;
}

} // namespace

bool isValidUtf8(std::string_view bytes) noexcept
{
    const unsigned char* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const unsigned char* const e = p + bytes.size();
#if defined(__SSE2__)
    // Sixteen bytes at a time while they hold only ASCII, two-byte leads and
    // continuation bytes (Cyrillic, most Latin letters): then the text is
    // well formed exactly when every continuation byte follows a lead and
    // every lead is followed by one. Blocks with other bytes go one sequence
    // at a time.
    const __m128i contBelow = _mm_set1_epi8(-64);  // 0x80..0xBF are below
    const __m128i leadAbove = _mm_set1_epi8(-63);  // 0xC2.. are above
    const __m128i leadBelow = _mm_set1_epi8(-32);  // ..0xDF are below
    unsigned carry = 0; // the block before ended with a lead
    while (e - p >= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const unsigned high = unsigned(_mm_movemask_epi8(v));
        if (high == 0) {
            if (carry)
                return false;
            p += 16;
            continue;
        }
        const unsigned cont = unsigned(_mm_movemask_epi8(_mm_cmplt_epi8(v, contBelow)));
        const unsigned lead = unsigned(
            _mm_movemask_epi8(_mm_and_si128(_mm_cmpgt_epi8(v, leadAbove), _mm_cmplt_epi8(v, leadBelow))));
        if ((cont | lead) == high) {
            if ((((lead << 1) | carry) & 0xFFFF) != cont)
                return false;
            carry = lead >> 15;
            p += 16;
            continue;
        }
        // From the lead the block before ended with, to past this block.
        const unsigned char* const stop = p + 16;
        if (carry)
            --p;
        carry = 0;
        while (p < stop)
            if (!(p = sequenceEnd(p, e)))
                return false;
    }
    if (carry)
        --p;
#endif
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
        if (!(p = sequenceEnd(p, e)))
            return false;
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
