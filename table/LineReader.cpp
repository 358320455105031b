#include "table/LineReader.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <new>

namespace csv {

long MemorySource::read(char* buf, std::size_t max)
{
    const std::size_t n = std::min({max, chunk_, data_.size() - pos_});
    if (n)
        std::memcpy(buf, data_.data() + pos_, n);
    pos_ += n;
    return static_cast<long>(n);
}

LineReader::LineReader(ByteSource& source)
    : source_(source), buf_(new char[bufferSize + RunPadding]()), data_(buf_.get())
{
}

LineReader::LineReader(ByteSource& source, std::string_view inPlace)
    : source_(source),
      data_(const_cast<char*>(inPlace.data())),
      inPlace_(true),
      capacity_(inPlace.size()),
      end_(inPlace.size()),
      eof_(true)
{
}

void LineReader::setQuoting(char d, char q, std::size_t maxBytes, std::size_t maxLines)
{
    d_ = d;
    q_ = q == d ? 0 : q;
    maxBytes_ = maxBytes;
    maxLines_ = maxLines ? maxLines : 1;
}

bool LineReader::refill()
{
    offset_ += end_;
    begin_ = end_ = 0;
    known_ = false;
    if (eof_ || error_)
        return false;
    const long r = source_.read(data_, bufferSize);
    if (r < 0) {
        error_ = true;
        return false;
    }
    if (r == 0) {
        eof_ = true;
        return false;
    }
    end_ = static_cast<std::size_t>(r);
    return true;
}

std::size_t LineReader::findLineEnd()
{
    const char* const b = data_;
    auto search = [&](char c) {
        const void* s = std::memchr(b + begin_, c, end_ - begin_);
        return s ? static_cast<std::size_t>(static_cast<const char*>(s) - b) : end_;
    };
    if (!known_ || nextLf_ < begin_)
        nextLf_ = search('\n');
    if (!known_ || nextCr_ < begin_)
        nextCr_ = search('\r');
    known_ = true;
    return std::min(nextLf_, nextCr_);
}

bool LineReader::physicalLine(std::string_view& line, End& end)
{
    if (error_)
        return false;
    spill_.clear();
    bool spilled = false;
    for (;;) {
        char* const b = data_;
        const std::size_t k = begin_ < end_ ? findLineEnd() : end_;
        if (k < end_) {
            const std::size_t start = begin_;
            if (b[k] == '\n') {
                end = End::Lf;
                begin_ = k + 1;
            } else if (k + 1 < end_) {
                end = b[k + 1] == '\n' ? End::CrLf : End::Cr;
                begin_ = k + (end == End::CrLf ? 2 : 1);
            } else {
                // CR at the end of the buffered bytes: an LF after it is still unread.
                spill_.append(b + start, k - start);
                begin_ = end_;
                end = End::Cr;
                if (refill()) {
                    if (b[0] == '\n') {
                        begin_ = 1;
                        end = End::CrLf;
                    }
                } else if (error_) {
                    return false;
                }
                line = spill_;
                return true;
            }
            if (!spilled) {
                line = std::string_view(b + start, k - start);
                return true;
            }
            spill_.append(b + start, k - start);
            line = spill_;
            return true;
        }
        if (begin_ < end_) {
            spill_.append(b + begin_, end_ - begin_);
            spilled = true;
            begin_ = end_;
        }
        if (!refill()) {
            if (error_ || !spilled)
                return false;
            end = End::None;
            line = spill_;
            return true;
        }
    }
}

void LineReader::countEnd(End end)
{
    switch (end) {
    case End::Lf: ++ends_.lf; break;
    case End::CrLf: ++ends_.crlf; break;
    case End::Cr: ++ends_.cr; break;
    case End::None: break;
    }
    lastHadEnd_ = end != End::None;
}

namespace {

// The last c in [p, p + n), or nullptr.
const char* lastOf(const char* p, char c, std::size_t n) noexcept
{
#if defined(__GLIBC__)
    return static_cast<const char*>(memrchr(p, c, n));
#else
    while (n > 0)
        if (p[--n] == c)
            return p + n;
    return nullptr;
#endif
}

} // namespace

bool LineReader::growBuffer(std::size_t capacity)
{
    // Zeroed: the padding is read (and ignored) by the run's scan.
    std::unique_ptr<char[]> bigger(new (std::nothrow) char[capacity + RunPadding]());
    if (!bigger)
        return false;
    if (end_ > begin_)
        std::memcpy(bigger.get(), data_ + begin_, end_ - begin_);
    offset_ += begin_;
    end_ -= begin_;
    begin_ = 0;
    buf_ = std::move(bigger);
    data_ = buf_.get();
    inPlace_ = false;
    capacity_ = capacity;
    known_ = false;
    return true;
}

bool LineReader::nextRunInPlace(std::string_view& run)
{
    if (begin_ >= end_)
        return false;
    // Runs of the buffered size, cut as nextRun cuts them; a line longer
    // than that goes whole with the rest.
    const char* const b = data_;
    const std::size_t limit = std::min(end_, begin_ + runBufferSize);
    std::size_t cut = 0;
    if (limit < end_) {
        if (const char* lf = lastOf(b + begin_, '\n', limit - begin_))
            cut = std::size_t(lf - b) + 1;
        const std::size_t from = std::max(begin_, cut);
        if (limit - from > 1)
            if (const char* cr = lastOf(b + from, '\r', limit - from - 1))
                cut = std::max(cut, std::size_t(cr - b) + 1);
    }
    if (cut <= begin_)
        cut = end_;
    run = std::string_view(b + begin_, cut - begin_);
    begin_ = cut;
    known_ = false;
    return true;
}

bool LineReader::nextRun(std::string_view& run)
{
    if (error_ || outOfMemory_)
        return false;
    if (inPlace_)
        return nextRunInPlace(run);
    if (capacity_ < runBufferSize && !growBuffer(runBufferSize)) {
        outOfMemory_ = true;
        return false;
    }
    // Bytes before `searched` hold no line end (but a CR as the last of them
    // may still be followed by an LF).
    std::size_t searched = begin_;
    for (;;) {
        char* const b = data_;
        if (eof_) {
            if (begin_ == end_)
                return false;
            run = std::string_view(b + begin_, end_ - begin_);
            begin_ = end_;
            return true;
        }
        // The run ends after the last LF, or after the last CR that has a byte after it.
        std::size_t cut = 0;
        if (searched < end_) {
            if (const char* lf = lastOf(b + searched, '\n', end_ - searched))
                cut = std::size_t(lf - b) + 1;
            const std::size_t from = std::max(searched, cut);
            if (end_ - from > 1)
                if (const char* cr = lastOf(b + from, '\r', end_ - from - 1))
                    cut = std::max(cut, std::size_t(cr - b) + 1);
        }
        if (cut > begin_) {
            run = std::string_view(b + begin_, cut - begin_);
            begin_ = cut;
            return true;
        }
        // No whole line buffered: the part read so far moves to the front and
        // more is read after it (into a larger buffer when it is full).
        const std::size_t kept = end_ - begin_;
        if (kept == capacity_) {
            if (capacity_ > (std::size_t(-1) >> 2) || !growBuffer(capacity_ * 2)) {
                outOfMemory_ = true;
                return false;
            }
        } else if (begin_ > 0) {
            std::memmove(b, b + begin_, kept);
            offset_ += begin_;
            begin_ = 0;
            end_ = kept;
        }
        searched = end_ > 0 ? end_ - 1 : 0;
        const long r = source_.read(data_ + end_, capacity_ - end_);
        if (r < 0) {
            error_ = true;
            return false;
        }
        if (r == 0)
            eof_ = true;
        else
            end_ += std::size_t(r);
        known_ = false;
    }
}

void LineReader::tookRun(const LineEndCounts& ends, std::uint64_t lines, bool lastHadEnd) noexcept
{
    ends_.crlf += ends.crlf;
    ends_.lf += ends.lf;
    ends_.cr += ends.cr;
    physicalCount_ += lines;
    lineNumber_ = physicalCount_;
    if (lines)
        lastHadEnd_ = lastHadEnd;
}

bool LineReader::endsInsideQuote(std::string_view s, char d, char q, bool inQuote) noexcept
{
    const char* const p = s.data();
    const std::size_t n = s.size();
    std::size_t i = 0;
    bool fieldStart = !inQuote; // i is the first byte of a field
    while (i <= n) {
        const void* hit = i < n ? std::memchr(p + i, q, n - i) : nullptr;
        if (!hit)
            return inQuote;
        const std::size_t j = static_cast<std::size_t>(static_cast<const char*>(hit) - p);
        if (!inQuote) {
            // Outside quotes every D is a delimiter, so a Q opens a field
            // exactly when a D (or the line start) is right before it.
            const bool opens = j == i ? fieldStart : p[j - 1] == d;
            inQuote = opens;
            fieldStart = false;
            i = j + 1;
            continue;
        }
        if (j + 1 == n)
            return false; // the last byte closes
        if (p[j + 1] == d) {
            inQuote = false;
            fieldStart = true;
            i = j + 2;
        } else {
            i = j + (p[j + 1] == q ? 2 : 1);
        }
    }
    return inQuote;
}

namespace {

void appendEnd(std::string& out, bool crlf, bool cr)
{
    if (crlf)
        out += "\r\n";
    else if (cr)
        out.push_back('\r');
    else
        out.push_back('\n');
}

} // namespace

bool LineReader::nextLine(std::string_view& line)
{
    if (error_ || outOfMemory_)
        return false;
    try {
        return gatherLine(line);
    } catch (const std::exception&) {
        // Only allocation throws here (std::bad_alloc, or std::length_error
        // past the string's maximum): a line longer than memory allows. The
        // caller reports it; what was gathered goes at once, so there is
        // room for the message.
        std::string().swap(spill_);
        std::string().swap(joined_);
        std::string().swap(ahead_);
        decltype(aheadLines_)().swap(aheadLines_);
        aheadNext_ = 0;
        outOfMemory_ = true;
        return false;
    }
}

bool LineReader::gatherLine(std::string_view& line)
{
    unterminated_ = false;
    if (aheadNext_ < aheadLines_.size()) {
        const std::size_t k = aheadNext_++;
        const auto [b, e] = aheadLines_[k];
        line = std::string_view(ahead_).substr(b, e - b);
        lastEnd_ = aheadEnd(k);
        ++lineNumber_;
        return true;
    }
    End end = End::None;
    if (!physicalLine(line, end))
        return false;
    lineNumber_ = ++physicalCount_;
    countEnd(end);
    lastEnd_ = endBytes(end);
    if (!q_ || end == End::None || !endsInsideQuote(line, d_, q_, false))
        return true;

    // A quoted field runs on over the line end.
    joined_.assign(line);
    aheadLines_.clear();
    aheadNext_ = 0;
    aheadLines_.push_back({0, joined_.size()});
    appendEnd(joined_, end == End::CrLf, end == End::Cr);
    std::size_t lines = 1;
    for (;;) {
        std::string_view next;
        End nextEnd = End::None;
        if (!physicalLine(next, nextEnd)) {
            if (error_)
                return false;
            break; // the data ended inside the quote
        }
        ++physicalCount_;
        countEnd(nextEnd);
        ++lines;
        const std::size_t start = joined_.size();
        joined_.append(next);
        aheadLines_.push_back({start, joined_.size()});
        if (!endsInsideQuote(next, d_, q_, true)) {
            aheadLines_.clear();
            line = joined_;
            lastEnd_ = endBytes(nextEnd);
            return true;
        }
        if (nextEnd == End::None)
            break;
        appendEnd(joined_, nextEnd == End::CrLf, nextEnd == End::Cr);
        if (joined_.size() > maxBytes_ || lines >= maxLines_)
            break;
    }
    // Unterminated: the opening line alone, then the lines read ahead as they are.
    ahead_.swap(joined_);
    const auto [b, e] = aheadLines_[0];
    line = std::string_view(ahead_).substr(b, e - b);
    aheadNext_ = 1;
    lastEnd_ = aheadEnd(0);
    unterminated_ = true;
    return true;
}

std::string_view LineReader::endBytes(End end) noexcept
{
    switch (end) {
    case End::CrLf: return "\r\n";
    case End::Lf: return "\n";
    case End::Cr: return "\r";
    case End::None: break;
    }
    return {};
}

// The bytes between line k read ahead and the next one (after the last, to
// the end of what was read ahead): its line end.
std::string_view LineReader::aheadEnd(std::size_t k) const noexcept
{
    const std::size_t from = aheadLines_[k].second;
    const std::size_t to = k + 1 < aheadLines_.size() ? aheadLines_[k + 1].first : ahead_.size();
    return std::string_view(ahead_).substr(from, to - from);
}

} // namespace csv
