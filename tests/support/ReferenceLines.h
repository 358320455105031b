#pragma once
// The table format's line-end rules written the simple way: the reference
// the buffered line reader is checked against (tests and fuzzing).

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace reference {

// One line and the stream offset just after its line end.
struct RefLine {
    std::string text;
    std::uint64_t end;
};

inline std::vector<RefLine> referenceLines(std::string_view s)
{
    std::vector<RefLine> out;
    std::string current;
    bool open = false;
    std::size_t i = 0;
    while (i < s.size()) {
        const char c = s[i++];
        if (c == '\n' || c == '\r') {
            if (c == '\r' && i < s.size() && s[i] == '\n')
                ++i;
            out.push_back({current, i});
            current.clear();
            open = false;
        } else {
            current.push_back(c);
            open = true;
        }
    }
    if (open)
        out.push_back({current, s.size()});
    return out;
}

// Whether a line starting inside (inQuote) or outside a quoted field ends
// inside one, byte by byte.
inline bool referenceOpenAtEnd(std::string_view line, char d, char q, bool inQuote)
{
    bool start = !inQuote;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (!inQuote) {
            if (start && c == q) {
                inQuote = true;
                start = false;
            } else {
                start = c == d;
            }
        } else if (c == q) {
            if (i + 1 == line.size())
                return false;
            if (line[i + 1] == d) {
                inQuote = false;
                start = true;
                ++i;
            } else if (line[i + 1] == q) {
                ++i;
            }
        }
    }
    return inQuote;
}

// Lines with quoted line breaks joined, at most maxLines lines per join; an
// unterminated quote leaves its lines apart. Byte limits are not modelled.
inline std::vector<std::string> referenceJoinedLines(std::string_view s, char d, char q, std::size_t maxLines)
{
    struct Physical {
        std::string text;
        std::string end;
    };
    std::vector<Physical> lines;
    std::uint64_t from = 0;
    for (const RefLine& l : referenceLines(s)) {
        const std::size_t endLen = std::size_t(l.end - from) - l.text.size();
        lines.push_back({l.text, std::string(s.substr(std::size_t(from) + l.text.size(), endLen))});
        from = l.end;
    }
    std::vector<std::string> out;
    std::size_t i = 0;
    while (i < lines.size()) {
        if (!q || lines[i].end.empty() || !referenceOpenAtEnd(lines[i].text, d, q, false)) {
            out.push_back(lines[i++].text);
            continue;
        }
        std::string joined = lines[i].text + lines[i].end;
        std::size_t read = i + 1; // lines i .. read - 1 are taken
        bool closed = false;
        while (read < lines.size() && read - i < maxLines) {
            const Physical& next = lines[read++];
            joined += next.text;
            if (!referenceOpenAtEnd(next.text, d, q, true)) {
                closed = true;
                break;
            }
            if (next.end.empty())
                break;
            joined += next.end;
        }
        if (closed) {
            out.push_back(joined);
        } else {
            for (std::size_t k = i; k < read; ++k)
                out.push_back(lines[k].text);
        }
        i = read;
    }
    return out;
}

} // namespace reference
