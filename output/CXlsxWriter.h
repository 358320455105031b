#pragma once
// Worksheet export as an Office Open XML workbook (.xlsx) through
// libxlsxwriter: one sheet, the titles in a bold first row, every further row
// one record. Unlike the BIFF2 worksheet, text is Unicode (converted from the
// table's encoding to UTF-8) and a field that is a plain decimal number is
// stored as a number, with a number format showing as many decimals as the
// field has, so a spreadsheet computes with it and shows the same text.
//
// The library writes the whole file at close(), to the file name given to
// open(); the caller decides where that file goes (the export driver puts it
// in the target folder under a temporary name and moves it into place only
// when close() succeeded). The library's own work files go into the folder
// given as workFolder, so they meet the same disk as the file.
//
// Pure standard C++ over the C library; no Qt.

#include "output/ExportWriter.h"
#include "output/TextEncoding.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

struct lxw_workbook;
struct lxw_worksheet;
struct lxw_format;

class CXlsxWriter {
public:
    // A sheet's limits, the title row included in the rows.
    static constexpr std::size_t MaxRows = 1048576;
    static constexpr std::size_t MaxColumns = 16384;
    // The longest text a cell holds, in characters; longer fields are cut.
    static constexpr std::size_t MaxCellCharacters = 32767;
    // A number keeps at most this many significant digits (what a double
    // gives back exactly), and a number format at most this many decimals.
    static constexpr int MaxSignificantDigits = 15;
    static constexpr int MaxDecimals = 30;

    struct Options {
        // The sheet's name in UTF-8 before sheetName() makes it valid.
        std::string sheetName;
        output::TextEncoding source = output::TextEncoding::utf8();
        // The table's data delimiter: a comma is a decimal separator only
        // when it is not the delimiter.
        char dataDelimiter = ';';
        // Column widths in pixels, one per exported column (none: the default).
        std::vector<int> columnPixels;
        // Where the library keeps its work files (empty: the system's).
        std::string workFolder;
    };

    CXlsxWriter() = default;
    CXlsxWriter(const CXlsxWriter&) = delete;
    CXlsxWriter& operator=(const CXlsxWriter&) = delete;
    ~CXlsxWriter();

    // 0, or -1 with error() set. fileName is in the system's encoding.
    int open(const std::string& fileName, const Options& options);
    bool isOpen() const noexcept { return workbook_ != nullptr; }
    // The title row (bold, always text); call once, before any record.
    int writeTitles(const output::FieldList& titles);
    // One record in the next row; -1 when not open, past MaxRows, or after a
    // failure.
    int writeRecord(const output::FieldList& fields);
    // Writes the file: 0, or -1 with error() set (then the file, if the
    // library created it, is not a workbook to keep).
    int close();

    const std::string& error() const noexcept { return error_; }
    // Cells cut to MaxCellCharacters so far.
    std::size_t shortenedCells() const noexcept { return shortenedCells_; }

    // A valid sheet name from a file's name (UTF-8): the characters [ ] : *
    // ? / \ and an apostrophe at either end become "_", and the name is cut
    // to 31 characters (never inside a character). Empty stays empty.
    static std::string sheetName(std::string_view name);

    // A field written as a number: -?(0|[1-9][0-9]*)([.,][0-9]+)? with at
    // most MaxSignificantDigits significant digits and MaxDecimals decimals,
    // a comma only when it is not dataDelimiter, and not a negative zero.
    struct Number {
        double value = 0;
        int decimals = 0;
    };
    static bool number(std::string_view field, char dataDelimiter, Number& out) noexcept;

private:
    int fail(int libraryError);
    int writeRow(const output::FieldList& fields, lxw_format* textFormat, bool numbers);
    // The field as the UTF-8 text of a cell in cell_ (NUL-terminated).
    void cellText(std::string_view field);
    lxw_format* numberFormat(int decimals);

    std::string fileName_;
    lxw_workbook* workbook_ = nullptr;
    lxw_worksheet* sheet_ = nullptr;
    lxw_format* bold_ = nullptr;
    std::vector<lxw_format*> numberFormats_;
    output::TextEncoding source_;
    char delimiter_ = ';';
    std::size_t row_ = 0;
    bool failed_ = false;
    std::string cell_;
    std::string error_;
    std::size_t shortenedCells_ = 0;
};
