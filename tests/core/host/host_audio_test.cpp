// The host's audio mix after each frame, with the core's peripheral factory
// every host starts with.

#include <gtest/gtest.h>

#include <algorithm>

#include "core/database/config.h"
#include "core/peripherals/sound_boards.h"
#include "host_fixture.h"

namespace {

using hosttest::HostTest;

class AudioMixTest : public HostTest {
 protected:
  // A 48K with a Fuller Box whose channel A sounds at full volume; only the
  // AY is mixed unless a test switches the others back on.
  AY8912& MakeWithSoundingAY() {
    Config::Get().EmulateBeeper = false;
    Config::Get().TapeHearNoises = false;
    host->ApplySettings(MachineSettings(Config::Get()));
    Machine& m = Make48K();
    EXPECT_TRUE(host->HasPeripheralFactory());
    EXPECT_TRUE(m.SetPeripheralAttached(static_cast<int32_t>(PeripheralId::fuller_box), true));
    AY8912& chip = dynamic_cast<FullerBox&>(*m.GetPeripheral(2)).GetChip();
    chip.SetRegister(7, 0xFF);
    chip.SetRegister(8, 15);
    host->SetThrottle(false);
    host->SetPaused(false);
    return chip;
  }
  // The frame holds the 48K's share of the sample clock (880 or 881) and
  // the channel's level stepping up from silence at its start, falling back
  // as the output's coupling takes the offset out.
  bool FrameStepsTo(int16_t value) const {
    const auto& frame = host->GetAudioFrame();
    return frame.size() == host->GetMachine()->GetAudioFrameTiming().samples &&
           (frame.size() == 880 || frame.size() == 881) && frame[0] == value &&
           std::is_sorted(frame.rbegin(), frame.rend()) && frame.back() > 0 && frame.back() < value;
  }
  // The same share of the sample clock, holding only `value`.
  bool FrameIs(int16_t value) const {
    const auto& frame = host->GetAudioFrame();
    return frame.size() == host->GetMachine()->GetAudioFrameTiming().samples &&
           (frame.size() == 880 || frame.size() == 881) &&
           std::all_of(frame.begin(), frame.end(), [value](int16_t s) { return s == value; });
  }
};

TEST_F(AudioMixTest, DevicesAreMixedByTheirKindsSwitch) {
  AY8912& chip = MakeWithSoundingAY();
  ASSERT_TRUE(host->Update(1));
  EXPECT_TRUE(FrameStepsTo(6144));

  Config::Get().EmulateAY = false;
  host->ApplySettings(MachineSettings(Config::Get()));
  ASSERT_TRUE(host->Update(2));
  EXPECT_TRUE(FrameIs(0));
  // Not mixed, yet what the program writes still reaches the generators at
  // the next frame start.
  chip.SelectRegister(0);
  chip.WriteRegister(0x55, 100);
  ASSERT_TRUE(host->Update(3));
  EXPECT_EQ(chip.GetTonePeriod(0), 0x55u);
  EXPECT_EQ(chip.GetPendingWrites(), 0u);

  Config::Get().EmulateAY = true;
  host->ApplySettings(MachineSettings(Config::Get()));
  host->SetMute(true);
  ASSERT_TRUE(host->Update(4));
  EXPECT_TRUE(FrameIs(0));
}

}  // namespace
