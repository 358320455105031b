#pragma once
// Part of SortKey.cpp and included there alone, so that its names keep
// the internal linkage they have there: the threads a sort runs on, the
// uninitialised per-row arrays, and the kind of compact key a comparison
// type gets.

#include "sort/Compare.h"
#include "sort/SortKey.h"
#include "table/Record.h"
#include "table/Workers.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <exception>
#include <limits>
#include <new>
#include <stdexcept>
#include <string_view>
#include <thread>
#include <type_traits>
#include <utility>

namespace {

unsigned threadsFor(std::size_t n)
{
    // Below this a thread costs more than it saves.
    constexpr std::size_t perThread = 1 << 15;
    const unsigned want = sortThreads();
    const std::size_t most = n / perThread;
    return unsigned(std::max<std::size_t>(1, std::min<std::size_t>(want, most)));
}

// The sort's shares run as every pure loop's do (see table/Workers.h).
using work::onThreads;

// Uninitialised storage for the large per-row arrays of one sort. Every
// element is written before it is read; zeroing them first, as a vector
// does, would cost a pass over memory on one thread before the threads
// start.
template <typename T>
class Scratch {
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);

public:
    Scratch() = default;
    explicit Scratch(std::size_t n) : data_(n ? static_cast<T*>(::operator new(n * sizeof(T))) : nullptr), size_(n) { }
    Scratch(Scratch&& o) noexcept { swap(o); }
    Scratch& operator=(Scratch&& o) noexcept
    {
        Scratch(std::move(o)).swap(*this);
        return *this;
    }
    ~Scratch() { ::operator delete(data_); }
    void swap(Scratch& o) noexcept
    {
        std::swap(data_, o.data_);
        std::swap(size_, o.size_);
    }
    T* data() noexcept { return data_; }
    const T* data() const noexcept { return data_; }
    std::size_t size() const noexcept { return size_; }
    T& operator[](std::size_t i) noexcept { return data_[i]; }
    const T& operator[](std::size_t i) const noexcept { return data_[i]; }
    T* begin() noexcept { return data_; }
    T* end() noexcept { return data_ + size_; }
    const T* begin() const noexcept { return data_; }
    const T* end() const noexcept { return data_ + size_; }

private:
    T* data_ = nullptr;
    std::size_t size_ = 0;
};

// The t-th of `parts` nearly equal slices of [0, n) (n below 2^32, so the
// product cannot overflow).
std::size_t sliceBegin(std::size_t n, unsigned t, unsigned parts)
{
    return n * t / parts;
}

template <typename Fill>
void forRows(std::size_t n, unsigned threads, const Fill& fill)
{
    onThreads(threads, [&](unsigned t) {
        const std::size_t e = sliceBegin(n, t + 1, threads);
        for (std::size_t i = sliceBegin(n, t, threads); i < e; ++i)
            fill(i);
    });
}

std::string_view fieldOf(const Record& r, short column) noexcept
{
    return column < 0 ? std::string_view() : r.field(static_cast<std::size_t>(column));
}

// How a key's compact form is built and compared.
enum class Kind : unsigned char {
    Text,   // dense rank of the text among all the key's texts
    Number, // order-preserving bits of the float; zeros compare as text
    Packed, // dates and times: integers in comparison order, all of the value
};

Kind kindOf(int type) noexcept
{
    switch (type) {
    case Numeric: return Kind::Number;
    case DateDMY:
    case DateMDY:
    case DateMY:
    case TimeHMS: return Kind::Packed;
    default: return Kind::Text;
    }
}

} // namespace
