// The document's file form on the view: encoding, line ends, separators, and
// the conversions between field bytes and text in that encoding.

#include "table/CRowvexView.h"

#include "base/Ui.h"
#include "res/Strings.h"
#include "table/RecordModel.h"

#include <vector>

void CRowvexView::setDialect(const csv::Dialect& dialect)
{
    // An equal dialect stops here, so formatChanged() goes out only for a real change. readDialect
    // is left as the file was read.
    if (format_.dialect == dialect)
        return;
    format_.dialect = dialect;
    emit formatChanged();
}

// Changes only how the stored bytes are read, not the bytes themselves; convertTable rewrites them
// before it calls this.
void CRowvexView::setEncoding(const text::Encoding& encoding)
{
    format_.encoding = encoding;
    model_->setEncoding(encoding);
    emit formatChanged();
}

void CRowvexView::setLineEnd(LineEnd end, bool byteOrderMark)
{
    format_.lineEnd = end;
    // The mark is kept only for UTF-8, judged by the encoding set at this moment, so a new
    // encoding has to be set before this call.
    format_.byteOrderMark = byteOrderMark && format_.encoding.isUtf8();
    emit formatChanged();
}

QString CRowvexView::displayText(std::string_view bytes) const
{
    return format_.encoding.decode(bytes);
}

// On false the user has already been shown the missing character and the encoding's name.
bool CRowvexView::bytesFromTyped(const QString& text, std::string& out) const
{
    QString missing;
    if (format_.encoding.encode(text, out, &missing))
        return true;
    showMessage(Strings::format(Strings::text(Strings::CharacterNotInEncoding),
                                {missing, QString::fromLatin1(format_.encoding.name())}));
    return false;
}

namespace {

bool convertible(std::string_view bytes, const text::Encoding& from, const text::Encoding& to, QString* missing)
{
    std::string scratch;
    return to.encode(from.decode(bytes), scratch, missing);
}

// The result of encode is not looked at, so a character that `to` lacks goes unreported;
// firstUnconvertible tells beforehand.
std::string converted(std::string_view bytes, const text::Encoding& from, const text::Encoding& to)
{
    std::string out;
    to.encode(from.decode(bytes), out);
    return out;
}

// Builds a new record because field lengths can change: a Cyrillic letter is one byte in
// windows-1251 and two in UTF-8.
Record convertedRecord(const Record& record, const text::Encoding& from, const text::Encoding& to)
{
    std::vector<std::string> fields;
    fields.reserve(record.size());
    for (std::size_t i = 0; i < record.size(); ++i)
        fields.push_back(converted(record.field(i), from, to));
    return Record(fields);
}

} // namespace

// 0 when everything fits, -1 for a title, else the record's table position from 1: a failure at p
// = 4 gives 5.
long long CRowvexView::firstUnconvertible(const text::Encoding& to, QString* character) const
{
    const text::Encoding& from = format_.encoding;
    if (from == to)
        return 0;
    for (const std::string& t : model_->titles())
        if (!convertible(t, from, to, character))
            return -1;
    // Every record of the table, those the filter hides too: all are saved.
    const int count = model_->tableCount();
    for (int p = 0; p < count; ++p) {
        const Record& rec = model_->tableRecord(p);
        for (std::size_t i = 0; i < rec.size(); ++i)
            if (!convertible(rec.field(i), from, to, character))
                return p + 1;
    }
    return 0;
}

void CRowvexView::convertTable(const text::Encoding& to)
{
    const text::Encoding from = format_.encoding;
    if (from == to)
        return;
    for (int c = 0; c < columnCount(); ++c)
        model_->setTitle(c, converted(model_->title(c), from, to));
    const int count = model_->tableCount();
    // Goes by table position, so records hidden by the filter are converted too.
    for (int p = 0; p < count; ++p)
        model_->tableRecord(p) = convertedRecord(model_->tableRecord(p), from, to);
    setEncoding(to); // shows every cell anew
}
