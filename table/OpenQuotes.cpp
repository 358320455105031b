#include "table/OpenQuotes.h"

#include "table/LineReader.h"

#include <algorithm>
#include <cstring>

namespace csv {

OpenQuotes::OpenQuotes(std::size_t lines, char d, char q)
    : lines_(lines), d_(d), q_(q), openRun_(lines + 1, 0), bytesFrom_(lines + 1, 0)
{
}

bool OpenQuotes::leavesOpen(std::string_view line) const noexcept
{
    return q_ && LineReader::endsInsideQuote(line, d_, q_, false);
}

bool OpenQuotes::staysOpenInside(std::string_view line) const noexcept
{
    const bool single = line.empty()
                        || (std::memchr(line.data(), '\r', line.size()) == nullptr
                            && std::memchr(line.data(), '\n', line.size()) == nullptr);
    return single && LineReader::endsInsideQuote(line, d_, q_, true);
}

void OpenQuotes::written(std::size_t index, std::size_t bytes, bool staysOpen)
{
    openRun_[index] = staysOpen ? openRun_[index + 1] + 1 : 0;
    bytesFrom_[index] = bytesFrom_[index + 1] + bytes;
}

bool OpenQuotes::staysAlone(std::size_t next, std::size_t bytes) const noexcept
{
    if (next >= lines_)
        return true; // the data ends inside the quote
    // The reader takes lines after it while the quote stays open, until it
    // has taken maxJoinedLines in all (this one counted) or more than
    // maxJoinedBytes, or the data ends: then it gives up, and every line it
    // took counts as it stands.
    std::size_t last = std::min(lines_ - 1, next + LineReader::defaultMaxJoinedLines - 2);
    // The first line after which the bytes taken pass the bound.
    const std::uint64_t bound = LineReader::defaultMaxJoinedBytes;
    if (bytes + bytesFrom_[next] - bytesFrom_[lines_] > bound) {
        std::size_t lo = next, hi = lines_ - 1;
        while (lo < hi) {
            const std::size_t mid = lo + (hi - lo) / 2;
            if (bytes + bytesFrom_[next] - bytesFrom_[mid + 1] > bound)
                hi = mid;
            else
                lo = mid + 1;
        }
        last = std::min(last, lo);
    }
    return openRun_[next] >= last - next + 1;
}

} // namespace csv
