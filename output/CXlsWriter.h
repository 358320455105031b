#pragma once
// Worksheet export as a minimal BIFF2 file that spreadsheet programs read:
// BOF, CODEPAGE, one FONT, one XF, one LABEL per cell, EOF. Each record is a
// 16-bit little-endian type, a 16-bit little-endian length and its data.
//
// BIFF2 text is single-byte: the cells are converted from the table's
// encoding to a Windows code page (named by the CODEPAGE record); characters
// the code page cannot hold become "?", and a cell is cut to 255 characters.
// Both are counted so the caller can tell the user. Row numbers are 16-bit:
// row 0 holds the titles, so at most MaxRecords records fit.

#include "output/ExportWriter.h"
#include "output/TextEncoding.h"

#include <cstddef>
#include <string_view>

class CXlsWriter : public output::ExportWriter {
public:
    static constexpr int MaxRecords = 65535;
    static constexpr std::size_t MaxCellBytes = 255;

    // target: the code page the cells are written in (windows1251 or windows1252).
    int open(output::ByteSink& sink, const output::TextEncoding& source = output::TextEncoding::utf8(),
             const output::TextEncoding& target = output::TextEncoding::windows1251());
    // One LABEL per field in columns 0, 1, ...; -1 when not open, after a
    // failure, or for a row outside 0..65535.
    int writeRow(int row, const output::FieldList& fields);
    int writeCell(int row, int column, std::string_view text);

    // Cells cut to 255 characters, and characters written as "?", so far.
    std::size_t shortenedCells() const noexcept { return shortenedCells_; }
    std::size_t replacedCharacters() const noexcept { return replacedCharacters_; }

    // Picks the worksheet code page for texts in `source`: a Windows code page
    // the source already is, otherwise windows-1251 unless windows-1252 holds
    // more of the characters seen.
    class CodePageChooser {
    public:
        explicit CodePageChooser(const output::TextEncoding& source);
        void add(std::string_view text);
        output::TextEncoding result() const;

    private:
        output::TextEncoding source_;
        std::size_t missed1251_ = 0;
        std::size_t missed1252_ = 0;
    };

private:
    void record(unsigned type, std::string_view data);
    void writeEpilogue() override;

    output::TextEncoding source_;
    output::TextEncoding target_;
    std::string cell_;
    std::size_t shortenedCells_ = 0;
    std::size_t replacedCharacters_ = 0;
};
