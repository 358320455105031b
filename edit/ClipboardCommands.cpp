#include "edit/ClipboardCommands.h"
#include "table/JournalSteps.h"
#include "edit/SortState.h"
#include "edit/SpreadsheetText.h"

#include "base/Ui.h"
#include "base/WaitCursor.h"
#include "res/Commands.h"
#include "res/Strings.h"
#include "sort/SortCommands.h"
#include "table/CRowvexView.h"
#include "table/EditCommand.h"
#include "table/EncodingDetect.h"
#include "table/LineReader.h"
#include "table/RecordModel.h"
#include "table/SortKeys.h"
#include "table/TableEdits.h"
#include "table/TextCodec.h"
#include "table/UndoStack.h"
#include "table/ViewTurn.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMimeData>
#include <charconv>
#include <memory>
#include <optional>

namespace {

constexpr std::string_view SignatureName = "TabrixRecords";
// Placing the data on the clipboard did not stick (read back differs).
constexpr int PlaceFailed = -6;

class SystemClipboard : public ClipboardAccess {
public:
    void setData(const std::vector<ClipboardItem>& items) override
    {
        auto* mime = new QMimeData;
        for (const ClipboardItem& item : items) {
            // As text, Qt offers it under every name of text other programs ask for.
            if (item.mimeType == ClipboardCommands::PlainTextType)
                mime->setText(QString::fromUtf8(item.bytes));
            else
                mime->setData(item.mimeType, item.bytes);
        }
        QGuiApplication::clipboard()->setMimeData(mime);
    }
    std::optional<QByteArray> data(const QString& mimeType) const override
    {
        const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
        if (mimeType == ClipboardCommands::PlainTextType) {
            // Decoded by Qt from whatever the owner offered (UTF8_STRING, a charset).
            if (!mime || !mime->hasText())
                return std::nullopt;
            return mime->text().toUtf8();
        }
        if (!mime || !mime->hasFormat(mimeType))
            return std::nullopt;
        return mime->data(mimeType);
    }
};

// The pasted records and the cleared sort keys as one step. The records are
// built when the step is made; its first redo puts them in before row (the
// end, when pasted).
class PasteEdit : public EditCommand {
public:
    PasteEdit(CRowvexView& view, int row, std::vector<Record> records) : view_(view), before_(SortState::of(view))
    {
        if (!records.empty())
            inserted_ = std::make_unique<RecordsInsertedEdit>(view, row, std::move(records));
    }
    void redo() override
    {
        if (inserted_)
            inserted_->redo();
        ViewTurn turn;
        SortState::clear(view_);
    }
    void undo() override
    {
        if (inserted_)
            inserted_->undo();
        ViewTurn turn;
        before_.restore(view_);
    }
    std::size_t memoryBytes() const override { return inserted_ ? inserted_->memoryBytes() : 0; }
    JournalFrame journalFrame(std::int64_t timeMs) const override
    {
        return inserted_
                   ? inserted_->journalFrame(journal::Kind::Pasted, timeMs)
                   : journal::ready(journal::encodeRecords(journal::Kind::Pasted, journal::RecordBatch(), timeMs));
    }

private:
    CRowvexView& view_;
    SortState before_;
    std::unique_ptr<RecordsInsertedEdit> inserted_;
};

// A separator the signature may name: one ASCII byte that is not a line end.
bool separatorByte(int value, bool zeroAllowed)
{
    if (value == 0)
        return zeroAllowed;
    return value > 0 && value < 0x80 && value != '\r' && value != '\n';
}

bool readNumber(std::string_view word, int& value)
{
    if (word.empty())
        return false;
    const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
    return error == std::errc() && end == word.data() + word.size();
}

// The first character of the pasted fields that the target encoding cannot
// hold, or an empty text when every field converts.
QString firstMissing(std::string_view body, std::size_t n, char d, char q, const text::Encoding& from,
                     const text::Encoding& to)
{
    csv::MemorySource source(body);
    csv::LineReader reader(source);
    if (q)
        reader.setQuoting(d, q);
    std::vector<std::string_view> fields;
    std::string scratch;
    std::string out;
    std::string_view line;
    QString missing;
    while (reader.nextLine(line)) {
        csv::splitRecordInto(line, n, d, q, fields, scratch);
        for (std::size_t p = 0; p < n; ++p) {
            out.clear();
            if (!to.encode(from.decode(fields[p]), out, &missing))
                return missing.isEmpty() ? QStringLiteral("?") : missing;
        }
    }
    return QString();
}

// Field bytes of one encoding in another (paste checks first that the
// target can hold every character).
std::string transcode(std::string_view bytes, const text::Encoding& from, const text::Encoding& to)
{
    std::string out;
    to.encode(from.decode(bytes), out);
    return out;
}

// Puts the records in after the last row as one step (with the cleared sort
// keys) and selects the first of them; the number pasted.
int appendPasted(CRowvexView& view, std::vector<Record> records)
{
    const int first = view.rowCount();
    const int pasted = int(records.size());
    if (!view.undoStack().perform([&] { return std::make_unique<PasteEdit>(view, first, std::move(records)); }))
        return 0;
    ViewTurn turn;
    view.clearSelection();
    view.selectRow(first);
    // Rows whose selection went during the insertion are not always repainted
    // by the selection change: the whole list is.
    view.viewport()->update();
    return pasted;
}

} // namespace

ClipboardAccess& ClipboardAccess::system()
{
    static SystemClipboard clipboard;
    return clipboard;
}

ClipboardCommands::ClipboardCommands(CRowvexView& view)
    : view_(view)
    , access_(&ClipboardAccess::system())
{
    addCommand(Commands::EditCopy, [this] { copy(); });
    addCommand(Commands::EditPaste, [this] { paste(); });
}

void ClipboardCommands::showCode(int code) const
{
    showMessage(Strings::format(QStringLiteral("%s %d"),
                                {Strings::text(Strings::ClipboardError), QString::number(code)}));
}

bool ClipboardCommands::replayPaste(CRowvexView& view, int row, std::vector<Record> records)
{
    return view.undoStack().perform([&] { return std::make_unique<PasteEdit>(view, row, std::move(records)); });
}

int ClipboardCommands::copy()
{
    if (view_.isCellEditOpen()) {
        if (auto* editor = qobject_cast<QLineEdit*>(view_.commandState().editor))
            editor->copy();
        return 0;
    }
    if (view_.selectedCount() > MaxCopiedRecords) {
        showMessage(Strings::text(Strings::ClipboardTooMany));
        return 0;
    }
    QByteArray bytes;
    QByteArray plain;
    {
        WaitCursor wait;
        const std::vector<int> rows = view_.selectedRows();
        const std::string text = payload(view_, rows);
        bytes = QByteArray(text.data(), qsizetype(text.size()));
        const std::string other = plainText(view_, rows);
        plain = QByteArray(other.data(), qsizetype(other.size()));
    }
    // Ours first: a paste into this program takes it.
    access_->setData({{MimeType, bytes}, {PlainTextType, plain}});
    // What another program or copy of this one will read must be what was built.
    const std::optional<QByteArray> back = access_->data(MimeType);
    if (!back || *back != bytes) {
        showCode(PlaceFailed);
        return PlaceFailed;
    }
    return 0;
}

int ClipboardCommands::paste()
{
    if (view_.isCellEditOpen()) {
        if (auto* editor = qobject_cast<QLineEdit*>(view_.commandState().editor))
            editor->paste();
        return 0;
    }
    const std::optional<QByteArray> data = access_->data(MimeType);
    if (!data) {
        // Another program's text.
        if (const std::optional<QByteArray> text = access_->data(PlainTextType))
            insertPlainText(view_, std::string_view(text->constData(), std::size_t(text->size())));
        return 0;
    }
    Signature signature;
    std::string_view body;
    if (!readSignature(std::string_view(data->constData(), std::size_t(data->size())), signature, body))
        return 0;
    insertPasted(view_, signature, body);
    return 0;
}

std::string ClipboardCommands::payload(const CRowvexView& view, const std::vector<int>& rows)
{
    const char d = view.delimiter(DelimiterKind::Data);
    // A table without a quote character is still copied with one: unquoted,
    // a field holding the delimiter or a line break, or ending in white space,
    // would not come back whole. The signature names the quote used.
    char q = view.delimiter(DelimiterKind::Quote);
    if (!q)
        q = d == '"' ? '\'' : '"';
    std::string out;
    out.append(SignatureName);
    out += ' ';
    out += std::to_string(FormatVersion);
    out += ' ';
    out += std::to_string(int(static_cast<unsigned char>(d)));
    out += ' ';
    out += std::to_string(int(static_cast<unsigned char>(q)));
    out += ' ';
    out += view.format().encoding.name().toStdString();
    out += "\r\n";
    const std::vector<int> order = view.displayOrder();
    const std::size_t n = std::size_t(view.columnCount());
    for (int row : rows) {
        csv::appendRecord(out, view.recordAt(row), n, d, q, &order);
        out += "\r\n";
    }
    return out;
}

std::string ClipboardCommands::plainText(const CRowvexView& view, const std::vector<int>& rows)
{
    const text::Encoding& encoding = view.format().encoding;
    const std::vector<int> order = view.displayOrder();
    std::string out;
    for (int row : rows) {
        const Record& record = view.recordAt(row);
        for (std::size_t p = 0; p < order.size(); ++p) {
            if (p > 0)
                out += '\t';
            const std::string_view field = record.field(std::size_t(order[p]));
            if (encoding.isUtf8() && csv::isValidUtf8(field)) {
                sheet::appendField(out, field);
            } else {
                const QByteArray utf8 = encoding.decode(field).toUtf8();
                sheet::appendField(out, std::string_view(utf8.constData(), std::size_t(utf8.size())));
            }
        }
        out.append(sheet::lineEnd());
    }
    return out;
}

bool ClipboardCommands::readSignature(std::string_view data, Signature& signature, std::string_view& body)
{
    // The text ends at a zero byte, as the system's text blocks do.
    if (const std::size_t nul = data.find('\0'); nul != std::string_view::npos)
        data = data.substr(0, nul);
    const std::size_t lf = data.find('\n');
    if (lf == std::string_view::npos)
        return false;
    std::string_view line = data.substr(0, lf);
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    std::vector<std::string_view> words;
    while (!line.empty() && words.size() < 6) {
        const std::size_t space = line.find(' ');
        words.push_back(line.substr(0, space));
        line = space == std::string_view::npos ? std::string_view() : line.substr(space + 1);
    }
    int version = 0, d = 0, q = 0;
    if (words.size() != 5 || words[0] != SignatureName || !readNumber(words[1], version) || version != FormatVersion
        || !readNumber(words[2], d) || !readNumber(words[3], q) || !separatorByte(d, false)
        || !separatorByte(q, true) || d == q)
        return false;
    const QByteArray name(words[4].data(), qsizetype(words[4].size()));
    if (!text::Encoding::choices().contains(name) && text::Encoding::fromName(name).name() != name)
        return false;
    signature.dialect = csv::Dialect{char(d), ':', char(q)};
    signature.encoding = name;
    body = data.substr(lf + 1);
    return true;
}

int ClipboardCommands::insertPasted(CRowvexView& view, const Signature& signature, std::string_view body)
{
    const std::size_t n = std::size_t(view.columnCount());
    const char d = signature.dialect.data;
    const char q = signature.dialect.quote;
    const text::Encoding from = text::Encoding::fromName(signature.encoding);
    const text::Encoding to = view.format().encoding;
    const bool convert = !(from == to);
    // A character the table's encoding cannot hold is refused, as when it is
    // typed: nothing is pasted rather than a "?" stored silently.
    if (convert) {
        const QString missing = firstMissing(body, n, d, q, from, to);
        if (!missing.isEmpty()) {
            showMessage(Strings::format(Strings::text(Strings::CharacterNotInEncoding),
                                        {missing, QString::fromLatin1(to.name())}));
            return 0;
        }
    }
    WaitCursor wait;
    // Copy writes the fields in display order: field p goes to the column
    // shown at position p.
    const std::vector<int> order = view.displayOrder();

    // Every record is built before the table changes: memory that runs out
    // on the way leaves the table as it was.
    std::vector<Record> records;
    try {
        RecordModel& model = *view.recordModel();
        csv::MemorySource source(body);
        csv::LineReader reader(source);
        if (q)
            reader.setQuoting(d, q);
        std::vector<std::string_view> fields;
        std::string scratch;
        std::vector<std::string> converted(n);
        std::vector<std::string_view> byColumn(n);
        std::string_view line;
        while (reader.nextLine(line)) {
            csv::splitRecordInto(line, n, d, q, fields, scratch);
            for (std::size_t p = 0; p < n; ++p) {
                std::string_view f = fields[p];
                if (convert) {
                    converted[p] = transcode(f, from, to);
                    f = converted[p];
                }
                byColumn[std::size_t(order[p])] = f;
            }
            records.push_back(model.buildRecord(byColumn));
        }
    } catch (const std::bad_alloc&) {
        UndoStack::showMemoryMessage();
        return 0;
    } catch (const std::length_error&) {
        UndoStack::showMemoryMessage();
        return 0;
    }
    return appendPasted(view, std::move(records));
}

int ClipboardCommands::insertPlainText(CRowvexView& view, std::string_view text)
{
    const std::size_t n = std::size_t(view.columnCount());
    if (n == 0)
        return 0;
    const char d = sheet::delimiterOf(text, view.delimiter(DelimiterKind::Data));
    const text::Encoding to = view.format().encoding;
    const std::vector<int> order = view.displayOrder();
    std::optional<WaitCursor> wait;
    wait.emplace();
    std::vector<Record> records;
    try {
        const std::vector<std::vector<std::string>> lines = sheet::readRecords(text, d);
        RecordModel& model = *view.recordModel();
        std::vector<std::string> fields(n);
        std::vector<std::string_view> byColumn(n);
        QString missing;
        for (const std::vector<std::string>& line : lines) {
            // Field p goes to the column shown at p; surplus fields stay
            // together in the last one, as a line of a file does.
            for (std::size_t p = 0; p < n; ++p) {
                std::string& f = fields[p];
                f.clear();
                if (p < line.size()) {
                    std::string value = line[p];
                    if (p + 1 == n)
                        for (std::size_t k = n; k < line.size(); ++k)
                            value.append(1, d).append(line[k]);
                    // A character the table's encoding cannot hold is refused,
                    // as when it is typed: nothing is pasted.
                    if (!to.encode(QString::fromUtf8(value.data(), qsizetype(value.size())), f, &missing)) {
                        wait.reset();
                        showMessage(Strings::format(
                            Strings::text(Strings::CharacterNotInEncoding),
                            {missing.isEmpty() ? QStringLiteral("?") : missing, QString::fromLatin1(to.name())}));
                        return 0;
                    }
                }
                byColumn[std::size_t(order[p])] = f;
            }
            records.push_back(model.buildRecord(byColumn));
        }
    } catch (const std::bad_alloc&) {
        UndoStack::showMemoryMessage();
        return 0;
    } catch (const std::length_error&) {
        UndoStack::showMemoryMessage();
        return 0;
    }
    if (records.empty())
        return 0;
    return appendPasted(view, std::move(records));
}
