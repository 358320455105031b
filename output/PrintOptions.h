#pragma once
// A view's print options, the columns to print by display position among
// them. They live as long as the view, in its print commands.

#include "output/ColumnFlags.h"

struct PrintOptions {
    enum Grid { NoGrid = 0, Lines = 1, Bands = 2 };

    ColumnFlags printColumns;

    bool printSelectedOnly = false;
    bool printOnePerPage = false;
    bool printLineNumbers = false;
    int printGrid = Bands;
    // Top and bottom in lines, left and right in characters; 0..MaxMargin.
    int printTopMargin = 2;
    int printBottomMargin = 2;
    int printLeftMargin = 4;
    int printRightMargin = 4;

    static constexpr int MaxMargin = 99;
};
