#include "app/DelimiterChange.h"

#include "base/Ui.h"
#include "res/Strings.h"
#include "table/CRowvexView.h"
#include "table/RecordModel.h"

#include <cstring>
#include <string_view>

namespace {

QString shownByte(char c)
{
    if (c == '\t')
        return Strings::text(Strings::TabName);
    return QString(QChar::fromLatin1(c));
}

} // namespace

namespace DelimiterChange {

QStringList problems(const CRowvexView& view, const csv::Dialect& from, const csv::Dialect& to,
                     const QString& document)
{
    QStringList out;
    if (to.quote == 0 && (to.data != from.data || to.quote != from.quote)) {
        // Without quoting, a field holding the data delimiter splits in two
        // and one holding a line break ends its record early.
        const RecordModel& model = *view.recordModel();
        const int n = model.tableCount();
        for (int p = 0; p < n; ++p) {
            const Record& r = model.tableRecord(p);
            const std::size_t count = r.size();
            if (count == 0)
                continue;
            // The fields lie one after another in the record's block: one
            // scan per byte covers them all (memchr is far faster than a
            // byte-by-byte search for any of three).
            const char* first = r.field(0).data();
            const std::string_view last = r.field(count - 1);
            const std::size_t bytes = std::size_t(last.data() + last.size() - first);
            if (bytes == 0)
                continue;
            const bool delimiter = std::memchr(first, to.data, bytes) != nullptr;
            if (!delimiter && !std::memchr(first, '\n', bytes) && !std::memchr(first, '\r', bytes))
                continue;
            const QString number = QString::number(p + 1);
            if (delimiter)
                out << Strings::format(Strings::text(Strings::DelimiterChangeField),
                                       {document, number, shownByte(to.data)});
            else
                out << Strings::format(Strings::text(Strings::DelimiterChangeLineBreak), {document, number});
            break;
        }
    }
    if (to.data != from.data || to.header != from.header) {
        // A title is written as it stands: the data delimiter would split
        // the header line, the header delimiter cut the title short.
        for (int p = 0; p < view.columnCount(); ++p) {
            const std::string title = view.columnTitle(p);
            const std::size_t at = title.find_first_of(std::string{to.data, to.header});
            if (at == std::string::npos)
                continue;
            out << Strings::format(Strings::text(Strings::DelimiterChangeTitle),
                                   {document, QString::number(p + 1), shownByte(title[at])});
            break;
        }
    }
    return out;
}

bool confirm(const QStringList& problems)
{
    if (problems.isEmpty())
        return true;
    const QString question =
        Strings::format(Strings::text(Strings::DelimiterChangeQuestion), {problems.join(u'\n')});
    return showMessage(question, Ui::YesNo, Ui::Warning, QString(), Ui::AnswerNo) == Ui::AnswerYes;
}

} // namespace DelimiterChange
