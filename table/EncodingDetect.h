#pragma once
// Telling what a file's bytes are: valid UTF-8, a single-byte code page
// guessed from the letters' statistics, or not text at all. Pure C++ over
// bytes (the guess uses the uchardet library).

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace csv {

inline constexpr std::string_view Utf8Bom = "\xEF\xBB\xBF";

bool startsWithUtf8Bom(std::string_view bytes) noexcept;

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF, no
// sequence cut short. A line of the format never splits a character (its
// line ends are ASCII), so lines can be checked one by one.
bool isValidUtf8(std::string_view bytes) noexcept;
bool isAscii(std::string_view bytes) noexcept;

// True when the bytes (the first 64 KB of a file) hold a NUL byte or are
// mostly not text: more than one in twenty is a control byte other than
// tab, line feed, vertical tab, form feed and carriage return.
bool looksBinary(std::string_view head) noexcept;

// Guesses a single-byte code page from bytes fed in pieces. Only the code
// pages the program reads are answered: windows-1251, KOI8-R, IBM866,
// windows-1252 and ISO-8859-2 to -16 (ISO-8859-1 is answered as windows-1252).
class CharsetGuesser {
public:
    CharsetGuesser();
    ~CharsetGuesser();
    CharsetGuesser(const CharsetGuesser&) = delete;
    CharsetGuesser& operator=(const CharsetGuesser&) = delete;

    void feed(std::string_view bytes);
    std::size_t bytesFed() const noexcept { return fed_; }
    // The code page's name as the text converters know it ("windows-1251"),
    // or "" when nothing conclusive was seen (no letters above ASCII, a
    // multi-byte or unknown result).
    std::string result();

    // Maps a detector's name to the program's spelling; "" when not one of the above.
    static std::string acceptedName(std::string_view detected);

private:
    struct Detector;
    std::unique_ptr<Detector> detector_;
    std::size_t fed_ = 0;
};

} // namespace csv
