#pragma once
// The compression level of the zip streams a library opens on this thread
// while a DeflateLevel lives. libxlsxwriter compresses a workbook at zlib's
// default level and offers no choice: at the fastest level a workbook takes
// half the time for a file about a tenth larger. Streams opened on other
// threads, or by anyone outside the scope, keep the level they ask for.
//
// Where the override cannot be installed (a system without ELF symbol
// interposition), the level asked for is kept and nothing else changes.

namespace output {

class DeflateLevel {
public:
    static constexpr int Fastest = 1;

    explicit DeflateLevel(int level) noexcept;
    ~DeflateLevel();
    DeflateLevel(const DeflateLevel&) = delete;
    DeflateLevel& operator=(const DeflateLevel&) = delete;

private:
    int previous_;
};

} // namespace output
