// Keyboard assist on the ZX81: RUN typed at every 10th frame from 100 to
// 1,200 after a fresh start is entered every time, after a small 1K
// program, a 14 KB program with its listing on screen and on a bare
// machine.

#include <gtest/gtest.h>

#include <vector>

#include "zx81_typing.h"

namespace {

TEST(VelvconZX81TypingLong, RunIsEnteredAtEvery10thFrame) {
  std::vector<int> frames;
  for (int f = 100; f <= 1200; f += 10) frames.push_back(f);
  zx81typing::ExpectRunEnteredAtEveryFrame(frames);
}

}  // namespace
