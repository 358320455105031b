#pragma once
// Where export writers put their bytes. Pure standard C++: the Qt layer
// supplies a sink over a file, tests one over memory or one that fails.

#include <cstddef>
#include <string>
#include <string_view>

namespace output {

class ByteSink {
public:
    virtual ~ByteSink() = default;
    // Writes all of bytes; false when they could not all be written (disk
    // full, device gone). A sink that failed once may refuse everything after.
    virtual bool write(std::string_view bytes) = 0;
};

// Collects the bytes in memory.
class StringSink : public ByteSink {
public:
    bool write(std::string_view bytes) override
    {
        data.append(bytes);
        return true;
    }
    std::string data;
};

} // namespace output
