/*
 * Writes the columns and records picked in a view to a file in the chosen format. exportTable()
 * takes the selection once, refuses what a worksheet cannot hold, and then feeds titles and
 * records to a format writer whose bytes go into a save file. A workbook takes a route of its own,
 * because its library writes to a file name and not to a sink. Failures are shown to the user
 * here, so -1 tells the caller that nothing is left to report.
 */
#include "output/ExportDriver.h"

#include "base/CProgressDlg.h"
#include "base/FileFailure.h"
#include "base/RecordCounter.h"
#include "base/Ui.h"
#include "base/WaitCursor.h"
#include "output/ByteScan.h"
#include "output/CCsvWriter.h"
#include "output/CHtmlWriter.h"
#include "output/CTxtWriter.h"
#include "output/CXlsWriter.h"
#include "output/CXlsxWriter.h"
#include "output/CXmlWriter.h"
#include "output/SaveFileSink.h"
#include "res/Strings.h"
#include "table/CRowvexView.h"
#include "table/QtByteSource.h"
#include "table/TextCodec.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>

#include <array>
#include <cstring>

static_assert(ColumnFlags::Size == CRowvexView::MaxColumns, "a flag for every column a table may have");

namespace output {

namespace {

// The file part of an export: created through a save file, replaced only
// when every byte was written and synced.
class ExportFile {
public:
    explicit ExportFile(const QString& path) : path_(path), sink_(path) {}

    // Shows the failure itself, so a caller only has to return -1.
    bool open()
    {
        if (sink_.open())
            return true;
        showFileFailure(path_, sink_.errorString());
        return false;
    }
    ByteSink& sink() { return sink_; }

    // Commits when the writer succeeded, else leaves the old file alone.
    int finish(bool writerOk)
    {
        if (!writerOk) {
            // Read before cancel(), so that cancelling cannot change the message shown.
            const QString reason = sink_.errorString();
            sink_.cancel();
            showFileFailure(path_, reason);
            return -1;
        }
        if (!sink_.commit()) {
            showFileFailure(path_, sink_.errorString());
            return -1;
        }
        return 0;
    }

private:
    QString path_;
    SaveFileSink sink_;
};

// Every exported record, in order, with the progress window.
template<typename WriteRecord>
bool writeRecords(const CRowvexView& view, const ExportSelection& s, WriteRecord write)
{
    // write receives k, the place in s.rows, and not the table's row: for rows {4, 9} the record
    // of row 9 comes with k = 1. The first result other than 0 ends the loop, and the progress
    // window is finished in either case.
    CProgressDlg progress;
    progress.start(view.progressOwner(), qint64(s.rows.size()));
    bool ok = true;
    for (std::size_t k = 0; k < s.rows.size() && ok; ++k) {
        ok = write(k, FieldList(view.recordAt(s.rows[k]), s.columns)) == 0;
        progress.advance(1);
    }
    progress.finish();
    return ok;
}

// A file name in the table's encoding (for the page title); characters the
// encoding cannot hold become "?".
std::string nameInTableEncoding(const CRowvexView& view, const QString& name)
{
    const text::Encoding& e = view.format().encoding;
    std::string out;
    if (e.encode(name, out))
        return out;
    // The failed attempt may have left part of the name in out. The second pass relies on encode()
    // appending, and goes by UTF-16 unit, so a character outside the BMP is tried as two halves.
    out.clear();
    for (const QChar c : name)
        if (!e.encode(QString(c), out))
            out.push_back('?');
    return out;
}

// A workbook: the library writes a whole file of its own at its close, under
// a temporary name in the target folder; only once that succeeded are its
// bytes put in place through the export's save file.
int exportWorkbook(const CRowvexView& view, const ExportSelection& s, const TextEncoding& encoding, const QString& path)
{
    // The title row counts too: 1048575 records plus the titles just fill the 1048576 rows, and
    // one record more is refused.
    if (s.rows.size() + 1 > CXlsxWriter::MaxRows) {
        showMessage(Strings::format(Strings::text(Strings::XlsxTooManyRecords),
                                    {QString::number(qulonglong(CXlsxWriter::MaxRows - 1)),
                                     QString::number(qulonglong(s.rows.size()))}),
                    Ui::Ok, Ui::Warning, Strings::text(Strings::Export));
        return -1;
    }
    if (s.columns.size() > CXlsxWriter::MaxColumns) {
        showMessage(Strings::format(Strings::text(Strings::XlsxTooManyColumns),
                                    {QString::number(qulonglong(CXlsxWriter::MaxColumns)),
                                     QString::number(qulonglong(s.columns.size()))}),
                    Ui::Ok, Ui::Warning, Strings::text(Strings::Export));
        return -1;
    }
    const QFileInfo target(path);
    // Opening it creates the file under a unique name, the X's being replaced. The object removes
    // the file when it goes out of scope, so every return below cleans up after itself.
    QTemporaryFile work(
        target.absoluteDir().filePath(QStringLiteral(".") + target.fileName() + QStringLiteral(".XXXXXX")));
    if (!work.open()) {
        showFileFailure(path, work.errorString());
        return -1;
    }
    work.close(); // the library opens it by name

    CXlsxWriter::Options options;
    // Only the last suffix is dropped: "a.b.xlsx" names the sheet "a.b". The writer replaces
    // characters a sheet name may not hold.
    options.sheetName = target.completeBaseName().toStdString();
    options.source = encoding;
    options.dataDelimiter = view.delimiter(DelimiterKind::Data);
    // Filled in export order, so entry i is the width of worksheet column i whatever table column
    // stands there.
    for (const int c : s.columns)
        options.columnPixels.push_back(view.columnWidthAt(c));
    options.workFolder = QFile::encodeName(target.absolutePath()).toStdString();
    CXlsxWriter w;
    // The first step that fails skips the rest.
    bool ok = w.open(QFile::encodeName(work.fileName()).toStdString(), options) == 0 && w.writeTitles(s.titles) == 0
              && writeRecords(view, s, [&](std::size_t, const FieldList& f) { return w.writeRecord(f); });
    const std::size_t shortened = w.shortenedCells();
    // close() stands first so that it runs after a failure too and releases the workbook. In that
    // case it returns -1 and leaves the earlier error text in place for the message below.
    ok = w.close() == 0 && ok;
    if (!ok) {
        showFileFailure(path, QString::fromLocal8Bit(w.error()));
        return -1;
    }

    // Opened again to read back what the library wrote under this name.
    if (!work.open()) {
        showFileFailure(path, work.errorString());
        return -1;
    }
    ExportFile file(path);
    if (!file.open())
        return -1;
    // Copied in blocks of 1 MiB, so the size of the workbook does not matter for memory.
    std::string block(std::size_t(1) << 20, '\0');
    bool copied = true;
    // read() gives 0 at the end and a negative number on an error. The negative one clears copied,
    // and finish() then leaves the old target file as it was.
    for (qint64 n; copied && (n = work.read(block.data(), qint64(block.size()))) != 0;)
        copied = n > 0 && file.sink().write(std::string_view(block.data(), std::size_t(n)));
    const int r = file.finish(copied);
    // Mentioned only once the file is in place; after a failure the user has already seen that
    // message.
    if (r == 0 && shortened)
        showMessage(
            Strings::format(Strings::text(Strings::XlsxCellsShortened),
                            {QString::number(qulonglong(shortened)), QString::number(CXlsxWriter::MaxCellCharacters)}),
            Ui::Ok, Ui::Information, Strings::text(Strings::Export));
    return r;
}

} // namespace

ExportFormat exportFormatFor(const QString& fileName)
{
    // The part after the last dot, compared without regard to case: "Data.XLSX" is a workbook. An
    // unlisted suffix, or none, falls through to CSV.
    const QString suffix = QFileInfo(fileName).suffix();
    if (suffix.compare(u"HTML", Qt::CaseInsensitive) == 0)
        return ExportFormat::Html;
    if (suffix.compare(u"TXT", Qt::CaseInsensitive) == 0)
        return ExportFormat::Txt;
    if (suffix.compare(u"XLS", Qt::CaseInsensitive) == 0)
        return ExportFormat::Xls;
    if (suffix.compare(u"XLSX", Qt::CaseInsensitive) == 0)
        return ExportFormat::Xlsx;
    if (suffix.compare(u"XML", Qt::CaseInsensitive) == 0)
        return ExportFormat::Xml;
    return ExportFormat::Csv;
}

ExportSelection exportSelection(const CRowvexView& view, const ExportOptions& options)
{
    // positions, columns and titles run in parallel in display order. If table column 3 was
    // dragged to the front and is switched on, columns starts with 3 and titles with its title.
    // Rows are table rows, not counted from the first exported one.
    ExportSelection s;
    const int n = view.columnCount();
    for (int p = 0; p < n && p < ColumnFlags::Size; ++p) {
        if (!options.exportColumns.at(p))
            continue;
        s.positions.push_back(p);
        s.columns.push_back(view.columnAtPosition(p));
        s.titles.push_back(view.columnTitle(p));
    }
    if (options.exportSelectedOnly) {
        s.rows = view.selectedRows();
    } else {
        s.rows.resize(std::size_t(view.rowCount()));
        for (std::size_t r = 0; r < s.rows.size(); ++r)
            s.rows[r] = int(r);
    }
    return s;
}

ExportedByte firstExportedHolding(const CRowvexView& view, const ExportSelection& s, char c)
{
    // Titles come first and are reported with row -1. For a record the result holds the table's
    // row and the index into s.columns.
    for (std::size_t i = 0; i < s.titles.size(); ++i)
        if (s.titles[i].find(c) != std::string::npos)
            return {-1, int(i)};
    for (const int row : s.rows) {
        const FieldList fields(view.recordAt(row), s.columns);
        // Most records hold no such byte at all: one scan over the record's
        // bytes clears them before any field is looked at.
        std::string_view all;
        if (fields.allBytes(all) && std::memchr(all.data(), c, all.size()) == nullptr)
            continue;
        // A hit in the scan does not tell which field holds the byte, and allBytes() may have had
        // no single run to offer, so the fields are searched one by one.
        for (std::size_t i = 0; i < fields.size(); ++i)
            if (fields[i].find(c) != std::string_view::npos)
                return {row, int(i)};
    }
    return {};
}

TextEncoding tableEncoding(const CRowvexView& view)
{
    const text::Encoding& e = view.format().encoding;
    if (e.isUtf8())
        return TextEncoding::utf8();
    if (e.codePage() == 1251)
        return TextEncoding::windows1251();
    if (e.codePage() == 1252)
        return TextEncoding::windows1252();
    // One entry per byte from 0x80 to 0xFF: byte 0x80 goes to index 0 and 0xFF to index 127. A
    // byte that does not decode to exactly one UTF-16 unit gets the replacement character.
    std::array<char32_t, 128> high {};
    for (int b = 0x80; b < 0x100; ++b) {
        const char byte = char(b);
        const QString c = e.decode(std::string_view(&byte, 1));
        high[std::size_t(b - 0x80)] = c.size() == 1 ? char32_t(c.at(0).unicode()) : TextEncoding::Replacement;
    }
    return TextEncoding::singleByte(e.name().toStdString(), high);
}

std::vector<std::uint32_t> textWidths(const CRowvexView& view, const ExportSelection& s, const TextEncoding& encoding,
                                      TextCounts* counts)
{
    // Each width starts with the title's and grows to the longest field. Characters count, not
    // bytes: "Größe" is 7 bytes in UTF-8 but 5 wide.
    std::vector<std::uint32_t> widths(s.columns.size());
    for (std::size_t i = 0; i < s.columns.size(); ++i)
        widths[i] = std::uint32_t(encoding.characterCount(s.titles[i]));
    // counted has a flag per record, while fields holds entries only for flagged ones, back to
    // back. With three columns and only records 1 and 4 flagged, fields has six entries and record
    // 4 owns the last three. A reader must therefore go through the records in the same order.
    if (counts) {
        counts->counted.assign(s.rows.size(), false);
        counts->fields.clear();
    }
    RecordCounter counter;
    for (std::size_t k = 0; k < s.rows.size(); ++k) {
        const Record& record = view.recordAt(s.rows[k]);
        // As the writer does: an ASCII record's lengths are its widths.
        std::string_view all;
        // In a single-byte encoding the byte length is the character count. In UTF-8 that holds
        // only for ASCII, and a record without one run of bytes to scan is counted field by field.
        const bool bytesAreCharacters =
            !encoding.isUtf8() || (FieldList(record, s.columns).allBytes(all) && scan::ascii(all));
        if (bytesAreCharacters) {
            for (std::size_t i = 0; i < s.columns.size(); ++i)
                widths[i] = std::max(widths[i], std::uint32_t(record.field(std::size_t(s.columns[i])).size()));
        } else {
            if (counts)
                counts->counted[k] = true;
            for (std::size_t i = 0; i < s.columns.size(); ++i) {
                const auto n = std::uint32_t(encoding.characterCount(record.field(std::size_t(s.columns[i]))));
                widths[i] = std::max(widths[i], n);
                // Capped before narrowing to 16 bits: a count at or above CountUnknown is stored
                // as CountUnknown, while widths keeps the full number.
                if (counts)
                    counts->fields.push_back(std::uint16_t(std::min<std::uint32_t>(n, CTxtWriter::CountUnknown)));
            }
        }
        counter.reach(qint64(k));
    }
    return widths;
}

int exportTable(const CRowvexView& view, const ExportOptions& options, const QString& path, ExportFormat format)
{
    WaitCursor wait;
    // Taken once, so the checks, the measuring and the writing all work on the same columns and
    // rows.
    const ExportSelection s = exportSelection(view, options);
    const TextEncoding encoding = tableEncoding(view);

    // Row numbers of a worksheet are 16 bits and row 0 holds the titles: more
    // records would wrap onto it. Refused before anything is created.
    if (format == ExportFormat::Xls && s.rows.size() > std::size_t(CXlsWriter::MaxRecords)) {
        showMessage(Strings::format(Strings::text(Strings::XlsTooManyRecords),
                                    {QString::number(CXlsWriter::MaxRecords), QString::number(qulonglong(s.rows.size()))}),
                    Ui::Ok, Ui::Warning, Strings::text(Strings::Export));
        return -1;
    }
    if (format == ExportFormat::Xlsx)
        return exportWorkbook(view, s, encoding, path);
    // A text column's width is known only after the last record, so this format needs a full pass
    // over the records before the first line is written.
    std::vector<std::uint32_t> widths;
    TextCounts counts;
    if (format == ExportFormat::Txt)
        widths = textWidths(view, s, encoding, &counts);

    ExportFile file(path);
    if (!file.open())
        return -1;

    bool ok = false;
    switch (format) {
    case ExportFormat::Csv: {
        CCsvWriter w;
        ok = w.open(file.sink(), view.delimiter(DelimiterKind::Data), view.delimiter(DelimiterKind::Quote)) == 0
            && w.writeRecord(s.titles) == 0
            && writeRecords(view, s, [&](std::size_t, const FieldList& f) { return w.writeRecord(f); });
        // As in the other formats, close() comes before ok in the condition so that it is called
        // even when a record failed.
        ok = w.close() == 0 && ok;
        break;
    }
    case ExportFormat::Txt: {
        CTxtWriter w;
        // Walks through counts.fields in step with writeRecords(), which visits the records in the
        // order textWidths() did. It moves on by one record's columns only for records that were
        // counted; the others have no entries to skip.
        const std::uint16_t* next = counts.fields.data();
        ok = w.open(file.sink(), widths, encoding) == 0 && w.writeRecord(s.titles) == 0
            && writeRecords(view, s, [&](std::size_t k, const FieldList& f) {
                   if (!counts.counted[k])
                       return w.writeRecord(f);
                   const std::uint16_t* these = next;
                   next += s.columns.size();
                   return w.writeRecord(f, these);
               });
        ok = w.close() == 0 && ok;
        break;
    }
    case ExportFormat::Html: {
        std::vector<int> pixels;
        for (int c : s.columns)
            pixels.push_back(view.columnWidthAt(c));
        CHtmlWriter w;
        ok = w.open(file.sink(), nameInTableEncoding(view, QFileInfo(path).completeBaseName()), s.titles, pixels, encoding) == 0
            && writeRecords(view, s, [&](std::size_t, const FieldList& f) { return w.writeRecord(f); });
        ok = w.close() == 0 && ok;
        break;
    }
    case ExportFormat::Xml: {
        CXmlWriter w;
        ok = w.open(file.sink(), s.titles, encoding) == 0
            && writeRecords(view, s, [&](std::size_t, const FieldList& f) { return w.writeRecord(f); });
        ok = w.close() == 0 && ok;
        break;
    }
    case ExportFormat::Xls: {
        // The code page has to be settled before open(), so every title and exported field is
        // looked at in a pass of its own.
        CXlsWriter::CodePageChooser chooser(encoding);
        for (const std::string& t : s.titles)
            chooser.add(t);
        for (int row : s.rows) {
            const Record& record = view.recordAt(row);
            for (int c : s.columns)
                chooser.add(record.field(std::size_t(c)));
        }
        CXlsWriter w;
        // Record k goes to row k + 1, below the titles in row 0. With the most records allowed,
        // the last one has k = 65534 and lands in row 65535, the highest a 16-bit number holds.
        ok = w.open(file.sink(), encoding, chooser.result()) == 0 && w.writeRow(0, s.titles) == 0
            && writeRecords(view, s, [&](std::size_t k, const FieldList& f) { return w.writeRow(int(k + 1), f); });
        const std::size_t shortened = w.shortenedCells();
        const std::size_t replaced = w.replacedCharacters();
        ok = w.close() == 0 && ok;
        // Finished here and not at the end of the function, because the note about changed cells
        // needs both this result and the writer's two counts.
        const int r = file.finish(ok);
        if (r == 0 && (shortened || replaced))
            showMessage(Strings::format(Strings::text(Strings::XlsCellsChanged),
                                        {QString::number(qulonglong(shortened)), QString::number(qulonglong(replaced))}),
                        Ui::Ok, Ui::Information, Strings::text(Strings::Export));
        return r;
    }
    case ExportFormat::Xlsx: break; // written above
    }
    return file.finish(ok);
}

} // namespace output
