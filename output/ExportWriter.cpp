/*
 * Gathered bytes pass from one buffer to the sink, and the first failed hand-over stays recorded
 * until the next begin().
 */
#include "output/ExportWriter.h"

namespace output {

void ExportWriter::begin(ByteSink& sink)
{
    sink_ = &sink;
    failed_ = false;
    length_ = 0;
    // Below FlushSize a record of up to 64 KiB still fits without makeRoom(): 1,048,575 + 65,536
    // is under 1,114,112.
    buffer_.assign(FlushSize + 64 * 1024, '\0');
}

void ExportWriter::makeRoom(std::size_t n)
{
    // What is gathered goes first; a record larger than the buffer grows it.
    if (length_ > 0)
        flush();
    if (n > buffer_.size())
        buffer_.resize(n);
}

bool ExportWriter::flush()
{
    if (failed_ || !sink_) {
        length_ = 0;
        return false;
    }
    if (length_ > 0 && !sink_->write(std::string_view(buffer_.data(), length_)))
        failed_ = true;
    // Emptied after a failure too, so the buffer doesn't keep growing.
    length_ = 0;
    return !failed_;
}

int ExportWriter::close()
{
    if (!isOpen())
        return -1;
    if (!failed_)
        writeEpilogue();
    const bool ok = flush();
    sink_ = nullptr;
    buffer_ = std::string();
    return ok ? 0 : -1;
}

} // namespace output
