// The sound output end to end through SDL's disk driver: a BEEP typed into
// the 48K comes out at its pitch, a stalled emulation falls silent, and the
// emulation keeps step with an output whose clock is not its own (slower or
// faster than it says), so the sound has no holes and loses no frames.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "core/database/config.h"
#include "core/host/machine_host.h"
#include "core/machine/machine.h"
#include "core/machine/machine_spooler.h"
#include "gui_fixture.h"
#include "machine_run_thread.h"
#include "platform/desktop/audio_stream.h"
#include "captured_log.h"
#include "test_support.h"

namespace {

using namespace guitest;

std::vector<int16_t> ReadSamples(const std::filesystem::path& path) {
  const auto bytes = velvtest::ReadFileBytes(path);
  std::vector<int16_t> samples(bytes.size() / 2);
  for (std::size_t i = 0; i < samples.size(); ++i) {
    samples[i] = static_cast<int16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
  }
  return samples;
}

uint64_t FileSamples(const std::filesystem::path& path) {
  std::error_code error;
  const auto size = std::filesystem::file_size(path, error);
  return error ? 0 : size / 2;
}

// The sample indices where the (centred) output rises through 0.
std::vector<std::size_t> RisingCrossings(const std::vector<int16_t>& s, std::size_t from = 1) {
  std::vector<std::size_t> at;
  for (std::size_t i = std::max<std::size_t>(from, 1); i < s.size(); ++i) {
    if (s[i - 1] < 0 && s[i] >= 0) at.push_back(i);
  }
  return at;
}

// The window on a 48K whose sound goes to a file through SDL's disk driver,
// taking a buffer of 512 samples every `delayMs` milliseconds (SDL's own
// choice, 11 ms, drains 5.5 % fast); null when SDL has no disk output.
MainWin* OpenWithDiskSound(const std::filesystem::path& file, const char* delayMs = nullptr) {
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
  if (delayMs) {
    setenv("SDL_DISKAUDIODELAY", delayMs, 1);
  } else {
    unsetenv("SDL_DISKAUDIODELAY");
  }
  Config& config = Config::Get();
  config.EmulateBeeper = true;
  config.Muted = false;
  StartupOptions options;
  options.machine = Model::spectrum_48k;
  MainWin* w = OpenMainWindow(options);
  if (!WaitFor([w] { return w->GetAudioStream() != nullptr; }, 10) ||
      !w->GetAudioStream()->HasOutput()) {
    CloseMainWindow(w);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    return nullptr;
  }
  return w;
}

void CloseDiskSound(MainWin* w) {
  CloseMainWindow(w);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  unsetenv("SDL_DISKAUDIODELAY");
}

// A square wave for ever from 0x8000: DI; LD A,0x10; loop: OUT (0xFE),A;
// LD B,0x80; DJNZ $; XOR 0x10; JR loop. A half period of 1696 T-states (and
// the ULA's contention on the OUT): 42.7 samples a period, 1032 Hz.
void PlaySquareWave(MainWin* w) {
  HostGuard guard(*w->Runner());
  Machine& m = *guard.Host().GetMachine();
  const uint8_t code[] = {0xF3, 0x3E, 0x10, 0xD3, 0xFE, 0x06, 0x80, 0x10, 0xFE, 0xEE, 0x10, 0x18, 0xF6};
  for (uint16_t i = 0; i < sizeof code; ++i) m.WriteByte(static_cast<uint16_t>(0x8000 + i), code[i]);
  m.GetZ80().PC = 0x8000;
}

// From the square wave's first rise to the end of `s`: every period is one
// the wave has (a dropped frame or a hole shows as another), and nothing
// stays at 0 (a hole). Returns the number of periods seen.
std::size_t ExpectAnUnbrokenSquareWave(const std::vector<int16_t>& s, std::size_t from) {
  const std::vector<std::size_t> rises = RisingCrossings(s, from);
  if (rises.size() < 2) {
    ADD_FAILURE() << "no square wave";
    return 0;
  }
  // The first periods settle the offset blocker.
  const std::size_t start = std::min<std::size_t>(20, rises.size() - 1);
  int broken = 0;
  for (std::size_t k = start + 1; k < rises.size(); ++k) {
    const std::size_t period = rises[k] - rises[k - 1];
    if (period < 41 || period > 44) {
      if (++broken <= 5) ADD_FAILURE() << "a period of " << period << " samples at " << rises[k - 1];
    }
  }
  std::size_t run = 0;
  for (std::size_t i = rises[start]; i < rises.back(); ++i) {
    run = s[i] == 0 ? run + 1 : 0;
    if (run == 8) ADD_FAILURE() << "a hole at sample " << i;
  }
  EXPECT_EQ(broken, 0);
  return rises.size() - start;
}

TEST(SoundOutputTest, BeepPitchAndSilenceWhenStalled) {
  const auto file = velvtest::MakeTempDir("sound") / "out.raw";
  MainWin* w = OpenWithDiskSound(file);
  if (!w) GTEST_SKIP() << "SDL has no disk output here";
  // Boot fully, then type the BEEP: one second of A (440 Hz).
  WaitFor([w] { return w->Host().GetStatus().frameCount > 150; }, 60);
  {
    HostGuard guard(*w->Runner());
    ASSERT_EQ(guard.Host().GetMachine()->Spooler().QueueKeyboardAssist("BEEP 1,9", true), Status::ok);
  }
  // Three seconds of the machine's time (typing, then the second of tone),
  // however slowly a loaded test machine makes them.
  const uint64_t typed = w->Host().GetStatus().frameCount;
  WaitFor([w, typed] { return w->Host().GetStatus().frameCount > typed + 150; }, 60);
  // The sound queued meanwhile played out: 300 ms more of the output.
  const uint64_t played = FileSamples(file);
  WaitFor([&] { return FileSamples(file) > played + 13230; }, 30, "300 ms more of the output");
  // A stall: the thread holds, the output keeps playing what it has, for
  // 600 ms of the output's time.
  w->Runner()->SetHold(true);
  const uint64_t stalled = FileSamples(file);
  WaitFor([&] { return FileSamples(file) > stalled + 26460; }, 30, "600 ms of the output while stalled");
  const std::vector<int16_t> samples = ReadSamples(file);
  w->Runner()->SetHold(false);
  CloseDiskSound(w);

  ASSERT_GT(samples.size(), 44100u);
  // The tone: the longest stretch of rises less than 300 samples apart (the
  // key clicks of the typing are single ones); its pitch is the ROM's
  // 440.23 Hz, at 44100 samples a second of the machine's clock.
  const std::vector<std::size_t> rises = RisingCrossings(samples);
  std::size_t best = 0, bestLength = 0;
  for (std::size_t k = 0, first = 0; k < rises.size(); ++k) {
    if (k > 0 && rises[k] - rises[k - 1] > 300) first = k;
    if (k - first > bestLength) {
      bestLength = k - first;
      best = first;
    }
  }
  ASSERT_GT(bestLength, 200u) << "no tone";
  // Clear of its first and last few periods.
  const std::size_t a = rises[best + 10], b = rises[best + bestLength - 10];
  const double hz = static_cast<double>(bestLength - 20) * 44100.0 / static_cast<double>(b - a);
  EXPECT_NEAR(hz, 440.23, 0.5);
  // The last 300 ms, during the stall, are silence (zeros), not a loop of
  // the last 100 ms.
  const std::size_t tail = 13230;
  for (std::size_t i = samples.size() - tail; i < samples.size(); ++i) {
    if (samples[i] != 0) {
      ADD_FAILURE() << "sound at " << (samples.size() - i) << " samples from the end";
      break;
    }
  }
}

// An output that takes its samples at 58 % of the rate it was opened at (a
// buffer of 1024 every 40 ms): the emulation follows its queue, so every
// frame is heard, none is dropped, and none is missing.
TEST(SoundOutputTest, TheEmulationKeepsStepWithASlowOutput) {
  const auto file = velvtest::MakeTempDir("slowsound") / "out.raw";
  MainWin* w = OpenWithDiskSound(file, "40");
  if (!w) GTEST_SKIP() << "SDL has no disk output here";
  ASSERT_TRUE(WaitFor([w] { return w->Host().GetStatus().frameCount > 5; }, 60));
  PlaySquareWave(w);
  const uint64_t from = FileSamples(file);
  // Three seconds of the output's sound.
  ASSERT_TRUE(WaitFor([&] { return FileSamples(file) > from + 3 * 44100; }, 60));
  const std::vector<int16_t> samples = ReadSamples(file);
  const uint64_t underruns = w->GetAudioStream()->Underruns();
  CloseDiskSound(w);
  EXPECT_GT(ExpectAnUnbrokenSquareWave(samples, from), 2u * 1032u);
  // Once: the ring ran dry before the first frame came.
  EXPECT_LE(underruns, 1u);
}

// A minute of live sound through an output that takes its samples 5.5 %
// faster than it says (SDL's file output, its own timing): the emulation
// runs that much faster to keep the queue half full, and the minute has no
// hole. (Paced by its own clock instead, the ring would run dry about once
// a second.)
TEST(SoundOutputLongTest, AMinuteOfLiveSoundWithoutAHole) {
  const auto file = velvtest::MakeTempDir("minute") / "out.raw";
  MainWin* w = OpenWithDiskSound(file);
  if (!w) GTEST_SKIP() << "SDL has no disk output here";
  ASSERT_TRUE(WaitFor([w] { return w->Host().GetStatus().frameCount > 5; }, 60));
  PlaySquareWave(w);
  const uint64_t from = FileSamples(file);
  ASSERT_TRUE(WaitFor([&] { return FileSamples(file) > from + 60 * 44100; }, 120));
  const std::vector<int16_t> samples = ReadSamples(file);
  const uint64_t underruns = w->GetAudioStream()->Underruns();
  CloseDiskSound(w);
  EXPECT_GT(ExpectAnUnbrokenSquareWave(samples, from), 59u * 1032u);
  EXPECT_LE(underruns, 1u);
}

// A sound device that does not open (SDL's disk driver writing under a
// regular file): the log says what happened, the system started and the
// output not opened, and not that the output was initialised.
TEST(SoundOutputTest, ADeviceThatDoesNotOpenIsLoggedAsSuch) {
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", "/dev/null/out.raw", 1);
  Config& config = Config::Get();
  config.EmulateBeeper = true;
  velvtest::LogCapture log;
  MainWin* w = OpenMainWindow(Options48());
  EXPECT_TRUE(WaitFor([w] { return w->GetAudioStream() != nullptr; }, 10));
  const bool output = w->GetAudioStream() != nullptr && w->GetAudioStream()->HasOutput();
  CloseMainWindow(w);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  EXPECT_FALSE(output);
  EXPECT_EQ(log.Count("initialised OK"), 0);
  EXPECT_EQ(log.Count("Sound output opened"), 0);
  EXPECT_EQ(log.Count("Sound system started (driver disk)"), 1);
  EXPECT_EQ(log.Count("Unable to open the sound output"), 1);
}

}  // namespace
