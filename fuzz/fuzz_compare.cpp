// Fuzzes the field parsers and comparisons: no crash or undefined behaviour on
// any bytes, and every comparison is antisymmetric and reflexive.
#include "sort/Compare.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {
// Reduces a comparison result to -1, 0 or 1, because only its direction has to mirror when the
// operands are exchanged, not its magnitude.
int sign(int v)
{
    return (v > 0) - (v < 0);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    // The first byte picks the split point, from 0 up to the length of the remaining bytes, so
    // either part can be empty.
    const std::size_t cut = data[0] % size;
    const std::string_view all(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::string_view a = all.substr(0, cut);
    const std::string_view b = all.substr(cut < all.size() ? cut : all.size());

    (void)parseDateFields(a);
    (void)parseTimeFields(b);
    (void)parseLeadingNumber(a);
    (void)parseLeadingInt(b);
    for (int type = 0; type <= 9; ++type) {
        if (sign(compareFieldValues(a, b, type)) != -sign(compareFieldValues(b, a, type)))
            std::abort();
        if (compareFieldValues(a, a, type) != 0)
            std::abort();
    }
    // The pattern is 0 to 4 bytes long, cut from the front of b: 7 bytes give a pattern of 2.
    const std::string_view pattern = b.substr(0, b.size() % 5);
    for (int flags = 0; flags < 4; ++flags)
        (void)containsText(a, pattern, flags & 1, flags & 2);
    return 0;
}
