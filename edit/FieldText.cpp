/*
 * Turns field bytes into editor text and an edited text back into bytes. Text equal to what was
 * shown returns early as Unchanged; other text has its line breaks adjusted before the view
 * encodes it.
 */
#include "edit/FieldText.h"

#include "table/CRowvexView.h"

namespace fieldtext {

QString shown(const CRowvexView& view, std::string_view bytes)
{
    return view.displayText(bytes);
}

QString oneLine(QString text)
{
    text.replace(u'\r', u' ');
    text.replace(u'\n', u' ');
    text.replace(QChar(QChar::ParagraphSeparator), u' ');
    text.replace(QChar(QChar::LineSeparator), u' ');
    return text;
}

Outcome toStore(const CRowvexView& view, std::string_view before, const QString& shownText, const QString& edited,
                LineBreaks breaks)
{
    Outcome out;
    if (edited == shownText)
        return out;
    QString text = edited;
    if (breaks == LineBreaks::ToSpaces) {
        text = oneLine(text);
    } else {
        // The pairs go first, since turning lone CRs into LFs beforehand would make two breaks of
        // each pair.
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        text.replace(u'\r', u'\n');
        if (before.find("\r\n") != std::string_view::npos)
            text.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    }
    if (!view.bytesFromTyped(text, out.bytes)) {
        out.kind = Outcome::Refused;
        out.bytes.clear();
        return out;
    }
    // Edited text can still encode to the old bytes, as when a break typed over a space becomes a
    // space again.
    out.kind = out.bytes == before ? Outcome::Unchanged : Outcome::Changed;
    return out;
}

} // namespace fieldtext
