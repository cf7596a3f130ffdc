#pragma once

#include <cstdint>
#include <stdexcept>
#include <vector>

/** A plain row-major matrix: element (r, c) is data[r * cols + c]; every row is contiguous. */
template <typename T>
struct Block2d
{
    Block2d() = default;

    /** A zero-filled block; a block with no rows or no columns has no elements. */
    Block2d (int32_t numRows, int32_t numCols)
        : rows (numRows), cols (numCols)
    {
        if (numRows < 0 || numCols < 0)
            throw std::invalid_argument ("Block2d: negative size");

        data.resize ((size_t) numRows * (size_t) numCols);
    }

    int32_t rows = 0;
    int32_t cols = 0;
    std::vector<T> data;
};
