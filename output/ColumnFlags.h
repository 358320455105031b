#pragma once
// Which display positions an output (export, print) takes: one flag per
// position, all on at first. Positions, not columns: dragging a column to
// another place gives it the flag of the place.

#include <array>
#include <cstddef>

class ColumnFlags {
public:
    // As many as a table may have columns.
    static constexpr int Size = 250;

    ColumnFlags() { on_.fill(true); }

    bool at(int position) const { return on_[std::size_t(position)]; }
    void set(int position, bool on) { on_[std::size_t(position)] = on; }
    void setAll(bool on) { on_.fill(on); }

private:
    std::array<bool, Size> on_;
};
