// Loading a CSV file into the view's table: the header line becomes the
// columns (titles, widths, sort keys), every further line one record.

#include "table/CRowvexView.h"

#include "base/CProgressDlg.h"
#include "base/FileFailure.h"
#include "base/Ui.h"
#include "res/Strings.h"
#include "table/CsvCodec.h"
#include "table/QtByteSource.h"
#include "table/TextCodec.h"

#include <QApplication>
#include <QFile>
#include <string>
#include <vector>

namespace {

constexpr std::size_t MaxTitleBytesRead = 255;
constexpr std::size_t MaxFieldBytes = 255;
// A message box cannot show a field of many megabytes; the rest is elided.
constexpr std::size_t MaxShownBytes = 1000;

QString shownText(std::string_view bytes)
{
    if (bytes.size() <= MaxShownBytes)
        return text::toDisplay(bytes);
    return text::toDisplay(text::cutForDisplay(bytes, MaxShownBytes)) + QChar(0x2026);
}

// Counts the fields of a line as splitFields would, without keeping them: a
// hostile header line may hold millions of delimiters.
std::size_t countFields(std::string_view line, char d, char q)
{
    std::size_t n = 0;
    std::size_t pos = 0;
    if (!q) {
        while (pos < line.size()) {
            const std::size_t e = line.find(d, pos);
            ++n;
            if (e == std::string_view::npos)
                break;
            pos = e + 1;
        }
        return n;
    }
    while (pos < line.size()) {
        csv::nextField(line, pos, d, q);
        ++n;
    }
    return n;
}

} // namespace

int CRowvexView::loadFile(const QString& path)
{
    QFile file(path);
    if (!openForReading(file))
        return -99;
    FileLineReader input(file, path, file.size());

    tableLoaded = false;
    beginBulkInsert();
    int r = readHeader(input.reader(), true);
    if (r > 0) {
        r = readRecords(input.reader());
        setModified(false);
        tableLoaded = true;
    }
    endBulkInsert();

    // A file that fails while it is read (a vanished network share, a bad
    // sector, a directory that slipped through) is not shown half-read: it
    // would be saved back shortened.
    if (input.failed()) {
        showFileFailure(path, input.errorString());
        clearTable();
        tableLoaded = false;
        setModified(false);
        return -99;
    }
    if (rowCount() > 0)
        selectRow(0);
    return r;
}

int CRowvexView::readHeader(csv::LineReader& reader, bool full)
{
    const char d = delimiter(1);
    const char h = delimiter(2);
    const char q = delimiter(3);
    const FileLineReader* file = FileLineReader::fileOf(reader);
    const QString path = file ? file->path() : QString();

    std::string_view line;
    if (!reader.nextLine(line)) {
        if (reader.hasError())
            return -99;
        showMessage(Strings::format(Strings::text(Strings::EmptyFile), {path}));
        return -7;
    }

    const std::size_t n = countFields(line, d, q);
    if (n > std::size_t(MaxColumns)) {
        showMessage(Strings::format(Strings::text(Strings::TooManyColumns),
                                    {path, QString::number(qulonglong(n)), QString::number(MaxColumns)}));
        return -3;
    }

    for (unsigned char& t : sortKeyType)
        t = 1; // General
    csv::HeaderSortKeys keys;

    if (full) {
        std::vector<std::string> titles = csv::splitRecord(line, n, d, q);
        std::vector<short> widths(n, 0);
        for (std::size_t c = 0; c < n; ++c) {
            csv::HeaderCell cell = csv::readHeaderCell(titles[c], h);
            widths[c] = cell.width;
            csv::applyHeaderCell(cell, int(c), keys);
            titles[c] = std::move(cell.title);
        }
        for (int k = 0; k < 3; ++k)
            if (keys.type[k] != 0)
                sortKeyType[k] = static_cast<unsigned char>(keys.type[k]);

        for (std::size_t c = 0; c < n; ++c) {
            std::string& title = titles[c];
            if (title.empty()) {
                title.assign(1, ' ');
            } else if (title.size() >= MaxTitleBytesRead) {
                showMessage(Strings::format(Strings::text(Strings::TitleTooLong),
                                            {QString::number(qulonglong(c + 1)), shownText(title)}));
                title.resize(MaxTitleBytesRead);
            }
        }
        createColumns(titles);
        for (std::size_t c = 0; c < n; ++c)
            if (widths[c] > 10)
                setColumnWidthAt(int(c), widths[c]);
    } else {
        keys = csv::HeaderSortKeys();
    }

    // Keys from the file, or none in count-only mode; nothing is sorted.
    setSortState(keys.column, keys.reversed ? -1 : +1);
    return int(n);
}

int CRowvexView::readRecords(csv::LineReader& reader)
{
    const char d = delimiter(1);
    const char q = delimiter(3);
    const std::size_t n = std::size_t(columnCount());
    int k = rowCount() + 1;
    bool warned = false;

    const FileLineReader* file = FileLineReader::fileOf(reader);
    CProgressDlg progress;
    progress.start(progressOwner(), file ? file->length() : 0);

    beginBulkInsert();
    std::vector<std::string_view> fields;
    std::string scratch;
    std::string_view line;
    while (reader.nextLine(line)) {
        progress.advance(qint64(line.size()));
        csv::splitRecordInto(line, n, d, q, fields, scratch);
        if (!warned) {
            for (std::string_view f : fields) {
                if (f.size() > MaxFieldBytes) {
                    showMessage(Strings::format(Strings::text(Strings::FieldTooLong),
                                                {QString::number(k), shownText(f)}));
                    warned = true; // later lines stay quiet; this line's other long fields still speak
                }
            }
        }
        if (insertRecord(k, fields) < 0)
            break;
        ++k;
    }
    endBulkInsert();
    progress.finish();
    return 1;
}
