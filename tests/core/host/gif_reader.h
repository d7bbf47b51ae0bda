#pragma once

// A small GIF decoder for the tests: the logical screen, the global palette,
// the looping extension and every frame composed onto the screen as palette
// indices (sub-windows and transparent pixels over the previous picture).

#include <cstdint>
#include <string>
#include <vector>

namespace hosttest {

struct GifFrame {
  uint16_t delay = 0;                  // hundredths of a second
  std::vector<uint8_t> indices;        // the whole screen after this frame
};

struct GifImage {
  bool ok = false;
  std::string error;
  uint16_t width = 0, height = 0;
  std::vector<uint8_t> palette;        // RGB triplets
  bool looping = false;                // NETSCAPE2.0 extension present
  uint16_t loopCount = 0;
  std::vector<GifFrame> frames;
};

GifImage ReadGif(const std::vector<unsigned char>& bytes);

}  // namespace hosttest
