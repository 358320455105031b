#pragma once
// The window's turn after a change of the table: a change is prepared
// (everything it allocates, the memory the view will need checked free:
// RecordModel::requireViewRoom), then made without allocating, and only then
// are the view and the rest of the window told, inside a ViewTurn. Their
// allocations there come out of the room checked free and are not expected to
// fail; Qt's widgets could not survive it. A test that makes allocations fail
// spares the turns, and fails every other place of a command.

class ViewTurn {
public:
    ViewTurn() noexcept { ++depth_; }
    ~ViewTurn() { --depth_; }
    ViewTurn(const ViewTurn&) = delete;
    ViewTurn& operator=(const ViewTurn&) = delete;

    static bool running() noexcept { return depth_ > 0; }

private:
    static inline thread_local int depth_ = 0;
};

#include <memory>
#include <utility>

// A part of the window a command makes for itself (a dialog): built and
// destroyed in the window's turn, as Qt's widgets allocate in both.
template <class T>
class InTurn {
public:
    template <class... Args>
    explicit InTurn(Args&&... args)
    {
        ViewTurn turn;
        part_ = std::make_unique<T>(std::forward<Args>(args)...);
    }
    ~InTurn()
    {
        ViewTurn turn;
        part_.reset();
    }
    InTurn(const InTurn&) = delete;
    InTurn& operator=(const InTurn&) = delete;

    T& operator*() { return *part_; }
    T* operator->() { return &*part_; }

private:
    std::unique_ptr<T> part_;
};
