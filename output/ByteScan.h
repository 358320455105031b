#pragma once
// Fast tests over runs of bytes for the writers: most field text needs no
// escaping or decoding, and one scan over a whole record's bytes, sixteen at
// a time, tells so before any field is looked at. Pure standard C++ (SSE2,
// part of every x86-64, where the compiler offers it; eight bytes a word
// elsewhere).

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace output::scan {

namespace detail {

inline std::uint64_t broadcast(unsigned char c) noexcept { return 0x0101010101010101ULL * c; }
// High bit set in each byte of x that is zero.
inline std::uint64_t zeroBytes(std::uint64_t x) noexcept
{
    return (x - 0x0101010101010101ULL) & ~x & 0x8080808080808080ULL;
}

} // namespace detail

namespace detail {

inline bool htmlPlainByte(char c) noexcept
{
    return c != '&' && c != '<' && c != '>' && c != '"' && static_cast<unsigned char>(c) >= 0x20;
}

// htmlPlain eight bytes a word: what machines without SSE2 run, compiled
// everywhere so that it is tested against the SSE2 kernel.
inline bool htmlPlainWords(std::string_view bytes) noexcept
{
    const char* p = bytes.data();
    const char* const end = p + bytes.size();
    for (; end - p >= 8; p += 8) {
        std::uint64_t w;
        std::memcpy(&w, p, 8);
        // A byte below 0x20 has none of the bits 0x20, 0x40, 0x80.
        const std::uint64_t control = zeroBytes(w & broadcast(0xE0));
        if (zeroBytes(w ^ broadcast('&')) | zeroBytes(w ^ broadcast('<')) | zeroBytes(w ^ broadcast('>'))
            | zeroBytes(w ^ broadcast('"')) | control)
            return false;
    }
    for (; p < end; ++p)
        if (!htmlPlainByte(*p))
            return false;
    return true;
}

} // namespace detail

// True when no byte of bytes is one of the HTML markup characters & < > "
// or below 0x20 (control bytes; tab and line ends too, which is cheaper to
// test and leaves them to the careful path, which keeps them).
inline bool htmlPlain(std::string_view bytes) noexcept
{
#if defined(__SSE2__)
    const char* p = bytes.data();
    const char* const end = p + bytes.size();
    const __m128i amp = _mm_set1_epi8('&'), lt = _mm_set1_epi8('<'), gt = _mm_set1_epi8('>'),
                  quot = _mm_set1_epi8('"'), space = _mm_set1_epi8(' ');
    for (; end - p >= 16; p += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        // Unsigned v < 0x20 exactly when min(v, 0x20) != 0x20.
        const __m128i control = _mm_xor_si128(_mm_cmpeq_epi8(_mm_min_epu8(v, space), space), _mm_set1_epi8(-1));
        const __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, amp), _mm_cmpeq_epi8(v, lt)),
                                         _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, gt), _mm_cmpeq_epi8(v, quot)),
                                                      control));
        if (_mm_movemask_epi8(hit))
            return false;
    }
    for (; p < end; ++p)
        if (!detail::htmlPlainByte(*p))
            return false;
    return true;
#else
    return detail::htmlPlainWords(bytes);
#endif
}

// True when every byte of bytes is printable ASCII (0x20..0x7F) and none is
// one of the XML markup characters & < >: such text is element content as it is.
inline bool xmlPlain(std::string_view bytes) noexcept
{
    const char* p = bytes.data();
    const char* const end = p + bytes.size();
#if defined(__SSE2__)
    // Signed bytes: 0x80..0xFF are negative, so "greater than 0x1F" is the range.
    const __m128i low = _mm_set1_epi8(0x1F), amp = _mm_set1_epi8('&'), lt = _mm_set1_epi8('<'),
                  gt = _mm_set1_epi8('>');
    for (; end - p >= 16; p += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i markup = _mm_or_si128(_mm_cmpeq_epi8(v, amp), _mm_or_si128(_mm_cmpeq_epi8(v, lt), _mm_cmpeq_epi8(v, gt)));
        const __m128i ok = _mm_andnot_si128(markup, _mm_cmpgt_epi8(v, low));
        if (_mm_movemask_epi8(ok) != 0xFFFF)
            return false;
    }
#endif
    for (; p < end; ++p) {
        const auto b = static_cast<unsigned char>(*p);
        if (b < 0x20 || b >= 0x80 || b == '&' || b == '<' || b == '>')
            return false;
    }
    return true;
}

// True when every byte of bytes is below 0x80.
inline bool ascii(std::string_view bytes) noexcept
{
    const char* p = bytes.data();
    const char* const end = p + bytes.size();
    std::uint64_t high = 0;
    for (; end - p >= 8; p += 8) {
        std::uint64_t w;
        std::memcpy(&w, p, 8);
        high |= w;
    }
    for (; p < end; ++p)
        high |= static_cast<unsigned char>(*p);
    return (high & 0x8080808080808080ULL) == 0;
}

} // namespace output::scan
