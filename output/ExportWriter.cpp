#include "output/ExportWriter.h"

namespace output {

void ExportWriter::begin(ByteSink& sink)
{
    sink_ = &sink;
    failed_ = false;
    buffer_.clear();
    buffer_.reserve(FlushSize + 4096);
}

bool ExportWriter::flush()
{
    if (failed_ || !sink_)
        return false;
    if (!buffer_.empty() && !sink_->write(buffer_))
        failed_ = true;
    buffer_.clear();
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
    buffer_.clear();
    buffer_.shrink_to_fit();
    return ok ? 0 : -1;
}

} // namespace output
