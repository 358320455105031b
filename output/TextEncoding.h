#pragma once
// How field bytes are read as characters when a format needs characters, not
// bytes: UTF-8, or a single-byte code page given by the characters of its
// bytes 0x80..0xFF. Pure standard C++.

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace output {

class TextEncoding {
public:
    static constexpr char32_t Replacement = 0xFFFD;

    // UTF-8 (the default of the program's documents).
    static TextEncoding utf8();
    // The two Windows code pages the worksheet writer writes in.
    static TextEncoding windows1251();
    static TextEncoding windows1252();
    // A single-byte code page: its name as declared in HTML and XML, and the
    // characters of bytes 0x80..0xFF (Replacement where the byte is undefined).
    static TextEncoding singleByte(std::string name, const std::array<char32_t, 128>& high);

    bool isUtf8() const noexcept { return utf8_; }
    // The name for charset and encoding declarations ("UTF-8", "windows-1251").
    const std::string& name() const noexcept { return name_; }

    // Decodes the character at pos and moves pos past it. A byte that does not
    // start a well-formed character (UTF-8: stray continuation bytes, overlong
    // forms, surrogates, values past U+10FFFF, a sequence cut short; single
    // byte: an undefined byte) gives Replacement, moves pos by one and sets
    // *valid to false.
    char32_t next(std::string_view bytes, std::size_t& pos, bool* valid = nullptr) const noexcept;

    // Number of characters in bytes, each undecodable byte counting as one.
    // Inline: the export's width pass and its text writer ask for every field.
    std::size_t characterCount(std::string_view bytes) const noexcept
    {
        if (!utf8_)
            return bytes.size();
        unsigned char high = 0;
        for (char b : bytes)
            high |= static_cast<unsigned char>(b);
        return (high & 0x80) ? decodedCount(bytes) : bytes.size();
    }

    // The byte of a character in this single-byte code page; false when the
    // code page cannot hold it (always false for UTF-8 above U+007F).
    bool encodeByte(char32_t c, unsigned char& byte) const noexcept;

    // Windows code page number (1251, 1252), 0 when it has none.
    int codePage() const noexcept { return codePage_; }

private:
    std::size_t decodedCount(std::string_view bytes) const noexcept;

    bool utf8_ = true;
    int codePage_ = 0;
    std::string name_ = "UTF-8";
    std::array<char32_t, 128> high_ {};
};

// Appends c as UTF-8.
void appendUtf8(std::string& out, char32_t c);

} // namespace output
