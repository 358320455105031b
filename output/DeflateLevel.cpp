#include "output/DeflateLevel.h"

#if defined(__ELF__) && __has_include(<dlfcn.h>)
#include <dlfcn.h>
#endif

namespace {

// 0: no override on this thread.
thread_local int overrideLevel = 0;

} // namespace

namespace output {

DeflateLevel::DeflateLevel(int level) noexcept : previous_(overrideLevel)
{
    overrideLevel = level;
}

DeflateLevel::~DeflateLevel()
{
    overrideLevel = previous_;
}

} // namespace output

#if defined(__ELF__) && __has_include(<dlfcn.h>)
// zlib's entry behind deflateInit2(), defined here so that the dynamic linker
// binds every caller in the process to it (the program's own definitions come
// first); it passes the call on to zlib's own with the level of the scope.
// The stream is declared as void*: the same on every ABI as zlib's pointer,
// and the program needs no zlib header for it.
extern "C" int deflateInit2_(void* stream, int level, int method, int windowBits, int memLevel, int strategy,
                             const char* version, int streamSize)
{
    using Init = int (*)(void*, int, int, int, int, int, const char*, int);
    static const Init zlib = reinterpret_cast<Init>(dlsym(RTLD_NEXT, "deflateInit2_"));
    if (!zlib)
        return -2; // Z_STREAM_ERROR: no zlib in the process to pass on to
    return zlib(stream, overrideLevel != 0 ? overrideLevel : level, method, windowBits, memLevel, strategy, version,
                streamSize);
}
#endif
