#pragma once

// The band of rows in which two pictures of the same layout differ: what a
// front end draws again when a new frame replaces the one on the screen.

#include <cstddef>
#include <cstdint>

struct RowBand {
  uint32_t first = 0;
  uint32_t count = 0;  // 0: the pictures are the same
};

// Compares `rows` rows of `rowBytes` bytes each (rows follow each other
// `pitch` bytes apart in both pictures) and returns the rows from the first
// to the last that differ.
RowBand DifferingRows(const uint8_t* before, const uint8_t* after, std::size_t rowBytes, std::size_t pitch,
                      uint32_t rows);
