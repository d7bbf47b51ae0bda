#include "core/models/spectrum/speccy_display.h"

#include <algorithm>
#include <cstring>

SpeccyDisplay::SpeccyDisplay() {
  hasBorder = true;
  // The 48K's geometry until the machine applies its own timings.
  SpeccyTimings t;
  ula::SetStandardGeometry(t);
  ula::Set48KTimings(t);
  ula::FinishTimings(t, false);
  ApplyTimings(t);
}

void SpeccyDisplay::ApplyTimings(const SpeccyTimings& t) {
  timings = t;
  tstatesPerLine = static_cast<int32_t>(t.tstatesPerLine);
  // The bordered picture starts with the first top border line shown.
  firstRenderedLine = static_cast<int32_t>(t.linesBeforeDisplay - t.topBorderLines);
  topBorderLines = t.topBorderLines;
  bottomBorderLines = t.bottomBorderLines;
  widthWithoutBorder = t.displayWidth;
  widthWithBorder = t.totalWidth;
  heightWithoutBorder = t.displayHeight;
  heightWithBorder = t.topBorderLines + t.displayHeight + t.bottomBorderLines;
  leftBorderWidth = t.leftBorder;
}

void SpeccyDisplay::RestartBorder(uint32_t tstate, uint8_t colour) {
  highWaterLevel = std::max(highWaterLevel, borderChanges.size());
  borderChanges.clear();
  borderChanges.push_back({tstate, static_cast<uint8_t>(colour & 7)});
}

void SpeccyDisplay::AddBorderChange(uint32_t tstate, uint8_t colour) {
  colour &= 7;
  if (!borderChanges.empty() && borderChanges.back().colour == colour) return;
  borderChanges.push_back({tstate, colour});
}

void SpeccyDisplay::FinishBorder() {
  borderChanged = true;
  if (borderChanges.size() == 1) {
    if (borderChanges.front().colour == uniformBorderColour) {
      borderChanged = false;
    } else {
      uniformBorderColour = borderChanges.front().colour;
    }
  } else {
    uniformBorderColour = 0xFF;
  }
}

void SpeccyDisplay::CaptureScreen(const uint8_t* screen) {
  if (screenCopy.size() != kScreenCopyBytes) screenCopy.assign(kScreenCopyBytes, 0);
  // A character row at a time: its 32 attribute bytes are read once and
  // stored under each of its eight pixel lines, which lie 256 bytes apart in
  // screen memory (third of the screen in bits 11-12 of the offset, pixel
  // line in 8-10, row within the third in 5-7).
  uint8_t* out = screenCopy.data();
  for (uint32_t row = 0; row < 24; ++row) {
    uint8_t attributes[32];
    std::memcpy(attributes, screen + 0x1800 + row * 32, 32);
    const uint8_t* bitmap = screen + ((row & 0x18) << 8) + ((row & 7) << 5);
    for (uint32_t line = 0; line < 8; ++line, out += kRowBytes, bitmap += 256) {
      std::memcpy(out, bitmap, 32);
      std::memcpy(out + 32, attributes, 32);
    }
  }
}

bool SpeccyDisplay::ApplyScreenWrite(uint16_t address, uint8_t value, ula::BeamPosition beam) {
  if (address < 0x4000 || address >= 0x5B00) return false;
  const int32_t col = (address - 0x4000) & 31;
  const auto notPassed = [&](int32_t y) {
    return beam.line < y || (beam.line == y && beam.column <= col);
  };
  bool changed = false;
  if (address < 0x5800) {
    const int32_t y = static_cast<int32_t>(ula::DisplayLineOfAddress(address));
    if (notPassed(y)) {
      screenCopy[static_cast<std::size_t>(y) * kRowBytes + static_cast<std::size_t>(col)] = value;
      changed = true;
    }
    return changed;
  }
  const int32_t first = ((address - 0x5800) / 32) * 8;
  if (beam.line > first + 8) return false;
  for (int32_t y = first; y < first + 8; ++y) {
    if (notPassed(y)) {
      screenCopy[static_cast<std::size_t>(y) * kRowBytes + 32 + static_cast<std::size_t>(col)] =
          value;
      changed = true;
    }
  }
  return changed;
}
