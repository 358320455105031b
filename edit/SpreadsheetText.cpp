#include "edit/SpreadsheetText.h"

namespace sheet {

void appendField(std::string& out, std::string_view field, char delimiter)
{
    const char special[] = {delimiter, '"', '\r', '\n'};
    if (field.find_first_of(std::string_view(special, sizeof special)) == std::string_view::npos) {
        out.append(field);
        return;
    }
    out += '"';
    for (char c : field) {
        if (c == '"')
            out += '"';
        out += c;
    }
    out += '"';
}

std::string_view lineEnd()
{
#ifdef _WIN32
    return "\r\n";
#else
    return "\n";
#endif
}

std::vector<std::vector<std::string>> readRecords(std::string_view text, char delimiter)
{
    if (const std::size_t nul = text.find('\0'); nul != std::string_view::npos)
        text = text.substr(0, nul);
    std::vector<std::vector<std::string>> records;
    std::vector<std::string> fields;
    std::string field;
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n) {
        // One field: quoted when it starts with a quote.
        if (text[i] == '"') {
            ++i;
            for (;;) {
                const std::size_t q = text.find('"', i);
                if (q == std::string_view::npos) { // never closed: the rest is the field
                    field.append(text.substr(i));
                    i = n;
                    break;
                }
                field.append(text.substr(i, q - i));
                i = q + 1;
                if (i < n && text[i] == '"') {
                    field += '"';
                    ++i;
                    continue;
                }
                break;
            }
            // Anything between the closing quote and the next separator stays
            // with the field, as spreadsheets read it.
        }
        while (i < n && text[i] != delimiter && text[i] != '\r' && text[i] != '\n')
            field += text[i++];
        fields.push_back(std::move(field));
        field.clear();
        if (i == n)
            break;
        if (text[i] == delimiter) {
            ++i;
            if (i == n) // a delimiter at the very end leaves an empty last field
                fields.emplace_back();
            continue;
        }
        // A line break ends the record.
        if (text[i] == '\r' && i + 1 < n && text[i + 1] == '\n')
            ++i;
        ++i;
        records.push_back(std::move(fields));
        fields.clear();
    }
    if (!fields.empty())
        records.push_back(std::move(fields));
    return records;
}

char delimiterOf(std::string_view text, char otherwise)
{
    return text.find('\t') != std::string_view::npos ? '\t' : otherwise;
}

} // namespace sheet
