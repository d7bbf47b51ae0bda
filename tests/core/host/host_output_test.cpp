// What the host's canvas and mute switches leave undone, and what comes back
// when they are switched again.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

#include "core/machine/machine_display.h"
#include "core/z80/z80.h"
#include "host_fixture.h"

namespace {

using hosttest::HostTest;

class HostOutputTest : public HostTest {
 protected:
  Machine& Running48K() {
    Machine& m = Make48K();
    host->SetThrottle(false);
    host->SetPaused(false);
    return m;
  }
  void Frames(int count) {
    for (int i = 0; i < count; ++i) ASSERT_TRUE(host->Update(++m_now));
  }

 private:
  int64_t m_now = 0;
};

TEST_F(HostOutputTest, CanvasOffLeavesThePictureAndOnTakesItAtOnce) {
  Machine& m = Running48K();
  Frames(2);
  const std::vector<uint8_t>& picture = m.GetDisplay().screenCopy;
  host->SetCanvasEnabled(false);
  // Two frames in, the screen still holds the RAM's random start: the bytes
  // written differ from what the picture shows whatever that is.
  const uint8_t pixels = picture[0] == 0xA5 ? 0x5A : 0xA5;
  const uint8_t attribute = picture[32] == 0x17 ? 0x2E : 0x17;
  // DI; HALT at 0x8000 keeps the ROM off the screen.
  m.WriteByte(0x8000, 0xF3);
  m.WriteByte(0x8001, 0x76);
  m.GetZ80().PC = 0x8000;
  m.WriteByte(0x4000, pixels);
  m.WriteByte(0x5800, attribute);
  Frames(3);
  EXPECT_NE(picture[0], pixels);
  EXPECT_NE(picture[32], attribute);
  // On again: the picture is the screen as it stands, before any frame.
  host->SetCanvasEnabled(true);
  EXPECT_EQ(picture[0], pixels);
  for (int line = 0; line < 8; ++line) EXPECT_EQ(picture[line * 64 + 32], attribute) << line;
  Frames(1);
  EXPECT_EQ(picture[0], pixels);
}

TEST_F(HostOutputTest, SpeakerSoundsAgainAfterAMutedStretch) {
  Config::Get().TapeHearNoises = false;
  host->ApplySettings(MachineSettings(Config::Get()));
  Machine& m = Running48K();
  // DI; LD A,0x10; loop: OUT (0xFE),A; LD B,0x40; DJNZ $; XOR 0x10; JR loop
  const uint8_t code[] = {0xF3, 0x3E, 0x10, 0xD3, 0xFE, 0x06, 0x40,
                          0x10, 0xFE, 0xEE, 0x10, 0x18, 0xF6};
  for (uint16_t i = 0; i < sizeof code; ++i) m.WriteByte(static_cast<uint16_t>(0x8000 + i), code[i]);
  m.GetZ80().PC = 0x8000;
  host->SetMute(true);
  Frames(5);
  const auto& frame = host->GetAudioFrame();
  EXPECT_TRUE(std::all_of(frame.begin(), frame.end(), [](int16_t s) { return s == 0; }));
  host->SetMute(false);
  Frames(2);
  ASSERT_EQ(frame.size(), m.GetAudioFrameTiming().samples);
  const auto [lo, hi] = std::minmax_element(frame.begin(), frame.end());
  // A square wave of about 2 kHz through the filter: loud, and centred.
  EXPECT_GT(*hi, 4000);
  EXPECT_LT(*lo, -4000);
  EXPECT_LT(std::abs(*hi + *lo), 4000);
}

}  // namespace
