/*
 * Joins the regular expression classes to the program's encodings and message boxes. A null result
 * from compileRegex means the user has already been told, so callers just stop.
 */
#include "search/RegexText.h"

#include "base/Ui.h"
#include "res/Strings.h"
#include "table/TextCodec.h"

FieldUtf8 fieldUtf8Of(const text::Encoding& encoding)
{
    if (encoding.isUtf8())
        return {};
    std::array<char16_t, 256> characters{};
    // Each byte value is looked up once here, so matching later needs only the finished table.
    for (int b = 0; b < 256; ++b)
        characters[std::size_t(b)] = encoding.charOf(static_cast<unsigned char>(b));
    return FieldUtf8(characters);
}

std::unique_ptr<Regex> compileRegex(std::string_view utf8Pattern, RegexCase caseMode, const QString& title)
{
    auto regex = std::make_unique<Regex>(utf8Pattern, caseMode);
    if (regex->isValid())
        return regex;
    // The offset counts from 0 and is shown from 1: an error at the pattern's start reads as
    // position 1.
    showMessage(Strings::format(Strings::text(Strings::RegexInvalid),
                                {QString::fromStdString(regex->errorText()),
                                 QString::number(regex->errorOffset() + 1)}),
                Ui::Ok, Ui::Warning, title);
    return nullptr;
}

std::unique_ptr<Regex> compileRegex(const QString& pattern, RegexCase caseMode, const QString& title)
{
    // Kept in a named variable because the view passed on points into its bytes.
    const QByteArray utf8 = pattern.toUtf8();
    return compileRegex(std::string_view(utf8.constData(), std::size_t(utf8.size())), caseMode, title);
}

void showRegexFailure(int recordNumber, const std::string& reason, const QString& title)
{
    showMessage(Strings::format(Strings::text(Strings::RegexFailed),
                                {QString::number(recordNumber), QString::fromStdString(reason)}),
                Ui::Ok, Ui::Warning, title);
}
