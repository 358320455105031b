#include "table/LineReader.h"

#include <algorithm>
#include <cstring>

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
    : source_(source), buf_(new char[bufferSize])
{
}

bool LineReader::refill()
{
    offset_ += end_;
    begin_ = end_ = 0;
    known_ = false;
    if (eof_ || error_)
        return false;
    const long r = source_.read(buf_.get(), bufferSize);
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
    const char* const b = buf_.get();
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

bool LineReader::nextLine(std::string_view& line)
{
    if (error_)
        return false;
    spill_.clear();
    bool spilled = false;
    for (;;) {
        char* const b = buf_.get();
        const std::size_t k = begin_ < end_ ? findLineEnd() : end_;
        if (k < end_) {
            const std::size_t start = begin_;
            if (b[k] == '\n' || (k + 1 < end_ && b[k + 1] == '\n')) {
                begin_ = k + (b[k] == '\n' ? 1 : 2);
                if (!spilled) {
                    line = std::string_view(b + start, k - start);
                    return true;
                }
                spill_.append(b + start, k - start);
                line = spill_;
                return true;
            }
            if (k + 1 < end_) {
                // CR and an ordinary byte: the byte takes the CR's place.
                begin_ = k + 2;
                if (!spilled) {
                    b[k] = b[k + 1];
                    line = std::string_view(b + start, k + 1 - start);
                    return true;
                }
                spill_.append(b + start, k - start);
                spill_.push_back(b[k + 1]);
                line = spill_;
                return true;
            }
            // CR at the end of the buffered bytes: its follower is still unread.
            spill_.append(b + start, k - start);
            begin_ = end_;
            if (refill()) {
                if (b[0] != '\n')
                    spill_.push_back(b[0]);
                begin_ = 1;
            } else if (error_) {
                return false;
            }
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
            line = spill_;
            return true;
        }
    }
}

} // namespace csv
