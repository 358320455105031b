#pragma once
// Lines that leave a quote open. A line read from a quote that was never
// closed (or closed too far on) is a record alone, and so is every line the
// reader took after it as it stood (see LineReader); a last line without a
// line end is never joined to anything. Written back as read
// after a sort or an edit, such a line may find a line after it that closes
// its quote, or lines of several records the reader would then take one by
// one: read again, the records are not the ones saved. OpenQuotes decides,
// from the last line of a save to the first, which of these lines may stay
// as read: where reading them again gives them alone, as when they were read.
// The others are written in the dialect (their quotes closed). No Qt.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace csv {

class OpenQuotes {
public:
    // For a save of `lines` lines after the header line, in the dialect d, q.
    OpenQuotes(std::size_t lines, char d, char q);

    // Whether a line (its bytes without its line end), read from its start,
    // ends inside a quoted field.
    bool leavesOpen(std::string_view line) const noexcept;
    // Whether such a line, written (with its line end) as `bytes` bytes just
    // before line `next`, is read back alone: no line after it closes its
    // quote, and each one the reader takes as it stands is one line, up to
    // where it gives up joining. Asked only once every line from `next` on
    // was given to written().
    bool staysAlone(std::size_t next, std::size_t bytes) const noexcept;
    // Whether a line (its bytes without its line end) is one line that a
    // reader inside a quote takes without the quote closing.
    bool staysOpenInside(std::string_view line) const noexcept;
    // Line `index` as it is written (from the last to the first): its bytes
    // with its line end, and what staysOpenInside said of it.
    void written(std::size_t index, std::size_t bytes, bool staysOpen);

private:
    std::size_t lines_;
    char d_;
    char q_;
    // Per line: how many lines from it on are single lines inside a quote
    // that none of them closes.
    std::vector<std::uint32_t> openRun_;
    // Bytes written from each line to the end (lines_ + 1 entries).
    std::vector<std::uint64_t> bytesFrom_;
};

} // namespace csv
