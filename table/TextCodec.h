#pragma once
// The one pair of conversions between field bytes and what the screen shows
// or the user typed, in the system locale's encoding (UTF-8 on Linux).

#include <QString>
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

} // namespace text
