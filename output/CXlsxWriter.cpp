#include "output/CXlsxWriter.h"

#include "output/DeflateLevel.h"

#include <xlsxwriter.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>

static_assert(CXlsxWriter::MaxRows == LXW_ROW_MAX && CXlsxWriter::MaxColumns == LXW_COL_MAX);
// The library refuses a longer text (LXW_ERROR_MAX_STRING_LENGTH_EXCEEDED) and writes nothing.
static_assert(CXlsxWriter::MaxCellCharacters == 32767);

namespace {

bool isDigit(char c) noexcept
{
    return c >= '0' && c <= '9';
}

bool isHex(char c) noexcept
{
    return isDigit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

// "_xHHHH_" in a cell's text is how the format writes a character XML
// cannot hold, and readers decode it: a field holding those very bytes gets
// its "_" written as "_x005F_" so it reads back as it was.
bool startsEscape(std::string_view text, std::size_t pos) noexcept
{
    if (text.size() - pos < 7 || text[pos + 1] != 'x' || text[pos + 6] != '_')
        return false;
    for (std::size_t i = pos + 2; i < pos + 6; ++i)
        if (!isHex(text[i]))
            return false;
    return true;
}

std::uint64_t little(const unsigned char* p, int bytes) noexcept
{
    std::uint64_t v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = (v << 8) | p[i];
    return v;
}

// The uncompressed size of one member of a zip file, from its central
// directory (zip64 sizes included); -1 when the file or the member cannot be
// read.
std::int64_t zipMemberSize(const std::string& fileName, std::string_view member)
{
    std::FILE* f = std::fopen(fileName.c_str(), "rb");
    if (!f)
        return -1;
    std::int64_t result = -1;
    std::string data;
    do {
        if (std::fseek(f, 0, SEEK_END) != 0)
            break;
        const long size = std::ftell(f);
        // The end record (22 bytes and a comment of up to 65,535) and the
        // zip64 locator before it.
        const long tail = std::min<long>(size, 22 + 65535 + 20);
        if (size < 22 || std::fseek(f, size - tail, SEEK_SET) != 0)
            break;
        data.resize(std::size_t(tail));
        if (std::fread(data.data(), 1, data.size(), f) != data.size())
            break;
        const auto* t = reinterpret_cast<const unsigned char*>(data.data());
        long end = tail - 22;
        while (end >= 0 && little(t + end, 4) != 0x06054b50)
            --end;
        if (end < 0)
            break;
        std::uint64_t count = little(t + end + 10, 2);
        std::uint64_t directorySize = little(t + end + 12, 4);
        std::uint64_t directory = little(t + end + 16, 4);
        if (directory == 0xFFFFFFFF && end >= 20 && little(t + end - 20, 4) == 0x07064b50) {
            unsigned char z[56];
            if (std::fseek(f, long(little(t + end - 20 + 8, 8)), SEEK_SET) != 0 || std::fread(z, 1, 56, f) != 56
                || little(z, 4) != 0x06064b50)
                break;
            count = little(z + 32, 8);
            directorySize = little(z + 40, 8);
            directory = little(z + 48, 8);
        }
        if (directorySize > std::uint64_t(size) || std::fseek(f, long(directory), SEEK_SET) != 0)
            break;
        data.resize(std::size_t(directorySize));
        if (std::fread(data.data(), 1, data.size(), f) != data.size())
            break;
        const auto* d = reinterpret_cast<const unsigned char*>(data.data());
        for (std::size_t at = 0; count-- > 0 && at + 46 <= data.size();) {
            if (little(d + at, 4) != 0x02014b50)
                break;
            const std::size_t nameLength = std::size_t(little(d + at + 28, 2));
            const std::size_t extraLength = std::size_t(little(d + at + 30, 2));
            const std::size_t commentLength = std::size_t(little(d + at + 32, 2));
            if (at + 46 + nameLength + extraLength > data.size())
                break;
            if (std::string_view(data.data() + at + 46, nameLength) == member) {
                std::uint64_t length = little(d + at + 24, 4);
                if (length == 0xFFFFFFFF) {
                    // The zip64 extra field: its first value is this size.
                    const unsigned char* x = d + at + 46 + nameLength;
                    for (std::size_t k = 0; k + 4 <= extraLength;) {
                        const std::size_t n = std::size_t(little(x + k + 2, 2));
                        if (little(x + k, 2) == 1 && n >= 8 && k + 4 + 8 <= extraLength) {
                            result = std::int64_t(little(x + k + 4, 8));
                            break;
                        }
                        k += 4 + n;
                    }
                } else {
                    result = std::int64_t(length);
                }
                break;
            }
            at += 46 + nameLength + extraLength + commentLength;
        }
    } while (false);
    std::fclose(f);
    return result;
}

} // namespace

CXlsxWriter::~CXlsxWriter()
{
    // Abandoned: free everything without writing a file.
    if (workbook_)
        lxw_workbook_free(workbook_);
}

int CXlsxWriter::fail(int libraryError)
{
    // The system's reason says more than the library's own text when a
    // file operation set one (a full disk, a size limit).
    const int code = errno;
    error_ = code != 0 ? std::strerror(code) : lxw_strerror(lxw_error(libraryError));
    failed_ = true;
    return -1;
}

std::string CXlsxWriter::sheetName(std::string_view name)
{
    std::string out;
    std::size_t characters = 0;
    for (std::size_t i = 0; i < name.size() && characters < LXW_SHEETNAME_MAX;) {
        // One UTF-8 character: its lead byte and the continuation bytes after it.
        std::size_t end = i + 1;
        while (end < name.size() && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80)
            ++end;
        const char c = name[i];
        if (end == i + 1 && std::strchr("[]:*?/\\", c) != nullptr && c != '\0')
            out.push_back('_');
        else
            out.append(name.substr(i, end - i));
        ++characters;
        i = end;
    }
    // Spreadsheets quote sheet names in formulas with apostrophes, so a name
    // may neither begin nor end with one.
    if (!out.empty() && out.front() == '\'')
        out.front() = '_';
    if (!out.empty() && out.back() == '\'')
        out.back() = '_';
    return out;
}

bool CXlsxWriter::number(std::string_view f, char dataDelimiter, Number& out) noexcept
{
    const std::size_t n = f.size();
    std::size_t i = 0;
    const bool negative = n > 0 && f[0] == '-';
    i += negative;
    if (i >= n || !isDigit(f[i]))
        return false;
    if (f[i] == '0')
        ++i;
    else
        while (i < n && isDigit(f[i]))
            ++i;
    std::size_t fraction = n;
    if (i < n) {
        if (!(f[i] == '.' || (f[i] == ',' && dataDelimiter != ',')))
            return false;
        fraction = ++i;
        while (i < n && isDigit(f[i]))
            ++i;
        if (i == fraction || i != n)
            return false;
    }
    const int decimals = int(n - fraction);
    if (decimals > MaxDecimals)
        return false;
    // Significant digits: from the first digit that is not 0 to the end.
    int significant = 0;
    bool seen = false;
    for (std::size_t k = negative; k < n; ++k) {
        if (!isDigit(f[k]))
            continue;
        seen = seen || f[k] != '0';
        significant += seen;
    }
    if (!seen && negative)
        return false; // -0 and -0.0 would show as 0: kept as text
    if (significant > MaxSignificantDigits)
        return false;
    char buffer[64];
    if (n >= sizeof buffer)
        return false;
    std::memcpy(buffer, f.data(), n);
    if (fraction != n)
        buffer[fraction - 1] = '.';
    double value = 0;
    const auto [end, ec] = std::from_chars(buffer, buffer + n, value);
    if (ec != std::errc() || end != buffer + n)
        return false;
    out.value = value;
    out.decimals = decimals;
    return true;
}

int CXlsxWriter::open(const std::string& fileName, const Options& options)
{
    if (workbook_)
        return -1;
    error_.clear();
    failed_ = false;
    row_ = 0;
    shortenedCells_ = 0;
    numberFormats_.assign(std::size_t(MaxDecimals + 1), nullptr);
    source_ = options.source;
    delimiter_ = options.dataDelimiter;
    if (options.columnPixels.size() > MaxColumns) {
        error_ = lxw_strerror(LXW_ERROR_WORKSHEET_INDEX_OUT_OF_RANGE);
        return -1;
    }

    // Constant memory: each row goes to a work file as soon as the next one
    // starts, so a sheet of a million rows costs no more memory than one row;
    // the texts are then stored in their cells rather than in a shared table.
    lxw_workbook_options o{};
    o.constant_memory = LXW_TRUE;
    o.tmpdir = options.workFolder.empty() ? nullptr : const_cast<char*>(options.workFolder.c_str());
    o.use_zip64 = LXW_TRUE;
    fileName_ = fileName;
    errno = 0;
    workbook_ = workbook_new_opt(fileName.c_str(), &o);
    if (!workbook_)
        return fail(LXW_ERROR_MEMORY_MALLOC_FAILED);
    const std::string name = sheetName(options.sheetName);
    errno = 0;
    sheet_ = workbook_add_worksheet(workbook_, name.empty() ? nullptr : name.c_str());
    bold_ = workbook_add_format(workbook_);
    if (!sheet_ || !bold_) {
        lxw_workbook_free(workbook_);
        workbook_ = nullptr;
        return fail(LXW_ERROR_CREATING_TMPFILE);
    }
    format_set_bold(bold_);
    for (std::size_t c = 0; c < options.columnPixels.size(); ++c)
        worksheet_set_column_pixels(sheet_, lxw_col_t(c), lxw_col_t(c),
                                    std::uint32_t(std::max(0, options.columnPixels[c])), nullptr);
    return 0;
}

lxw_format* CXlsxWriter::numberFormat(int decimals)
{
    lxw_format*& format = numberFormats_[std::size_t(decimals)];
    if (!format) {
        std::string code = "0";
        if (decimals > 0)
            code += "." + std::string(std::size_t(decimals), '0');
        format = workbook_add_format(workbook_);
        if (format)
            format_set_num_format(format, code.c_str());
    }
    return format;
}

void CXlsxWriter::cellText(std::string_view field)
{
    cell_.clear();
    // Most fields are ASCII without NUL or "_": they are their own UTF-8.
    bool plain = field.size() <= MaxCellCharacters;
    for (std::size_t i = 0; i < field.size() && plain; ++i) {
        const char c = field[i];
        plain = (static_cast<unsigned char>(c) & 0x80) == 0 && c != '\0' && c != '_';
    }
    if (plain) {
        cell_.assign(field);
        return;
    }
    std::size_t characters = 0;
    for (std::size_t pos = 0; pos < field.size();) {
        if (characters >= MaxCellCharacters) {
            ++shortenedCells_;
            return;
        }
        const std::size_t at = pos;
        const char32_t c = source_.next(field, pos);
        if (c == 0) {
            cell_ += "_x0000_"; // the one character a C string cannot carry
            characters += 7;
        } else if (c == '_' && startsEscape(field, at)) {
            cell_ += "_x005F_";
            characters += 7;
        } else {
            output::appendUtf8(cell_, c);
            ++characters;
        }
    }
}

int CXlsxWriter::writeRow(const output::FieldList& fields, lxw_format* textFormat, bool numbers)
{
    if (!workbook_ || failed_ || row_ >= MaxRows || fields.size() > MaxColumns)
        return -1;
    const auto row = lxw_row_t(row_);
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const std::string_view f = fields[i];
        if (f.empty())
            continue;
        const auto column = lxw_col_t(i);
        Number value;
        lxw_error e;
        if (numbers && number(f, delimiter_, value)) {
            e = worksheet_write_number(sheet_, row, column, value.value, numberFormat(value.decimals));
        } else {
            cellText(f);
            e = worksheet_write_string(sheet_, row, column, cell_.c_str(), textFormat);
        }
        if (e != LXW_NO_ERROR) {
            errno = 0; // the library's own refusal, no system error
            return fail(e);
        }
    }
    ++row_;
    return 0;
}

int CXlsxWriter::writeTitles(const output::FieldList& titles)
{
    if (row_ != 0)
        return -1;
    return writeRow(titles, bold_, false);
}

int CXlsxWriter::writeRecord(const output::FieldList& fields)
{
    return writeRow(fields, nullptr, true);
}

int CXlsxWriter::close()
{
    if (!workbook_)
        return -1;
    lxw_workbook* workbook = workbook_;
    lxw_worksheet* sheet = sheet_;
    workbook_ = nullptr;
    sheet_ = nullptr;
    if (failed_) {
        lxw_workbook_free(workbook);
        return -1;
    }
    // The library writes its work files without looking at the results, so
    // a disk that filled up or a file size limit would leave a sheet cut
    // short in a file it calls written. The rows written so far are checked
    // here, and the written workbook's sheet must hold at least as many bytes.
    std::int64_t rowBytes = 0;
    if (FILE* rows = sheet->optimize_tmpfile) {
        errno = 0;
        if (std::fflush(rows) != 0 || std::ferror(rows)) {
            lxw_workbook_free(workbook);
            return fail(LXW_ERROR_CREATING_TMPFILE);
        }
        rowBytes = std::int64_t(std::ftell(rows));
    }
    errno = 0;
    lxw_error e;
    {
        const output::DeflateLevel fast(output::DeflateLevel::Fastest);
        e = workbook_close(workbook); // frees it, written or not
    }
    if (e != LXW_NO_ERROR)
        return fail(e);
    if (zipMemberSize(fileName_, "xl/worksheets/sheet1.xml") < rowBytes) {
        errno = EIO;
        return fail(LXW_ERROR_ZIP_FILE_OPERATION);
    }
    return 0;
}
