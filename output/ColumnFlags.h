#pragma once
// Which display positions an output (export, print) takes: one flag per
// position, all on at first. Positions, not columns: dragging a column to
// another place gives it the flag of the place.

#include <bitset>
#include <cstddef>

class ColumnFlags {
public:
    // As many as a table may have columns.
    static constexpr int Size = 16384;

    ColumnFlags() { on_.set(); }

    bool at(int position) const { return on_[std::size_t(position)]; }
    void set(int position, bool on) { on_[std::size_t(position)] = on; }
    void setAll(bool on)
    {
        if (on)
            on_.set();
        else
            on_.reset();
    }

private:
    std::bitset<Size> on_;
};
