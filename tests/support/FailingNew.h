#pragma once
// For a memory test of the window's thread: operator new fails the N-th
// allocation once armed (allocationsLeft = N), counting only the window's
// thread and sparing the window's turn after a change (ViewTurn), whose room
// the change checked beforehand. Include it once, in the file that defines
// the test; it brings ReplacedNew.h's set along.

#include "table/ViewTurn.h"

#include <cstdlib>
#include <new>
#include <thread>

namespace {
bool armed = false;
long allocationsLeft = 0; // before the one that fails
bool injected = false;
const std::thread::id mainThread = std::this_thread::get_id();

bool failHere() noexcept
{
    if (!armed || ViewTurn::running() || std::this_thread::get_id() != mainThread)
        return false;
    if (--allocationsLeft > 0)
        return false;
    armed = false;
    injected = true;
    return true;
}
} // namespace

void* operator new(std::size_t size)
{
    if (failHere())
        throw std::bad_alloc();
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
#include "support/ReplacedNew.h"
