#include "row_band.h"

#include <cstring>

RowBand DifferingRows(const uint8_t* before, const uint8_t* after, std::size_t rowBytes, std::size_t pitch,
                      uint32_t rows) {
  const auto differs = [&](uint32_t y) {
    return std::memcmp(before + y * pitch, after + y * pitch, rowBytes) != 0;
  };
  uint32_t first = 0;
  while (first < rows && !differs(first)) ++first;
  if (first == rows) return {};
  uint32_t last = rows - 1;
  while (last > first && !differs(last)) --last;
  return {first, last - first + 1};
}
