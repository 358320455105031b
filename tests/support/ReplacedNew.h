#pragma once
// For a test that replaces the throwing operator new with its own (counting
// or failing allocations) on top of malloc: the rest of the set to go with
// it, the deletes that free() and the no-throw forms. The library's own
// no-throw form would not pair with that free() under a sanitizer's
// allocator (std::stable_sort's buffer takes it). Include it once, in the
// file that defines operator new.

#include <cstdlib>
#include <new>

void operator delete(void* p) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}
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
