#include "output/ImportCommands.h"

#include "base/CProgressDlg.h"
#include "base/FileFailure.h"
#include "base/FrameSettings.h"
#include "base/Ui.h"
#include "base/WaitCursor.h"
#include "output/ImportReader.h"
#include "res/Strings.h"
#include "sort/SortCommands.h"
#include "table/CRowvexView.h"
#include "table/CsvCodec.h"
#include "table/DialectDetect.h"
#include "table/DocumentFormat.h"
#include "table/EncodingDetect.h"
#include "table/LoadResult.h"
#include "table/QtByteSource.h"
#include "table/RecordModel.h"
#include "table/TableEdits.h"
#include "table/TableReader.h"
#include "table/TextCodec.h"
#include "table/UndoStack.h"
#include "table/Utf16.h"
#include "table/ViewTurn.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>

namespace {
// As much of the file as its separators and encoding are judged from.
constexpr qint64 HeadBytes = 64 * 1024;

std::string_view bytesOf(const QByteArray& b)
{
    return std::string_view(b.constData(), std::size_t(b.size()));
}

enum class WideRead : unsigned char { NotWide, Read, Failed };
// A file that starts with a UTF-16 byte-order mark ("Unicode text" as
// spreadsheets save it) is read whole into its UTF-8 form, as loading reads
// it; one that is not UTF-16 after all is read as bytes from its start.
WideRead readWide(QIODevice& file, const QString& path, QBuffer& utf8)
{
    const csv::Utf16 order = csv::utf16MarkOf(bytesOf(file.peek(qint64(csv::Utf16MarkBytes))));
    if (order == csv::Utf16::None)
        return WideRead::NotWide;
    QByteArray all;
    const qint64 size = file.size();
    if (size > 0)
        all.reserve(size);
    char buffer[64 * 1024];
    for (;;) {
        const qint64 r = file.read(buffer, qint64(sizeof buffer));
        if (r < 0) {
            showFileFailure(path, file.errorString());
            return WideRead::Failed;
        }
        if (r == 0)
            break;
        all.append(buffer, r);
    }
    std::string text;
    if (!csv::utf16ToUtf8(bytesOf(all).substr(csv::Utf16MarkBytes), order, text)) {
        if (!file.seek(0)) {
            showFileFailure(path, file.errorString());
            return WideRead::Failed;
        }
        return WideRead::NotWide;
    }
    all = QByteArray();
    utf8.setData(text.data(), qsizetype(text.size()));
    utf8.open(QIODevice::ReadOnly);
    return WideRead::Read;
}

// The pass before an import whose file has another encoding than the table:
// finds the first record with a character the table's encoding cannot hold,
// so the import is refused before anything changes, as typing and paste are.
class EncodableSink : public csv::RecordSink {
public:
    EncodableSink(const text::Encoding& from, const text::Encoding& to) : from_(from), to_(to) {}
    bool record(int number, const std::vector<std::string_view>& fields) override
    {
        for (std::string_view f : fields) {
            out_.clear();
            if (!to_.encode(from_.decode(f), out_, &missing)) {
                if (missing.isEmpty())
                    missing = QStringLiteral("?");
                firstBad = number;
                return false;
            }
        }
        return true;
    }

    QString missing;
    int firstBad = 0;

private:
    const text::Encoding& from_;
    const text::Encoding& to_;
    std::string out_;
};
} // namespace

void ImportCommands::runCommand(int id)
{
    if (id == ImportId)
        importCommand();
}

QString ImportCommands::fileFilter()
{
    return QStringLiteral("CSV Files (*.CSV *.csv);;All Files (*)");
}

void ImportCommands::importCommand()
{
    // The view carries its document's file (empty for a new table).
    const QString path = Ui::instance().openFileName(nullptr, Strings::text(Strings::Import),
                                                     folder_.start(view_.windowFilePath()), fileFilter());
    if (path.isEmpty())
        return;
    folder_.chosen(path);
    importFile(QFileInfo(path).absoluteFilePath());
}

int ImportCommands::importFile(const QString& path)
{
    QFile file(path);
    if (!openForReading(file))
        return LoadResult::CannotRead;
    return importFrom(file, path);
}

int ImportCommands::importFrom(QIODevice& device, const QString& path)
{
    const int old = view_.rowCount();
    const int columns = view_.columnCount();
    WaitCursor wait;

    QBuffer wide;
    QIODevice* source = &device;
    WideRead read = WideRead::NotWide;
    try {
        read = readWide(device, path, wide);
    } catch (const std::bad_alloc&) {
        UndoStack::showMemoryMessage();
        return LoadResult::OutOfMemory;
    }
    switch (read) {
    case WideRead::Read: source = &wide; break;
    case WideRead::Failed: return LoadResult::CannotRead;
    case WideRead::NotWide: break;
    }
    QIODevice& file = *source;

    // The file's own form, found out as an opened file's is: its separators
    // and its encoding (the records are converted to the table's).
    ImportForm form = importForm(file);
    if (source == &wide)
        form.encoding = text::Encoding();
    const text::Encoding tableEncoding = view_.format().encoding;
    const char d = form.dialect.data;
    const char q = form.dialect.quote;
    csv::ReadOptions options;
    options.columns = std::size_t(columns);
    options.delimiter = d;
    options.quote = q;
    options.inputBytes = std::uint64_t(std::max<qint64>(file.size(), 0));
    // A UTF-16 table holds its fields as UTF-8: those bytes need no change.
    if (!(form.encoding == tableEncoding) && !(form.encoding.isUtf8() && tableEncoding.isUtf8())) {
        // Every record is checked first, so a refused import leaves the table as it was.
        const qint64 dataStart = file.pos();
        int bad = 0;
        QString missing;
        {
            FileLineReader check(file, path, file.size());
            if (q)
                check.reader().setQuoting(d, q);
            std::string_view header;
            if (check.reader().nextLine(header)) {
                EncodableSink sink(form.encoding, tableEncoding);
                options.first = 1;
                csv::readRecords(check.reader(), options, sink);
                bad = sink.firstBad;
                missing = sink.missing;
            }
            if (check.failed()) {
                showFileFailure(path, check.errorString());
                return LoadResult::CannotRead;
            }
        }
        if (bad > 0) {
            // The record is counted in the imported file, the header not included.
            showMessage(Strings::format(Strings::text(Strings::ImportRecordNotInEncoding),
                                        {QString::number(bad), missing, QString::fromLatin1(tableEncoding.name())}));
            return LoadResult::Refused;
        }
        if (!file.seek(dataStart)) {
            showFileFailure(path, file.errorString());
            return LoadResult::CannotRead;
        }
    }
    FileLineReader input(file, path, file.size());
    if (q)
        input.reader().setQuoting(d, q);

    auto closing = [&](int added) {
        Ui::instance().messageBox(
            Strings::format(QStringLiteral("%d %s"), {QString::number(added), Strings::text(Strings::RecordsAdded)}),
            Strings::text(Strings::Import), Ui::Ok, Ui::Information, Ui::AnswerOk);
    };

    // The header line is only counted.
    std::string_view line;
    if (!input.reader().nextLine(line)) {
        if (input.failed()) {
            showFileFailure(path, input.errorString());
            return LoadResult::CannotRead;
        }
        showMessage(Strings::format(Strings::text(Strings::EmptyFile), {path}));
        closing(0);
        return LoadResult::EmptyFile;
    }
    const std::size_t n = countCells(line, d, q);
    if (n > std::size_t(CRowvexView::MaxColumns)) {
        showMessage(Strings::format(Strings::text(Strings::TooManyColumns),
                                    {path, QString::number(qulonglong(n)), QString::number(CRowvexView::MaxColumns)}));
        closing(0);
        return LoadResult::TooManyColumns;
    }
    // Another number of cells than the table has columns usually means
    // another kind of file: its lines would be cut or padded to the
    // table's columns. Asked before anything changes.
    if (int(n) != columns) {
        const Ui::Answer a = Ui::instance().messageBox(
            Strings::format(Strings::text(Strings::ImportColumnsDiffer),
                            {path, QString::number(qulonglong(n)), QString::number(columns)}),
            Strings::text(Strings::Import), Ui::YesNo, Ui::Question, Ui::AnswerNo);
        if (a != Ui::AnswerYes)
            return LoadResult::Declined;
    }

    InTurn<CProgressDlg> progress;
    {
        ViewTurn turn;
        progress->start(view_.progressOwner(), file.size());
    }
    view_.beginBulkInsert();
    // Memory that runs out imports nothing: the records read so far go
    // again, before the view is told of them where it was not yet.
    bool memoryShown = false;
    bool outOfMemory = false;
    try {
        ImportReader reader(view_, *progress, form.encoding, tableEncoding);
        reader.setSplit(readThreads_, readChunkBytes_);
        options.first = old + 1;
        outOfMemory = reader.read(input.reader(), options) == ImportReader::Outcome::OutOfMemory;
        memoryShown = reader.memoryShown();
        if (!outOfMemory)
            view_.recordModel()->requireViewRoom(std::size_t(view_.rowCount()));
    } catch (const std::bad_alloc&) {
        outOfMemory = true;
    }
    if (outOfMemory)
        view_.recordModel()->dropPending();
    view_.endBulkInsert();
    {
        ViewTurn turn;
        progress->finish();
    }
    if (outOfMemory) {
        view_.recordModel()->removeRecords(old, view_.rowCount() - old);
        if (!memoryShown)
            UndoStack::showMemoryMessage();
        return LoadResult::OutOfMemory;
    }

    // A file that fails part-way is not half imported. The sort state and
    // the modified flag change only once the records are in, so taking them
    // out leaves the document exactly as it was.
    if (input.failed()) {
        view_.recordModel()->removeRecords(old, view_.rowCount() - old);
        showFileFailure(path, input.errorString());
        return LoadResult::CannotRead;
    }

    const int added = view_.rowCount() - old;
    if (added > 0) {
        // One step takes the whole import back (without the memory for it
        // the records go again).
        std::vector<int> rows;
        try {
            rows.resize(static_cast<std::size_t>(added));
        } catch (const std::bad_alloc&) {
            view_.recordModel()->removeRecords(old, added);
            UndoStack::showMemoryMessage();
            return LoadResult::OutOfMemory;
        }
        for (int i = 0; i < added; ++i)
            rows[std::size_t(i)] = old + i;
        if (!edits::recordsInserted(view_, std::move(rows)))
            return LoadResult::OutOfMemory;
    }
    // The records are in: the window follows in its turn.
    ViewTurn turn;

    // Imported records go at the end, unsorted: the table shows no sort keys.
    if (SortCommands* sort = view_.commands<SortCommands>())
        sort->noSort();
    else
        view_.setSortKeys(SortKeys());
    view_.setModified(true);
    closing(added);
    // A file without records leaves no row selected either: there is no
    // first imported record to select.
    view_.clearSelection();
    if (added > 0) {
        view_.selectRow(old);
        // Rows whose selection went during the insertion are not always
        // repainted by the selection change: the whole list is.
        view_.viewport()->update();
    }
    return LoadResult::Loaded;
}

ImportCommands::ImportForm ImportCommands::importForm(QIODevice& file) const
{
    const FrameSettings& settings = FrameSettings::current();
    ImportForm form;
    form.dialect = view_.format().dialect;
    form.encoding = view_.format().encoding;
    const QByteArray head = file.peek(HeadBytes);
    std::string_view body(head.constData(), std::size_t(head.size()));
    const bool bom = csv::startsWithUtf8Bom(body);
    if (bom) {
        body.remove_prefix(csv::Utf8Bom.size());
        file.skip(qint64(csv::Utf8Bom.size()));
        form.encoding = text::Encoding();
    }
    if (settings.detectFormat == 0)
        return form;
    const DelimiterSettings& def = settings.delimiters;
    form.dialect = csv::detectDialect(body, head.size() >= file.size(), csv::Dialect {def.data, def.header, def.quote})
                       .dialect;
    if (bom)
        return form;
    // A head cut in the middle of a line is judged up to its last line end.
    const std::size_t lastEnd = body.find_last_of("\r\n");
    const std::string_view whole =
        head.size() < HeadBytes || lastEnd == std::string_view::npos ? body : body.substr(0, lastEnd);
    if (csv::isValidUtf8(whole)) {
        form.encoding = text::Encoding();
    } else {
        csv::CharsetGuesser guesser;
        guesser.feed(whole);
        const std::string guessed = guesser.result();
        form.encoding = guessed.empty() ? text::Encoding::fromCodePage(settings.codePage)
                                        : text::Encoding::fromName(QByteArray::fromStdString(guessed));
    }
    return form;
}

std::string ImportCommands::transcode(std::string_view bytes, const text::Encoding& from, const text::Encoding& to)
{
    std::string out;
    to.encode(from.decode(bytes), out);
    return out;
}

std::size_t ImportCommands::countCells(std::string_view line, char d, char q)
{
    // Counted without keeping the cells: a hostile header may hold millions.
    std::size_t n = 0;
    for (std::size_t pos = 0; pos < line.size(); ++n) {
        if (!q) {
            const std::size_t e = line.find(d, pos);
            if (e == std::string_view::npos) {
                ++n;
                break;
            }
            pos = e + 1;
        } else {
            csv::nextField(line, pos, d, q);
        }
    }
    return n;
}
