#pragma once
// A byte sink over a Qt device (the export's QSaveFile): every write is
// checked, a short count is a failure.

#include "output/ByteSink.h"

#include <QIODevice>

namespace output {

class DeviceSink : public ByteSink {
public:
    explicit DeviceSink(QIODevice& device) : device_(device) {}
    bool write(std::string_view bytes) override
    {
        return device_.write(bytes.data(), qint64(bytes.size())) == qint64(bytes.size());
    }

private:
    QIODevice& device_;
};

} // namespace output
