#pragma once
// Whether a document still reads back the same when it is saved with other
// separators: titles are written without quoting, and without a quote
// character nothing protects a field that holds the data delimiter or a line
// break. The delimiters dialog asks before it takes separators that would
// make a table unreadable.

#include "table/CsvCodec.h"

#include <QString>
#include <QStringList>

class CRowvexView;

namespace DelimiterChange {

// What saving `view` with `to` instead of `from` would spoil, one line each
// for fields and titles, named by `document`; empty when it reads back the
// same. Only what the change touches is looked at: the fields when the data
// delimiter or the quote character changes, the titles when either delimiter does.
QStringList problems(const CRowvexView& view, const csv::Dialect& from, const csv::Dialect& to,
                     const QString& document);

// Asks (Yes/No, No by default) whether to apply separators that spoil the
// listed problems; true at once when there are none.
bool confirm(const QStringList& problems);

} // namespace DelimiterChange
