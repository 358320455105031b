#pragma once
// For a test that replaces the throwing operator new and delete with its own
// (counting or failing allocations): the no-throw forms to go with them. The
// library's own would not pair with the test's free() under a sanitizer's
// allocator (std::stable_sort's buffer takes them). Include it once, in the
// file that replaces operator new.

#include <cstdlib>
#include <new>

void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    try {
        return ::operator new(size);
    } catch (...) {
        return nullptr;
    }
}
void operator delete(void* p, const std::nothrow_t&) noexcept
{
    std::free(p);
}
