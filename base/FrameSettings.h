#pragma once
// The application-wide settings the main window holds and every view reads at
// the moment of use (never copied, so a change applies to the next operation).

#include <cstdint>

struct DelimiterSettings {
    char data = ';';   // separates fields
    char header = ':'; // separates a title from its metadata in the header line
    char quote = 0;    // 0: no quoting

    // A separator a file can hold: one byte in every encoding a document may
    // have (ASCII, so never the first byte of a longer character) and no line
    // end (that would end every saved line early). NUL is "none", never a separator.
    static bool isSeparatorByte(char c) noexcept
    {
        const auto u = static_cast<unsigned char>(c);
        return u != 0 && u < 0x80 && c != '\r' && c != '\n';
    }
    // Both delimiters separator bytes and different, the quote none or a
    // separator byte different from both.
    bool isValid() const noexcept
    {
        return isSeparatorByte(data) && isSeparatorByte(header) && data != header
            && (quote == 0 || (isSeparatorByte(quote) && quote != data && quote != header));
    }
};

struct FrameSettings {
    DelimiterSettings delimiters;
    std::int32_t docButBar = 1;
    std::int32_t saveWidth = 0;
    std::uint8_t subEdit = 0;
    // Opening finds out a file's encoding and separators ("DetectFormat").
    std::int32_t detectFormat = 1;
    // The code page of files that are not UTF-8 when nothing better is
    // known, and of new documents ("CodePage", a Windows code page number).
    std::int32_t codePage = 1251;
    // A file that stores no widths opens with its columns as wide as their
    // data ("WidthByData"); off: as wide as their titles.
    std::int32_t widthByData = 1;

    // The main window's settings; a process-wide default when no main window
    // installed its own (tests, the benchmark).
    static FrameSettings& current();
    static void install(FrameSettings* settings);
};
