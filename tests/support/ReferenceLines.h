#pragma once
// The table format's line-end rules written the simple way: the reference
// the buffered line reader is checked against (tests and fuzzing).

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
            if (c == '\r' && i < s.size()) {
                const char next = s[i++];
                if (next != '\n')
                    current.push_back(next);
            }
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

} // namespace reference
