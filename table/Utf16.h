#pragma once
// UTF-16 files ("Unicode text" as spreadsheets save it): read into UTF-8, the
// form the table holds its fields in, and written back from it.

#include <cstddef>
#include <string>
#include <string_view>

namespace csv {

enum class Utf16 : unsigned char { None, Le, Be };

// The byte-order mark the bytes start with (FF FE little endian, FE FF big
// endian), or None.
Utf16 utf16MarkOf(std::string_view bytes) noexcept;
inline constexpr std::size_t Utf16MarkBytes = 2;

// The UTF-8 form of UTF-16 bytes of the given order, appended to out; false
// when they are not UTF-16 (an odd length, a surrogate out of its pair, or a
// NUL character, which no text file holds).
bool utf16ToUtf8(std::string_view bytes, Utf16 order, std::string& out);
// The UTF-16 form of UTF-8 bytes, appended to out (a byte that is not UTF-8
// becomes U+FFFD).
void utf8ToUtf16(std::string_view bytes, Utf16 order, std::string& out);

} // namespace csv
